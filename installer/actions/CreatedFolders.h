// The folders that an install makes on its way to INSTALLFOLDER, noted at the install
// (NoteCreatedFolders) and removed at the uninstall when they are empty (RemoveCreatedFolders).
//
// A folder is written as a full path with one trailing backslash, as Windows Installer writes
// the paths of its folders: "C:\Tools\GIS\". Only the backslash separates the names of a
// path. A path starts with a drive ("C:\") or a share ("\\server\share\"); a drive or a share
// itself is never one of the folders.
//
// The list of folders, as the package keeps it in a property and in the registry, joins them
// with '|', a character that no Windows path can hold (';' can be in a folder's name).
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace setup {

inline constexpr wchar_t kFolderListSeparator = L'|';

// The folders that do not exist yet of those from `installFolder` up to its drive or share,
// deepest first: installFolder itself, its parent, and so on up to the first that `exists`
// (asked with each folder as written above, deepest first, and not asked above that one).
// Empty when installFolder exists, is a drive or a share, is empty or is not a full path. A
// missing trailing backslash is added, and doubled backslashes count as one.
std::vector<std::wstring> FoldersToCreate(std::wstring_view installFolder,
                                          const std::function<bool(const std::wstring&)>& exists);

// The folders as the text of a list, in their order; "" for none.
std::wstring FolderListText(const std::vector<std::wstring>& folders);

// The folders of the text of a list, in their order; empty pieces ("", "||", a separator at
// either end) are no folders.
std::vector<std::wstring> ParseFolderList(std::wstring_view text);

// The folders of the text of a list to remove, each before every folder that holds it, in the
// list's order otherwise. An entry that is not a full path below a drive or a share (a relative
// path, which would name a folder of the installer's working folder, or a drive itself) is
// left out.
std::vector<std::wstring> FoldersToRemove(std::wstring_view listText);

}  // namespace setup
