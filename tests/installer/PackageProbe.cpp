// What the installer package's test (package.sh) reads and does inside Wine, each a command:
//   package_probe keys KEY...          every given key's tree, as the 32-bit view holds it:
//                                      one line a key and one a value (name, type, data as
//                                      UTF-8, or hex for data that is not text); nothing for a
//                                      key that is missing
//   package_probe library-path         where the package puts the library
//   package_probe register-addon DLL APPLIEDID ACTIVE
//                                      M2DllRegisterAddOn(APPLIEDID, ACTIVE != "0") of that
//                                      library, as a host's installer calls it (NULL for an
//                                      empty APPLIEDID)
//   package_probe create DLL           CoCreateInstance of the add-on's class; the library that
//                                      COM loaded must be DLL
//   package_probe file-version FILE    the file version of FILE's version resource
//   package_probe products             the installed products of the package's upgrade code,
//                                      one line each: product code and version
//   package_probe answer-box CAPTION   waits up to 30 s for a message box of that caption, of
//                                      any process, writes its text and answers it with OK
// Keys are written from their root: HKLM\... or HKCR\...
// Exit code 0 when the command did what it says, 1 when it failed (with a message), 2 for
// wrong arguments.
#include <windows.h>
// after windows.h
#include <fcntl.h>
#include <io.h>
#include <msi.h>
#include <objbase.h>
#include <shellapi.h>
#include <shlobj.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "platform/text.h"
#include "tests/support/HostInterfaceIds.h"
#include "tests/support/Registry.h"

