#include "installer/actions/CreatedFolders.h"

#include <algorithm>
#include <optional>

namespace setup {

namespace {

constexpr wchar_t kBackslash = L'\\';

bool IsAsciiLetter(wchar_t c) { return (c >= L'A' && c <= L'Z') || (c >= L'a' && c <= L'z'); }

// The length of the drive ("C:\") or share ("\\server\share" and its backslash, when there is
// one) that `path` starts with; none for a path that starts with neither.
std::optional<std::size_t> RootLength(std::wstring_view path) {
  if (path.size() >= 3 && IsAsciiLetter(path[0]) && path[1] == L':' && path[2] == kBackslash) return 3;
  if (!path.starts_with(L"\\\\")) return std::nullopt;
  const std::size_t serverEnd = path.find(kBackslash, 2);
  if (serverEnd == std::wstring_view::npos || serverEnd == 2) return std::nullopt;
  const std::size_t shareEnd = path.find(kBackslash, serverEnd + 1);
  if (shareEnd == serverEnd + 1) return std::nullopt;
  return shareEnd == std::wstring_view::npos ? path.size() : shareEnd + 1;
}

// The pieces of `text` between the separators, without empty ones: the names of the folders
// of a path after its root, or the entries of a folder list.
std::vector<std::wstring_view> NonEmptyPieces(std::wstring_view text, wchar_t separator) {
  std::vector<std::wstring_view> pieces;
  while (!text.empty()) {
    const std::size_t end = std::min(text.find(separator), text.size());
    if (end > 0) pieces.push_back(text.substr(0, end));
    text.remove_prefix(std::min(end + 1, text.size()));
  }
  return pieces;
}

}  // namespace

std::vector<std::wstring> FoldersToCreate(std::wstring_view installFolder,
                                          const std::function<bool(const std::wstring&)>& exists) {
  const std::optional<std::size_t> rootLength = RootLength(installFolder);
  if (!rootLength) return {};
  std::wstring folder(installFolder.substr(0, *rootLength));
  if (!folder.ends_with(kBackslash)) folder += kBackslash;
  // Each folder from the outermost down, then asked from the deepest up.
  std::vector<std::wstring> folders;
  for (std::wstring_view name : NonEmptyPieces(installFolder.substr(*rootLength), kBackslash)) {
    folder.append(name);
    folder += kBackslash;
    folders.push_back(folder);
  }
  std::ranges::reverse(folders);
  const auto firstExisting = std::ranges::find_if(folders, [&](const std::wstring& f) { return exists(f); });
  folders.erase(firstExisting, folders.end());
  return folders;
}

std::wstring FolderListText(const std::vector<std::wstring>& folders) {
  std::wstring text;
  for (std::size_t i = 0; i < folders.size(); ++i) {
    if (i > 0) text += kFolderListSeparator;
    text += folders[i];
  }
  return text;
}

std::vector<std::wstring> ParseFolderList(std::wstring_view text) {
  std::vector<std::wstring> folders;
  for (std::wstring_view entry : NonEmptyPieces(text, kFolderListSeparator)) folders.emplace_back(entry);
  return folders;
}

std::vector<std::wstring> FoldersToRemove(std::wstring_view listText) {
  std::vector<std::wstring> folders = ParseFolderList(listText);
  std::erase_if(folders, [](const std::wstring& folder) {
    const std::optional<std::size_t> rootLength = RootLength(folder);
    return !rootLength || NonEmptyPieces(std::wstring_view(folder).substr(*rootLength), kBackslash).empty();
  });
  // A folder's path is longer than the path of every folder that holds it.
  std::ranges::stable_sort(folders, std::ranges::greater{}, &std::wstring::size);
  return folders;
}

}  // namespace setup
