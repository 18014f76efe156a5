// What the custom action CheckAppliedId makes of the package's APPLIEDID: the name of the key
// that the add-on's own registration would write under the host's AppliedAddOns, and whether
// the registry can hold a key of that name.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace setup {

// The longest name of a registry key, in characters.
inline constexpr std::size_t kMaxKeyNameLength = 255;

// The name of the key under "Software\Albea\GIS\AppliedAddOns" that M2DllRegisterAddOn writes
// the add-on under for `appliedId`. Its JoinPath keeps exactly one backslash at each joint, so
// one leading backslash of the ID (against the AppliedAddOns key) and one trailing backslash
// (against the class's "{...}") fall away: "\A1", "A1\" and "\A1\" all name A1, and "\\A1"
// keeps a backslash. An ID that is one or two backslashes alone names no key of its own; it is
// handed back as it is, for the package's condition to refuse its backslash. "" stays "".
std::wstring AppliedIdKeyName(std::wstring_view appliedId);

// True when the registry cannot hold a key named `keyName`: more than kMaxKeyNameLength
// characters.
bool IsTooLongForAKeyName(std::wstring_view keyName);

}  // namespace setup
