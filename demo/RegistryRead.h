// Reading the registry as the host reads its list of add-ons: keys opened for reading in the
// 32-bit view, the host's and the add-on's, and their string values.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

#include "platform/Handle.h"

namespace demo {

// Null when the key cannot be opened.
platform::TRegistryKey OpenKey(HKEY root, const std::wstring& path);

// A string value of a key, empty when it has none; the default value for an empty name.
std::wstring StringValue(HKEY key, const wchar_t* name);

std::vector<std::wstring> SubkeyNames(HKEY key);

}  // namespace demo
