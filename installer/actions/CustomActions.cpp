// The installer package's custom actions, the exports of objops-setup.dll (objops-setup.def),
// each an entry point of Windows Installer: it reads the package's properties, hands them to
// the functions of AppliedId.h and CreatedFolders.h and writes back what they answer. No
// exception leaves an entry point: a failure is written to the package's log and fails the
// action with ERROR_INSTALL_FAILURE.
#include <windows.h>
// after windows.h
#include <msi.h>
#include <msiquery.h>

#include <exception>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>

#include "installer/actions/AppliedId.h"
#include "installer/actions/CreatedFolders.h"

namespace {

// A failure of a Windows Installer call, with the text that the log shows.
class ActionError : public std::runtime_error {
 public:
  explicit ActionError(std::wstring message)
      : std::runtime_error("custom action error"), message_(std::move(message)) {}
  const std::wstring& Message() const { return message_; }

 private:
  std::wstring message_;
};

// One line of the package's log (an informational message): the text as it is, not formatted.
void Log(MSIHANDLE install, const std::wstring& text) noexcept {
  const MSIHANDLE record = MsiCreateRecord(1);
  if (!record) return;
  MsiRecordSetStringW(record, 0, L"[1]");
  MsiRecordSetStringW(record, 1, text.c_str());
  MsiProcessMessage(install, INSTALLMESSAGE_INFO, record);
  MsiCloseHandle(record);
}

// The text of an exception's what(), each byte a character (the library's texts are ASCII).
std::wstring Widened(std::string_view text) {
  std::wstring wide;
  for (char c : text) wide += static_cast<wchar_t>(static_cast<unsigned char>(c));
  return wide;
}

// Writes the exception that `action` ended with to the log.
void LogFailure(MSIHANDLE install, std::wstring_view action, const std::exception_ptr& failure) noexcept {
  try {
    std::wstring text(action);
    text += L": ";
    try {
      std::rethrow_exception(failure);
    } catch (const ActionError& e) {
      text += e.Message();
    } catch (const std::exception& e) {
      text += Widened(e.what());
    } catch (...) {
      text += L"an exception of unknown type";
    }
    Log(install, text);
  } catch (...) {
    // Out of memory for the text: the action fails all the same.
  }
}

// The guard of every entry point.
template <class Body>
UINT Guarded(MSIHANDLE install, std::wstring_view action, Body&& body) noexcept {
  try {
    body();
    return ERROR_SUCCESS;
  } catch (...) {
    LogFailure(install, action, std::current_exception());
  }
  return ERROR_INSTALL_FAILURE;
}

std::wstring Property(MSIHANDLE install, const std::wstring& name) {
  std::wstring value(64, L'\0');
  for (;;) {
    // In: the buffer's size with the terminating zero; out: the value's length without it.
    DWORD length = static_cast<DWORD>(value.size());
    const UINT result = MsiGetPropertyW(install, name.c_str(), value.data(), &length);
    if (result == ERROR_SUCCESS) {
      value.resize(length);
      return value;
    }
    if (result != ERROR_MORE_DATA)
      throw ActionError(L"reading the property " + name + L" failed with error " + std::to_wstring(result));
    value.resize(length + 1);
  }
}

void SetProperty(MSIHANDLE install, const std::wstring& name, const std::wstring& value) {
  const UINT result = MsiSetPropertyW(install, name.c_str(), value.c_str());
  if (result != ERROR_SUCCESS)
    throw ActionError(L"setting the property " + name + L" failed with error " + std::to_wstring(result));
}

// Whether the folder may be there: anything but "not found" counts as there, so that a folder
// the installer cannot look at is never taken for one that the install makes.
bool FolderMayExist(const std::wstring& folder) {
  if (GetFileAttributesW(folder.c_str()) != INVALID_FILE_ATTRIBUTES) return true;
  const DWORD error = GetLastError();
  return error != ERROR_FILE_NOT_FOUND && error != ERROR_PATH_NOT_FOUND;
}

}  // namespace

// Immediate, before the launch conditions: APPLIEDID as the name of the key that the add-on's
// own registration would write, and APPLIEDIDTOOLONG = "1" when the registry cannot hold a key
// of that name.
extern "C" UINT __stdcall CheckAppliedId(MSIHANDLE install) {
  return Guarded(install, L"CheckAppliedId", [&] {
    const std::wstring appliedId = Property(install, L"APPLIEDID");
    const std::wstring keyName = setup::AppliedIdKeyName(appliedId);
    if (keyName != appliedId) {
      Log(install, L"CheckAppliedId: APPLIEDID \"" + appliedId + L"\" names the key \"" + keyName + L"\"");
      SetProperty(install, L"APPLIEDID", keyName);
    }
    if (setup::IsTooLongForAKeyName(keyName)) {
      Log(install, L"CheckAppliedId: the key's name is longer than " +
                       std::to_wstring(setup::kMaxKeyNameLength) + L" characters");
      SetProperty(install, L"APPLIEDIDTOOLONG", L"1");
    }
  });
}

// Immediate, after CostFinalize at a fresh install: CREATEDFOLDERS as the list of the folders
// up to INSTALLFOLDER that the install makes, deepest first ("" when all are there).
extern "C" UINT __stdcall NoteCreatedFolders(MSIHANDLE install) {
  return Guarded(install, L"NoteCreatedFolders", [&] {
    const std::wstring installFolder = Property(install, L"INSTALLFOLDER");
    const std::wstring list = setup::FolderListText(setup::FoldersToCreate(installFolder, FolderMayExist));
    Log(install, L"NoteCreatedFolders: the install makes \"" + list + L"\"");
    SetProperty(install, L"CREATEDFOLDERS", list);
  });
}

// Deferred, with that list as its CustomActionData: removes each listed folder that is empty,
// the deepest first. A folder that cannot be removed (it holds something, or is gone) stays,
// and the action succeeds all the same.
extern "C" UINT __stdcall RemoveCreatedFolders(MSIHANDLE install) {
  return Guarded(install, L"RemoveCreatedFolders", [&] {
    for (const std::wstring& folder : setup::FoldersToRemove(Property(install, L"CustomActionData"))) {
      if (RemoveDirectoryW(folder.c_str())) {
        Log(install, L"RemoveCreatedFolders: removed " + folder);
        continue;
      }
      const DWORD error = GetLastError();
      if (error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND)
        Log(install, L"RemoveCreatedFolders: " + folder + L" is gone already");
      else
        Log(install, L"RemoveCreatedFolders: left " + folder + L" (error " + std::to_wstring(error) + L")");
    }
  });
}
