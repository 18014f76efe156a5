/*
 * Formats cursor coordinates and the view's scale as short texts. CursorText sends both axes
 * through Coordinate, which answers NaN and infinities first, so that no logarithm or cast meets
 * them, and then chooses fixed or exponent form from the magnitude and the units per pixel.
 * Numbers are printed by std::to_chars into stack buffers, and no state is kept between calls.
 */
#include "demo/interactive/StatusText.h"

#include <algorithm>
#include <charconv>
#include <cmath>

namespace demo {

namespace {

constexpr int kMaxDecimals = 10;
constexpr int kDoubleDigits = 17;
constexpr double kExponentFrom = 1e15;

std::wstring Widened(const char* begin, const char* end) { return std::wstring(begin, end); }

// d.ddde±N with at most `decimals` digits after the point, trailing zeros dropped.
std::wstring Exponent(double value, int decimals) {
  char text[32];
  const auto end =
      std::to_chars(text, text + sizeof text, value, std::chars_format::scientific, decimals).ptr;
  std::string number(text, end);
  // The exponent is set aside before trimming, so its own zeros survive: 2.5000e+20 becomes
  // 2.5e+20.
  const auto e = number.find('e');
  std::string mantissa = number.substr(0, e);
  if (mantissa.find('.') != std::string::npos) {
    while (mantissa.back() == '0') mantissa.pop_back();
    if (mantissa.back() == '.') mantissa.pop_back();
  }
  number = mantissa + number.substr(e);
  return Widened(number.data(), number.data() + number.size());
}

}  // namespace

int CoordinateDecimals(double unitsPerPixel) {
  if (!std::isfinite(unitsPerPixel) || unitsPerPixel <= 0) return 3;
  // At 0.452 units a pixel this is ceil(0.34) + 1 = 2; at 1000 it is -2, which the clamp raises to
  // 0.
  const double wanted = std::ceil(-std::log10(unitsPerPixel)) + 1;
  return static_cast<int>(std::clamp(wanted, 0.0, double{kMaxDecimals}));
}

std::wstring Coordinate(double value, double unitsPerPixel) {
  if (std::isnan(value)) return L"—";
  if (std::isinf(value)) return value > 0 ? L"∞" : L"-∞";
  if (value == 0) value = 0;  // no "-0"
  const double magnitude = std::abs(value);
  const int decimals = CoordinateDecimals(unitsPerPixel);
  const bool finePixel = std::isfinite(unitsPerPixel) && unitsPerPixel > 0;
  // A pixel finer than the most decimals tell: a value below 1 keeps its digits as an exponent.
  const bool capped = finePixel && std::ceil(-std::log10(unitsPerPixel)) + 1 > kMaxDecimals;
  if (magnitude >= kExponentFrom || (magnitude != 0 && magnitude < 1 && capped)) {
    // The digits of the mantissa that the scale tells, at most 12.
    const double told = finePixel ? std::ceil(std::log10(magnitude / unitsPerPixel)) : 6;
    return Exponent(value, static_cast<int>(std::clamp(told, 0.0, 12.0)));
  }
  const int whole = magnitude < 1 ? 1 : static_cast<int>(std::floor(std::log10(magnitude))) + 1;
  char text[40];
  // A value of 15 whole digits leaves room for 2 decimals, even where the scale asks for 4.
  const auto end = std::to_chars(text, text + sizeof text, value, std::chars_format::fixed,
                                 std::clamp(kDoubleDigits - whole, 0, decimals))
                       .ptr;
  std::wstring shown = Widened(text, end);
  // Rounding can leave a bare sign: -0.001 at scale 1 prints as "-0.0" and is shown as "0.0".
  if (shown.starts_with(L"-") && shown.find_first_not_of(L"-0.") == std::wstring::npos) shown.erase(0, 1);
  return shown;
}

std::wstring CursorText(TM2MapPoint point, double unitsPerPixel) {
  return L"X: " + Coordinate(point.X, unitsPerPixel) + L"  Y: " + Coordinate(point.Y, unitsPerPixel);
}

std::wstring ScaleText(double unitsPerPixel) {
  char text[32];
  const auto end = std::to_chars(text, text + sizeof text, unitsPerPixel, std::chars_format::general, 3).ptr;
  return Widened(text, end) + L" ед. карты/пиксель";
}

}  // namespace demo
