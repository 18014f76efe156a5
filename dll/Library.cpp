// The library objops.dll: the initialisation of its units when it is loaded into a process
// and their finalisation when it is unloaded, and its five exports — the COM server's four and
// the host's own registration of the add-on.
#ifdef _WIN32

#include <string_view>
#include <utility>

#include "addon/M2CustomAddon.h"
#include "addon/Registration.h"
#include "host/M2Addon.h"
#include "ops/addn.h"
#include "platform/ComServer.h"
#include "platform/com.h"

namespace {

// --- the exports' guard ---

// The guard of the exports: no exception leaves the library, and a failure answers E_FAIL
// after onFailure has put the out parameters right. Unlike the guard of the host's methods it
// reports to no one: registration tools and COM have no error service of ours.
template <class Body, class OnFailure>
HRESULT ExportGuarded(Body&& body, OnFailure&& onFailure) noexcept {
  return GuardBoundary(std::forward<Body>(body), [&] {
    onFailure();
    return E_FAIL;
  });
}

template <class Body>
HRESULT ExportGuarded(Body&& body) noexcept {
  return ExportGuarded(std::forward<Body>(body), [] {});
}

// --- load and unload ---

// The units' finalisation, the last initialised first; each step is a no-op for a unit that
// was never initialised, and a step that raises does not keep the later ones from running.
void FinalizeUnits() noexcept {
  ExportGuarded(DestroyFAd);
  ExportGuarded(FinalizeAddOnFramework);
  ExportGuarded(platform::FinalizeComServer);
  ErrorService.Reset();
}

// The units' initialisation in their fixed order; the host interface unit, the windows unit
// and the operation units have nothing to do at load. A failure undoes what was done, and the
// load fails.
BOOL InitializeUnits() noexcept {
  const HRESULT result = ExportGuarded([] {
    platform::InitializeComServer();
    InitializeAddOnFramework();
    CreateFAd();
  });
  if (SUCCEEDED(result)) return TRUE;
  FinalizeUnits();
  return FALSE;
}

}  // namespace

extern "C" BOOL WINAPI DllMain(HINSTANCE, DWORD reason, LPVOID) {
  if (reason == DLL_PROCESS_ATTACH) return InitializeUnits();
  if (reason == DLL_PROCESS_DETACH) FinalizeUnits();
  return TRUE;
}

// --- the exports, at their ordinals in exports.def ---

// AppliedID is a zero-terminated Windows-1251 text or null.
extern "C" HRESULT WINAPI M2DllRegisterAddOn(const char* appliedId, BOOL active) {
  return ExportGuarded(
      [&] { RegisterAddOns(appliedId ? std::string_view(appliedId) : std::string_view(), active != FALSE); });
}

extern "C" HRESULT WINAPI DllUnregisterServer() { return ExportGuarded(UnregisterComClasses); }

extern "C" HRESULT WINAPI DllRegisterServer() { return ExportGuarded(RegisterComClasses); }

extern "C" HRESULT WINAPI DllCanUnloadNow() { return platform::CanUnloadNow() ? S_OK : S_FALSE; }

extern "C" HRESULT WINAPI DllGetClassObject(REFCLSID classId, REFIID iid, void** object) {
  const auto clearObject = [object] {
    if (object) *object = nullptr;
  };
  return ExportGuarded(
      [&]() -> HRESULT {
        platform::TComObjectFactory* factory = platform::FindFactory(classId);
        if (factory) return factory->QueryInterface(iid, object);
        clearObject();
        return CLASS_E_CLASSNOTAVAILABLE;
      },
      clearObject);
}

#endif  // _WIN32
