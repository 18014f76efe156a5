// Whole sessions of the reference host with the product DLL, as the host runs them: load,
// class object, add-on object, attach, commands, a click on the map, detach and attach again,
// release, unload — repeated in one process, with nothing left behind each time. And the
// library as COM loads and unloads it, kept loaded while the host's map view holds its map
// editor.
#ifdef _WIN32

#include <gtest/gtest.h>
#include <windows.h>
// after windows.h
#include <objbase.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "host/M2Interfaces.h"
#include "host/M2Records.h"
#include "platform/InterfacePtr.h"
#include "refhost/RefHost.h"
#include "refhost/User.h"
#include "tests/support/HostInterfaceIds.h"
#include "tests/support/ProductLibrary.h"
#include "tests/support/Registry.h"

namespace {

using platform::InterfacePtr;

using GetClassObjectFunction = HRESULT(__stdcall*)(const GUID* classId, const GUID* iid, void** object);
using ServerFunction = HRESULT(__stdcall*)();

using testsupport::kAddOnClass;
using testsupport::ProductLibraryPath;

// The system's default IME window of a thread comes and goes with the thread's first and last
// window; it is not the add-on's.
BOOL CALLBACK CountWindowOfThisProcess(HWND window, LPARAM counter) {
  DWORD process = 0;
  GetWindowThreadProcessId(window, &process);
  wchar_t className[16] = {};
  GetClassNameW(window, className, 16);
  if (process == GetCurrentProcessId() && std::wstring(className) != L"IME")
    ++*reinterpret_cast<int*>(counter);
  return TRUE;
}

// The top-level windows of this process: the add-on's windows are owned ones, which
// EnumWindows lists too.
int TopLevelWindows() {
  int count = 0;
  EnumWindows(CountWindowOfThisProcess, reinterpret_cast<LPARAM>(&count));
  return count;
}

// The glyph bitmaps handed out by the command list: they must be gone after the unload.
std::vector<HGDIOBJ> Glyphs(IM2MacroAttrsList& list) {
  std::int32_t count = 0;
  EXPECT_EQ(list.GetCount(&count), S_OK);
  EXPECT_EQ(count, 2);
  std::vector<HGDIOBJ> glyphs;
  for (std::int32_t i = 0; i < count; ++i) {
    TM2MacroAttrs record{};
    EXPECT_EQ(list.GetItem(i, &record), S_OK);
    EXPECT_EQ(record.ID, i + 1);
    glyphs.push_back(reinterpret_cast<HGDIOBJ>(static_cast<std::uintptr_t>(record.Bitmap)));
  }
  return glyphs;
}

// With closeMapView the host closes its map view, which drops the point selector, before it
// unloads the library; else the unload takes the selector off the view.
void RunSession(refhost::Host& host, bool closeMapView) {
  HMODULE library = LoadLibraryW(ProductLibraryPath().c_str());
  ASSERT_NE(library, nullptr) << GetLastError();
  const auto getClassObject = reinterpret_cast<GetClassObjectFunction>(
      reinterpret_cast<void*>(GetProcAddress(library, "DllGetClassObject")));
  const auto canUnloadNow =
      reinterpret_cast<ServerFunction>(reinterpret_cast<void*>(GetProcAddress(library, "DllCanUnloadNow")));
  std::vector<HGDIOBJ> glyphs;
  {
    InterfacePtr<IClassFactory> factory;
    ASSERT_EQ(getClassObject(&kAddOnClass, &IID_IClassFactory, reinterpret_cast<void**>(factory.Out())),
              S_OK);
    InterfacePtr<IM2AddOn> addOn;
    ASSERT_EQ(factory->CreateInstance(nullptr, IM2AddOn::Iid, reinterpret_cast<void**>(addOn.Out())), S_OK);
    factory.Reset();

    TM2AddOnInfo info{};
    EXPECT_EQ(addOn->GetInfo(&info), S_OK);
    EXPECT_EQ(info.Guid, kAddOnClass);
    ASSERT_EQ(addOn->Attach(host.HostObject()), S_OK);
    for (int i = 0; i < 2; ++i) {
      InterfacePtr<IM2MacroAttrsList> macros;
      ASSERT_EQ(addOn->GetMacros(macros.Out()), S_OK);
      glyphs = Glyphs(*macros.Get());
    }
    for (HGDIOBJ glyph : glyphs) EXPECT_EQ(GetObjectType(glyph), static_cast<DWORD>(OBJ_BITMAP));

    HBITMAP bitmap = CreateBitmap(16, 16, 1, 32, nullptr);
    InterfacePtr<IStream> stream;
    ASSERT_EQ(CreateStreamOnHGlobal(nullptr, TRUE, stream.Out()), S_OK);
    EXPECT_EQ(addOn->SaveBitmap(stream.Get(), bitmap), S_OK);
    EXPECT_EQ(GetObjectType(bitmap), static_cast<DWORD>(OBJ_BITMAP)) << "the bitmap stays the host's";
    DeleteObject(bitmap);

    const int windowsBefore = TopLevelWindows();
    EXPECT_EQ(addOn->ExecuteMacro(1, 0), S_OK);
    EXPECT_EQ(addOn->ExecuteMacro(2, 0), S_OK);
    EXPECT_EQ(addOn->ExecuteMacro(3, 0), S_OK);
    EXPECT_EQ(TopLevelWindows(), windowsBefore + 2) << "a move and a rotate window";

    const int redraws = host.RedrawCount();
    EXPECT_EQ(host.MouseDown(0, 0, TPoint{5, 5}), S_OK);
    EXPECT_GT(host.RedrawCount(), redraws) << "the click reached the point selector";

    EXPECT_EQ(addOn->Detach(), S_OK);
    EXPECT_EQ(TopLevelWindows(), windowsBefore) << "detach destroys the add-on's windows";
    EXPECT_EQ(addOn->Attach(host.HostObject()), S_OK);
    EXPECT_EQ(canUnloadNow(), S_FALSE);
  }
  EXPECT_EQ(canUnloadNow(), S_FALSE) << "the map view holds the point selector";
  if (closeMapView) {
    host.DetachAllEditors();
    EXPECT_EQ(canUnloadNow(), S_OK);
  }
  EXPECT_TRUE(FreeLibrary(library));
  for (HGDIOBJ glyph : glyphs) EXPECT_EQ(GetObjectType(glyph), 0u) << "a glyph bitmap outlived the library";
}

TEST(HostSession, TenWholeSessionsInOneProcessLeaveNothingBehind) {
  const int windowsBefore = TopLevelWindows();
  for (int session = 1; session <= 10; ++session) {
    SCOPED_TRACE(session);
    refhost::Host host;
    RunSession(host, session % 2 == 0);
    EXPECT_EQ(host.EditorCount(), 0u) << "unloading takes the point selector off the map view";
    EXPECT_TRUE(host.AllReleased());
    EXPECT_EQ(TopLevelWindows(), windowsBefore);
    if (HasFatalFailure()) return;
  }
}

// The library as COM loads it, from its class registration; the registration is removed
// before and after.
class ComLoadedLibrary : public ::testing::Test {
 protected:
  void SetUp() override {
    testsupport::RemoveRegistration();
    const HMODULE library = LoadLibraryW(ProductLibraryPath().c_str());
    ASSERT_NE(library, nullptr) << GetLastError();
    const auto registerServer = reinterpret_cast<ServerFunction>(
        reinterpret_cast<void*>(GetProcAddress(library, "DllRegisterServer")));
    EXPECT_EQ(registerServer(), S_OK);
    FreeLibrary(library);
    ASSERT_EQ(GetModuleHandleW(kLibraryName), nullptr) << "the library is loaded from before";
    CoInitialize(nullptr);
  }
  void TearDown() override {
    CoUninitialize();
    testsupport::RemoveRegistration();
  }

