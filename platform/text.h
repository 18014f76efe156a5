// Single-byte Windows-1251 text, the form in which every text of the add-on crosses to the
// host, and the length-prefixed fixed-capacity strings that carry it inside records.
//
// Inside the add-on a text is a std::string of Windows-1251 bytes. Literals are written in
// UTF-8 in the sources and turned into Windows-1251 at compile time by the _cp1251 suffix,
// so that "Перемещение"_cp1251 is the eleven bytes the host expects.
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>

namespace platform {

// Unicode code points of the Windows-1251 bytes 0x80 to 0xFF (0x98 is unassigned; Windows
// maps it to U+0098).
inline constexpr char16_t kCp1251High[128] = {
    0x0402, 0x0403, 0x201A, 0x0453, 0x201E, 0x2026, 0x2020, 0x2021, 0x20AC, 0x2030, 0x0409, 0x2039, 0x040A,
    0x040C, 0x040B, 0x040F, 0x0452, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014, 0x0098, 0x2122,
    0x0459, 0x203A, 0x045A, 0x045C, 0x045B, 0x045F, 0x00A0, 0x040E, 0x045E, 0x0408, 0x00A4, 0x0490, 0x00A6,
    0x00A7, 0x0401, 0x00A9, 0x0404, 0x00AB, 0x00AC, 0x00AD, 0x00AE, 0x0407, 0x00B0, 0x00B1, 0x0406, 0x0456,
    0x0491, 0x00B5, 0x00B6, 0x00B7, 0x0451, 0x2116, 0x0454, 0x00BB, 0x0458, 0x0405, 0x0455, 0x0457, 0x0410,
    0x0411, 0x0412, 0x0413, 0x0414, 0x0415, 0x0416, 0x0417, 0x0418, 0x0419, 0x041A, 0x041B, 0x041C, 0x041D,
    0x041E, 0x041F, 0x0420, 0x0421, 0x0422, 0x0423, 0x0424, 0x0425, 0x0426, 0x0427, 0x0428, 0x0429, 0x042A,
    0x042B, 0x042C, 0x042D, 0x042E, 0x042F, 0x0430, 0x0431, 0x0432, 0x0433, 0x0434, 0x0435, 0x0436, 0x0437,
    0x0438, 0x0439, 0x043A, 0x043B, 0x043C, 0x043D, 0x043E, 0x043F, 0x0440, 0x0441, 0x0442, 0x0443, 0x0444,
    0x0445, 0x0446, 0x0447, 0x0448, 0x0449, 0x044A, 0x044B, 0x044C, 0x044D, 0x044E, 0x044F};

constexpr char32_t Cp1251ToCodePoint(char byte) {
  const auto b = static_cast<unsigned char>(byte);
  return b < 0x80 ? b : kCp1251High[b - 0x80];
}

// The Windows-1251 byte of a code point; -1 where the code page has none.
constexpr int CodePointToCp1251(char32_t cp) {
  if (cp < 0x80) return static_cast<int>(cp);
  for (int i = 0; i < 128; ++i)
    if (kCp1251High[i] == cp) return 0x80 + i;
  return -1;
}

// What NextCodePoint gives for bytes that are no UTF-8: no character has this value.
inline constexpr char32_t kNotUtf8 = 0xFFFF'FFFF;

// Decodes one UTF-8 sequence at text[pos] strictly (RFC 3629: the shortest form only, no
// surrogates, nothing above U+10FFFF), advancing pos past it. Bytes that are no UTF-8 (a
// stray continuation byte, C0, C1, F5 to FF, an overlong form, a surrogate, a sequence cut
// short) give kNotUtf8, pos then past the longest start of a valid sequence there, at least
// one byte, as Unicode counts the replacements of a malformed text.
constexpr char32_t NextCodePoint(std::string_view text, std::size_t& pos) {
  const auto byteAt = [&](std::size_t at) { return static_cast<unsigned char>(text[at]); };
  const unsigned char lead = byteAt(pos++);
  if (lead < 0x80) return lead;
  int extra = 0;
  // The range of the byte after the lead, narrower where the lead alone would allow overlong
  // forms (E0, F0), surrogates (ED) or code points above U+10FFFF (F4).
  unsigned char low = 0x80;
  unsigned char high = 0xBF;
  if (lead >= 0xC2 && lead <= 0xDF) {
    extra = 1;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    extra = 2;
    if (lead == 0xE0) low = 0xA0;
    if (lead == 0xED) high = 0x9F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    extra = 3;
    if (lead == 0xF0) low = 0x90;
    if (lead == 0xF4) high = 0x8F;
  } else {
    return kNotUtf8;
  }
  char32_t cp = lead & (0x3F >> extra);
  for (; extra > 0; --extra, low = 0x80, high = 0xBF) {
    if (pos >= text.size() || byteAt(pos) < low || byteAt(pos) > high) return kNotUtf8;
    cp = (cp << 6) | (byteAt(pos++) & 0x3F);
  }
  return cp;
}

// Where a text first is no UTF-8: the offset of the bytes and how many NextCodePoint takes
// as one malformed sequence.
struct NotUtf8 {
  std::size_t Offset = 0;
  std::size_t Size = 0;
};

constexpr std::optional<NotUtf8> FindNotUtf8(std::string_view text) {
  for (std::size_t pos = 0; pos < text.size();) {
    if (static_cast<unsigned char>(text[pos]) < 0x80) {
      ++pos;
      continue;
    }
    const std::size_t start = pos;
    if (NextCodePoint(text, pos) == kNotUtf8) return NotUtf8{start, pos - start};
  }
  return std::nullopt;
}

// "the byte C1", "the bytes E2 82": the malformed bytes that FindNotUtf8 found, for an error
// message that stays UTF-8 itself.
std::string NotUtf8Bytes(std::string_view text, const NotUtf8& found);

// Runtime conversions. Characters that Windows-1251 lacks become '?', as Windows does; so does
// each malformed sequence of a UTF-8 text, which the readers of files refuse before.
std::string Utf8ToCp1251(std::string_view utf8);
std::string Cp1251ToUtf8(std::string_view cp1251);
std::u16string Cp1251ToUtf16(std::string_view cp1251);
std::string Utf16ToCp1251(std::u16string_view utf16);
#ifdef _WIN32
// The same, for the wide strings of the Windows API (UTF-16 there).
std::wstring Cp1251ToWide(std::string_view cp1251);
std::string WideToCp1251(std::wstring_view wide);
// Every character, both ways: file names, and texts read from maps.
std::wstring Utf8ToWide(std::string_view utf8);
std::string WideToUtf8(std::wstring_view wide);
#endif

// --- compile-time literals ---

template <std::size_t N>
struct Utf8Literal {
  char chars[N]{};
  consteval Utf8Literal(const char (&text)[N]) { std::copy_n(text, N, chars); }
  constexpr std::string_view View() const { return {chars, N - 1}; }
};

consteval std::size_t CountCodePoints(std::string_view utf8) {
  std::size_t count = 0;
  for (std::size_t pos = 0; pos < utf8.size(); ++count) NextCodePoint(utf8, pos);
  return count;
}

template <Utf8Literal Text>
struct Cp1251Literal {
  static constexpr std::size_t kSize = CountCodePoints(Text.View());
  static constexpr std::array<char, kSize + 1> kBytes = [] {
    std::array<char, kSize + 1> bytes{};
    std::size_t pos = 0;
    for (std::size_t i = 0; i < kSize; ++i) {
      const char32_t cp = NextCodePoint(Text.View(), pos);
      if (cp == kNotUtf8) throw "the literal is not UTF-8";  // a compile error
      const int byte = CodePointToCp1251(cp);
      if (byte < 0) throw "character has no Windows-1251 form";  // a compile error
      bytes[i] = static_cast<char>(byte);
    }
    return bytes;
  }();
};

}  // namespace platform

