// The add-on as its installer left it, found as the host finds it: its entry in the host's
// list, HKLM\Software\Albea\GIS\AddOns\{class} or ...\AppliedAddOns\<ID>\{class}, marked
// active, and the library that COM loads for its class.
#pragma once

#include <windows.h>

#include <filesystem>
#include <stdexcept>
#include <string>

namespace demo {

// The add-on is not installed as a host can use it; the message says what is missing.
class ENotInstalled : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

struct InstalledAddOn {
  std::string Key;      // "HKLM\Software\Albea\GIS\AddOns\{...}", Windows-1251
  std::string Caption;  // the entry's default value, Windows-1251
  CLSID Class{};
  std::string ServerKey;          // "HKCR\CLSID\{...}\InprocServer32"
  std::filesystem::path Library;  // that key's default value
};

// The add-on's first active entry, AddOns before AppliedAddOns; ENotInstalled when it has
// none, naming the entries that are there but inactive, or when its class has no library.
InstalledAddOn FindInstalledAddOn();

}  // namespace demo