  static HRESULT CanUnloadNow(HMODULE library) {
    return reinterpret_cast<ServerFunction>(
        reinterpret_cast<void*>(GetProcAddress(library, "DllCanUnloadNow")))();
  }

  static constexpr const wchar_t* kLibraryName = L"objops.dll";
};

TEST_F(ComLoadedLibrary, TheMapEditorKeepsItLoadedUntilTheHostDropsTheEditor) {
  const struct {
    const char* how;  // the host lets go of the add-on
    bool detach;
    HRESULT click;  // what a click on the map view answers afterwards
    std::size_t marked;
  } cases[] = {
      {"released while attached", false, S_OK, 1},
      {"detached, then released: the selector has no map view to draw on", true, E_FAIL, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.how);
    // A host whose map view holds an editor in unloaded code cannot be destroyed: it is left
    // as it is when the library goes too early.
    auto host = std::make_unique<refhost::Host>();
    host->AddObject(refhost::kDefaultLayer, {{{refhost::Point(6, -5), refhost::Point(40, -40)}, "s"}});
    {
      InterfacePtr<IM2AddOn> addOn;
      ASSERT_EQ(CoCreateInstance(kAddOnClass, nullptr, CLSCTX_INPROC_SERVER, IM2AddOn::Iid,
                                 reinterpret_cast<void**>(addOn.Out())),
                S_OK);
      ASSERT_EQ(addOn->Attach(host->HostObject()), S_OK);
      ASSERT_EQ(host->EditorCount(), 1u);
      if (c.detach) {
        EXPECT_EQ(addOn->Detach(), S_OK);
      }
    }
    CoFreeUnusedLibraries();
    CoFreeUnusedLibrariesEx(0, 0);
    refhost::PumpMessages();
    const HMODULE loaded = GetModuleHandleW(kLibraryName);
    if (!loaded) {
      host.release();
      FAIL() << "COM unloaded the library while the map view holds its editor";
    }
    EXPECT_EQ(CanUnloadNow(loaded), S_FALSE);
    ASSERT_EQ(host->EditorCount(), 1u);

    std::int32_t flags = 0;
    EXPECT_EQ(host->GetFlags(flags), S_OK);
    EXPECT_EQ(flags, 528);
    EXPECT_EQ(host->MouseDown(0, 0, TPoint{5, 5}), c.click);  // the map point (5, -5)
    EXPECT_EQ(host->ShownContours().size(), c.marked);

    host->DetachAllEditors();  // the host closes its map view
    EXPECT_EQ(CanUnloadNow(loaded), S_OK);
    CoFreeUnusedLibraries();
    EXPECT_EQ(GetModuleHandleW(kLibraryName), nullptr) << "COM keeps the library loaded";
    EXPECT_TRUE(host->AllReleased()) << host->HeldReferencesText();
  }
}

}  // namespace

#endif  // _WIN32
