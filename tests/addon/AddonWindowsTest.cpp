// The add-on's windows: registered with the current add-on object, destroyed by it last
// opened first, and owned by the host's main window while the add-on is attached.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "addon/DllForm.h"
#include "addon/M2CustomAddon.h"
#include "platform/ComServer.h"
#include "refhost/RefHost.h"

namespace {

constexpr GUID kTestAddOnGuid = {
    0x1F2E3D4C, 0x0001, 0x0002, {0x10, 0x20, 0x30, 0x40, 0x50, 0x60, 0x70, 0x80}};

// A window that notes the order in which windows are destroyed.
class NotingWindow : public TM2AddonForm {
 public:
  // Keeps a reference to the caller's vector, so the vector has to outlive the window: the
  // destructor still writes to it.
  NotingWindow(std::vector<int>& destroyed, int number) : destroyed_(destroyed), number_(number) {}
  ~NotingWindow() override { destroyed_.push_back(number_); }

 private:
  std::vector<int>& destroyed_;
  int number_;
};

class AddonWindows : public ::testing::Test {
 protected:
  void SetUp() override {
    // The framework is initialized before the add-on object is built. From then on new windows
    // register with that object, even before Attach.
    platform::InitializeComServer();
    InitializeAddOnFramework();
    addOn = std::make_unique<TM2CustomAddon>(kTestAddOnGuid, "SHIFT", "Test", 0);
  }
  void TearDown() override {
    // Undoes SetUp in reverse. The add-on goes first, taking its remaining windows with it, and
    // the host is asked last, when nothing should hold its objects any more.
    addOn.reset();
    FinalizeAddOnFramework();
    platform::FinalizeComServer();
    EXPECT_TRUE(host.AllReleased());
  }

  refhost::Host host;
  std::unique_ptr<TM2CustomAddon> addOn;
  // Declared after addOn, so by member order it would die first. TearDown resets addOn while this
  // vector still exists, so late window destructors have somewhere to write.
  std::vector<int> destroyed;
};

TEST_F(AddonWindows, DetachDestroysTheWindowsLastOpenedFirst) {
  addOn->Attach(host.HostObject());
  // The pointers are dropped on purpose: the windows registered themselves on construction, and
  // Detach deletes them.
  for (int number : {1, 2, 3}) new NotingWindow(destroyed, number);
  EXPECT_EQ(addOn->Windows().size(), 3u);
  addOn->Detach();
  EXPECT_EQ(destroyed, (std::vector<int>{3, 2, 1}));
  EXPECT_TRUE(addOn->Windows().empty());
}

TEST_F(AddonWindows, WindowDestroyedDirectlyLeavesTheList) {
  auto* first = new NotingWindow(destroyed, 1);
  new NotingWindow(destroyed, 2);
  // A stale entry left behind here would make Detach destroy window 1 a second time; the expected
  // {1, 2} shows each number once.
  delete first;
  ASSERT_EQ(addOn->Windows().size(), 1u);
  addOn->Detach();
  EXPECT_EQ(destroyed, (std::vector<int>{1, 2}));
}

TEST_F(AddonWindows, DestroyingTheAddOnObjectDestroysItsWindowsAndClearsCurrent) {
  for (int number : {1, 2}) new NotingWindow(destroyed, number);
  // No Attach or Detach took place, so the add-on's destructor alone has to free the windows. The
  // reset in TearDown then finds an empty pointer and does nothing.
  addOn.reset();
  EXPECT_EQ(destroyed, (std::vector<int>{2, 1}));
  EXPECT_EQ(CurrentAddOn, nullptr);
}

TEST_F(AddonWindows, WindowMadeWithoutACurrentAddOnIsNotRegistered) {
  CurrentAddOn = nullptr;
  // With no add-on to delete it, the test owns this window itself.
  const auto window = std::make_unique<NotingWindow>(destroyed, 1);
  EXPECT_EQ(window->AddOn(), nullptr);
  EXPECT_TRUE(addOn->Windows().empty());
}

#ifdef _WIN32

// A plain top-level window standing for the host's main window.
class MainWindow {
 public:
  MainWindow() {
    handle_ = CreateWindowExW(0, L"STATIC", L"Host", WS_OVERLAPPEDWINDOW, 10, 10, 300, 200, nullptr, nullptr,
                              GetModuleHandleW(nullptr), nullptr);
  }
  ~MainWindow() { DestroyWindow(handle_); }
  HWND Handle() const { return handle_; }

 private:
  HWND handle_;
};

TEST_F(AddonWindows, WindowMadeWhileAttachedIsOwnedByTheHostsMainWindow) {
  // A local of the test body: it is destroyed after detachedWindow, declared later, and before
  // TearDown runs.
  MainWindow main;
  ASSERT_NE(main.Handle(), nullptr) << "no display";
  // Set before Attach, after which HostMainWindow must hold this handle.
  host.SetMainWindow(main.Handle());
  addOn->Attach(host.HostObject());
  ASSERT_EQ(HostMainWindow, main.Handle());

  auto* attachedWindow = new NotingWindow(destroyed, 1);
  attachedWindow->HandleNeeded();
  EXPECT_EQ(GetWindow(attachedWindow->Handle(), GW_OWNER), main.Handle());

  addOn->Detach();
  EXPECT_EQ(destroyed, std::vector<int>{1});

  // After detach, a window whose handle is created now has the platform's default owner.
  const auto detachedWindow = std::make_unique<NotingWindow>(destroyed, 2);
  detachedWindow->HandleNeeded();
  // Without this check the next one could pass for nothing, since GetWindow on a null handle
  // returns null, which also differs from the main window.
  ASSERT_NE(detachedWindow->Handle(), nullptr);
  EXPECT_NE(GetWindow(detachedWindow->Handle(), GW_OWNER), main.Handle());
}

#endif

}  // namespace
