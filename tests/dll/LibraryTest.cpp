// The product DLL as a host and the registration tools meet it: loaded by its path, its
// exports found by name and by ordinal and called through stdcall types of their own, the
// COM class registration read back from the registry and used by CoCreateInstance, the host's
// registration under HKEY_LOCAL_MACHINE, the class object and the unload answer.
#ifdef _WIN32

#include <gtest/gtest.h>
#include <windows.h>
// after windows.h
#include <objbase.h>

#include <cstdint>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "tests/support/HostInterfaceIds.h"
#include "tests/support/Junk.h"
#include "tests/support/ProductLibrary.h"
#include "tests/support/RawAddOnTable.h"
#include "tests/support/Registry.h"

namespace {

using testsupport::ProductLibraryPath;

using testsupport::Junk;

// --- the library's contract, as a host declares it ---

using RegisterAddOnFunction = HRESULT(__stdcall*)(const char* appliedId, BOOL active);
using ServerFunction = HRESULT(__stdcall*)();
using GetClassObjectFunction = HRESULT(__stdcall*)(const GUID* classId, const GUID* iid, void** object);

using testsupport::kAddOnClass;
using testsupport::kAddOnIid;
using testsupport::kClassFactoryIid;
using testsupport::RawAddOn;

// Serves both as a class and as an interface that the library must refuse, so one GUID drives both
// failure checks of the class object test.
constexpr GUID kOtherGuid = {0x7D1E55A0, 0x3C41, 0x4B9E, {0x90, 0x12, 0x5E, 0x6F, 0x70, 0x81, 0x92, 0xA3}};

const std::wstring kClassText = L"{64AECBE0-ADD6-429C-9C60-14143BF05A1C}";
// Compared character for character, the leading blank included, with the two registry defaults and
// with the caption that GetInfo returns.
const std::wstring kCaption = L" Утилиты ГИС (операции собъектом)";

// The add-on's description record, as far as these tests read it: GUID, then the glyph and
// the caption as length-prefixed Windows-1251 text.
#pragma pack(push, 1)
struct RawAddOnInfo {
  GUID Guid;
  std::uint8_t GlyphLength;
  char Glyph[31];
  // Gives the count of bytes in use in Caption; the tests convert exactly that many and do not
  // look for a terminating NUL.
  std::uint8_t CaptionLength;
  char Caption[63];
  std::int32_t AddOnValue;
  std::int32_t BaseValue;
};
#pragma pack(pop)
// The fields add up to 16 + 1 + 31 + 1 + 63 + 4 + 4 = 120 bytes. A changed field size would shift
// what GetInfo writes into the record, so it has to stop the build here.
static_assert(sizeof(RawAddOnInfo) == 120);

// Windows-1251 has one byte per character and each becomes one UTF-16 unit, so the result can be
// sized by the input length. A length of 0 gives an empty string.
std::wstring Utf16FromCp1251(const char* text, std::size_t length) {
  std::wstring wide(length, L'\0');
  MultiByteToWideChar(1251, 0, text, static_cast<int>(length), wide.data(), static_cast<int>(length));
  return wide;
}

// --- the library, loaded as a host loads it ---

class Library {
 public:
  // A failed load leaves module_ null instead of throwing; the tests assert on Module() before
  // they call an export.
  explicit Library(const std::wstring& path) : module_(LoadLibraryW(path.c_str())) {}
  ~Library() {
    if (module_) FreeLibrary(module_);
  }
  // Each object owns one reference on the module, and a copy would free it a second time.
  Library(const Library&) = delete;
  Library& operator=(const Library&) = delete;

