/*
 * Converts text between Windows-1251, UTF-8 and UTF-16 and spells out malformed bytes for error
 * messages. Conversions to or from Windows-1251 go through single code points and the table in the
 * header, while the Windows-only pair between UTF-8 and wide strings leaves the work to the
 * system. No state is kept between calls.
 */
#include "platform/text.h"

#ifdef _WIN32
#include <windows.h>
#endif

namespace platform {

std::string Utf8ToCp1251(std::string_view utf8) {
  std::string out;
  out.reserve(utf8.size());
  for (std::size_t pos = 0; pos < utf8.size();) {
    // A malformed sequence yields kNotUtf8, which the table lacks, so it too becomes one '?'; pos
    // moves at least one byte each time, so the loop ends.
    const int byte = CodePointToCp1251(NextCodePoint(utf8, pos));
    out.push_back(byte < 0 ? '?' : static_cast<char>(byte));
  }
  return out;
}

std::string NotUtf8Bytes(std::string_view text, const NotUtf8& found) {
  constexpr char kHex[] = "0123456789ABCDEF";
  std::string shown = found.Size == 1 ? "the byte" : "the bytes";
  for (const char c : text.substr(found.Offset, found.Size)) {
    // Where char is signed, a byte such as C1 would be negative and index kHex out of bounds;
    // unsigned, it gives 'C' and '1'.
    const auto byte = static_cast<unsigned char>(c);
    shown += {' ', kHex[byte >> 4], kHex[byte & 0xF]};
  }
  return shown;
}

namespace {

// Three bytes suffice because every Windows-1251 character lies below U+10000: U+0416 becomes D0
// 96, U+20AC becomes E2 82 AC.
void AppendUtf8(std::string& out, char32_t cp) {
  if (cp < 0x80) {
    out.push_back(static_cast<char>(cp));
  } else if (cp < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  }
}

}  // namespace

std::string Cp1251ToUtf8(std::string_view cp1251) {
  std::string out;
  out.reserve(cp1251.size() * 2);
  for (char c : cp1251) AppendUtf8(out, Cp1251ToCodePoint(c));
  return out;
}

std::u16string Cp1251ToUtf16(std::string_view cp1251) {
  std::u16string out;
  out.reserve(cp1251.size());
  for (char c : cp1251) out.push_back(static_cast<char16_t>(Cp1251ToCodePoint(c)));
  return out;
}

std::string Utf16ToCp1251(std::u16string_view utf16) {
  std::string out;
  out.reserve(utf16.size());
  // Units are converted singly, so a surrogate pair becomes two '?', where Utf8ToCp1251 gives one.
  for (char16_t unit : utf16) {
    const int byte = CodePointToCp1251(unit);
    out.push_back(byte < 0 ? '?' : static_cast<char>(byte));
  }
  return out;
}

#ifdef _WIN32

// The pointer casts below reinterpret the units in place and need equal widths.
static_assert(sizeof(wchar_t) == sizeof(char16_t));

std::wstring Cp1251ToWide(std::string_view cp1251) {
  const std::u16string text = Cp1251ToUtf16(cp1251);
  return {reinterpret_cast<const wchar_t*>(text.data()), text.size()};
}

std::string WideToCp1251(std::wstring_view wide) {
  return Utf16ToCp1251({reinterpret_cast<const char16_t*>(wide.data()), wide.size()});
}

std::wstring Utf8ToWide(std::string_view utf8) {
  const int size = static_cast<int>(utf8.size());
  // The first call only measures; given an explicit length, it counts no terminator. Empty text
  // measures 0 and stays empty.
  std::wstring wide(static_cast<std::size_t>(MultiByteToWideChar(CP_UTF8, 0, utf8.data(), size, nullptr, 0)),
                    L'\0');
  MultiByteToWideChar(CP_UTF8, 0, utf8.data(), size, wide.data(), static_cast<int>(wide.size()));
  return wide;
}

std::string WideToUtf8(std::wstring_view wide) {
  const int size = static_cast<int>(wide.size());
  std::string utf8(static_cast<std::size_t>(
                       WideCharToMultiByte(CP_UTF8, 0, wide.data(), size, nullptr, 0, nullptr, nullptr)),
                   '\0');
  // CP_UTF8 requires both default-character arguments to be null, or the call fails.
  WideCharToMultiByte(CP_UTF8, 0, wide.data(), size, utf8.data(), static_cast<int>(utf8.size()), nullptr,
                      nullptr);
  return utf8;
}

#endif

}  // namespace platform
