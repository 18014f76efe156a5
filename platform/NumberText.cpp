#include "platform/NumberText.h"

#include <charconv>
#include <cmath>
#include <optional>
#include <string>
#include <system_error>

#include "platform/exceptions.h"
#include "platform/text.h"

#ifdef _WIN32
#include <windows.h>
#endif

namespace platform {

namespace {

// Empty until first use, and again after ResetDecimalSeparator.
constinit std::optional<char> decimalSeparator;

char UserLocaleDecimalSeparator() {
#ifdef _WIN32
  wchar_t separator[8] = {};
  if (GetLocaleInfoW(LOCALE_USER_DEFAULT, LOCALE_SDECIMAL, separator, 8) > 1) {
    const int byte = CodePointToCp1251(separator[0]);
    if (byte > 0) return static_cast<char>(byte);
  }
#endif
  return '.';
}

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// The longest run of digits at the front of text, taken off it.
std::string_view TakeDigits(std::string_view& text) {
  std::size_t count = 0;
  while (count < text.size() && IsDigit(text[count])) ++count;
  const std::string_view digits = text.substr(0, count);
  text.remove_prefix(count);
  return digits;
}

bool TakeChar(std::string_view& text, char c) {
  if (text.empty() || text.front() != c) return false;
  text.remove_prefix(1);
  return true;
}

// A number as StrToFloat's grammar splits it, its parts pointing into the text.
struct FloatParts {
  bool negative = false;
  std::string_view integerDigits;
  std::string_view fractionDigits;
  std::string_view exponent;  // the exponent's sign and digits; empty when there is none
};

std::optional<FloatParts> SplitFloat(std::string_view text, char separator) {
  while (TakeChar(text, ' ')) {
  }
  while (!text.empty() && text.back() == ' ') text.remove_suffix(1);

  FloatParts parts;
  parts.negative = TakeChar(text, '-');
  if (!parts.negative) TakeChar(text, '+');
  parts.integerDigits = TakeDigits(text);
  if (TakeChar(text, separator)) parts.fractionDigits = TakeDigits(text);
  if (parts.integerDigits.empty() && parts.fractionDigits.empty()) return std::nullopt;

  if (TakeChar(text, 'E') || TakeChar(text, 'e')) {
    const char* start = text.data();
    if (!TakeChar(text, '-')) TakeChar(text, '+');
    if (TakeDigits(text).empty()) return std::nullopt;
    parts.exponent = {start, static_cast<std::size_t>(text.data() - start)};
  }
  if (!text.empty()) return std::nullopt;
  return parts;
}

// The power of ten of the number's leading nonzero digit, or nothing when all its digits are
// zero. Only its sign is used: it tells an underflow from an overflow, which lie hundreds of
// powers apart, so the exponent may saturate.
std::optional<std::int64_t> DecimalOrder(const FloatParts& parts) {
  constexpr std::int64_t kSaturation = 1'000'000'000'000;
  std::int64_t exponent = 0;
  for (char c : parts.exponent)
    if (IsDigit(c) && exponent < kSaturation) exponent = exponent * 10 + (c - '0');
  if (!parts.exponent.empty() && parts.exponent.front() == '-') exponent = -exponent;

  constexpr auto npos = std::string_view::npos;
  if (const std::size_t first = parts.integerDigits.find_first_not_of('0'); first != npos)
    return static_cast<std::int64_t>(parts.integerDigits.size() - first) - 1 + exponent;
  if (const std::size_t first = parts.fractionDigits.find_first_not_of('0'); first != npos)
    return -static_cast<std::int64_t>(first) - 1 + exponent;
  return std::nullopt;
}

// The unsigned number in the one form std::from_chars reads whatever the locale: '.' as the
// separator.
std::string CanonicalForm(const FloatParts& parts) {
  std::string canonical;
  canonical.reserve(parts.integerDigits.size() + parts.fractionDigits.size() + parts.exponent.size() + 2);
  canonical += parts.integerDigits;
  canonical += '.';
  canonical += parts.fractionDigits;
  if (!parts.exponent.empty()) {
    canonical += 'e';
    canonical += parts.exponent;
  }
  return canonical;
}

std::optional<double> ConvertFloat(std::string_view text, char separator) {
  const std::optional<FloatParts> parts = SplitFloat(text, separator);
  if (!parts) return std::nullopt;
  const std::string canonical = CanonicalForm(*parts);
  const char* end = canonical.data() + canonical.size();
  double magnitude = 0;
  const auto [stop, error] = std::from_chars(canonical.data(), end, magnitude);
  if (stop != end) return std::nullopt;
  if (error == std::errc::result_out_of_range) {
    const std::optional<std::int64_t> order = DecimalOrder(*parts);
    if (!order || *order >= 0) return std::nullopt;  // beyond the largest double
    magnitude = 0;                                   // below the smallest denormal
  } else if (error != std::errc() || !std::isfinite(magnitude)) {
    return std::nullopt;
  }
  return parts->negative ? -magnitude : magnitude;
}

[[noreturn]] void RaiseConvertError(std::string_view text, std::string_view what) {
  std::string message = "'";
  message += text;
  message += "' is not a valid ";
  message += what;
  message += " value";
  throw EConvertError(message);
}

}  // namespace

char DecimalSeparator() {
  if (!decimalSeparator) decimalSeparator = UserLocaleDecimalSeparator();
  return *decimalSeparator;
}

void SetDecimalSeparator(char separator) { decimalSeparator = separator; }

void ResetDecimalSeparator() { decimalSeparator.reset(); }

double StrToFloat(std::string_view text) {
  const std::optional<double> value = ConvertFloat(text, DecimalSeparator());
  if (!value) RaiseConvertError(text, "floating point");
  return *value;
}

std::int32_t StrToInt(std::string_view text) {
  std::string_view digits = text;
  const bool negative = TakeChar(digits, '-');
  const std::int64_t limit = negative ? 2147483648 : 2147483647;
  if (digits.empty()) RaiseConvertError(text, "integer");
  std::int64_t magnitude = 0;
  for (char c : digits) {
    if (!IsDigit(c)) RaiseConvertError(text, "integer");
    magnitude = magnitude * 10 + (c - '0');
    if (magnitude > limit) RaiseConvertError(text, "integer");
  }
  return static_cast<std::int32_t>(negative ? -magnitude : magnitude);
}

}  // namespace platform
