/*
 * Finds the module containing this code and loads bitmaps from it, not from the host program.
 */
#include "platform/Module.h"

#include <string>

#include "platform/text.h"

namespace platform {

#ifdef _WIN32

HMODULE ThisModule() {
  HMODULE module = nullptr;
  // The function's own address identifies the module; the reference count is unchanged, so callers
  // must not free the handle.
  GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                     reinterpret_cast<LPCWSTR>(&ThisModule), &module);
  return module;
}

TBitmapHandle LoadModuleBitmap(std::string_view name) {
  std::string upper(name);
  // Only ASCII letters change; other Windows-1251 bytes stay.
  for (char& c : upper)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return TBitmapHandle(static_cast<HBITMAP>(
      LoadImageW(ThisModule(), Cp1251ToWide(upper).c_str(), IMAGE_BITMAP, 0, 0, LR_CREATEDIBSECTION)));
}

#else

TBitmapHandle LoadModuleBitmap(std::string_view) { return {}; }

#endif

}  // namespace platform
