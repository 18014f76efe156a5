/*
 * Wraps three registry calls so that a failure yields an empty result instead of an error code.
 */
#include "demo/RegistryRead.h"

namespace demo {

platform::TRegistryKey OpenKey(HKEY root, const std::wstring& path) {
  HKEY key = nullptr;
  if (RegOpenKeyExW(root, path.c_str(), 0, KEY_READ | KEY_WOW64_32KEY, &key) != ERROR_SUCCESS) return {};
  return platform::TRegistryKey(key);
}

std::wstring StringValue(HKEY key, const wchar_t* name) {
  wchar_t value[512] = {};
  // One wchar_t is held back, so the zeroed array still ends in a null.
  DWORD size = sizeof value - sizeof(wchar_t);
  DWORD type = 0;
  if (RegQueryValueExW(key, name, nullptr, &type, reinterpret_cast<BYTE*>(value), &size) != ERROR_SUCCESS ||
      type != REG_SZ)
    return {};
  // Going through c_str() cuts the text at its first null, as the stored size may include the
  // terminator.
  return std::wstring(value, size / sizeof(wchar_t)).c_str();
}

std::vector<std::wstring> SubkeyNames(HKEY key) {
  std::vector<std::wstring> names;
  for (DWORD index = 0;; ++index) {
    wchar_t name[256];
    DWORD length = 256;
    if (RegEnumKeyExW(key, index, name, &length, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS) break;
    names.emplace_back(name, length);
  }
  return names;
}

}  // namespace demo