namespace {

using testsupport::kAddOnClass;
using testsupport::kAddOnIid;

const wchar_t* const kUpgradeCode = L"{71AB1584-34D5-429F-AF52-AAAE6CBB39EC}";

void Write(const std::wstring& text) {
  const std::string bytes = platform::WideToUtf8(text);
  std::fwrite(bytes.data(), 1, bytes.size(), stdout);
}

int Fail(const std::wstring& message) {
  Write(L"package_probe: " + message + L"\n");
  return 1;
}

std::wstring Hex(const BYTE* data, DWORD size) {
  static const wchar_t digits[] = L"0123456789abcdef";
  std::wstring text;
  for (DWORD i = 0; i < size; ++i) {
    text += digits[data[i] >> 4];
    text += digits[data[i] & 15];
  }
  return text;
}

std::wstring TypeName(DWORD type) {
  switch (type) {
    case REG_SZ:
      return L"REG_SZ";
    case REG_EXPAND_SZ:
      return L"REG_EXPAND_SZ";
    case REG_MULTI_SZ:
      return L"REG_MULTI_SZ";
    case REG_DWORD:
      return L"REG_DWORD";
    case REG_BINARY:
      return L"REG_BINARY";
    default:
      return L"type " + std::to_wstring(type);
  }
}

// A string value exactly as stored: its characters up to the terminating zero, and anything
// else (no terminator, bytes after it) in hex.
std::wstring ValueText(DWORD type, const std::vector<BYTE>& data) {
  if (type == REG_SZ && data.size() % 2 == 0 && data.size() >= 2) {
    const auto* characters = reinterpret_cast<const wchar_t*>(data.data());
    const std::size_t count = data.size() / 2;
    if (characters[count - 1] == L'\0' &&
        std::find(characters, characters + count - 1, L'\0') == characters + count - 1)
      return L"\"" + std::wstring(characters, count - 1) + L"\"";
  }
  return L"hex:" + Hex(data.data(), static_cast<DWORD>(data.size()));
}

// Sorted, so that two trees with the same keys and values print the same.
void PrintTree(HKEY root, const std::wstring& rootName, const std::wstring& path) {
  HKEY key = nullptr;
  if (RegOpenKeyExW(root, path.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS) return;
  Write(rootName + L"\\" + path + L"\n");
  std::vector<std::wstring> values;
  for (DWORD i = 0;; ++i) {
    wchar_t name[16384];
    DWORD nameLength = 16384;
    DWORD type = 0;
    DWORD size = 0;
    if (RegEnumValueW(key, i, name, &nameLength, nullptr, &type, nullptr, &size) != ERROR_SUCCESS) break;
    std::vector<BYTE> data(size);
    nameLength = 16384;
    if (RegEnumValueW(key, i, name, &nameLength, nullptr, &type, data.data(), &size) != ERROR_SUCCESS) break;
    data.resize(size);
    values.push_back(L"  \"" + std::wstring(name, nameLength) + L"\" " + TypeName(type) + L" " +
                     ValueText(type, data) + L"\n");
  }
  RegCloseKey(key);
  std::vector<std::wstring> subkeys = testsupport::registry::SubkeyNames(root, path);
  std::sort(values.begin(), values.end());
  std::sort(subkeys.begin(), subkeys.end());
  for (const std::wstring& value : values) Write(value);
  for (const std::wstring& subkey : subkeys) PrintTree(root, rootName, path + L"\\" + subkey);
}

int Keys(int count, wchar_t** keys) {
  for (int i = 0; i < count; ++i) {
    const std::wstring key = keys[i];
    const std::size_t separator = key.find(L'\\');
    const std::wstring rootName = key.substr(0, separator);
    HKEY root = nullptr;
    if (rootName == L"HKLM") root = HKEY_LOCAL_MACHINE;
    if (rootName == L"HKCR") root = HKEY_CLASSES_ROOT;
    if (!root || separator == std::wstring::npos) return Fail(L"not a key of HKLM or HKCR: " + key);
    PrintTree(root, rootName, key.substr(separator + 1));
  }
  return 0;
}

std::wstring LibraryPath() {
  wchar_t folder[MAX_PATH];
  if (FAILED(SHGetFolderPathW(nullptr, CSIDL_PROGRAM_FILES, nullptr, SHGFP_TYPE_CURRENT, folder))) return {};
  return std::wstring(folder) + L"\\Kestrel\\objops\\objops.dll";
}

int RegisterAddOn(const std::wstring& library, const std::wstring& appliedId, const std::wstring& active) {
  HMODULE module = LoadLibraryW(library.c_str());
  if (!module) return Fail(L"cannot load " + library);
  using RegisterAddOnFunction = HRESULT(__stdcall*)(const char* appliedId, BOOL active);
  const auto registerAddOn = reinterpret_cast<RegisterAddOnFunction>(
      reinterpret_cast<void*>(GetProcAddress(module, "M2DllRegisterAddOn")));
  // The host's text is Windows-1251.
  const int length = WideCharToMultiByte(1251, 0, appliedId.c_str(), -1, nullptr, 0, nullptr, nullptr);
  std::string cp1251Id(static_cast<std::size_t>(length), '\0');
  WideCharToMultiByte(1251, 0, appliedId.c_str(), -1, cp1251Id.data(), length, nullptr, nullptr);
  const HRESULT result = registerAddOn ? registerAddOn(appliedId.empty() ? nullptr : cp1251Id.c_str(),
                                                       active == L"0" ? FALSE : TRUE)
                                       : E_NOTIMPL;
  FreeLibrary(module);
  if (result != S_OK) return Fail(L"M2DllRegisterAddOn answered " + std::to_wstring(result));
  return 0;
}

std::wstring LongPath(const std::wstring& path) {
  wchar_t longPath[MAX_PATH];
  const DWORD length = GetLongPathNameW(path.c_str(), longPath, MAX_PATH);
  std::wstring result = length && length < MAX_PATH ? std::wstring(longPath, length) : path;
  CharUpperBuffW(result.data(), static_cast<DWORD>(result.size()));
  return result;
}

int Create(const std::wstring& expected) {
  if (GetModuleHandleW(L"objops.dll")) return Fail(L"objops.dll was loaded before COM loaded it");
  if (FAILED(CoInitialize(nullptr))) return Fail(L"COM does not start");
  IUnknown* addOn = nullptr;
  const HRESULT created = CoCreateInstance(kAddOnClass, nullptr, CLSCTX_INPROC_SERVER, kAddOnIid,
                                           reinterpret_cast<void**>(&addOn));
  std::wstring loaded;
  if (HMODULE module = GetModuleHandleW(L"objops.dll")) {
    wchar_t path[MAX_PATH];
    loaded.assign(path, GetModuleFileNameW(module, path, MAX_PATH));
  }
  if (addOn) addOn->Release();
  CoUninitialize();
  if (created != S_OK) return Fail(L"CoCreateInstance answered " + std::to_wstring(created));
  if (LongPath(loaded) != LongPath(expected)) return Fail(L"COM loaded \"" + loaded + L"\", not " + expected);
  Write(L"created from " + loaded + L"\n");
  return 0;
}

int FileVersion(const std::wstring& file) {
  DWORD handle = 0;
  std::vector<BYTE> data(GetFileVersionInfoSizeW(file.c_str(), &handle));
  VS_FIXEDFILEINFO* info = nullptr;
  UINT size = 0;
  if (data.empty() || !GetFileVersionInfoW(file.c_str(), 0, static_cast<DWORD>(data.size()), data.data()) ||
      !VerQueryValueW(data.data(), L"\\", reinterpret_cast<void**>(&info), &size) || size < sizeof(*info))
    return Fail(L"no version resource in " + file);
  Write(std::to_wstring(HIWORD(info->dwFileVersionMS)) + L"." +
        std::to_wstring(LOWORD(info->dwFileVersionMS)) + L"." +
        std::to_wstring(HIWORD(info->dwFileVersionLS)) + L"." +
        std::to_wstring(LOWORD(info->dwFileVersionLS)) + L"\n");
  return 0;
}

int Products() {
  for (DWORD i = 0;; ++i) {
    wchar_t product[39];
    const UINT found = MsiEnumRelatedProductsW(kUpgradeCode, 0, i, product);
    if (found == ERROR_NO_MORE_ITEMS) return 0;
    if (found != ERROR_SUCCESS) return Fail(L"MsiEnumRelatedProducts answered " + std::to_wstring(found));
    wchar_t version[64];
    DWORD length = 64;
    if (MsiGetProductInfoW(product, INSTALLPROPERTY_VERSIONSTRING, version, &length) != ERROR_SUCCESS)
      length = 0;
    Write(std::wstring(product) + L" " + std::wstring(version, length) + L"\n");
  }
}

// The box's text is its static control's (id 0xFFFF); WM_GETTEXT is carried across processes.
int AnswerBox(const std::wstring& caption) {
  HWND box = nullptr;
  for (int i = 0; i < 300 && !box; ++i) {
    box = FindWindowW(L"#32770", caption.c_str());
    if (!box) Sleep(100);
  }
  if (!box) return Fail(L"no message box \"" + caption + L"\" came");
  wchar_t text[1024] = L"";
  if (const HWND label = GetDlgItem(box, 0xFFFF))
    SendMessageW(label, WM_GETTEXT, sizeof text / sizeof *text, reinterpret_cast<LPARAM>(text));
  PostMessageW(box, WM_COMMAND, IDOK, 0);
  Write(std::wstring(text) + L"\n");
  return 0;
}

}  // namespace

int main() {
  int argc = 0;
  wchar_t** argv = CommandLineToArgvW(GetCommandLineW(), &argc);
  if (!argv) return 2;
  _setmode(_fileno(stdout), _O_BINARY);  // lines end in "\n" alone
  const std::wstring command = argc > 1 ? argv[1] : L"";
  if (command == L"keys") return Keys(argc - 2, argv + 2);
  if (command == L"library-path" && argc == 2) {
    const std::wstring path = LibraryPath();
    if (path.empty()) return Fail(L"no Program Files folder");
    Write(path + L"\n");
    return 0;
  }
  if (command == L"register-addon" && argc == 5) return RegisterAddOn(argv[2], argv[3], argv[4]);
  if (command == L"create" && argc == 3) return Create(argv[2]);
  if (command == L"file-version" && argc == 3) return FileVersion(argv[2]);
  if (command == L"products" && argc == 2) return Products();
  if (command == L"answer-box" && argc == 3) return AnswerBox(argv[2]);
  Write(
      L"usage: package_probe keys KEY... | library-path | register-addon DLL APPLIEDID ACTIVE | create DLL | "
      L"file-version FILE | products | answer-box CAPTION\n");
  return 2;
}
