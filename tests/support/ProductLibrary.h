// The product DLL as the Win32 test programs load it: the copy of objops.dll beside them.
#pragma once

#ifdef _WIN32

#include <windows.h>

#include <string>

namespace testsupport {

inline std::wstring ProductLibraryPath() {
  wchar_t path[MAX_PATH];
  const std::wstring program(path, GetModuleFileNameW(nullptr, path, MAX_PATH));
  return program.substr(0, program.find_last_of(L'\\') + 1) + L"objops.dll";
}

}  // namespace testsupport

#endif
