// The count of the product DLL's tool windows as a person types it: key by key into the box
// next to "Повторить", the box cleared with Backspace first. Each key changes the box, and the
// up-down control follows every text that is a number in its range, so "1500" passes through
// "150" on its way. A run uses what the box shows, and refuses any other text before it asks
// the host for anything.
#ifdef _WIN32

#include <gtest/gtest.h>
#include <windows.h>

#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "host/M2Interfaces.h"
#include "platform/InterfacePtr.h"
#include "platform/text.h"
#include "refhost/RefHost.h"
#include "refhost/User.h"
#include "tests/support/ClosingMessage.h"
#include "tests/support/HostInterfaceIds.h"
#include "tests/support/ProductLibrary.h"
#include "tests/support/ToolWindowControls.h"

namespace {

using platform::InterfacePtr;
using refhost::Point;
using refhost::WindowText;
using testsupport::ClosingMessage;
using testsupport::kAddOnClass;

using GetClassObjectFunction = HRESULT(__stdcall*)(const GUID* classId, const GUID* iid, void** object);

// Written here as the user reads it, not taken from the add-on.
const std::string kRefused("Число повторений: целое от 1 до 1000."_cp1251);

// The key that types the character pressed and released on the focused control, through this
// thread's message loop, whose TranslateMessage makes the character of it.
void PressKeyOf(HWND focus, wchar_t character) {
  const WPARAM key = LOBYTE(VkKeyScanW(character));
  PostMessageW(focus, WM_KEYDOWN, key, 1);
  PostMessageW(focus, WM_KEYUP, key, 0xC0000001);
  refhost::PumpMessages();
}

// Clears the box with End and Backspace and types the text into it, key by key.
void TypeKeyByKey(HWND edit, std::wstring_view text) {
  SetFocus(edit);
  refhost::PressKey(VK_END);
  for (int left = GetWindowTextLengthW(edit); left > 0; --left) PressKeyOf(edit, L'\b');
  for (const wchar_t c : text) PressKeyOf(edit, c);
}

BOOL CALLBACK FindVisibleOwned(HWND window, LPARAM search) {
  auto& [owner, found] = *reinterpret_cast<std::pair<HWND, HWND>*>(search);
  if (GetWindow(window, GW_OWNER) != owner || !IsWindowVisible(window)) return TRUE;
  found = window;
  return FALSE;
}

class CountTyping : public ::testing::Test {
 protected:
  void SetUp() override {
    library_ = LoadLibraryW(testsupport::ProductLibraryPath().c_str());
    ASSERT_NE(library_, nullptr) << GetLastError();
    const auto getClassObject = reinterpret_cast<GetClassObjectFunction>(
        reinterpret_cast<void*>(GetProcAddress(library_, "DllGetClassObject")));
    InterfacePtr<IClassFactory> factory;
    ASSERT_EQ(getClassObject(&kAddOnClass, &IID_IClassFactory, reinterpret_cast<void**>(factory.Out())),
              S_OK);
    ASSERT_EQ(factory->CreateInstance(nullptr, IM2AddOn::Iid, reinterpret_cast<void**>(addOn_.Out())), S_OK);

    mainWindow_ = CreateWindowExW(0, L"Static", L"Хозяин", WS_POPUP | WS_VISIBLE, 0, 0, 50, 50, nullptr,
                                  nullptr, nullptr, nullptr);
    ASSERT_NE(mainWindow_, nullptr) << "no display";
    host_.SetMainWindow(mainWindow_);
    object_ = host_.AddObject(refhost::kDefaultLayer, {{{Point(1, 1)}, "s"}});
    host_.SetSelection({object_});
    ASSERT_EQ(addOn_->Attach(host_.HostObject()), S_OK);
  }

  void TearDown() override {
    if (addOn_) {
      EXPECT_EQ(addOn_->Detach(), S_OK);
    }
    addOn_.Reset();
    host_.DetachAllEditors();
    if (library_) {
      EXPECT_TRUE(FreeLibrary(library_));
    }
    if (mainWindow_) DestroyWindow(mainWindow_);
    EXPECT_TRUE(host_.AllReleased()) << host_.HeldReferencesText();
  }

