// The object behind a window of ours: created with the object as its creation parameter, the
// window keeps it from WM_NCCREATE on.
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

}  // namespace demo
