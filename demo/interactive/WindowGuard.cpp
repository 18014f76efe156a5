/*
 * Shows a failure in a modal message box, with a fixed text if converting the message throws.
 */
#include "demo/interactive/WindowGuard.h"

#include <string>

#include "platform/text.h"

namespace demo {

void ReportFailure(HWND owner, std::string_view whatUtf8) noexcept {
  static bool reporting = false;
  // The open box dispatches messages, so a handler may fail and come back here.
  if (reporting) return;
  reporting = true;
  try {
    const std::wstring text = platform::Cp1251ToWide(platform::Utf8ToCp1251(whatUtf8));
    MessageBoxW(owner, text.c_str(), L"refhost", MB_OK | MB_ICONERROR);
  } catch (...) {
    MessageBoxW(owner, L"failure", L"refhost", MB_OK | MB_ICONERROR);
  }
  reporting = false;
}

}  // namespace demo
