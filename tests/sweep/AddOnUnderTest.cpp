/*
 * Gives the sweep tests one add-on to drive in either build. On Windows the product DLL is loaded,
 * its class object is asked for through its exports, and its windows are worked by messages to
 * their controls. Elsewhere the add-on is linked in, so the constructor starts its framework and
 * the window objects are called directly. Create hands out the add-on, and once a window is open
 * LastToolWindow wraps it in a ToolWindow that merely refers to it, so the wrapper must not be
 * used after that window is gone.
 */
#include "tests/sweep/AddOnUnderTest.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

#include "platform/text.h"
#include "tests/support/HostInterfaceIds.h"

#ifdef _WIN32
#include <commctrl.h>

#include "platform/Handle.h"
#include "tests/support/ProductLibrary.h"
#include "tests/support/ToolWindowControls.h"
#else
#include "addon/M2CustomAddon.h"
#include "host/M2Addon.h"
#include "ops/addn.h"
#include "ops/frm.h"
#include "ops/rotater.h"
#include "platform/ComServer.h"
#include "platform/NumberText.h"
#endif

namespace sweep {

using testsupport::kAddOnClass;

#ifdef _WIN32

namespace {

using GetClassObjectFunction = HRESULT(__stdcall*)(const GUID* classId, const GUID* iid, void** object);
using CanUnloadNowFunction = HRESULT(__stdcall*)();

// EnumWindows passes its callback a single LPARAM, so the owner goes in and the window found comes
// out through this one struct.
struct OwnedSearch {
  HWND Owner;
  HWND Found = nullptr;
};

// Returning FALSE ends the enumeration, so the first visible window of that owner is kept; hidden
// ones are passed over.
BOOL CALLBACK FindVisibleOwned(HWND window, LPARAM search) {
  auto& s = *reinterpret_cast<OwnedSearch*>(search);
  if (GetWindow(window, GW_OWNER) != s.Owner || !IsWindowVisible(window)) return TRUE;
  s.Found = window;
  return FALSE;
}

// The real window, found and used through its controls as a person finds them: by their texts.
class RealToolWindow final : public ToolWindow {
 public:
  explicit RealToolWindow(HWND window) : window_(window) {}

  void Type(std::string_view label, std::string_view text) override {
    SetWindowTextW(testsupport::ControlRightOf(window_, label, L"Edit"),
                   platform::Cp1251ToWide(text).c_str());
  }

  // Without withSemantics the semantics box is left as it stands, not cleared.
  void SetCopies(int count, bool withSemantics) override {
    testsupport::CheckBox(window_, "Создать копию"_cp1251);
    SendMessageW(testsupport::ControlRightOf(window_, "Повторить"_cp1251, UPDOWN_CLASSW), UDM_SETPOS32, 0,
                 count);
    if (withSemantics) testsupport::CheckBox(window_, "Копировать семантику"_cp1251);
  }

  // The click is sent, not posted, so the window has handled it before the lambda returns.
  std::vector<refhost::TBox> Execute() override {
    const HWND button = testsupport::ControlWithText(window_, L"Button", "Выполнить"_cp1251);
    return refhost::BoxesShownBy([&] { SendMessageW(button, BM_CLICK, 0, 0); });
  }

  void Cancel() override {
    SendMessageW(testsupport::ControlWithText(window_, L"Button", "Отменить"_cp1251), BM_CLICK, 0, 0);
    refhost::PumpMessages();
  }

