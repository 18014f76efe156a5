// The text-to-number conversions, in both builds, with the decimal separator pinned; under
// Win32 also the separator taken from the user's locale and the independence from the C locale.
#ifdef _WIN32
#include <windows.h>
#endif

#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "platform/NumberText.h"
#include "platform/exceptions.h"
#include "platform/text.h"

namespace {

using platform::StrToFloat;
using platform::StrToInt;

// The separator pinned for one test, and the user's locale's again after it.
class PinnedSeparator {
 public:
  explicit PinnedSeparator(char separator) { platform::SetDecimalSeparator(separator); }
  // Goes back to the user's locale, not to the separator pinned before, so an object nested inside
  // another would end the outer one's pin as well.
  ~PinnedSeparator() { platform::ResetDecimalSeparator(); }
  // A copy would reset the separator when it is destroyed, while the original is still meant to
  // hold it.
  PinnedSeparator(const PinnedSeparator&) = delete;
  PinnedSeparator& operator=(const PinnedSeparator&) = delete;
};

// The message of the EConvertError that the conversion raises, or nothing when it raises none.
template <typename Conversion>
std::optional<std::string> ConvertErrorOf(Conversion convert) {
  // Only EConvertError is caught; any other exception goes on to fail the test. A conversion that
  // succeeds gives an empty optional, which equals no message, so comparing the result with a text
  // also checks that something was thrown.
  try {
    convert();
  } catch (const platform::EConvertError& e) {
    return e.Message();
  }
  return std::nullopt;
}

std::string FloatMessage(std::string_view text) {
  std::string message = "'";
  // The text is quoted exactly as it was passed in, including spaces that the conversion itself
  // skips.
  message += text;
  message += "' is not a valid floating point value";
  return message;
}

std::string IntegerMessage(std::string_view text) {
  std::string message = "'";
  message += text;
  message += "' is not a valid integer value";
  return message;
}

struct FloatCase {
  std::string text;
  double value;
};

void ExpectValues(const std::vector<FloatCase>& cases) {
  for (const FloatCase& c : cases) {
    SCOPED_TRACE("text '" + c.text + "'");
    double value = 0;
    // A throw here ends the helper, so the cases after it are not tried; the trace above names the
    // text that failed.
    ASSERT_NO_THROW(value = StrToFloat(c.text));
    // Compared exactly, with no tolerance: the conversion must give the nearest double. Since -0.0
    // equals 0.0, this check cannot see the sign of zero, which has its own test.
    EXPECT_EQ(value, c.value);
  }
}

void ExpectFloatErrors(const std::vector<std::string>& texts) {
  for (const std::string& text : texts) {
    SCOPED_TRACE("text '" + text + "'");
    EXPECT_EQ(ConvertErrorOf([&] { StrToFloat(text); }), FloatMessage(text));
  }
}

constexpr double kMax = std::numeric_limits<double>::max();
constexpr double kDenormMin = std::numeric_limits<double>::denorm_min();

// Neither the length of the text nor the size of its exponent may decide the result alone. 400
// zeros and a 1 after the point make 1e-401, and with e400 that is 0.1; a zero with a huge
// exponent is still 0; leading zeros in an exponent do not count. Values too small for a double
// become 0 without an error, unlike values that are too large.
TEST(StrToFloat, ReadsNumbersWithAPointSeparator) {
  PinnedSeparator point('.');
  ExpectValues({
      {"0", 0},
      {"12.5", 12.5},
      {"  12.5  ", 12.5},
      {"-3", -3},
      {"+3", 3},
      {"1.", 1},
      {".5", 0.5},
      {"-.5", -0.5},
      {"007.50", 7.5},
      {"0.1", 0.1},
      {"1e3", 1000},
      {"1E3", 1000},
      {"1e+3", 1000},
      {"2.5e-3", 2.5e-3},
      {"1.e2", 100},
      {" -0.25E1 ", -2.5},
      {"1e0000000000000000000001", 10},
      {"0e999999999999999999", 0},
      {"123456789012345678901234567890", 123456789012345678901234567890.0},
      {"0." + std::string(400, '0') + "1e400", 0.1},
      {"1.7976931348623157e308", kMax},
      {"1.7976931348623158e308", kMax},  // below the midpoint to infinity
      {"2.2250738585072011e-308", 2.2250738585072009e-308},
      {"4.9406564584124654e-324", kDenormMin},
      {"2.4703282292062328e-324", kDenormMin},  // just above half the smallest denormal
      {"2.4703282292062327e-324", 0},           // just below it
      {"1e-400", 0},
      {"1e-99999999999999999999", 0},
  });
}

TEST(StrToFloat, ReadsNumbersWithACommaSeparator) {
  PinnedSeparator comma(',');
  ExpectValues({
      {"12,5", 12.5},
      {",5", 0.5},
      {"1,", 1},
      {" -1,5e2 ", -150},
      {"+3", 3},
      {"7E-1", 0.7},
  });
}

// Negative zero compares equal to zero, so only signbit can tell them apart. The sign must also
// survive when the value itself is too small and turns into zero.
TEST(StrToFloat, KeepsTheSignOfZero) {
  PinnedSeparator point('.');
  EXPECT_TRUE(std::signbit(StrToFloat("-0")));
  EXPECT_TRUE(std::signbit(StrToFloat("-1e-400")));
  EXPECT_FALSE(std::signbit(StrToFloat("1e-400")));
}

TEST(StrToFloat, RejectsTextsOutsideTheGrammarWithAPointSeparator) {
  PinnedSeparator point('.');
  EXPECT_EQ(ConvertErrorOf([] { StrToFloat(""); }), "'' is not a valid floating point value");
  // The spaces around the number would be allowed; it is the comma that fails here. The message
  // still quotes the text with its spaces.
  EXPECT_EQ(ConvertErrorOf([] { StrToFloat(" 1,5 "); }), "' 1,5 ' is not a valid floating point value");
  ExpectFloatErrors({" ", "   ", "-", "+", ".", "-."});                             // no digits
  ExpectFloatErrors({"1e", "1e+", "1e-", "e5", ".e5", "1e5.5", "1e1.5", "1e5e5"});  // exponents
  ExpectFloatErrors({"1,5", "1.5.5", "1 000", "1,000.5", "1 .5", "1 5"});           // separators
  ExpectFloatErrors({"- 1", "--1", "+-1", "-+1"});                                  // signs
  ExpectFloatErrors({"\t1", "1\t", "1\n", "12a", "1d", "0x10", std::string("один"_cp1251)});
  // Words for infinity and NaN are refused, and so is a number that would round to infinity.
  // 1.7976931348623159e308 lies beyond the midpoint above the largest double, while the same
  // number ending in 8 is still read as that largest double.
  ExpectFloatErrors({"inf", "-inf", "nan", "Infinity", "1e400", "-1e400", "1.8e308", "1.7976931348623159e308",
                     "9" + std::string(400, '9')});  // no finite double
  // The length is given because the view would otherwise end at the null character and contain a
  // valid "1". With length 2 the null is part of the text and has to be rejected.
  EXPECT_THROW(StrToFloat(std::string_view("1\0", 2)), platform::EConvertError);
}

// The point is no second choice while the comma is pinned, neither as a decimal separator nor for
// grouping thousands as in "1.000,5".
TEST(StrToFloat, RejectsTextsOutsideTheGrammarWithACommaSeparator) {
  PinnedSeparator comma(',');
  ExpectFloatErrors({"", "12.5", "1,5,5", ",", "1.000,5", "1 000,5", ",e5", ".5"});
}

// Leading zeros are free, so a count of digits cannot detect overflow: the 20 digits of
// "00000000002147483647" still fit. The lowest value needs care because its magnitude, 2147483648,
// does not fit into a positive 32-bit integer.
TEST(StrToInt, ReadsSigned32BitIntegers) {
  const std::vector<std::pair<std::string, std::int32_t>> cases = {
      {"0", 0},
      {"-0", 0},
      {"7", 7},
      {"007", 7},
      {"-12", -12},
      {"2147483647", 2147483647},
      {"-2147483648", std::numeric_limits<std::int32_t>::min()},
      {"00000000002147483647", 2147483647},
      {"-00000000002147483648", std::numeric_limits<std::int32_t>::min()},
  };
  for (const auto& [text, value] : cases) {
    SCOPED_TRACE("text '" + text + "'");
    std::int32_t result = 0;
    ASSERT_NO_THROW(result = StrToInt(text));
    EXPECT_EQ(result, value);
  }
}

// Stricter than StrToFloat, which accepts a plus sign and spaces around the number. 4294967296 is
// 2 to the power of 32 and would wrap to 0 in 32-bit arithmetic. The last text ends in a Cyrillic
// letter that only looks like a zero.
TEST(StrToInt, RejectsEverythingElse) {
  EXPECT_EQ(ConvertErrorOf([] { StrToInt(""); }), "'' is not a valid integer value");
  EXPECT_EQ(ConvertErrorOf([] { StrToInt("-"); }), "'-' is not a valid integer value");
  const std::vector<std::string> texts = {
      "--1", "1-",         "-1-2",        "+1",         " 1",
      "1 ",  "2147483648", "-2147483649", "4294967296", "99999999999999999999",
      "1.0", "1e3",        "0x1",         "1,0",        std::string("1О"_cp1251)};
  for (const std::string& text : texts) {
    SCOPED_TRACE("text '" + text + "'");
    EXPECT_EQ(ConvertErrorOf([&] { StrToInt(text); }), IntegerMessage(text));
  }
}

// The separator that an unpinned DecimalSeparator() must give.
char ExpectedLocaleSeparator() {
#ifdef _WIN32
  wchar_t separator[8] = {};
  // The returned count includes the terminating null, so more than 1 means at least one real
  // character.
  EXPECT_GT(GetLocaleInfoW(LOCALE_USER_DEFAULT, LOCALE_SDECIMAL, separator, 8), 1);
  return platform::Utf16ToCp1251(std::u16string(1, static_cast<char16_t>(separator[0])))[0];
#else
  return '.';
#endif
}

TEST(DecimalSeparator, IsTheUserLocalesUnlessPinned) {
  // Starts from the unpinned state, whatever ran before in this process.
  platform::ResetDecimalSeparator();
  const char localeSeparator = ExpectedLocaleSeparator();
  EXPECT_EQ(platform::DecimalSeparator(), localeSeparator);
  {
    // Picks whichever of the two differs from the locale's: a comma locale gets the point, any
    // other gets the comma. The check inside the block therefore cannot pass by chance, and the
    // end of the block removes the pin.
    PinnedSeparator pinned(localeSeparator == ',' ? '.' : ',');
    EXPECT_NE(platform::DecimalSeparator(), localeSeparator);
  }
  EXPECT_EQ(platform::DecimalSeparator(), localeSeparator);
}

#ifdef _WIN32
// The C locale of the process for one test, and the previous one again after it.
class ProcessLocale {
 public:
  // With a null name setlocale only reports the current locale. The string it returns may be
  // overwritten by the next call, so it is copied into previous_ before the body changes anything.
  explicit ProcessLocale(const char* name) : previous_(std::setlocale(LC_ALL, nullptr)) {
    std::setlocale(LC_ALL, name);
  }
  ~ProcessLocale() { std::setlocale(LC_ALL, previous_.c_str()); }
  ProcessLocale(const ProcessLocale&) = delete;
  ProcessLocale& operator=(const ProcessLocale&) = delete;

 private:
  std::string previous_;
};

// A conversion that went through the C runtime would read "1,5" here and fail on "1.5".
TEST(StrToFloat, IgnoresTheProcessCLocale) {
  ProcessLocale german("German_Germany.1252");
  // If the system lacks this locale, setlocale changes nothing and the test would prove nothing,
  // so it stops here.
  ASSERT_STREQ(std::localeconv()->decimal_point, ",");
  PinnedSeparator point('.');
  EXPECT_EQ(StrToFloat("1.5"), 1.5);
  EXPECT_TRUE(ConvertErrorOf([] { StrToFloat("1,5"); }));
}
#endif

}  // namespace