  HMODULE Module() const { return module_; }
  // Looks the export up by name at each call. The cast checks nothing, so Function must match the
  // export's parameters and its stdcall convention.
  template <class Function>
  Function Export(const char* name) const {
    return reinterpret_cast<Function>(reinterpret_cast<void*>(GetProcAddress(module_, name)));
  }
  HRESULT RegisterAddOn(const char* appliedId, BOOL active) const {
    return Export<RegisterAddOnFunction>("M2DllRegisterAddOn")(appliedId, active);
  }
  HRESULT RegisterServer() const { return Export<ServerFunction>("DllRegisterServer")(); }
  HRESULT UnregisterServer() const { return Export<ServerFunction>("DllUnregisterServer")(); }
  HRESULT CanUnloadNow() const { return Export<ServerFunction>("DllCanUnloadNow")(); }
  // The export takes pointers to the GUIDs. The object pointer is passed on unchanged, null
  // included, which the E_POINTER check relies on.
  HRESULT GetClassObject(const GUID& classId, const GUID& iid, void** object) const {
    return Export<GetClassObjectFunction>("DllGetClassObject")(&classId, &iid, object);
  }

 private:
  HMODULE module_;
};

// --- the registry, read back from this 32-bit process ---

class Key {
 public:
  Key(HKEY root, const std::wstring& path) {
    // A key that cannot be opened, for whatever reason, counts as absent: the handle stays null,
    // the bool conversion gives false and the destructor closes nothing.
    if (RegOpenKeyExW(root, path.c_str(), 0, KEY_READ, &key_) != ERROR_SUCCESS) key_ = nullptr;
  }
  ~Key() {
    if (key_) RegCloseKey(key_);
  }
  Key(const Key&) = delete;
  Key& operator=(const Key&) = delete;

  explicit operator bool() const { return key_ != nullptr; }

  // A REG_SZ value; nothing for a missing value or one of another type.
  std::optional<std::wstring> String(const std::wstring& name) const {
    DWORD type = 0;
    DWORD bytes = 0;
    // The first query fetches just the type and the size in bytes, so a value of another type is
    // turned away before a buffer is made.
    if (RegQueryValueExW(key_, name.c_str(), nullptr, &type, nullptr, &bytes) != ERROR_SUCCESS ||
        type != REG_SZ)
      return std::nullopt;
    // The extra zero character ends the text even if the value was stored without its NUL. For "1"
    // stored with its NUL, 4 bytes give 4 / 2 + 1 = 3 characters.
    std::vector<wchar_t> data(bytes / sizeof(wchar_t) + 1, L'\0');
    if (RegQueryValueExW(key_, name.c_str(), nullptr, &type, reinterpret_cast<BYTE*>(data.data()), &bytes) !=
        ERROR_SUCCESS)
      return std::nullopt;
    // Building from the pointer stops at the first NUL, so the stored terminator does not become
    // part of the string and spoil the comparisons.
    return std::wstring(data.data());
  }

  DWORD ValueCount() const { return Counts().second; }
  DWORD SubkeyCount() const { return Counts().first; }

 private:
  // Both counts start at 0 and stay so if the query fails. A default value that has been set
  // counts among the values.
  std::pair<DWORD, DWORD> Counts() const {
    DWORD subkeys = 0;
    DWORD values = 0;
    RegQueryInfoKeyW(key_, nullptr, nullptr, nullptr, &subkeys, nullptr, nullptr, &values, nullptr, nullptr,
                     nullptr, nullptr);
    return {subkeys, values};
  }

