// UTF-8 decoded strictly: every valid character as it is, every malformed sequence refused
// and counted once, as long as Unicode counts it.
#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "platform/text.h"

namespace platform {
namespace {

// Decodes the whole text, as readers of files do.
std::u32string Decoded(std::string_view text) {
  std::u32string decoded;
  for (std::size_t pos = 0; pos < text.size();) decoded += NextCodePoint(text, pos);
  return decoded;
}

TEST(Utf8, EveryEdgeOfTheValidFormsDecodesToItsCodePoint) {
  const struct {
    std::string_view Bytes;
    char32_t CodePoint;
  } cases[] = {
      {"\x7F", 0x7F},
      {"\xC2\x80", 0x80},
      {"\xDF\xBF", 0x7FF},
      {"\xE0\xA0\x80", 0x800},
      {"\xED\x9F\xBF", 0xD7FF},
      {"\xEE\x80\x80", 0xE000},
      {"\xEF\xBF\xBD", 0xFFFD},
      {"\xEF\xBF\xBF", 0xFFFF},
      {"\xF0\x90\x80\x80", 0x10000},
      {"\xF4\x8F\xBF\xBF", 0x10FFFF},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(static_cast<unsigned>(c.CodePoint));
    EXPECT_EQ(Decoded(c.Bytes), std::u32string(1, c.CodePoint));
    EXPECT_FALSE(FindNotUtf8(std::string("a") + std::string(c.Bytes) + "b"));
  }
}

TEST(Utf8, EveryMalformedSequenceIsRefusedAsLongAsUnicodeCountsIt) {
  const struct {
    std::string_view Bytes;
    std::size_t Malformed;  // the bytes refused as one sequence, where the rest begins
    const char* Shown;
  } cases[] = {
      {"\x80", 1, "the byte 80"},                  // a continuation byte alone
      {"\xBF\x80", 1, "the byte BF"},              // two of them: one each
      {"\xC0\x80", 1, "the byte C0"},              // U+0000 overlong: C0 begins nothing
      {"\xC1\x81", 1, "the byte C1"},              // 'A' overlong
      {"\xE0\x80\x80", 1, "the byte E0"},          // U+0000 in three bytes
      {"\xE0\x9F\xBF", 1, "the byte E0"},          // U+07FF in three bytes
      {"\xF0\x8F\xBF\xBF", 1, "the byte F0"},      // U+FFFF in four bytes
      {"\xED\xA0\x80", 1, "the byte ED"},          // the surrogate U+D800
      {"\xED\xBF\xBF", 1, "the byte ED"},          // the surrogate U+DFFF
      {"\xF4\x90\x80\x80", 1, "the byte F4"},      // U+110000
      {"\xF5\x80\x80\x80", 1, "the byte F5"},      // beyond U+10FFFF whatever follows
      {"\xF8\x88\x80\x80\x80", 1, "the byte F8"},  // a five-byte form
      {"\xFE", 1, "the byte FE"},                  //
      {"\xFF", 1, "the byte FF"},                  //
      {"\xC3", 1, "the byte C3"},                  // cut short by the end
      {"\xE2\x82", 2, "the bytes E2 82"},          // cut short by the end
      {"\xF0\x9F\x98", 3, "the bytes F0 9F 98"},   // cut short by the end
      {"\xE2\x82"
       "A",
       2, "the bytes E2 82"},              // cut short by a character
      {"\xC3\xC3\xA9", 1, "the byte C3"},  // cut short by another sequence
      {"\xF0\x9F\x98\xC3\xA9", 3, "the bytes F0 9F 98"},
  };
  for (const auto& c : cases) {
    const std::string text = "ab" + std::string(c.Bytes);
    SCOPED_TRACE(c.Shown);
    std::size_t pos = 2;
    EXPECT_EQ(NextCodePoint(text, pos), kNotUtf8);
    EXPECT_EQ(pos, 2 + c.Malformed);
    const auto found = FindNotUtf8(text);
    ASSERT_TRUE(found);
    EXPECT_EQ(found->Offset, 2u);
    EXPECT_EQ(found->Size, c.Malformed);
    EXPECT_EQ(NotUtf8Bytes(text, *found), c.Shown);
    EXPECT_EQ(Utf8ToCp1251(text).substr(0, 3), "ab?") << "nothing decodes to a character of its own";
  }
}

TEST(Utf8, ConversionsToWindows1251KeepEveryCharacterItHas) {
  EXPECT_EQ(Utf8ToCp1251("Перемещение №2\x7F\xC2\xA0"), std::string("Перемещение №2\x7F\xC2\xA0"_cp1251));
  EXPECT_EQ(Utf8ToCp1251("a\u2713b\U0010FFFF"), "a?b?") << "characters that Windows-1251 lacks";
  EXPECT_EQ(Utf8ToCp1251("\xC1\x81"
                         "bc"),
            "??bc")
      << "an overlong 'A' is no 'A'";
  EXPECT_EQ(Utf8ToCp1251("\xC0\x80"), "??") << "an overlong NUL is no NUL";
  EXPECT_EQ(Cp1251ToUtf8(Utf8ToCp1251("Участок 1")), "Участок 1");
}

}  // namespace
}  // namespace platform
