/*
 * Prints a step's name, time or failure around its body, and reads the user's decimal separator
 * from the system's locale settings.
 */
#include "tests/interactive/Steps.h"

#include <windows.h>

#include <chrono>
#include <cstdio>
#include <exception>

#include "tests/interactive/Failure.h"
#include "tests/interactive/Screen.h"

namespace driver {

void RunStep(const std::string& name, const std::wstring& outputFolder, const std::function<void()>& body) {
  const auto start = std::chrono::steady_clock::now();
  std::printf("step: %s\n", name.c_str());
  // Flushed before the body runs, so that a step which hangs is already named in the output.
  std::fflush(stdout);
  try {
    body();
  } catch (const std::exception& failure) {
    // Saved before the exception goes on to the caller.
    ScreenShot::WholeScreen().Save(outputFolder + L"\\failure-screen.bmp");
    std::printf("FAIL: %s: %s\n", name.c_str(), failure.what());
    std::fflush(stdout);
    throw;
  }
  const Seconds took = std::chrono::steady_clock::now() - start;
  std::printf("  ok (%.1f s)\n", took.count());
  std::fflush(stdout);
}

std::wstring UserDecimalSeparator() {
  wchar_t separator[8] = L".";
  GetLocaleInfoW(LOCALE_USER_DEFAULT, LOCALE_SDECIMAL, separator, 8);
  return separator;
}

}  // namespace driver
