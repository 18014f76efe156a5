// Points to turn about (0, 0) whose differences from the centre lie on either side of the
// bounds (1e-150 and 1e150 for the larger one) within which the rotate window takes the
// distance as the square root of the squares: beyond them the squares would lose digits to
// underflow or overflow to infinity, and the turn must still put each point where the rotation
// matrix puts it.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <string_view>

#include "host/M2Records.h"

namespace testsupport {

struct TurnBoundCase {
  const char* What;
  double DX, DY;  // the point, and so its differences from the centre
};

inline constexpr TurnBoundCase kTurnBoundCases[] = {
    {"just above 1e-150", 2e-150, -1e-150},
    {"just below 1e-150", -5e-151, 3e-151},
    {"squares that lose digits", 3e-160, 4e-160},
    {"squares that underflow to 0", -4e-170, 3e-175},
    {"just below 1e150", 5e149, -2e149},
    {"just above 1e150", -2e150, 1},
    {"squares that overflow", 4e155, 3e155},
    {"one square that overflows, the other difference small", -4e155, 3},
};

// The angle typed for each of them, and its cosine and sine.
inline constexpr std::string_view kTurnBoundAngle = "30 0 0";
inline const double kTurnBoundCos = std::sqrt(3.0) / 2;
inline constexpr double kTurnBoundSin = 0.5;

// The point as the rotation matrix turns it, to within 1e-12 of its distance from the centre.
inline ::testing::AssertionResult TurnedAsTheMatrixPutsIt(const TM2MapPoint& got, const TurnBoundCase& c) {
  const double x = c.DX * kTurnBoundCos - c.DY * kTurnBoundSin;
  const double y = c.DX * kTurnBoundSin + c.DY * kTurnBoundCos;
  const double allowed = 1e-12 * std::max(std::fabs(c.DX), std::fabs(c.DY));
  if (std::fabs(got.X - x) <= allowed && std::fabs(got.Y - y) <= allowed)
    return ::testing::AssertionSuccess();
  const auto text = [](double a, double b) {
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "(%.17g, %.17g)", a, b);
    return std::string(buffer);
  };
  return ::testing::AssertionFailure() << "turned to " << text(got.X, got.Y) << ", not " << text(x, y);
}

}  // namespace testsupport
