// The one guard around every handler of the map window's procedures: no exception unwinds
// through the system's code. A failure is reported in a message box owned by the window, and
// the window stays usable.
#pragma once

#include <windows.h>

#include <exception>
#include <string_view>

namespace demo {

// Shows the failure; a failure while one is being shown (a repaint behind the box) is dropped.
void ReportFailure(HWND owner, std::string_view whatUtf8) noexcept;

template <class Handler>
LRESULT Guarded(HWND window, Handler&& handler, LRESULT onFailure = 0) noexcept {
  try {
    return handler();
  } catch (const std::exception& error) {
    ReportFailure(window, error.what());
  } catch (...) {
    ReportFailure(window, "unknown failure");
  }
  return onFailure;
}

}  // namespace demo
