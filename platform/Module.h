// The module that holds this code: the add-on's DLL in the product, the program itself where
// the same sources are linked statically into a test program.
#pragma once

#include "platform/com.h"

#ifdef _WIN32
namespace platform {

inline HMODULE ThisModule() {
  HMODULE module = nullptr;
  GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                     reinterpret_cast<LPCWSTR>(&ThisModule), &module);
  return module;
}

}  // namespace platform
#endif
