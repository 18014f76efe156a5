// The registry keys that a registration of an add-on class can leave, removed: what a test
// that registers does before it starts and after it ends, so that a run that stopped half-way
// leaves nothing for the next one to find. In this process's view of the registry (a 32-bit
// program sees the 32-bit view, as the host does).
#pragma once

#ifdef _WIN32

#include <windows.h>

#include <string>
#include <vector>

namespace testsupport {

// The product add-on's class, as its keys are named.
inline const std::wstring kAddOnClassText = L"{64AECBE0-ADD6-429C-9C60-14143BF05A1C}";

namespace registry {

inline const std::wstring kAlbeaKey = L"Software\\Albea";
inline const std::wstring kGisKey = kAlbeaKey + L"\\GIS";
inline const std::wstring kAddOnsKey = kGisKey + L"\\AddOns";
inline const std::wstring kAppliedAddOnsKey = kGisKey + L"\\AppliedAddOns";

inline std::vector<std::wstring> SubkeyNames(HKEY root, const std::wstring& path) {
  std::vector<std::wstring> names;
  HKEY key = nullptr;
  if (RegOpenKeyExW(root, path.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS) return names;
  wchar_t name[256];
  for (DWORD i = 0;; ++i) {
    DWORD length = 256;
    if (RegEnumKeyExW(key, i, name, &length, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS) break;
    names.emplace_back(name, length);
  }
  RegCloseKey(key);
  return names;
}

// A key that holds neither subkeys nor values goes; any other stays.
inline void DeleteIfEmpty(HKEY root, const std::wstring& path) {
  HKEY key = nullptr;
  if (RegOpenKeyExW(root, path.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS) return;
  DWORD subkeys = 1;
  DWORD values = 1;
  const LONG read = RegQueryInfoKeyW(key, nullptr, nullptr, nullptr, &subkeys, nullptr, nullptr, &values,
                                     nullptr, nullptr, nullptr, nullptr);
  RegCloseKey(key);
  if (read == ERROR_SUCCESS && subkeys == 0 && values == 0) RegDeleteKeyW(root, path.c_str());
}

// A key with everything under it; a missing key is fine. RegDeleteTreeW does this from Vista
// on; the suite's programs keep to the product's floor, Windows XP.
inline void DeleteTree(HKEY root, const std::wstring& path) {
  for (const std::wstring& name : SubkeyNames(root, path)) DeleteTree(root, path + L"\\" + name);
  RegDeleteKeyW(root, path.c_str());
}

}  // namespace registry

// Removes HKCR\CLSID\{class} with everything under it, HKLM\Software\Albea\GIS\AddOns\{class}
// and every AppliedAddOns\<ID>\{class}, each with everything under it, and then each key above
// them, up to Software\Albea, that is left empty. Keys that are missing are fine.
inline void RemoveRegistration(const std::wstring& classText = kAddOnClassText) {
  using namespace registry;
  DeleteTree(HKEY_CLASSES_ROOT, L"CLSID\\" + classText);
  DeleteTree(HKEY_LOCAL_MACHINE, kAddOnsKey + L"\\" + classText);
  for (const std::wstring& id : SubkeyNames(HKEY_LOCAL_MACHINE, kAppliedAddOnsKey)) {
    const std::wstring applied = kAppliedAddOnsKey + L"\\" + id;
    DeleteTree(HKEY_LOCAL_MACHINE, applied + L"\\" + classText);
    DeleteIfEmpty(HKEY_LOCAL_MACHINE, applied);
  }
  for (const std::wstring* parent : {&kAddOnsKey, &kAppliedAddOnsKey, &kGisKey, &kAlbeaKey})
    DeleteIfEmpty(HKEY_LOCAL_MACHINE, *parent);
}

}  // namespace testsupport

#endif  // _WIN32