  HKEY key_ = nullptr;
};

// The temporary Key closes its handle before the function returns, so asking does not hold the key
// open.
bool KeyExists(HKEY root, const std::wstring& path) { return static_cast<bool>(Key(root, path)); }

// Built from kClassText during initialisation, which runs in order of definition within a source
// file; it must stay below that constant.
const std::wstring kClassKey = L"CLSID\\" + kClassText;
const std::wstring kServerKey = kClassKey + L"\\InprocServer32";

// Deletes the key and then each parent that it leaves empty, up to and including stopAt.
void DeleteKeyAndEmptyParents(HKEY root, std::wstring path, const std::wstring& stopAt) {
  // RegDeleteKeyW refuses a key that still has subkeys, which ends the climb at the first parent
  // that is shared. From kAppliedA1Key it removes the class key, A1, AppliedAddOns, GIS and then
  // Albea, where path equals stopAt. stopAt must be the path itself or one of its ancestors.
  for (;;) {
    if (RegDeleteKeyW(root, path.c_str()) != ERROR_SUCCESS || path == stopAt) return;
    path.resize(path.find_last_of(L'\\'));
  }
}

class ComApartment {
 public:
  ComApartment() { CoInitialize(nullptr); }
  ~ComApartment() { CoUninitialize(); }
  ComApartment(const ComApartment&) = delete;
  ComApartment& operator=(const ComApartment&) = delete;
};

// Tests that register start and end with none of the add-on's keys in the registry.
class RegistryTest : public ::testing::Test {
 protected:
  void SetUp() override { testsupport::RemoveRegistration(); }
  // Runs even when an ASSERT leaves the test body early, so a failed test does not pass its keys
  // on to the next.
  void TearDown() override { testsupport::RemoveRegistration(); }
};

// --- tests ---

TEST(LibraryExports, EachIsFoundByNameAndByItsOrdinal) {
  const Library library(ProductLibraryPath());
  ASSERT_NE(library.Module(), nullptr) << "LoadLibrary failed: " << GetLastError();
  const struct {
    const char* name;
    WORD ordinal;
  } exports[] = {{"M2DllRegisterAddOn", 1},
                 {"DllUnregisterServer", 2},
                 {"DllRegisterServer", 3},
                 {"DllCanUnloadNow", 4},
                 {"DllGetClassObject", 5}};
  for (const auto& entry : exports) {
    const FARPROC byName = GetProcAddress(library.Module(), entry.name);
    EXPECT_NE(byName, nullptr) << entry.name;
    // MAKEINTRESOURCEA makes GetProcAddress search by ordinal. Equal addresses show that the name
    // and the number lead to the same function.
    EXPECT_EQ(byName, GetProcAddress(library.Module(), MAKEINTRESOURCEA(entry.ordinal))) << entry.name;
  }
}

using ClassRegistration = RegistryTest;

TEST_F(ClassRegistration, MapsTheClassToTheLibraryAndCoCreateInstanceFindsIt) {
  const Library library(ProductLibraryPath());
  ASSERT_NE(library.Module(), nullptr);
  ASSERT_EQ(library.RegisterServer(), S_OK);

  const Key classKey(HKEY_CLASSES_ROOT, kClassKey);
  ASSERT_TRUE(classKey);
  EXPECT_EQ(classKey.String(L""), kCaption);
  // The one value is the caption, stored as the key's default.
  EXPECT_EQ(classKey.ValueCount(), 1u);
  EXPECT_EQ(classKey.SubkeyCount(), 1u) << "only InprocServer32: no ProgID";
  const Key serverKey(HKEY_CLASSES_ROOT, kServerKey);
  ASSERT_TRUE(serverKey);
  EXPECT_EQ(serverKey.String(L""), ProductLibraryPath());
  EXPECT_EQ(serverKey.String(L"ThreadingModel"), std::nullopt);
  EXPECT_EQ(serverKey.ValueCount(), 1u);

  {
    const ComApartment apartment;
    void* object = Junk();
    ASSERT_EQ(CoCreateInstance(kAddOnClass, nullptr, CLSCTX_INPROC_SERVER, kAddOnIid, &object), S_OK);
    auto* addOn = static_cast<RawAddOn*>(object);
    RawAddOnInfo info{};
    EXPECT_EQ(addOn->table->GetInfo(addOn, &info), S_OK);
    EXPECT_TRUE(IsEqualGUID(info.Guid, kAddOnClass));
    EXPECT_EQ(Utf16FromCp1251(info.Caption, info.CaptionLength), kCaption);
    // The server path checked above is the one this test loaded, so COM and library share one
    // module and its count includes the object COM created.
    EXPECT_EQ(library.CanUnloadNow(), S_FALSE);
    // The reference has to go before the apartment's destructor calls CoUninitialize at the end of
    // this block.
    addOn->table->Release(addOn);
    EXPECT_EQ(library.CanUnloadNow(), S_OK);
  }

  EXPECT_EQ(library.UnregisterServer(), S_OK);
  EXPECT_EQ(library.UnregisterServer(), S_OK) << "the keys are gone already";
  EXPECT_FALSE(KeyExists(HKEY_CLASSES_ROOT, kClassKey));
  const ComApartment apartment;
  // Starts as Junk() rather than nullptr, so the null expected below must have been written by the
  // failing call.
  void* object = Junk();
  EXPECT_EQ(CoCreateInstance(kAddOnClass, nullptr, CLSCTX_INPROC_SERVER, kAddOnIid, &object),
            REGDB_E_CLASSNOTREG);
  EXPECT_EQ(object, nullptr);
}

// Copies the library into a folder with a blank in its name, so the result does not depend on
// where the product was built. The temp volume must provide short names, or the short path would
// keep the blank.
TEST_F(ClassRegistration, ALibraryPathWithABlankIsRegisteredInItsShortForm) {
  wchar_t temp[MAX_PATH];
  GetTempPathW(MAX_PATH, temp);
  const std::wstring folder = std::wstring(temp) + L"object operations";
  const std::wstring copy = folder + L"\\objops.dll";
  CreateDirectoryW(folder.c_str(), nullptr);
  ASSERT_TRUE(CopyFileW(ProductLibraryPath().c_str(), copy.c_str(), FALSE)) << GetLastError();
  wchar_t shortPath[MAX_PATH];
  // Windows derives the short form from the file on disk, so this must follow the copy.
  ASSERT_GT(GetShortPathNameW(copy.c_str(), shortPath, MAX_PATH), 0u);
  {
    // The inner scope unloads the copy before DeleteFileW, since Windows does not delete the file
    // of a loaded DLL.
    const Library library(copy);
    ASSERT_NE(library.Module(), nullptr);
    ASSERT_EQ(library.RegisterServer(), S_OK);
    const std::optional<std::wstring> registered = Key(HKEY_CLASSES_ROOT, kServerKey).String(L"");
    EXPECT_EQ(registered, std::wstring(shortPath));
    // A missing value is replaced by a blank, which is found at position 0 and fails the check
    // instead of passing as text without blanks.
    EXPECT_EQ(registered.value_or(L" ").find(L' '), std::wstring::npos);
    EXPECT_EQ(library.UnregisterServer(), S_OK);
  }
  DeleteFileW(copy.c_str());
  RemoveDirectoryW(folder.c_str());
  EXPECT_FALSE(KeyExists(HKEY_CLASSES_ROOT, kClassKey));
}

const std::wstring kAlbeaKey = L"Software\\Albea";
const std::wstring kAddOnsKey = L"Software\\Albea\\GIS\\AddOns\\" + kClassText;
const std::wstring kAppliedA1Key = L"Software\\Albea\\GIS\\AppliedAddOns\\A1\\" + kClassText;

using HostRegistration = RegistryTest;

TEST_F(HostRegistration, WritesTheCaptionAndTheActiveFlagUnderTheChosenKey) {
  const Library library(ProductLibraryPath());
  ASSERT_NE(library.Module(), nullptr);
  // A null or empty ID selects the AddOns key. "A1", "\A1" and "A1\" must all reach the same key,
  // so a backslash at either end is dropped. The flag 7 must be stored as "1", not as its number.
  const struct {
    const char* appliedId;
    BOOL active;
    const std::wstring& key;
    const wchar_t* activeText;
  } cases[] = {
      {nullptr, 1, kAddOnsKey, L"1"},   {"", 0, kAddOnsKey, L"0"},        {"A1", 7, kAppliedA1Key, L"1"},
      {"\\A1", 0, kAppliedA1Key, L"0"}, {"A1\\", 1, kAppliedA1Key, L"1"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.appliedId ? c.appliedId : "(null)");
    // A clean start lets the last check of the round blame leftover keys on this call alone.
    ASSERT_FALSE(KeyExists(HKEY_LOCAL_MACHINE, kAlbeaKey)) << "left over from before";
    EXPECT_EQ(library.RegisterAddOn(c.appliedId, c.active), S_OK);
    {
      // Scoped so that the handle is closed before the clean-up below; a deleted key lingers until
      // its last handle is closed.
      const Key key(HKEY_LOCAL_MACHINE, c.key);
      ASSERT_TRUE(key);
      EXPECT_EQ(key.String(L""), kCaption);
      EXPECT_EQ(key.String(L"Active"), std::wstring(c.activeText));
      EXPECT_EQ(key.ValueCount(), 2u);
      EXPECT_EQ(key.SubkeyCount(), 0u);
    }
    EXPECT_FALSE(KeyExists(HKEY_CLASSES_ROOT, kClassKey)) << "the COM registration is not written";
    DeleteKeyAndEmptyParents(HKEY_LOCAL_MACHINE, c.key, kAlbeaKey);
    EXPECT_FALSE(KeyExists(HKEY_LOCAL_MACHINE, kAlbeaKey)) << "only the add-on's keys were written";
  }
}

TEST_F(HostRegistration, ASecondCallWithTheOtherFlagChangesOnlyActive) {
  const Library library(ProductLibraryPath());
  ASSERT_NE(library.Module(), nullptr);
  EXPECT_EQ(library.RegisterAddOn(nullptr, TRUE), S_OK);
  EXPECT_EQ(library.RegisterAddOn(nullptr, FALSE), S_OK);
  {
    const Key key(HKEY_LOCAL_MACHINE, kAddOnsKey);
    EXPECT_EQ(key.String(L""), kCaption);
    EXPECT_EQ(key.String(L"Active"), std::wstring(L"0"));
    // Still the caption and Active: the second call overwrites and adds no value.
    EXPECT_EQ(key.ValueCount(), 2u);
  }
  DeleteKeyAndEmptyParents(HKEY_LOCAL_MACHINE, kAddOnsKey, kAlbeaKey);
  EXPECT_FALSE(KeyExists(HKEY_LOCAL_MACHINE, kAlbeaKey));
}

TEST_F(HostRegistration, AKeyThatCannotBeCreatedFailsWithoutAMessage) {
  const Library library(ProductLibraryPath());
  ASSERT_NE(library.Module(), nullptr);
  const std::string tooLongName(300, 'A');  // a key name has at most 255 characters
  // A message box would stop the test here: the failure is reported to no one.
  EXPECT_EQ(library.RegisterAddOn(tooLongName.c_str(), TRUE), E_FAIL);
  // The long name is the part that fails, so its parents may already exist. Deletion starts at
  // AppliedAddOns and climbs from there.
  DeleteKeyAndEmptyParents(HKEY_LOCAL_MACHINE, L"Software\\Albea\\GIS\\AppliedAddOns", kAlbeaKey);
  EXPECT_FALSE(KeyExists(HKEY_LOCAL_MACHINE, kAlbeaKey));
}

// Needs no registry fixture, because it asks the export directly and registers nothing.
TEST(ClassObject, IsTheAddOnsFactoryAndNothingElse) {
  const Library library(ProductLibraryPath());
  ASSERT_NE(library.Module(), nullptr);

  void* object = Junk();
  EXPECT_EQ(library.GetClassObject(kOtherGuid, kClassFactoryIid, &object), CLASS_E_CLASSNOTAVAILABLE);
  EXPECT_EQ(object, nullptr);
  object = Junk();
  EXPECT_EQ(library.GetClassObject(kAddOnClass, kOtherGuid, &object), E_NOINTERFACE);
  EXPECT_EQ(object, nullptr);
  EXPECT_EQ(library.GetClassObject(kAddOnClass, kClassFactoryIid, nullptr), E_POINTER);
  // The three refused requests must leave no reference behind, or the library would stay loaded
  // for good.
  EXPECT_EQ(library.CanUnloadNow(), S_OK);

  ASSERT_EQ(library.GetClassObject(kAddOnClass, kClassFactoryIid, &object), S_OK);
  auto* factory = static_cast<IClassFactory*>(object);
  EXPECT_EQ(library.CanUnloadNow(), S_FALSE) << "a factory reference is held";
  void* addOn = Junk();
  ASSERT_EQ(factory->CreateInstance(nullptr, kAddOnIid, &addOn), S_OK);
  // The factory goes first, so the next answer shows that the add-on object alone keeps the
  // library in use.
  factory->Release();
  EXPECT_EQ(library.CanUnloadNow(), S_FALSE) << "an IM2AddOn is held";
  static_cast<IUnknown*>(addOn)->Release();
  EXPECT_EQ(library.CanUnloadNow(), S_OK);
}

}  // namespace

#endif  // _WIN32
