// The question whether to save the changed map before the window closes: a message box of
// caption "refhost" with the buttons "Да", "Нет" and "Отмена", whatever the system's language.
#pragma once

#include <windows.h>

namespace demo {

// IDYES, IDNO or IDCANCEL.
int AskToSaveChanges(HWND owner);

}  // namespace demo
