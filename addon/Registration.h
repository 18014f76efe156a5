// The library's two registrations, made from what is loaded: the COM class of every class
// factory in the table of COM classes, and every add-on object in the host's list of add-ons.
// Each raises platform::Exception at the first key or value that cannot be written; what was
// written before stays.
#pragma once

#ifdef _WIN32

#include <string_view>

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

#endif
