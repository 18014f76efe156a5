#include "addon/Registration.h"

#ifdef _WIN32

#include <string>
#include <vector>

#include "addon/M2CustomAddon.h"
#include "host/AUtils.h"
#include "host/M2Records.h"
#include "platform/ComServer.h"
#include "platform/Handle.h"
#include "platform/Module.h"
#include "platform/com.h"
#include "platform/exceptions.h"
#include "platform/text.h"

namespace {

const TRegistryCalls kSystemCalls;
const TRegistryCalls* registryCalls = &kSystemCalls;

// --- registry ---

void CloseKey(HKEY key) noexcept { registryCalls->CloseKey(key); }

// A key that the registrations opened, closed through the table in use.
using TOpenedKey = platform::TOwnedHandle<HKEY, CloseKey>;

// A key path is given from its root key; the registry functions take it without the leading
// backslash.
std::wstring KeyPath(std::string_view cp1251Path) {
  if (!cp1251Path.empty() && cp1251Path.front() == '\\') cp1251Path.remove_prefix(1);
  return platform::Cp1251ToWide(cp1251Path);
}

// A registry key opened for writing, closed when it goes. Each operation raises
// platform::Exception with the message its owner names, so that the two registrations keep
// their own texts.
class TWritableKey {
 public:
  // Opens root\path, creating every missing key on the way.
  TWritableKey(HKEY root, std::string_view path, std::string_view failureMessage)
      : failureMessage_(failureMessage) {
    const LONG result =
        registryCalls->CreateKey(root, KeyPath(path).c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_WRITE,
                                 nullptr, key_.Out(), nullptr);
    if (result != ERROR_SUCCESS) {
      key_.Detach();  // nothing was opened
      Fail();
    }
  }

  // An empty name sets the key's default value.
  void SetString(const std::wstring& name, const std::wstring& value) {
    const auto bytes = static_cast<DWORD>((value.size() + 1) * sizeof(wchar_t));
    if (registryCalls->SetValue(key_.Get(), name.c_str(), 0, REG_SZ,
                                reinterpret_cast<const BYTE*>(value.c_str()), bytes) != ERROR_SUCCESS)
      Fail();
  }

  // Writes the key's values through at once.
  void Flush() {
    if (registryCalls->FlushKey(key_.Get()) != ERROR_SUCCESS) Fail();
  }

 private:
  [[noreturn]] void Fail() const { throw platform::Exception(failureMessage_); }

  TOpenedKey key_;
  std::string failureMessage_;
};

// --- the COM class registration ---

constexpr std::string_view kClassRegistryFailure = "Error creating system registry entry";

// The library file as COM finds it. A path with a blank is registered in its short form;
// where the file system keeps no short names the full path stays, which COM reads as well.
std::wstring RegisteredLibraryPath() {
  std::wstring path(MAX_PATH, L'\0');
  for (;;) {
    const DWORD length =
        registryCalls->ModuleFileName(platform::ThisModule(), path.data(), static_cast<DWORD>(path.size()));
    if (length == 0) throw platform::Exception(kClassRegistryFailure);
    if (length < path.size()) {
      path.resize(length);
      break;
    }
    path.resize(path.size() * 2);  // cut off: try a larger buffer
  }
  if (path.find(L' ') == std::wstring::npos) return path;
  std::wstring shortPath(GetShortPathNameW(path.c_str(), nullptr, 0), L'\0');
  const DWORD length =
      GetShortPathNameW(path.c_str(), shortPath.data(), static_cast<DWORD>(shortPath.size()));
  if (length == 0 || length >= shortPath.size()) return path;
  shortPath.resize(length);
  return shortPath;
}

std::string ClassKey(const platform::TComObjectFactory& factory) {
  std::string key = "CLSID\\";
  key += GuidToText(factory.ClassID());
  return key;
}

std::string InprocServerKey(const platform::TComObjectFactory& factory) {
  return JoinPath({ClassKey(factory), "InprocServer32"});
}

void RegisterComClass(const platform::TComObjectFactory& factory, const std::wstring& libraryPath) {
  TWritableKey(HKEY_CLASSES_ROOT, ClassKey(factory), kClassRegistryFailure)
      .SetString(L"", platform::Cp1251ToWide(factory.Description()));
  TWritableKey(HKEY_CLASSES_ROOT, InprocServerKey(factory), kClassRegistryFailure)
      .SetString(L"", libraryPath);
}

// Keys that are missing or cannot be deleted are left as they are.
void UnregisterComClass(const platform::TComObjectFactory& factory) {
  registryCalls->DeleteKey(HKEY_CLASSES_ROOT, KeyPath(InprocServerKey(factory)).c_str());
  registryCalls->DeleteKey(HKEY_CLASSES_ROOT, KeyPath(ClassKey(factory)).c_str());
}

// --- the host's registration ---

constexpr std::string_view kAddOnsKey = "\\Software\\Albea\\GIS\\AddOns";
constexpr std::string_view kAppliedAddOnsKey = "\\Software\\Albea\\GIS\\AppliedAddOns";

std::string HostRegistrationBaseKey(std::string_view appliedId) {
  return appliedId.empty() ? std::string(kAddOnsKey) : JoinPath({kAppliedAddOnsKey, appliedId});
}

void RegisterAddOn(TM2CustomAddon& addOn, const std::string& baseKey, bool active) {
  TM2AddOnInfo info{};
  addOn.GetInfo(info);
  TWritableKey key(HKEY_LOCAL_MACHINE, JoinPath({baseKey, GuidToText(info.Guid)}),
                   "Ошибка при регистрации расширения"_cp1251);
  key.SetString(L"", platform::Cp1251ToWide(info.Caption.Text()));
  key.SetString(L"Active", active ? L"1" : L"0");
  key.Flush();
}

}  // namespace

const TRegistryCalls& RegistryCalls() { return *registryCalls; }

TRegistryCallsScope::TRegistryCallsScope(const TRegistryCalls& calls)
    : calls_(calls), previous_(registryCalls) {
  registryCalls = &calls_;
}

TRegistryCallsScope::~TRegistryCallsScope() { registryCalls = previous_; }

void RegisterComClasses() {
  const std::wstring libraryPath = RegisteredLibraryPath();
  platform::ForEachFactory(
      [&](platform::TComObjectFactory& factory) { RegisterComClass(factory, libraryPath); });
}

void UnregisterComClasses() { platform::ForEachFactory(UnregisterComClass); }

// The first failure ends the registration.
void RegisterAddOns(std::string_view appliedId, bool active) {
  if (!AddOns) return;
  const std::string baseKey = HostRegistrationBaseKey(appliedId);
  const std::vector<TM2CustomAddon*> addOns = *AddOns;
  for (TM2CustomAddon* addOn : addOns) RegisterAddOn(*addOn, baseKey, active);
}

#endif  // _WIN32
