/*
 * Takes one copy of a screen rectangle and answers questions about its pixels from memory. The
 * constructor does the GDI work and keeps plain numbers, so At, HasNear and Save show the moment
 * of the copy, not the screen now. Callers give points in screen coordinates, which are shifted by
 * the area's corner to index the rows.
 */
#include "tests/interactive/Screen.h"

#include <cstdio>
#include <memory>

#include "platform/Handle.h"
#include "tests/interactive/Failure.h"

namespace driver {

std::string Describe(Rgb colour) {
  return "RGB(" + std::to_string(colour.R) + ", " + std::to_string(colour.G) + ", " +
         std::to_string(colour.B) + ")";
}

ScreenShot::ScreenShot(const RECT& area)
    : area_(area), width_(area.right - area.left), height_(area.bottom - area.top) {
  Expect(width_ > 0 && height_ > 0, "a rectangle of the screen to copy", "an empty one");
  const platform::TScreenDCHandle screen(GetDC(nullptr));
  Expect(static_cast<bool>(screen), "the screen's device context", "none");
  const platform::TMemoryDCHandle memory(CreateCompatibleDC(screen.Get()));
  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
  info.bmiHeader.biWidth = width_;
  // A negative height stores the top row first, so At can index by the distance from area_.top
  // without flipping.
  info.bmiHeader.biHeight = -height_;  // top-down
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  info.bmiHeader.biCompression = BI_RGB;
  void* bits = nullptr;
  const platform::TBitmapHandle bitmap(
      CreateDIBSection(screen.Get(), &info, DIB_RGB_COLORS, &bits, nullptr, 0));
  Expect(memory && bitmap, "a bitmap for the screen's copy", "error " + std::to_string(GetLastError()));
  const HGDIOBJ old = SelectObject(memory.Get(), bitmap.Get());
  const BOOL copied =
      BitBlt(memory.Get(), 0, 0, width_, height_, screen.Get(), area.left, area.top, SRCCOPY | CAPTUREBLT);
  // GDI may batch drawing; the flush makes sure the copy has reached the bitmap before its bits
  // are read directly.
  GdiFlush();
  // A bitmap still selected into a device context cannot be deleted, so the old one goes back
  // before the handles are released.
  SelectObject(memory.Get(), old);
  Expect(copied, "a copy of the screen", "error " + std::to_string(GetLastError()));
  const auto* first = static_cast<const std::uint32_t*>(bits);
  pixels_.assign(first, first + static_cast<size_t>(width_) * height_);
}

ScreenShot ScreenShot::WholeScreen() {
  return ScreenShot(RECT{0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)});
}

bool ScreenShot::Contains(POINT p) const {
  return p.x >= area_.left && p.x < area_.right && p.y >= area_.top && p.y < area_.bottom;
}

Rgb ScreenShot::At(POINT p) const {
  Expect(Contains(p), "a point inside the copied part of the screen",
         "(" + std::to_string(p.x) + ", " + std::to_string(p.y) + ")");
  // With left 100, top 50 and width 200, the point (103, 52) reads index 2 * 200 + 3 = 403.
  const std::uint32_t pixel = pixels_[static_cast<size_t>(p.y - area_.top) * width_ + (p.x - area_.left)];
  return {static_cast<std::uint8_t>(pixel >> 16), static_cast<std::uint8_t>(pixel >> 8),
          static_cast<std::uint8_t>(pixel)};
}

// Radius 1 tests 9 points for an exact match. Points outside the copy are skipped, so a search
// near its edge does not fail in At.
bool ScreenShot::HasNear(POINT p, Rgb colour, int radius) const {
  for (int dy = -radius; dy <= radius; ++dy)
    for (int dx = -radius; dx <= radius; ++dx) {
      const POINT q{p.x + dx, p.y + dy};
      if (Contains(q) && At(q) == colour) return true;
    }
  return false;
}

void ScreenShot::Save(const std::wstring& path) const {
  // BMP rows are padded to a multiple of 4 bytes: width 5 needs 15, and (15 + 3) & ~3 gives 16.
  const int rowSize = (width_ * 3 + 3) & ~3;
  const DWORD imageSize = static_cast<DWORD>(rowSize) * height_;
  BITMAPFILEHEADER file{};
  BITMAPINFOHEADER header{};
  file.bfType = 0x4D42;  // "BM"
  file.bfOffBits = sizeof file + sizeof header;
  file.bfSize = file.bfOffBits + imageSize;
  header.biSize = sizeof header;
  header.biWidth = width_;
  header.biHeight = height_;  // bottom-up
  header.biPlanes = 1;
  header.biBitCount = 24;
  header.biSizeImage = imageSize;
  const std::unique_ptr<FILE, int (*)(FILE*)> out(_wfopen(path.c_str(), L"wb"), &fclose);
  if (!out) return;
  fwrite(&file, sizeof file, 1, out.get());
  fwrite(&header, sizeof header, 1, out.get());
  std::vector<std::uint8_t> row(rowSize, 0);
  // The positive height in the header means the last row is written first.
  for (int y = height_ - 1; y >= 0; --y) {
    for (int x = 0; x < width_; ++x) {
      const std::uint32_t pixel = pixels_[static_cast<size_t>(y) * width_ + x];
      row[x * 3] = static_cast<std::uint8_t>(pixel);
      row[x * 3 + 1] = static_cast<std::uint8_t>(pixel >> 8);
      row[x * 3 + 2] = static_cast<std::uint8_t>(pixel >> 16);
    }
    fwrite(row.data(), 1, row.size(), out.get());
  }
}

}  // namespace driver
