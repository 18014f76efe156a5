// The library's two registrations, made from what is loaded: the COM class of every class
// factory in the table of COM classes, and every add-on object in the host's list of add-ons.
// Each raises platform::Exception at the first key or value that cannot be written; what was
// written before stays.
#pragma once

#ifdef _WIN32

#include <string_view>

#include "platform/com.h"

// HKCR\CLSID\{class} with the factory's description as its default value, and its
// InprocServer32 key with the library's file (its short form when the path has a blank),
// for every factory; no threading model.
void RegisterComClasses();
// Removes those keys; keys that are missing or cannot be deleted are left as they are.
void UnregisterComClasses();

// HKLM\Software\Albea\GIS\AddOns\{add-on}, or ...\AppliedAddOns\<appliedId>\{add-on} when
// appliedId is not empty, with the add-on's caption as default value and "Active" = "1" or
// "0", for every add-on object in creation order.
void RegisterAddOns(std::string_view appliedId, bool active);

// The system calls that the registrations make, in one table: every key they open is closed
// through CloseKey. By default the system's own functions; a test puts a table of its own in
// place for a while, with TRegistryCallsScope, to watch the calls or make one of them fail.
struct TRegistryCalls {
  decltype(&RegCreateKeyExW) CreateKey = RegCreateKeyExW;
  decltype(&RegSetValueExW) SetValue = RegSetValueExW;
  decltype(&RegFlushKey) FlushKey = RegFlushKey;
  decltype(&RegDeleteKeyW) DeleteKey = RegDeleteKeyW;
  decltype(&RegCloseKey) CloseKey = RegCloseKey;
  decltype(&GetModuleFileNameW) ModuleFileName = GetModuleFileNameW;
};

// The table in use.
const TRegistryCalls& RegistryCalls();

// Puts a copy of `calls` in use for its lifetime and the table that was in use back after.
// Scopes nest. Not for use while another thread registers.
class TRegistryCallsScope {
 public:
  explicit TRegistryCallsScope(const TRegistryCalls& calls);
  ~TRegistryCallsScope();
  TRegistryCallsScope(const TRegistryCallsScope&) = delete;
  TRegistryCallsScope& operator=(const TRegistryCallsScope&) = delete;

 private:
  TRegistryCalls calls_;
  const TRegistryCalls* previous_;
};

#endif
