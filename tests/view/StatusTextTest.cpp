// The status bar's numbers: decimals that follow the scale, a short exponent form for huge
// and tiny magnitudes, never more than 20 characters, what is not a number named.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <string>

#include "demo/interactive/StatusText.h"

namespace demo {
namespace {

std::string Narrow(const std::wstring& text) {
  std::string out;
  for (const wchar_t c : text) out += c < 0x80 ? static_cast<char>(c) : '?';
  return out;
}

TEST(StatusText, CoordinatesAtTheScale) {
  const double inf = std::numeric_limits<double>::infinity();
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const struct {
    double Value, UnitsPerPixel;
    std::wstring Shown;
  } cases[] = {
      {123.456, 0.45, L"123.46"},  // the village at its fit: a tenth of a pixel shows
      {123.456, 0.045, L"123.456"},
      {123.456, 3, L"123.5"},
      {123.456, 1000, L"123"},
      {123.456, 1e-12, L"123.4560000000"},  // no more than 10 decimals
      {-12.5, 0.01, L"-12.500"},
      {0, 0.45, L"0.00"},
      {-0.0001, 0.45, L"0.00"},  // less than a pixel from 0: no "-0"
      {-1e-300, 0.45, L"0.00"},
      {-1e-300, 1e-302, L"-1e-300"},  // the pixel is finer than 10 decimals tell
      {1e308, 1e305, L"1e+308"},      // after a move by 1e308
      {1e308 + 3e305, 1e305, L"1.003e+308"},
      {-1.7976931348623157e308, 1e-3, L"-1.797693134862e+308"},
      {1e15, 0.45, L"1e+15"},
      {999999999999.25, 0.01, L"999999999999.250"},
      {123456789012345.6, 0.001, L"123456789012345.59"},  // 17 digits at most, as a double holds
      {7, nan, L"7.000"},                                 // no scale: 3 decimals
      {inf, 1, L"∞"},
      {-inf, 1, L"-∞"},
      {nan, 1, L"—"},
  };
  for (const auto& c : cases) {
    const std::wstring shown = Coordinate(c.Value, c.UnitsPerPixel);
    EXPECT_EQ(shown, c.Shown) << c.Value << " at " << c.UnitsPerPixel << ": " << Narrow(shown);
    EXPECT_LE(shown.size(), 20u) << Narrow(shown);
  }
}

TEST(StatusText, NoNumberOfAnyMagnitudeAtAnyScaleIsLong) {
  for (double value = 1e-308; value < 1e308; value *= 7.3)
    for (double pixel = 1e-300; pixel < 1e300; pixel *= 1e7)
      for (const double sign : {1, -1}) {
        const std::wstring shown = Coordinate(sign * value, pixel);
        ASSERT_LE(shown.size(), 20u) << Narrow(shown) << " for " << sign * value << " at " << pixel;
        // What is shown reads back as the value: to within a pixel, the 10th decimal or 12 digits.
        const double read = std::strtod(Narrow(shown).c_str(), nullptr);
        ASSERT_LE(std::abs(read - sign * value), std::max({pixel, 0.5e-10, std::abs(value) * 1e-12}))
            << Narrow(shown) << " for " << sign * value << " at " << pixel;
      }
}

TEST(StatusText, CursorAndScale) {
  EXPECT_EQ(CursorText({172.5, -4.25}, 0.45), L"X: 172.50  Y: -4.25");
  EXPECT_EQ(ScaleText(0.4523), L"0.452 ед. карты/пиксель");
  EXPECT_EQ(ScaleText(1.2e305), L"1.2e+305 ед. карты/пиксель");
  EXPECT_EQ(ScaleText(250), L"250 ед. карты/пиксель");
}

}  // namespace
}  // namespace demo
