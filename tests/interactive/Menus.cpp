#include "tests/interactive/Menus.h"

#include <string>

#include "tests/interactive/Failure.h"
#include "tests/interactive/Input.h"
#include "tests/interactive/Screen.h"
#include "tests/interactive/Windows.h"

namespace driver {

namespace {

Rgb FromColorRef(COLORREF colour) { return {GetRValue(colour), GetGValue(colour), GetBValue(colour)}; }

bool IsHighlight(Rgb colour) {
  return colour == FromColorRef(GetSysColor(COLOR_HIGHLIGHT)) ||
         colour == FromColorRef(GetSysColor(COLOR_MENUHILIGHT));
}

// The rows of the lit item around row y, on the column x: [top, bottom).
struct Band {
  LONG Top, Bottom;
};

bool LitBandAt(const ScreenShot& shot, LONG x, LONG y, const RECT& menu, Band& band) {
  if (!IsHighlight(shot.At({x, y}))) return false;
  band = {y, y + 1};
  while (band.Top > menu.top && IsHighlight(shot.At({x, band.Top - 1}))) --band.Top;
  while (band.Bottom < menu.bottom && IsHighlight(shot.At({x, band.Bottom}))) ++band.Bottom;
  return true;
}

}  // namespace

void UseMenuBar(std::initializer_list<WORD> keys) {
  PressKeys({VK_F10});
  for (const WORD key : keys) {
    Sleep(60);  // each menu opens in its own time; keys that come earlier would go to the one before
    PressKeys({key});
  }
}

HWND WaitForPopupMenu(DWORD processId) {
  return WaitForTopLevel(processId, "a popup menu (#32768)",
                         [](HWND window) { return ClassOf(window) == L"#32768"; });
}

void ClickPopupItem(DWORD processId, HWND popup, int index) {
  const RECT menu = WindowRectOf(popup);
  // Left of the items' texts, where only the light of a lit item is drawn.
  const LONG x = menu.left + 6;
  LONG y = menu.top + 2;
  for (int item = 0; y < menu.bottom - 1;) {
    MoveMouseTo({x, y});
    Band band{};
    const bool lit = HoldsWithin([&] { return LitBandAt(ScreenShot(menu), x, y, menu, band); }, Seconds(1));
    if (!lit) {  // a border, a gap or a separator
      y += 2;
      continue;
    }
    if (item == index) {
      Click({x + 20, (band.Top + band.Bottom) / 2});
      WaitForNoTopLevel(processId, "the popup menu closed after the click on its item",
                        [&](HWND window) { return window == popup; });
      return;
    }
    ++item;
    y = band.Bottom + 1;
  }
  throw StepFailure("an item " + std::to_string(index + 1) + " in the popup menu " + Describe(popup),
                    "fewer items lit up under the pointer");
}

}  // namespace driver
