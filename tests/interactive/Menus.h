// Menus as a person uses them: the menu bar with the keyboard, a popup menu with the mouse,
// its items found by pointing at them and seeing which one lights up.
#pragma once

#include <windows.h>

#include <initializer_list>

namespace driver {

// F10 opens the menu bar's first menu title; then each key of the path (arrows, Enter)
// in turn.
void UseMenuBar(std::initializer_list<WORD> keys);

// Waits for a popup menu of the process and returns it.
HWND WaitForPopupMenu(DWORD processId);
// Clicks the popup's item at `index`, counting its items (not its separators) from the top:
// the pointer goes down the menu, and each band that lights up under it is an item.
void ClickPopupItem(DWORD processId, HWND popup, int index);

}  // namespace driver
