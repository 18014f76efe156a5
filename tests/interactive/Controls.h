// The controls of the add-on's tool windows and of the save dialog, used with the mouse and the
// keyboard: a click into a box and typing, a click on a check box, on the arrows of an
// up-down control, on a button.
#pragma once

#include <windows.h>

#include <string>

namespace driver {

// Clicks into the edit box, replaces what it shows by typing the text, and waits for it to show it.
void TypeInto(HWND edit, const std::wstring& text);
// Clicks the check box unless it is ticked, and waits for the tick.
void Tick(HWND box);
// Clicks the arrows of the up-down control until its buddy box shows the count.
void SetCountWithArrows(HWND arrows, HWND box, int count);
void ClickButton(HWND button);

// A file name typed into the standard save dialog of the title, then Enter; waits for the dialog to go.
void SaveThroughDialog(DWORD processId, const std::wstring& title, const std::wstring& path);

}  // namespace driver
