// The standard open and save dialogs, for the map and for the window's picture.
#pragma once

#include <windows.h>

#include <filesystem>
#include <optional>
#include <string>

namespace demo {

struct SaveDialogTerms {
  std::wstring Title;
  std::wstring FilterName;  // "GeoJSON (*.geojson)"
  std::wstring Pattern;     // "*.geojson"
  std::wstring Extension;   // "geojson": added when the user types none
  std::filesystem::path Suggested;
};

// The file that the user chose, or none when the dialog was cancelled.
std::optional<std::filesystem::path> AskFileToSave(HWND owner, const SaveDialogTerms& terms);
// The same for a file to read: it must exist. The dialog opens in the suggested file's folder.
std::optional<std::filesystem::path> AskFileToOpen(HWND owner, const SaveDialogTerms& terms);

}  // namespace demo
