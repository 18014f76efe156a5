// Whole sessions of the reference host with the product DLL, as the host runs them: load,
// class object, add-on object, attach, commands, a click on the map, detach and attach again,
// release, unload — repeated in one process, with nothing left behind each time.
#ifdef _WIN32

#include <gtest/gtest.h>
#include <windows.h>
// after windows.h
#include <objbase.h>

#include <cstdint>
#include <string>
#include <vector>

#include "host/M2Interfaces.h"
#include "host/M2Records.h"
#include "platform/InterfacePtr.h"
#include "refhost/RefHost.h"

namespace {

using platform::InterfacePtr;

using GetClassObjectFunction = HRESULT(__stdcall*)(const GUID* classId, const GUID* iid, void** object);
using CanUnloadNowFunction = HRESULT(__stdcall*)();

constexpr GUID kAddOnClass = {0x64AECBE0, 0xADD6, 0x429C, {0x9C, 0x60, 0x14, 0x14, 0x3B, 0xF0, 0x5A, 0x1C}};

std::wstring LibraryPath() {
  wchar_t path[MAX_PATH];
  std::wstring program(path, GetModuleFileNameW(nullptr, path, MAX_PATH));
  return program.substr(0, program.find_last_of(L'\\') + 1) + L"objops.dll";
}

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

void RunSession(refhost::Host& host) {
  HMODULE library = LoadLibraryW(LibraryPath().c_str());
  ASSERT_NE(library, nullptr) << GetLastError();
  const auto getClassObject = reinterpret_cast<GetClassObjectFunction>(
      reinterpret_cast<void*>(GetProcAddress(library, "DllGetClassObject")));
  const auto canUnloadNow = reinterpret_cast<CanUnloadNowFunction>(
      reinterpret_cast<void*>(GetProcAddress(library, "DllCanUnloadNow")));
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
  EXPECT_EQ(canUnloadNow(), S_OK);
  EXPECT_TRUE(FreeLibrary(library));
  for (HGDIOBJ glyph : glyphs) EXPECT_EQ(GetObjectType(glyph), 0u) << "a glyph bitmap outlived the library";
}

TEST(HostSession, TenWholeSessionsInOneProcessLeaveNothingBehind) {
  const int windowsBefore = TopLevelWindows();
  for (int session = 1; session <= 10; ++session) {
    SCOPED_TRACE(session);
    refhost::Host host;
    RunSession(host);
    EXPECT_EQ(host.EditorCount(), 0u) << "unloading takes the point selector off the map view";
    EXPECT_TRUE(host.AllReleased());
    EXPECT_EQ(TopLevelWindows(), windowsBefore);
    if (HasFatalFailure()) return;
  }
}

}  // namespace

#endif  // _WIN32
