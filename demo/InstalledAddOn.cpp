/*
 * Searches the registry for one fixed class and reports where it is listed and which library COM
 * would load for it. The candidate paths are tried in order, and the first entry marked active
 * decides: if its class has no library, the search ends with ENotInstalled instead of going on to
 * later entries. Inactive entries are collected on the way, for the message when no active one
 * turns up.
 */
#include "demo/InstalledAddOn.h"

#include <objbase.h>

#include <optional>
#include <vector>

#include "demo/RegistryRead.h"
#include "platform/text.h"

namespace demo {

namespace {

// The class of this add-on; the host's list may hold others.
constexpr wchar_t kAddOnClass[] = L"{64AECBE0-ADD6-429C-9C60-14143BF05A1C}";
constexpr wchar_t kAddOnsKey[] = L"Software\\Albea\\GIS\\AddOns";
constexpr wchar_t kAppliedAddOnsKey[] = L"Software\\Albea\\GIS\\AppliedAddOns";

std::string Cp1251(const std::wstring& text) { return platform::WideToCp1251(text); }

// Where the host may list the add-on, in the order it is looked for.
std::vector<std::wstring> EntryPaths() {
  std::vector<std::wstring> paths = {std::wstring(kAddOnsKey) + L"\\" + kAddOnClass};
  // Without this key only the first path is tried; with two subkeys under it there are three
  // paths.
  if (const platform::TRegistryKey applied = OpenKey(HKEY_LOCAL_MACHINE, kAppliedAddOnsKey))
    for (const std::wstring& id : SubkeyNames(applied.Get()))
      paths.push_back(std::wstring(kAppliedAddOnsKey) + L"\\" + id + L"\\" + kAddOnClass);
  return paths;
}

// The library of the class as COM finds it.
void FindLibrary(InstalledAddOn& addOn) {
  const std::wstring server = std::wstring(L"CLSID\\") + kAddOnClass + L"\\InprocServer32";
  addOn.ServerKey = "HKCR\\" + Cp1251(server);
  const platform::TRegistryKey key = OpenKey(HKEY_CLASSES_ROOT, server);
  // A missing key and an empty default value both end up as an empty string; the message tells
  // them apart by testing the key again.
  const std::wstring library = key ? StringValue(key.Get(), nullptr) : std::wstring();
  if (library.empty())
    throw ENotInstalled("the add-on is listed at " + addOn.Key + ", but its class has no library: " +
                        addOn.ServerKey + (key ? " has no path" : " is missing"));
  addOn.Library = library;
}

}  // namespace

InstalledAddOn FindInstalledAddOn() {
  std::string inactive;
  for (const std::wstring& path : EntryPaths()) {
    const platform::TRegistryKey entry = OpenKey(HKEY_LOCAL_MACHINE, path);
    if (!entry) continue;
    const std::wstring active = StringValue(entry.Get(), L"Active");
    const std::string key = "HKLM\\" + Cp1251(path);
    // The text must be exactly "1"; "01" or "true" counts as inactive.
    if (active != L"1") {
      inactive += (inactive.empty() ? "" : ", ") + key + " has Active = \"" + Cp1251(active) + "\"";
      continue;
    }
    InstalledAddOn addOn;
    addOn.Key = key;
    addOn.Caption = Cp1251(StringValue(entry.Get(), nullptr));
    CLSIDFromString(kAddOnClass, &addOn.Class);
    // Comes after Key is set, because the error text for a missing library quotes it.
    FindLibrary(addOn);
    return addOn;
  }
  if (!inactive.empty())
    throw ENotInstalled("the add-on is installed but not active: " + inactive + ", not \"1\"");
  throw ENotInstalled("the add-on is not installed: neither HKLM\\" + Cp1251(kAddOnsKey) + "\\" +
                      Cp1251(kAddOnClass) + " nor HKLM\\" + Cp1251(kAppliedAddOnsKey) + "\\<ID>\\" +
                      Cp1251(kAddOnClass) + " lists it");
}

}  // namespace demo
