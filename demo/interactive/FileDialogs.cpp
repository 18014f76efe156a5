/*
 * Shows the system's open or save dialog through one shared function; only the flags and the final
 * call differ between the two.
 */
#include "demo/interactive/FileDialogs.h"

#include <commdlg.h>

#include <vector>

namespace demo {

namespace {

std::optional<std::filesystem::path> AskFile(HWND owner, const SaveDialogTerms& terms, bool toSave) {
  // The filter is a list of name and pattern pairs, each string ended by a null and the whole list
  // by one more.
  std::wstring filter = terms.FilterName + L'\0' + terms.Pattern + L'\0';
  filter += L'\0';
  std::vector<wchar_t> file(32768, L'\0');
  const std::wstring suggested = terms.Suggested.filename().wstring();
  // Leaves at least the last element zero, so the name stays terminated; the dialog writes the
  // chosen path over it.
  suggested.copy(file.data(), std::min(suggested.size(), file.size() - 1));
  const std::wstring folder = terms.Suggested.parent_path().wstring();
  OPENFILENAMEW dialog{};
  dialog.lStructSize = sizeof dialog;
  dialog.hwndOwner = owner;
  dialog.lpstrFilter = filter.c_str();
  dialog.nFilterIndex = 1;
  dialog.lpstrFile = file.data();
  dialog.nMaxFile = static_cast<DWORD>(file.size());
  dialog.lpstrInitialDir = folder.empty() ? nullptr : folder.c_str();
  dialog.lpstrTitle = terms.Title.c_str();
  dialog.lpstrDefExt = terms.Extension.c_str();
  dialog.Flags = OFN_PATHMUSTEXIST | OFN_HIDEREADONLY | OFN_NOCHANGEDIR |
                 (toSave ? OFN_OVERWRITEPROMPT : OFN_FILEMUSTEXIST);
  // A dialog that fails gives none, just as a cancelled one does.
  if (!(toSave ? GetSaveFileNameW(&dialog) : GetOpenFileNameW(&dialog))) return std::nullopt;
  return std::filesystem::path(file.data());
}

}  // namespace

std::optional<std::filesystem::path> AskFileToSave(HWND owner, const SaveDialogTerms& terms) {
  return AskFile(owner, terms, true);
}

std::optional<std::filesystem::path> AskFileToOpen(HWND owner, const SaveDialogTerms& terms) {
  return AskFile(owner, terms, false);
}

}  // namespace demo