  // The tool window that the command opened, with "X" and "Y" (or the centre) typed in and,
  // for the rotate window, a quarter turn.
  HWND Open(std::int32_t command) {
    EXPECT_EQ(addOn_->ExecuteMacro(command, 0), S_OK);
    refhost::PumpMessages();
    std::pair<HWND, HWND> search{mainWindow_, nullptr};
    EnumWindows(FindVisibleOwned, reinterpret_cast<LPARAM>(&search));
    if (!search.second) throw std::runtime_error("no tool window is shown");
    const HWND window = search.second;
    TypeKeyByKey(testsupport::ControlRightOf(window, "X", L"Edit"), L"1");
    TypeKeyByKey(testsupport::ControlRightOf(window, "Y", L"Edit"), L"0");
    if (command == 2) TypeKeyByKey(testsupport::ControlRightOf(window, "Угол"_cp1251, L"Edit"), L"0 0 0");
    return window;
  }

  static HWND CountBox(HWND window) {
    return testsupport::ControlRightOf(window, "Повторить"_cp1251, L"Edit");
  }

  static void ToggleCopying(HWND window) {
    SendMessageW(testsupport::ControlWithText(window, L"Button", "Создать копию"_cp1251), BM_CLICK, 0, 0);
  }

  // Presses "Выполнить": the texts of the boxes the run showed, each answered with OK.
  std::vector<std::string> Execute(HWND window) {
    const HWND button = testsupport::ControlWithText(window, L"Button", "Выполнить"_cp1251);
    std::vector<std::string> texts;
    for (const auto& box : refhost::BoxesShownBy([&] { SendMessageW(button, BM_CLICK, 0, 0); })) {
      texts.push_back(box.Text);
      if (box.Text == kRefused) {
        EXPECT_EQ(box.Flags, static_cast<unsigned>(MB_OK | MB_ICONSTOP));
      }
    }
    return texts;
  }

  HMODULE library_ = nullptr;
  InterfacePtr<IM2AddOn> addOn_;
  refhost::Host host_;
  HWND mainWindow_ = nullptr;
  std::string object_;
};

TEST_F(CountTyping, ATextThatIsNoWholeNumberFromOneToAThousandIsRefusedAndNothingIsWritten) {
  for (const std::int32_t command : {1, 2}) {
    SCOPED_TRACE(command == 1 ? "move" : "rotate");
    const HWND window = Open(command);
    ToggleCopying(window);
    for (const std::wstring_view typed : {L"1500", L"5000", L"abc", L"0", L"-2", L""}) {
      SCOPED_TRACE(platform::WideToUtf8(typed));
      TypeKeyByKey(CountBox(window), typed);
      ASSERT_EQ(WindowText(CountBox(window)), typed) << "the box shows what was typed";
      host_.ClearJournal();
      EXPECT_EQ(Execute(window), std::vector<std::string>{kRefused});
      EXPECT_TRUE(host_.Journal().empty()) << "nothing is asked of the host";
      EXPECT_EQ(host_.ObjectIDs().size(), 1u);
      EXPECT_TRUE(IsWindowVisible(window)) << "the window stays open";
    }
    // In place the disabled box keeps its text, and its text still counts.
    TypeKeyByKey(CountBox(window), L"1500");
    ToggleCopying(window);
    ASSERT_FALSE(IsWindowEnabled(CountBox(window)));
    host_.ClearJournal();
    EXPECT_EQ(Execute(window), std::vector<std::string>{kRefused});
    EXPECT_TRUE(host_.Journal().empty());
    EXPECT_EQ(host_.Object(object_).Shapes.at(0).Points.at(0).X, 1.0);
  }
}

TEST_F(CountTyping, AThousandTypedMakesAThousandPasses) {
  const HWND window = Open(1);
  ToggleCopying(window);
  TypeKeyByKey(CountBox(window), L"1000");
  EXPECT_EQ(Execute(window), std::vector<std::string>{ClosingMessage(1000, 0)});
  const auto ids = host_.ObjectIDs();
  ASSERT_EQ(ids.size(), 1001u);
  EXPECT_EQ(host_.Object(ids.back()).Shapes.at(0).Points.at(0).X, 1001.0);

  // Typed while copying is on, used in place.
  TypeKeyByKey(CountBox(window), L"12");
  ToggleCopying(window);
  EXPECT_EQ(Execute(window), std::vector<std::string>{ClosingMessage(0, 12)});
  EXPECT_EQ(host_.Object(object_).Shapes.at(0).Points.at(0).X, 13.0);
}

}  // namespace

#endif  // _WIN32
