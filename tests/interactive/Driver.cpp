// Uses the reference host program's interactive map window as a person would, under Wine:
//   window_driver.exe all|picture|stacking|tool-picture REFHOST.EXE MAP.geojson OUTPUT-FOLDER
// "all" runs the whole scenario on the sample village (saving turned.geojson and
// undone.geojson into the output folder); "picture" leaves the window in a telling state and
// has the program write window.bmp there; "stacking" checks that the tool window stays above
// the map window after a click on the map and takes the keys typed into it; "tool-picture"
// writes the screen of the window in a telling state with a tool window open as window.bmp.
// Exit code 0 when every step saw what it expected, 1 when one did not (its message says what it expected and
// what it saw, and the screen is in failure-screen.bmp), 2 for wrong arguments.
#include <windows.h>
// After windows.h, whose types it uses.
#include <shellapi.h>

#include <cstdio>
#include <exception>
#include <string>
#include <vector>

#include "tests/interactive/Scenario.h"
#include "tests/interactive/ToolWindowScenario.h"
#include "tests/interactive/Windows.h"

namespace {

std::wstring FullPath(const std::wstring& path) {
  std::wstring full(MAX_PATH * 4, L'\0');
  full.resize(GetFullPathNameW(path.c_str(), static_cast<DWORD>(full.size()), full.data(), nullptr));
  return full;
}

}  // namespace

int main() {
  int count = 0;
  wchar_t** given = CommandLineToArgvW(GetCommandLineW(), &count);
  const std::vector<std::wstring> args(given, given + count);
  LocalFree(given);
  const std::wstring mode = args.size() == 5 ? args[1] : L"";
  if (mode != L"all" && mode != L"picture" && mode != L"stacking" && mode != L"tool-picture") {
    std::fprintf(
        stderr,
        "usage: window_driver.exe all|picture|stacking|tool-picture REFHOST.EXE MAP.geojson OUTPUT-FOLDER\n");
    return 2;
  }
  const driver::Settings settings{FullPath(args[2]), FullPath(args[3]), FullPath(args[4])};
  CreateDirectoryW(settings.Output.c_str(), nullptr);
  try {
    if (mode == L"stacking" || mode == L"tool-picture") {
      driver::ToolWindowScenario scenario(settings);
      if (mode == L"stacking")
        scenario.RunStacking();
      else
        scenario.RunPicture();
    } else {
      driver::VillageScenario scenario(settings);
      if (mode == L"all")
        scenario.RunAll();
      else
        scenario.RunPicture();
    }
  } catch (const std::exception&) {
    return 1;  // the step has said what it expected and what it saw
  }
  std::printf("every step saw what it expected\n");
  return 0;
}
