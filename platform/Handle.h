// Owned handles of the system. Each kind is one line: the handle type and the function that
// frees it. The handle is freed when its owner goes, or when it is reset or replaced; a null
// handle is never freed.
#pragma once

#include <utility>

#include "platform/com.h"

namespace platform {

template <class Handle, auto Free>
class TOwnedHandle {
 public:
  TOwnedHandle() = default;
  explicit TOwnedHandle(Handle handle) noexcept : handle_(handle) {}
  ~TOwnedHandle() { Reset(); }
  TOwnedHandle(TOwnedHandle&& other) noexcept : handle_(other.Detach()) {}
  TOwnedHandle& operator=(TOwnedHandle&& other) noexcept {
    if (this != &other) Reset(other.Detach());
    return *this;
  }
  TOwnedHandle(const TOwnedHandle&) = delete;
  TOwnedHandle& operator=(const TOwnedHandle&) = delete;

  Handle Get() const noexcept { return handle_; }
  explicit operator bool() const noexcept { return handle_ != Handle{}; }

  // Frees what is held, then holds `handle`.
  void Reset(Handle handle = Handle{}) noexcept {
    const Handle old = std::exchange(handle_, handle);
    if (old != Handle{}) Free(old);
  }
  // Gives the handle up without freeing it.
  Handle Detach() noexcept { return std::exchange(handle_, Handle{}); }
  // For a function that writes a new handle: what was held is freed first.
  Handle* Out() noexcept {
    Reset();
    return &handle_;
  }

 private:
  Handle handle_{};
};

#ifdef _WIN32
using TRegistryKey = TOwnedHandle<HKEY, RegCloseKey>;
using TModuleHandle = TOwnedHandle<HMODULE, FreeLibrary>;
using TWindowHandle = TOwnedHandle<HWND, DestroyWindow>;
using TBitmapHandle = TOwnedHandle<HBITMAP, DeleteObject>;
using TFontHandle = TOwnedHandle<HFONT, DeleteObject>;
using TMemoryDCHandle = TOwnedHandle<HDC, DeleteDC>;
using THookHandle = TOwnedHandle<HHOOK, UnhookWindowsHookEx>;
// The screen's device context, GetDC(nullptr).
inline void ReleaseScreenDC(HDC dc) noexcept { ReleaseDC(nullptr, dc); }
using TScreenDCHandle = TOwnedHandle<HDC, ReleaseScreenDC>;
#else
// The native build has no windows, fonts or bitmaps: its handles of these kinds stay null.
inline void NeverHeld(void*) noexcept {}
using TWindowHandle = TOwnedHandle<HWND, NeverHeld>;
using TBitmapHandle = TOwnedHandle<HBITMAP, NeverHeld>;
using TFontHandle = TOwnedHandle<HFONT, NeverHeld>;
#endif

}  // namespace platform
