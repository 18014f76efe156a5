// The screen's pixels as a person sees them: a copy of a rectangle of the screen, taken from
// the screen's device context.
#pragma once

#include <windows.h>

#include <cstdint>
#include <string>
#include <vector>

namespace driver {

struct Rgb {
  std::uint8_t R, G, B;
  bool operator==(const Rgb&) const = default;
};
std::string Describe(Rgb colour);

class ScreenShot {
 public:
  // The rectangle of the screen (screen coordinates) as it is now.
  explicit ScreenShot(const RECT& area);
  static ScreenShot WholeScreen();

  bool Contains(POINT screen) const;
  // The pixel at a point of the screen inside the rectangle.
  Rgb At(POINT screen) const;
  // Whether a pixel within `radius` of the point (a square) has the colour.
  bool HasNear(POINT screen, Rgb colour, int radius) const;
  // Written as a 24-bit BMP, for a person to look at when a step fails.
  void Save(const std::wstring& path) const;

 private:
  RECT area_;
  int width_, height_;
  std::vector<std::uint32_t> pixels_;  // top-down rows of 0x00RRGGBB
};

}  // namespace driver
