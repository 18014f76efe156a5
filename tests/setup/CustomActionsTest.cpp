// The custom actions as Windows Installer calls them: objops-setup.dll loaded from beside the
// test program, its entry points found by name and called with the handle of an install
// session of an empty package, whose properties they read and set, on folders of a temporary
// folder of the test's own.
#ifdef _WIN32

#include <gtest/gtest.h>
#include <windows.h>
// after windows.h
#include <msi.h>
#include <msiquery.h>
#include <wtypes.h>

#include <filesystem>
#include <fstream>
#include <string>

namespace {

using EntryPoint = UINT(__stdcall*)(MSIHANDLE install);

std::wstring BesideTheProgram(const wchar_t* name) {
  wchar_t path[MAX_PATH];
  const std::wstring program(path, GetModuleFileNameW(nullptr, path, MAX_PATH));
  return program.substr(0, program.find_last_of(L'\\') + 1) + name;
}

class CustomActions : public testing::Test {
 protected:
  void SetUp() override {
    library_ = LoadLibraryW(BesideTheProgram(L"objops-setup.dll").c_str());
    ASSERT_NE(library_, nullptr) << "error " << GetLastError();
    for (auto [name, entry] : {std::pair{"CheckAppliedId", &checkAppliedId_},
                               std::pair{"NoteCreatedFolders", &noteCreatedFolders_},
                               std::pair{"RemoveCreatedFolders", &removeCreatedFolders_}}) {
      *entry = reinterpret_cast<EntryPoint>(reinterpret_cast<void*>(GetProcAddress(library_, name)));
      ASSERT_NE(*entry, nullptr) << name;
    }

    wchar_t temp[MAX_PATH];
    ASSERT_NE(GetTempPathW(MAX_PATH, temp), 0u);
    folder_ = std::wstring(temp) + L"objops-setup-test-" + std::to_wstring(GetCurrentProcessId()) + L"\\";
    std::filesystem::remove_all(folder_);
    std::filesystem::create_directory(folder_);
    OpenSession();
  }

  void TearDown() override {
    if (install_) MsiCloseHandle(install_);
    if (database_) MsiCloseHandle(database_);
    if (!folder_.empty()) {
      std::filesystem::remove(folder_ + L"package.msi");
      std::filesystem::remove_all(folder_);
    }
    if (library_) FreeLibrary(library_);
  }

  // An install session of a package with nothing in it but its summary, without a user
  // interface, as Windows Installer's own tests make one.
  void OpenSession() {
    MsiSetInternalUI(INSTALLUILEVEL_NONE, nullptr);
    const std::wstring package = folder_ + L"package.msi";
    ASSERT_EQ(MsiOpenDatabaseW(package.c_str(), MSIDBOPEN_CREATE, &database_), ERROR_SUCCESS);
    MSIHANDLE summary = 0;
    ASSERT_EQ(MsiGetSummaryInformationW(database_, nullptr, 5, &summary), ERROR_SUCCESS);
    MsiSummaryInfoSetPropertyW(summary, 7, VT_LPSTR, 0, nullptr, L";1033");  // the template
    MsiSummaryInfoSetPropertyW(summary, 9, VT_LPSTR, 0, nullptr, L"{5B3E27F1-4C0A-4E0D-9C1B-2E6A8F0D7C35}");
    MsiSummaryInfoSetPropertyW(summary, 14, VT_I4, 200, nullptr, nullptr);  // the schema
    MsiSummaryInfoSetPropertyW(summary, 15, VT_I4, 0, nullptr, nullptr);
    ASSERT_EQ(MsiSummaryInfoPersist(summary), ERROR_SUCCESS);
    MsiCloseHandle(summary);
    ASSERT_EQ(MsiDatabaseCommit(database_), ERROR_SUCCESS);
    const std::wstring byHandle = L"#" + std::to_wstring(database_);
    ASSERT_EQ(MsiOpenPackageW(byHandle.c_str(), &install_), ERROR_SUCCESS);
  }

  std::wstring Property(const wchar_t* name) const {
    wchar_t value[1024];
    DWORD length = 1024;
    EXPECT_EQ(MsiGetPropertyW(install_, name, value, &length), ERROR_SUCCESS) << name;
    return std::wstring(value, length);
  }

