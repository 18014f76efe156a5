// The two registrations with every system call they make failing in turn, through their table
// of system calls: a clean run is recorded call by call, then each of its calls is made to fail
// in a run of its own. A registration stops at the failing call and raises its message, an
// unregistration goes on and raises nothing; what the registry holds afterwards is what the
// calls before the failure wrote, byte for byte, and every key opened is closed once.
//
// Two add-on objects, so that a failure in the second one's keys shows the first one's stay.
#ifdef _WIN32

#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "addon/M2CustomAddon.h"
#include "addon/Registration.h"
#include "platform/ComServer.h"
#include "platform/exceptions.h"
#include "platform/text.h"
#include "tests/support/Registry.h"

namespace {

constexpr GUID kFirstClass = {0x3E81F6C0, 0x5D2A, 0x4B7E, {0x91, 0x4C, 0x0A, 0x6B, 0x7D, 0x22, 0xE5, 0x10}};
constexpr GUID kSecondClass = {0x3E81F6C1, 0x5D2A, 0x4B7E, {0x91, 0x4C, 0x0A, 0x6B, 0x7D, 0x22, 0xE5, 0x10}};
const std::wstring kFirstClassText = L"{3E81F6C0-5D2A-4B7E-914C-0A6B7D22E510}";
const std::wstring kSecondClassText = L"{3E81F6C1-5D2A-4B7E-914C-0A6B7D22E510}";
constexpr std::string_view kFirstCaption = "Первое расширение"_cp1251;
constexpr std::string_view kSecondCaption = " Второе (с пробелом)"_cp1251;
const std::wstring kFirstCaptionText = L"Первое расширение";
const std::wstring kSecondCaptionText = L" Второе (с пробелом)";

constexpr std::string_view kClassFailure = "Error creating system registry entry";
constexpr std::string_view kHostFailure = "Ошибка при регистрации расширения"_cp1251;

// For test messages.
std::string Narrow(const std::wstring& text) { return platform::Cp1251ToUtf8(platform::WideToCp1251(text)); }

std::wstring Lower(std::wstring text) {
  CharLowerBuffW(text.data(), static_cast<DWORD>(text.size()));
  return text;
}

// --- what the registry holds under the keys that the registrations write ---

struct Value {
  DWORD Type = REG_NONE;
  std::vector<BYTE> Data;
  friend bool operator==(const Value&, const Value&) = default;
  friend std::ostream& operator<<(std::ostream& out, const Value& value) {
    if (value.Type != REG_SZ) return out << "type " << value.Type << ", " << value.Data.size() << " bytes";
    std::wstring text(reinterpret_cast<const wchar_t*>(value.Data.data()),
                      value.Data.size() / sizeof(wchar_t));
    if (!text.empty() && text.back() == L'\0') text.pop_back();
    return out << "REG_SZ \"" << Narrow(text) << "\" (" << value.Data.size() << " bytes)";
  }
};

// A string value as RegSetValueExW writes it: its characters and the terminating zero.
Value Sz(const std::wstring& text) {
  const auto* bytes = reinterpret_cast<const BYTE*>(text.c_str());
  return {REG_SZ, std::vector<BYTE>(bytes, bytes + (text.size() + 1) * sizeof(wchar_t))};
}

// Keys by their path from the root in lower case ("hklm\software\albea\gis"), each with its
// values by name.
using RegistryState = std::map<std::wstring, std::map<std::wstring, Value>>;

struct WatchedTree {
  HKEY Root;
  const wchar_t* RootName;
  std::wstring Path;
};

const std::vector<WatchedTree>& WatchedTrees() {
  static const std::vector<WatchedTree> trees = {{HKEY_CLASSES_ROOT, L"HKCR", L"CLSID\\" + kFirstClassText},
                                                 {HKEY_CLASSES_ROOT, L"HKCR", L"CLSID\\" + kSecondClassText},
                                                 {HKEY_LOCAL_MACHINE, L"HKLM", L"Software\\Albea"}};
  return trees;
}

bool IsWatched(const std::wstring& path) {
  for (const WatchedTree& tree : WatchedTrees()) {
    const std::wstring top = Lower(std::wstring(tree.RootName) + L"\\" + tree.Path);
    if (path == top || path.starts_with(top + L"\\")) return true;
  }
  return false;
}

void ReadTree(HKEY root, const std::wstring& path, const std::wstring& name, RegistryState& state) {
  HKEY key = nullptr;
  if (RegOpenKeyExW(root, path.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS) return;
  auto& values = state[Lower(name)];
  std::vector<wchar_t> valueName(16384);
  for (DWORD i = 0;; ++i) {
    DWORD nameLength = static_cast<DWORD>(valueName.size());
    DWORD type = 0;
    DWORD size = 0;
    if (RegEnumValueW(key, i, valueName.data(), &nameLength, nullptr, &type, nullptr, &size) != ERROR_SUCCESS)
      break;
    Value value{type, std::vector<BYTE>(size)};
    nameLength = static_cast<DWORD>(valueName.size());
    RegEnumValueW(key, i, valueName.data(), &nameLength, nullptr, &type, value.Data.data(), &size);
    value.Data.resize(size);
    values[std::wstring(valueName.data(), nameLength)] = value;
  }
  for (const std::wstring& subkey : testsupport::registry::SubkeyNames(root, path))
    ReadTree(root, path + L"\\" + subkey, name + L"\\" + subkey, state);
  RegCloseKey(key);
}

RegistryState Snapshot() {
  RegistryState state;
  for (const WatchedTree& tree : WatchedTrees())
    ReadTree(tree.Root, tree.Path, std::wstring(tree.RootName) + L"\\" + tree.Path, state);
  return state;
}

// --- the calls, recorded through the table ---

enum class Kind { CreateKey, SetValue, FlushKey, DeleteKey, CloseKey, ModuleFileName };

struct Call {
  Kind What;
  std::wstring Key;  // from the root: the key created or deleted, or the one the handle opened
  std::wstring Name;
  Value Written;
  friend bool operator==(const Call&, const Call&) = default;
  friend std::ostream& operator<<(std::ostream& out, const Call& call) {
    static const char* const kinds[] = {"RegCreateKeyExW", "RegSetValueExW", "RegFlushKey",
                                        "RegDeleteKeyW",   "RegCloseKey",    "GetModuleFileNameW"};
    out << kinds[static_cast<int>(call.What)] << " " << Narrow(call.Key);
    if (call.What == Kind::SetValue) out << " \"" << Narrow(call.Name) << "\" = " << call.Written;
    return out;
  }
};

// Records every call and makes the one with the given number (1-based) fail; 0 fails none. A
// failing call writes nothing; a failing close closes the key all the same, as nothing can be
// done about it.
class Recorder {
 public:
  explicit Recorder(int failAt = 0) : failAt_(failAt) {}

  std::vector<Call> Calls;
  std::map<HKEY, std::wstring> Open;  // the keys opened and not yet closed
  std::vector<std::string> Faults;    // closes and uses of keys that were not open

  static TRegistryCalls Table() {
    TRegistryCalls calls;
    calls.CreateKey = &CreateKey;
    calls.SetValue = &SetValue;
    calls.FlushKey = &FlushKey;
    calls.DeleteKey = &DeleteKey;
    calls.CloseKey = &CloseKey;
    calls.ModuleFileName = &ModuleFileName;
    return calls;
  }

  // The recorder that the table reports to.
  class Scope {
   public:
    explicit Scope(Recorder& recorder) : previous_(std::exchange(current_, &recorder)), table_(Table()) {}
    ~Scope() { current_ = previous_; }
    Scope(const Scope&) = delete;
    Scope& operator=(const Scope&) = delete;

   private:
    Recorder* previous_;
    TRegistryCallsScope table_;
  };

 private:
  // Records the call; true when it is the one to fail.
  bool Fails(Call call) {
    Calls.push_back(std::move(call));
    return static_cast<int>(Calls.size()) == failAt_;
  }

  std::wstring OpenedKey(HKEY key, const char* use) {
    const auto found = Open.find(key);
    if (found != Open.end()) return found->second;
    Faults.push_back(std::string(use) + " of a key that is not open");
    return L"(not open)";
  }

  static std::wstring RootName(HKEY root) {
    if (root == HKEY_CLASSES_ROOT) return L"HKCR";
    if (root == HKEY_LOCAL_MACHINE) return L"HKLM";
    return L"(another root)";
  }

  static LONG WINAPI CreateKey(HKEY root, LPCWSTR path, DWORD reserved, LPWSTR keyClass, DWORD options,
                               REGSAM access, LPSECURITY_ATTRIBUTES security, PHKEY key,
                               LPDWORD disposition) {
    const std::wstring name = RootName(root) + L"\\" + path;
    if (current_->Fails({Kind::CreateKey, name})) {
      *key = reinterpret_cast<HKEY>(static_cast<ULONG_PTR>(0xBAADF00D));  // no key: must not be closed
      return ERROR_ACCESS_DENIED;
    }
    const LONG result =
        RegCreateKeyExW(root, path, reserved, keyClass, options, access, security, key, disposition);
    if (result == ERROR_SUCCESS) current_->Open[*key] = name;
    return result;
  }

  static LONG WINAPI SetValue(HKEY key, LPCWSTR name, DWORD reserved, DWORD type, const BYTE* data,
                              DWORD size) {
    Call call{Kind::SetValue,
              current_->OpenedKey(key, "RegSetValueExW"),
              name ? name : L"",
              {type, std::vector<BYTE>(data, data + size)}};
    if (current_->Fails(std::move(call))) return ERROR_ACCESS_DENIED;
    return RegSetValueExW(key, name, reserved, type, data, size);
  }

  static LONG WINAPI FlushKey(HKEY key) {
    if (current_->Fails({Kind::FlushKey, current_->OpenedKey(key, "RegFlushKey")}))
      return ERROR_ACCESS_DENIED;
    return RegFlushKey(key);
  }

  static LONG WINAPI DeleteKey(HKEY root, LPCWSTR path) {
    if (current_->Fails({Kind::DeleteKey, RootName(root) + L"\\" + path})) return ERROR_ACCESS_DENIED;
    return RegDeleteKeyW(root, path);
  }

  static LONG WINAPI CloseKey(HKEY key) {
    const bool fails = current_->Fails({Kind::CloseKey, current_->OpenedKey(key, "RegCloseKey")});
    const bool wasOpen = current_->Open.erase(key) == 1;
    const LONG result = wasOpen ? RegCloseKey(key) : ERROR_INVALID_HANDLE;
    return fails ? ERROR_INVALID_HANDLE : result;
  }

  static DWORD WINAPI ModuleFileName(HMODULE module, LPWSTR path, DWORD size) {
    if (current_->Fails({Kind::ModuleFileName, L""})) return 0;
    return GetModuleFileNameW(module, path, size);
  }

  static inline Recorder* current_ = nullptr;
  int failAt_;
};

// What the calls leave in the registry, from the state before them, as far as the watched
// trees go: a created key and the keys above it, a value set, and a deleted key unless it has
// subkeys (which RegDeleteKeyW refuses to delete).
RegistryState Applied(RegistryState state, const std::vector<Call>& calls) {
  for (const Call& call : calls) {
    const std::wstring key = Lower(call.Key);
    switch (call.What) {
      case Kind::CreateKey:
        for (std::size_t end = key.find(L'\\'); end != std::wstring::npos; end = key.find(L'\\', end + 1))
          if (IsWatched(key.substr(0, end))) state[key.substr(0, end)];
        if (IsWatched(key)) state[key];
        break;
      case Kind::SetValue:
        if (IsWatched(key)) state[key][call.Name] = call.Written;
        break;
      case Kind::DeleteKey:
        if (std::none_of(state.begin(), state.end(),
                         [&](const auto& entry) { return entry.first.starts_with(key + L"\\"); }))
          state.erase(key);
        break;
      default:
        break;
    }
  }
  return state;
}

std::vector<Call> Without(std::vector<Call> calls, std::size_t index) {
  calls.erase(calls.begin() + static_cast<std::ptrdiff_t>(index));
  return calls;
}

std::vector<Call> First(const std::vector<Call>& calls, std::size_t count) {
  return {calls.begin(), calls.begin() + static_cast<std::ptrdiff_t>(count)};
}

// The message of what the run raised; nothing when it raised nothing.
std::optional<std::string> Raised(const std::function<void()>& run) {
  try {
    run();
  } catch (const platform::Exception& error) {
    return std::string(error.Message());
  } catch (...) {
    return "an exception of another kind";
  }
  return std::nullopt;
}

// The library's file as the class registration names it: its short form when it has a blank.
std::wstring RegisteredProgramPath() {
  wchar_t path[MAX_PATH];
  const std::wstring full(path, GetModuleFileNameW(nullptr, path, MAX_PATH));
  if (full.find(L' ') == std::wstring::npos) return full;
  wchar_t shortPath[MAX_PATH];
  return std::wstring(shortPath, GetShortPathNameW(full.c_str(), shortPath, MAX_PATH));
}

// The keys of a registration of both add-on objects.
RegistryState ClassKeys() {
  RegistryState state;
  for (const auto& [classText, caption] :
       {std::pair{kFirstClassText, kFirstCaptionText}, std::pair{kSecondClassText, kSecondCaptionText}}) {
    const std::wstring key = Lower(L"HKCR\\CLSID\\" + classText);
    state[key][L""] = Sz(caption);
    state[key + L"\\inprocserver32"][L""] = Sz(RegisteredProgramPath());
  }
  return state;
}

RegistryState HostKeys(const std::wstring& base, const wchar_t* active) {
  RegistryState state;
  std::wstring key = L"hklm\\software\\albea";
  state[key];
  for (std::size_t start = 0; start < base.size();) {
    const std::size_t end = std::min(base.find(L'\\', start), base.size());
    key += L"\\" + base.substr(start, end - start);
    state[key];
    start = end + 1;
  }
  for (const auto& [classText, caption] :
       {std::pair{kFirstClassText, kFirstCaptionText}, std::pair{kSecondClassText, kSecondCaptionText}}) {
    auto& values = state[key + L"\\" + Lower(classText)];
    values[L""] = Sz(caption);
    values[L"Active"] = Sz(active);
  }
  return state;
}

class RegistrationSweep : public ::testing::Test {
 protected:
  void SetUp() override {
    RemoveKeys();
    platform::InitializeComServer();
    InitializeAddOnFramework();
    first_ = std::make_unique<TM2CustomAddon>(kFirstClass, "ONE", kFirstCaption, 0);
    second_ = std::make_unique<TM2CustomAddon>(kSecondClass, "TWO", kSecondCaption, 0);
  }

  void TearDown() override {
    second_.reset();
    first_.reset();
    FinalizeAddOnFramework();
    platform::FinalizeComServer();
    RemoveKeys();
  }

  static void RemoveKeys() {
    testsupport::RemoveRegistration(kFirstClassText);
    testsupport::RemoveRegistration(kSecondClassText);
  }

 private:
  std::unique_ptr<TM2CustomAddon> first_;
  std::unique_ptr<TM2CustomAddon> second_;
};

TEST_F(RegistrationSweep, EachFailingCallStopsTheRegistrationAndLeavesWhatWasWrittenBefore) {
  struct Case {
    const char* Export;
    std::function<void()> Before;  // with the system's calls
    std::function<void()> Run;
    std::optional<std::string_view> Failure;  // what a failure raises; nothing: it goes on
    RegistryState Written;                    // by a clean run
  };
  const Case cases[] = {
      {"DllRegisterServer", [] {}, RegisterComClasses, kClassFailure, ClassKeys()},
      {"DllUnregisterServer", RegisterComClasses, UnregisterComClasses, std::nullopt, {}},
      {"M2DllRegisterAddOn(NULL, TRUE)", [] {}, [] { RegisterAddOns({}, true); }, kHostFailure,
       HostKeys(L"gis\\addons", L"1")},
      {"M2DllRegisterAddOn(\"A1\", FALSE)", [] {}, [] { RegisterAddOns("A1", false); }, kHostFailure,
       HostKeys(L"gis\\appliedaddons\\a1", L"0")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Export);
    RemoveKeys();
    c.Before();
    const RegistryState before = Snapshot();

    Recorder clean;
    {
      const Recorder::Scope scope(clean);
      ASSERT_EQ(Raised(c.Run), std::nullopt);
    }
    const RegistryState written = Snapshot();
    EXPECT_EQ(written, c.Written);
    ASSERT_EQ(Applied(before, clean.Calls), written) << "the model of the calls is not the registry's";
    EXPECT_TRUE(clean.Open.empty() && clean.Faults.empty());

    for (std::size_t k = 0; k < clean.Calls.size(); ++k) {
      const Call& failing = clean.Calls[k];
      SCOPED_TRACE(testing::Message() << "call " << k + 1 << " fails: " << failing);
      RemoveKeys();
      c.Before();
      ASSERT_EQ(Snapshot(), before);

      Recorder run(static_cast<int>(k) + 1);
      std::optional<std::string> raised;
      {
        const Recorder::Scope scope(run);
        raised = Raised(c.Run);
      }
      EXPECT_TRUE(run.Open.empty()) << run.Open.size() << " key(s) left open, the first "
                                    << Narrow(run.Open.begin()->second);
      EXPECT_EQ(run.Faults, std::vector<std::string>{});

      if (failing.What == Kind::CloseKey || !c.Failure) {
        // Nothing to stop for: the run goes on as a clean one, without what the failing call did.
        EXPECT_EQ(raised, std::nullopt);
        EXPECT_EQ(run.Calls, clean.Calls);
        EXPECT_EQ(Snapshot(), Applied(before, Without(clean.Calls, k)));
        continue;
      }
      EXPECT_EQ(raised, std::string(*c.Failure));
      ASSERT_GE(run.Calls.size(), k + 1);
      EXPECT_EQ(First(run.Calls, k + 1), First(clean.Calls, k + 1));
      for (std::size_t later = k + 1; later < run.Calls.size(); ++later)
        EXPECT_EQ(run.Calls[later].What, Kind::CloseKey) << "after the failure: " << run.Calls[later];
      EXPECT_EQ(Snapshot(), Applied(before, First(clean.Calls, k)));
    }
  }
}

TEST_F(RegistrationSweep, AScopeEndsWithTheTableBeforeItInUseAgain) {
  Recorder outer;
  Recorder inner;
  {
    const Recorder::Scope outerScope(outer);
    {
      const Recorder::Scope innerScope(inner);
      RegisterAddOns({}, true);
    }
    RegisterAddOns({}, true);
  }
  RegisterAddOns({}, true);  // through the system's calls: recorded by neither
  EXPECT_FALSE(inner.Calls.empty());
  EXPECT_EQ(outer.Calls, inner.Calls) << "each recorded one registration";
}

}  // namespace

#endif  // _WIN32
