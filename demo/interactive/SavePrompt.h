// The question whether to save the changed map before the window closes (or another map
// opens): a message box of caption "refhost" with the buttons "Да", "Нет" and "Отмена",
// whatever the system's language; and the box that says a map file could not be read or
// written, with its button "ОК".
#pragma once

#include <windows.h>

#include <string>

namespace demo {

// IDYES, IDNO or IDCANCEL.
int AskToSaveChanges(HWND owner);
// An error box of caption "refhost" with the text, answered with "ОК".
void ShowFileFailure(HWND owner, const std::wstring& text);

}  // namespace demo