 private:
  HWND window_;
};

}  // namespace

// The two function pointers are good only while Module stays loaded.
struct AddOnUnderTest::Library {
  platform::TModuleHandle Module;
  GetClassObjectFunction GetClassObject = nullptr;
  CanUnloadNowFunction CanUnloadNow = nullptr;
};

AddOnUnderTest::AddOnUnderTest() : library_(std::make_unique<Library>()) {
  library_->Module.Reset(LoadLibraryW(testsupport::ProductLibraryPath().c_str()));
  if (!library_->Module) throw std::runtime_error("objops.dll does not load");
  library_->GetClassObject = reinterpret_cast<GetClassObjectFunction>(
      reinterpret_cast<void*>(GetProcAddress(library_->Module.Get(), "DllGetClassObject")));
  library_->CanUnloadNow = reinterpret_cast<CanUnloadNowFunction>(
      reinterpret_cast<void*>(GetProcAddress(library_->Module.Get(), "DllCanUnloadNow")));
}

// Defined here because unique_ptr needs Library complete to delete it.
AddOnUnderTest::~AddOnUnderTest() = default;

// A failure is recorded without stopping the test, and the result is then null, so callers must
// check it.
platform::InterfacePtr<IM2AddOn> AddOnUnderTest::Create() const {
  platform::InterfacePtr<IClassFactory> factory;
  EXPECT_EQ(
      library_->GetClassObject(&kAddOnClass, &IID_IClassFactory, reinterpret_cast<void**>(factory.Out())),
      S_OK);
  platform::InterfacePtr<IM2AddOn> addOn;
  if (factory) {
    EXPECT_EQ(factory->CreateInstance(nullptr, IM2AddOn::Iid, reinterpret_cast<void**>(addOn.Out())), S_OK);
  }
  return addOn;
}

HRESULT AddOnUnderTest::CanUnloadNow() const { return library_->CanUnloadNow(); }

std::unique_ptr<ToolWindow> AddOnUnderTest::LastToolWindow(HWND hostMainWindow) const {
  refhost::PumpMessages();
  OwnedSearch search{hostMainWindow};
  // The result is ignored because a callback that stops early makes EnumWindows return FALSE too;
  // Found tells the outcome.
  EnumWindows(FindVisibleOwned, reinterpret_cast<LPARAM>(&search));
  if (!search.Found) throw std::runtime_error("no tool window is shown");
  return std::make_unique<RealToolWindow>(search.Found);
}

#else

namespace {

// The window object itself: the native build has no real windows.
class HeadlessToolWindow final : public ToolWindow {
 public:
  explicit HeadlessToolWindow(TMainForm& window) : window_(window) {}

  // The angle box exists on TfRotater alone: "Угол" asked of any other window raises, as an
  // unknown label does.
  void Type(std::string_view label, std::string_view text) override {
    if (label == "X")
      window_.eX.SetText(text);
    else if (label == "Y")
      window_.eY.SetText(text);
    else if (auto* rotater = dynamic_cast<TfRotater*>(&window_); rotater && label == "Угол"_cp1251)
      rotater->eAngle.SetText(text);
    else
      throw std::runtime_error("no box next to " + platform::Cp1251ToUtf8(label));
  }

  // Click toggles, so a box already checked must not be clicked again.
  void SetCopies(int count, bool withSemantics) override {
    if (!window_.CheckBox1.Checked()) window_.CheckBox1.Click();
    window_.UpDown1.SetPosition(count);
    if (withSemantics && !window_.cbSemCopy.Checked()) window_.cbSemCopy.Click();
  }

  std::vector<refhost::TBox> Execute() override {
    return refhost::BoxesShownBy([&] { window_.Button2.Click(); });
  }

  void Cancel() override { window_.Button3.Click(); }

 private:
  TMainForm& window_;
};

}  // namespace

// Empty, but still needed as a complete type by library_, which stays null in this build.
struct AddOnUnderTest::Library {};

AddOnUnderTest::AddOnUnderTest() {
  platform::SetDecimalSeparator('.');
  platform::InitializeComServer();
  InitializeAddOnFramework();
  CreateFAd();
}

// Takes down process-wide state, FAd and ErrorService among it, so two instances must not overlap.
AddOnUnderTest::~AddOnUnderTest() {
  DestroyFAd();
  FinalizeAddOnFramework();
  platform::FinalizeComServer();
  ErrorService.Reset();
  platform::ResetDecimalSeparator();
}

platform::InterfacePtr<IM2AddOn> AddOnUnderTest::Create() const {
  platform::InterfacePtr<IM2AddOn> addOn;
  platform::TComObjectFactory* factory = platform::FindFactory(kAddOnClass);
  EXPECT_NE(factory, nullptr);
  if (factory) {
    EXPECT_EQ(factory->CreateInstance(nullptr, IM2AddOn::Iid, reinterpret_cast<void**>(addOn.Out())), S_OK);
  }
  return addOn;
}

// S_FALSE is also a success code, so compare the answer with S_OK, not with SUCCEEDED.
HRESULT AddOnUnderTest::CanUnloadNow() const { return platform::CanUnloadNow() ? S_OK : S_FALSE; }

// Takes the last window in FAd's list, whatever the owner; one that is no TMainForm raises
// std::bad_cast.
std::unique_ptr<ToolWindow> AddOnUnderTest::LastToolWindow(HWND) const {
  if (!FAd || FAd->Windows().empty()) throw std::runtime_error("no tool window is open");
  return std::make_unique<HeadlessToolWindow>(dynamic_cast<TMainForm&>(*FAd->Windows().back()));
}

#endif

}  // namespace sweep
