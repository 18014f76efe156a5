/*
 * Copies a window's area from the screen into a 24-bit bitmap and writes it out as a BMP file:
 * file header, info header, then the pixel rows as GDI laid them out. Since the source is the
 * screen, whatever covers the window is in the picture too.
 */
#include "demo/interactive/WindowPicture.h"

#include <fstream>
#include <stdexcept>
#include <vector>

#include "platform/Handle.h"

namespace demo {

namespace {

// The menu bar and the client area on the screen: the caption and the border are the system's
// (and Wine may draw the caption's buttons with a font it lacks).
RECT PicturedPlace(HWND window) {
  RECT place{};
  GetClientRect(window, &place);
  // Two points are the rectangle's two corners, moved from client to screen coordinates, which the
  // menu bar's rectangle also uses.
  MapWindowPoints(window, nullptr, reinterpret_cast<POINT*>(&place), 2);
  MENUBARINFO bar{};
  bar.cbSize = sizeof bar;
  if (GetMenuBarInfo(window, OBJID_MENU, 0, &bar) && bar.rcBar.top < place.top) place.top = bar.rcBar.top;
  return place;
}

}  // namespace

void WriteWindowPicture(HWND window, const std::filesystem::path& file) {
  // Pending repaints of the window and its children are carried out now, so that the copy does not
  // catch outdated content.
  RedrawWindow(window, nullptr, nullptr, RDW_UPDATENOW | RDW_ALLCHILDREN | RDW_FRAME);
  const RECT place = PicturedPlace(window);
  const int width = place.right - place.left;
  const int height = place.bottom - place.top;
  if (width <= 0 || height <= 0) throw std::runtime_error("the window has no size on screen");

  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof info.bmiHeader;
  info.bmiHeader.biWidth = width;
  info.bmiHeader.biHeight = height;  // bottom-up, as a BMP file stores its rows
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 24;
  info.bmiHeader.biCompression = BI_RGB;
  const platform::TScreenDCHandle screen(GetDC(nullptr));
  if (!screen) throw std::runtime_error("the screen cannot be read");
  const platform::TMemoryDCHandle memory(CreateCompatibleDC(screen.Get()));
  void* bits = nullptr;
  const platform::TBitmapHandle bitmap(
      CreateDIBSection(screen.Get(), &info, DIB_RGB_COLORS, &bits, nullptr, 0));
  if (!memory || !bitmap) throw std::runtime_error("no memory for the window's picture");
  const HGDIOBJ previous = SelectObject(memory.Get(), bitmap.Get());
  const BOOL copied = BitBlt(memory.Get(), 0, 0, width, height, screen.Get(), place.left, place.top, SRCCOPY);
  // GDI may batch its calls; the flush finishes them before the pixels are read directly through
  // `bits`.
  GdiFlush();
  // Deselected before any throw below, since the bitmap is destroyed before the memory context.
  SelectObject(memory.Get(), previous);
  if (!copied) throw std::runtime_error("the window's picture cannot be taken");

  // BMP rows are padded to a multiple of 4 bytes: a width of 5 needs 15 bytes and takes 16.
  const DWORD rowBytes = (static_cast<DWORD>(width) * 3 + 3) & ~3u;
  const DWORD imageBytes = rowBytes * static_cast<DWORD>(height);
  BITMAPFILEHEADER header{};
  header.bfType = 0x4D42;  // "BM"
  header.bfOffBits = sizeof(BITMAPFILEHEADER) + sizeof(BITMAPINFOHEADER);
  header.bfSize = header.bfOffBits + imageBytes;
  info.bmiHeader.biSizeImage = imageBytes;
  std::ofstream out(file, std::ios::binary);
  out.write(reinterpret_cast<const char*>(&header), sizeof header);
  out.write(reinterpret_cast<const char*>(&info.bmiHeader), sizeof info.bmiHeader);
  out.write(static_cast<const char*>(bits), imageBytes);
  // Stream errors stay set, so this one check after flushing covers opening the file and all three
  // writes.
  if (!out.flush()) throw std::runtime_error("cannot write " + file.string());
}

}  // namespace demo
