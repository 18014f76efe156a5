// The windows of ours: their classes, and the object behind each, which the window is created
// with as its creation parameter and keeps from WM_NCCREATE on.
#pragma once

#include <windows.h>

namespace demo {

// The owner of `window` as T; null for the messages before WM_NCCREATE.
template <class T>
T* WindowOwner(HWND window, UINT message, LPARAM lParam) {
  if (message == WM_NCCREATE) {
    const auto* create = reinterpret_cast<const CREATESTRUCTW*>(lParam);
    SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(create->lpCreateParams));
  }
  return reinterpret_cast<T*>(GetWindowLongPtrW(window, GWLP_USERDATA));
}

// How a window class of ours looks where it differs from one to the next.
struct WindowClassLook {
  LPCWSTR Cursor = IDC_ARROW;
  HBRUSH Background = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
};

// Registers the class `name` of this program with `procedure`; registering it again, as every
// window of the class does, fails harmlessly.
inline void RegisterWindowClass(const wchar_t* name, WNDPROC procedure, const WindowClassLook& look = {}) {
  WNDCLASSEXW windowClass{};
  windowClass.cbSize = sizeof windowClass;
  windowClass.lpfnWndProc = procedure;
  windowClass.hInstance = GetModuleHandleW(nullptr);
  windowClass.hCursor = LoadCursorW(nullptr, look.Cursor);
  windowClass.hbrBackground = look.Background;
  windowClass.lpszClassName = name;
  RegisterClassExW(&windowClass);
}

}  // namespace demo
