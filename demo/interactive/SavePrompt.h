// The question whether to save the changed map before the window closes (or another map
// opens): a message box of caption "refhost" with the buttons "Да", "Нет" and "Отмена",
// whatever the system's language; and the box that says a map file could not be read or
// written, with its button "ОК".
#pragma once

#include <windows.h>

#include <exception>
#include <filesystem>
#include <string>

namespace demo {

// IDYES, IDNO or IDCANCEL.
int AskToSaveChanges(HWND owner);
// An error box of caption "refhost" with the text, answered with "ОК".
void ShowFileFailure(HWND owner, const std::wstring& text);

// What the boxes say when `file` could not be opened as a map, or the map not saved to it:
// the file, and the reason in the user's words where the failure says which step it was
// (a file error); else the reader's or the system's own text (where a map file is no GeoJSON,
// the reader's, which names the place and what it found).
std::wstring OpenFailureText(const std::filesystem::path& file, const std::exception& error);
std::wstring SaveFailureText(const std::filesystem::path& file, const std::exception& error);

}  // namespace demo