  void SetProperty(const wchar_t* name, const std::wstring& value) const {
    ASSERT_EQ(MsiSetPropertyW(install_, name, value.c_str()), ERROR_SUCCESS) << name;
  }

  HMODULE library_ = nullptr;
  EntryPoint checkAppliedId_ = nullptr;
  EntryPoint noteCreatedFolders_ = nullptr;
  EntryPoint removeCreatedFolders_ = nullptr;
  std::wstring folder_;  // with its trailing backslash
  MSIHANDLE database_ = 0;
  MSIHANDLE install_ = 0;
};

TEST_F(CustomActions, CheckAppliedIdSetsTheKeysNameAndMarksOneTooLong) {
  const std::wstring longest(255, L'y');
  struct Case {
    std::wstring appliedId, keyName, tooLong;
  };
  for (const Case& c :
       {Case{L"\\A1\\", L"A1", L""}, Case{L"A1", L"A1", L""}, Case{L"\\\\A1", L"\\A1", L""},
        Case{L"\\", L"\\", L""}, Case{L"", L"", L""}, Case{L"\\" + longest + L"\\", longest, L""},
        Case{std::wstring(300, L'x'), std::wstring(300, L'x'), L"1"}}) {
    SetProperty(L"APPLIEDID", c.appliedId);
    SetProperty(L"APPLIEDIDTOOLONG", L"");
    EXPECT_EQ(checkAppliedId_(install_), static_cast<UINT>(ERROR_SUCCESS));
    EXPECT_EQ(Property(L"APPLIEDID"), c.keyName) << c.appliedId;
    EXPECT_EQ(Property(L"APPLIEDIDTOOLONG"), c.tooLong) << c.appliedId;
  }
}

TEST_F(CustomActions, NoteCreatedFoldersListsTheFoldersThatAreNotThere) {
  SetProperty(L"INSTALLFOLDER", folder_ + L"Kestrel\\objops\\");
  EXPECT_EQ(noteCreatedFolders_(install_), static_cast<UINT>(ERROR_SUCCESS));
  EXPECT_EQ(Property(L"CREATEDFOLDERS"), folder_ + L"Kestrel\\objops\\|" + folder_ + L"Kestrel\\");

  std::filesystem::create_directories(folder_ + L"Kestrel\\objops");
  EXPECT_EQ(noteCreatedFolders_(install_), static_cast<UINT>(ERROR_SUCCESS));
  EXPECT_EQ(Property(L"CREATEDFOLDERS"), L"");
}

TEST_F(CustomActions, RemoveCreatedFoldersRemovesTheEmptyOnesDeepestFirstAndSucceedsAnyway) {
  const std::wstring kestrel = folder_ + L"Kestrel\\";
  std::filesystem::create_directories(kestrel + L"objops");
  std::filesystem::create_directories(kestrel + L"GIS");
  std::ofstream(std::filesystem::path(kestrel + L"GIS\\note.txt")) << "the user's";
  // Outermost first: the action orders them.
  SetProperty(L"CustomActionData", kestrel + L"|" + kestrel + L"GIS\\|" + kestrel + L"objops\\");

  EXPECT_EQ(removeCreatedFolders_(install_), static_cast<UINT>(ERROR_SUCCESS));
  EXPECT_FALSE(std::filesystem::exists(kestrel + L"objops"));
  EXPECT_TRUE(std::filesystem::exists(kestrel + L"GIS\\note.txt"));

  std::filesystem::remove(kestrel + L"GIS\\note.txt");
  EXPECT_EQ(removeCreatedFolders_(install_), static_cast<UINT>(ERROR_SUCCESS));  // objops is gone already
  EXPECT_FALSE(std::filesystem::exists(kestrel));
  EXPECT_TRUE(std::filesystem::exists(folder_));  // not listed
}

// The database's handle, which is no install session's: reading the first property fails, and
// the failure leaves no entry point as an exception.
TEST_F(CustomActions, EveryEntryPointFailsTheActionWhenItCannotReadItsProperty) {
  for (EntryPoint entry : {checkAppliedId_, noteCreatedFolders_, removeCreatedFolders_})
    EXPECT_EQ(entry(database_), static_cast<UINT>(ERROR_INSTALL_FAILURE));
}

}  // namespace

#endif
