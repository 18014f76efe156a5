// The module that holds this code: the add-on's DLL in the product, the program itself where
// the same sources are linked statically into a test program.
#pragma once

#include <string_view>

#include "platform/Handle.h"
#include "platform/com.h"

namespace platform {

#ifdef _WIN32
HMODULE ThisModule();
#endif

// The module's bitmap resource of that name (looked up in capitals, as resource compilers
// store names), or null when there is none. The native build has no resources.
TBitmapHandle LoadModuleBitmap(std::string_view name);

}  // namespace platform
