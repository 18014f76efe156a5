// KERNEL32!GetTickCount64 answered within the DLL, so that the DLL does not import it and
// loads on Windows XP: the static threads library calls it through its import slot
// __imp__GetTickCount64@0, which this file defines, and the linker then takes no import for it
// from KERNEL32. Where the system has the function (Vista and later, Wine), the slot leads to
// it; on XP, to the performance counter in milliseconds (the threads library only measures the
// time left of a timed wait with it, which the counter does across a wrap of GetTickCount).
#ifdef _WIN32

#include "dll/TickCount64.h"

#include <windows.h>

#include <atomic>

namespace {

using TickCount64Function = ULONGLONG(WINAPI*)();

ULONGLONG WINAPI CounterTickCount64() {
  LARGE_INTEGER counter;
  LARGE_INTEGER frequency;
  QueryPerformanceCounter(&counter);
  QueryPerformanceFrequency(&frequency);
  return objops::CounterMilliseconds(static_cast<std::uint64_t>(counter.QuadPart),
                                     static_cast<std::uint64_t>(frequency.QuadPart));
}

// Found at the first call (no static initialiser: the threads library may wait before the
// DLL's constructors ran); two threads that both look find the same.
std::atomic<TickCount64Function> found{nullptr};

ULONGLONG WINAPI TickCount64() {
  TickCount64Function function = found.load(std::memory_order_acquire);
  if (!function) {
    const HMODULE kernel = GetModuleHandleW(L"kernel32.dll");
    function = reinterpret_cast<TickCount64Function>(
        reinterpret_cast<void*>(kernel ? GetProcAddress(kernel, "GetTickCount64") : nullptr));
    if (!function) function = &CounterTickCount64;
    found.store(function, std::memory_order_release);
  }
  return function();
}

}  // namespace

// The import slot, by the name that the threads library's objects refer to.
extern "C" const TickCount64Function objopsTickCount64Slot __asm__("__imp__GetTickCount64@0");
extern "C" [[gnu::used]] const TickCount64Function objopsTickCount64Slot = &TickCount64;

#endif  // _WIN32
