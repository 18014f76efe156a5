// The folders that an install makes on its way to INSTALLFOLDER, their list as the package
// keeps it, and the order of their removal.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "installer/actions/CreatedFolders.h"

namespace {

using setup::FolderListText;
using setup::FoldersToCreate;
using setup::FoldersToRemove;
using setup::ParseFolderList;
using Folders = std::vector<std::wstring>;

// One row: the path asked for, the folders already on the disk, and the list expected. The entries
// of existing need the trailing backslash and the exact case, for the test looks them up as whole
// strings.
struct CreateCase {
  std::wstring_view installFolder;
  std::set<std::wstring> existing;
  Folders created;

  // A friend defined here is found by GoogleTest through the argument's type, so a failure names
  // the install path instead of dumping the struct's bytes.
  friend void PrintTo(const CreateCase& c, std::ostream* os) {
    *os << testing::PrintToString(c.installFolder);
  }
};

class FoldersToCreateOf : public testing::TestWithParam<CreateCase> {};

TEST_P(FoldersToCreateOf, ListsTheMissingFoldersDeepestFirst) {
  const CreateCase& c = GetParam();
  // The disk is replaced by a lookup in the row's set, so no row depends on the folders of the
  // machine that runs the test.
  EXPECT_EQ(FoldersToCreate(c.installFolder,
                            [&](const std::wstring& folder) { return c.existing.contains(folder); }),
            c.created);
}

INSTANTIATE_TEST_SUITE_P(
    Paths, FoldersToCreateOf,
    testing::Values(CreateCase{L"C:\\Tools\\GIS\\objops\\",
                               {L"C:\\"},
                               {L"C:\\Tools\\GIS\\objops\\", L"C:\\Tools\\GIS\\", L"C:\\Tools\\"}},
                    CreateCase{L"C:\\Tools\\GIS\\objops\\",
                               {L"C:\\", L"C:\\Tools\\"},
                               {L"C:\\Tools\\GIS\\objops\\", L"C:\\Tools\\GIS\\"}},
                    CreateCase{L"C:\\Tools\\GIS\\objops\\",
                               {L"C:\\", L"C:\\Tools\\", L"C:\\Tools\\GIS\\", L"C:\\Tools\\GIS\\objops\\"},
                               {}},
                    // the trailing backslash added, doubled ones taken as one
                    CreateCase{L"C:\\Tools\\GIS\\objops",
                               {L"C:\\"},
                               {L"C:\\Tools\\GIS\\objops\\", L"C:\\Tools\\GIS\\", L"C:\\Tools\\"}},
                    CreateCase{L"d:\\Tools\\\\objops\\\\", {}, {L"d:\\Tools\\objops\\", L"d:\\Tools\\"}},
                    // a drive or a share is never listed, even when it is not there
                    CreateCase{L"C:\\Kestrel\\", {}, {L"C:\\Kestrel\\"}},
                    CreateCase{L"\\\\server\\share\\Kestrel\\objops\\",
                               {},
                               {L"\\\\server\\share\\Kestrel\\objops\\", L"\\\\server\\share\\Kestrel\\"}},
                    CreateCase{L"\\\\server\\share\\Kestrel",
                               {L"\\\\server\\share\\"},
                               {L"\\\\server\\share\\Kestrel\\"}},
                    CreateCase{L"C:\\", {}, {}}, CreateCase{L"\\\\server\\share\\", {}, {}},
                    CreateCase{L"\\\\server\\share", {}, {}},
                    // not a full path: nothing is noted, so nothing is removed
                    CreateCase{L"", {}, {}}, CreateCase{L"Kestrel\\objops\\", {}, {}},
                    CreateCase{L"\\Kestrel\\objops\\", {}, {}}, CreateCase{L"C:Kestrel\\", {}, {}},
                    CreateCase{L"C:/Kestrel/objops/", {}, {}}, CreateCase{L"\\\\server\\", {}, {}},
                    CreateCase{L"\\\\\\share\\Kestrel\\", {}, {}}));

// Recording the questions pins the walk itself, which the result alone would not show. GIS exists,
// so the folders above it must exist too and are never asked about.
TEST(FoldersToCreate, AsksFromTheDeepestUpAndStopsAtTheFirstThatExists) {
  Folders asked;
  const Folders created = FoldersToCreate(L"C:\\Tools\\GIS\\objops\\", [&](const std::wstring& folder) {
    asked.push_back(folder);
    return folder == L"C:\\Tools\\GIS\\";
  });
  EXPECT_EQ(created, Folders{L"C:\\Tools\\GIS\\objops\\"});
  EXPECT_EQ(asked, (Folders{L"C:\\Tools\\GIS\\objops\\", L"C:\\Tools\\GIS\\"}));
}

TEST(FolderList, JoinsWithABarAndReadsBackWhatItWrote) {
  // The names hold a semicolon, brackets, braces and spaces, all legal in Windows folder names.
  // The bar is not, so it can separate the entries without escaping.
  const Folders folders{L"C:\\Program Files\\a;b [x] {y}\\c\\", L"C:\\Program Files\\a;b [x] {y}\\",
                        L"\\\\server\\share\\Kestrel\\"};
  const std::wstring text = FolderListText(folders);
  EXPECT_EQ(
      text,
      L"C:\\Program Files\\a;b [x] {y}\\c\\|C:\\Program Files\\a;b [x] {y}\\|\\\\server\\share\\Kestrel\\");
  EXPECT_EQ(ParseFolderList(text), folders);
  EXPECT_EQ(FolderListText({L"C:\\a\\"}), L"C:\\a\\");
  EXPECT_EQ(FolderListText({}), L"");
  EXPECT_EQ(ParseFolderList(L""), Folders{});
  // Empty pieces, from a bar at either end or from two together, are dropped and do not become
  // empty paths.
  EXPECT_EQ(ParseFolderList(L"|C:\\a\\||C:\\b\\|"), (Folders{L"C:\\a\\", L"C:\\b\\"}));
}

// Deepest first matters because a folder that still holds another is not empty and cannot be
// removed as an empty one.
TEST(FoldersToRemove, RemovesWhatTheInstallNotedDeepestFirst) {
  const Folders noted =
      FoldersToCreate(L"C:\\Tools\\GIS\\objops\\", [](const std::wstring& f) { return f == L"C:\\"; });
  // The noted list is already in order, so it comes back unchanged through the text form.
  EXPECT_EQ(FoldersToRemove(FolderListText(noted)), noted);
  // in whatever order the list came: a folder before the folders that hold it
  EXPECT_EQ(FoldersToRemove(L"C:\\Tools\\|C:\\Other\\|C:\\Tools\\GIS\\objops\\|C:\\Tools\\GIS\\"),
            (Folders{L"C:\\Tools\\GIS\\objops\\", L"C:\\Tools\\GIS\\", L"C:\\Tools\\", L"C:\\Other\\"}));
  EXPECT_EQ(FoldersToRemove(L""), Folders{});
}

TEST(FoldersToRemove, LeavesOutWhatIsNoFullPathBelowADriveOrAShare) {
  // Of seven entries two stay. The relative path, the path without a drive, the bare drive in both
  // spellings and the share's root are left out, so a list that names them cannot lead to their
  // removal. C:\Kestrel\objops stays and gains its trailing backslash.
  EXPECT_EQ(
      FoldersToRemove(
          L"objops\\|C:\\|C:\\Kestrel\\objops|\\Kestrel\\|\\\\server\\share\\|\\\\server\\share\\K\\|C:"),
      (Folders{L"C:\\Kestrel\\objops", L"\\\\server\\share\\K\\"}));
}

}  // namespace