// "Текст"_cp1251: the Windows-1251 bytes of a UTF-8 literal, fixed at compile time.
template <platform::Utf8Literal Text>
constexpr std::string_view operator""_cp1251() {
  using Literal = platform::Cp1251Literal<Text>;
  return {Literal::kBytes.data(), Literal::kSize};
}

namespace platform {

// A ShortString[N]: N + 1 bytes, a length byte (0 to N) and N bytes of text, the bytes after
// the text zero in every value built here. Trivially copyable, so records holding it can be
// copied as plain bytes.
template <std::size_t N>
struct ShortString {
  static_assert(N >= 1 && N <= 255);
  static constexpr std::size_t kCapacity = N;

  std::uint8_t Length;
  char Chars[N];

  // The text cut to N characters, zeros after it.
  static ShortString From(std::string_view text) {
    ShortString s{};
    s.Length = static_cast<std::uint8_t>(std::min(text.size(), N));
    std::memcpy(s.Chars, text.data(), s.Length);
    return s;
  }

  // A copy of a value that another party wrote, keeping at most N characters even when its
  // length byte claims more; the bytes after the text are zero.
  static ShortString CopyOf(const ShortString& written) { return From(written.Text()); }

  // The text; a length byte above N is read as N.
  std::string_view Text() const { return {Chars, std::min<std::size_t>(Length, N)}; }
};

}  // namespace platform
