// A window as it is on screen, written as a 24-bit BMP file.
#pragma once

#include <windows.h>

#include <filesystem>

namespace demo {

// The window's menu bar and client area as the screen shows them, without the caption and the
// border. Throws std::runtime_error when the picture cannot be taken or written.
void WriteWindowPicture(HWND window, const std::filesystem::path& file);

}  // namespace demo
