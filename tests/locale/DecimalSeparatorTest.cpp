// The product DLL reads the numbers typed into its windows with the decimal separator of the
// user's own settings: run by decimal-separator.sh in a fresh process after it has set the
// separator in the user's international settings, with that separator as the argument. The
// host's user types into the move window of the real DLL, over the reference host, a number
// written with that separator and one written with the other, and presses "Выполнить".
#ifdef _WIN32

#include <gtest/gtest.h>
#include <windows.h>
// after windows.h
#include <objbase.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "host/M2Interfaces.h"
#include "platform/InterfacePtr.h"
#include "platform/text.h"
#include "refhost/RefHost.h"
#include "refhost/User.h"
#include "tests/support/HostInterfaceIds.h"
#include "tests/support/ProductLibrary.h"

namespace {

using platform::InterfacePtr;

using GetClassObjectFunction = HRESULT(__stdcall*)(const GUID* classId, const GUID* iid, void** object);

using testsupport::kAddOnClass;

constexpr std::int32_t kMoveCommand = 1;

char userSeparator = 0;  // the program's argument

struct Found {
  std::wstring caption;
  HWND window;
};

BOOL CALLBACK FindOwnWindow(HWND window, LPARAM found) {
  auto& wanted = *reinterpret_cast<Found*>(found);
  DWORD process = 0;
  GetWindowThreadProcessId(window, &process);
  if (process != GetCurrentProcessId() || !IsWindowVisible(window) ||
      refhost::WindowText(window) != wanted.caption)
    return TRUE;
  wanted.window = window;
  return FALSE;
}

// A visible top-level window of this process with the caption, or null.
HWND OwnWindow(const std::wstring& caption) {
  Found found{caption, nullptr};
  EnumWindows(&FindOwnWindow, reinterpret_cast<LPARAM>(&found));
  return found.window;
}

void ClickCentre(HWND control) {
  RECT client{};
  GetClientRect(control, &client);
  refhost::ClickAt(control, client.right / 2, client.bottom / 2);
}

// Replaces what the box holds by the text, typed key by key.
void TypeInto(HWND edit, const std::string& text) {
  ClickCentre(edit);
  SendMessageW(edit, EM_SETSEL, 0, -1);
  for (const char c : text) PostMessageW(edit, WM_CHAR, static_cast<unsigned char>(c), 1);
  refhost::PumpMessages();
}

double FirstX(const refhost::Host& host, const std::string& object) {
  return host.Object(object).Shapes.at(0).Points.at(0).X;
}

TEST(UserDecimalSeparator, TheMoveWindowReadsNumbersWithItAndRefusesTheOtherSeparator) {
  wchar_t setting[8] = {};
  ASSERT_GT(GetLocaleInfoW(LOCALE_USER_DEFAULT, LOCALE_SDECIMAL, setting, 8), 1);
  ASSERT_EQ(setting[0], static_cast<wchar_t>(userSeparator))
      << "the user's setting did not reach this process";
  const char other = userSeparator == ',' ? '.' : ',';

  const HMODULE library = LoadLibraryW(testsupport::ProductLibraryPath().c_str());
  ASSERT_NE(library, nullptr) << GetLastError();
  const auto getClassObject = reinterpret_cast<GetClassObjectFunction>(
      reinterpret_cast<void*>(GetProcAddress(library, "DllGetClassObject")));
  refhost::Host host;
  const std::string object = host.AddObject(refhost::kDefaultLayer, {{{refhost::Point(1, 1)}, "s"}});
  host.SetSelection({object});
  {
    InterfacePtr<IClassFactory> factory;
    ASSERT_EQ(getClassObject(&kAddOnClass, &IID_IClassFactory, reinterpret_cast<void**>(factory.Out())),
              S_OK);
    InterfacePtr<IM2AddOn> addOn;
    ASSERT_EQ(factory->CreateInstance(nullptr, IM2AddOn::Iid, reinterpret_cast<void**>(addOn.Out())), S_OK);
    ASSERT_EQ(addOn->Attach(host.HostObject()), S_OK);
    ASSERT_EQ(addOn->ExecuteMacro(kMoveCommand, 0), S_OK);

    const HWND window = OwnWindow(L"Перемещение");
    ASSERT_NE(window, nullptr) << "the move window did not open";
    const HWND x = refhost::ChildRightOf(window, "X", L"Edit");
    const HWND y = refhost::ChildRightOf(window, "Y", L"Edit");
    const HWND run = refhost::ChildWithText(window, L"Button", "Выполнить"_cp1251);
    ASSERT_TRUE(x && y && run);

    const struct {
      std::string typed;
      std::string box;
      double movedBy;
    } cases[] = {
        {std::string("1") + userSeparator + "5",
         std::string("Обработка завершена!\r\nсоздано 0, изменено 1 объектов"_cp1251), 1.5},
        {std::string("1") + other + "5",
         std::string("'1") + other + "5' is not a valid floating point value.", 0},
    };
    for (const auto& c : cases) {
      SCOPED_TRACE("X typed as " + c.typed);
      const double before = FirstX(host, object);
      TypeInto(x, c.typed);
      TypeInto(y, "0");
      ASSERT_EQ(refhost::WindowTextCp1251(x), c.typed);
      const std::vector<refhost::TBox> boxes = refhost::BoxesShownBy([&] { ClickCentre(run); });
      ASSERT_EQ(boxes.size(), 1u);
      EXPECT_EQ(boxes[0].Text, c.box);
      EXPECT_EQ(FirstX(host, object), before + c.movedBy);
    }
    EXPECT_EQ(addOn->Detach(), S_OK);
  }
  host.DetachAllEditors();  // the map view's point selector, before its library goes
  EXPECT_TRUE(FreeLibrary(library));
  EXPECT_TRUE(host.AllReleased()) << host.HeldReferencesText();
}

}  // namespace

// locale_tests SEPARATOR [GoogleTest options]
int main(int argc, char** argv) {
  testing::InitGoogleTest(&argc, argv);
  if (argc != 2 || std::strlen(argv[1]) != 1) {
    std::fprintf(stderr, "usage: locale_tests SEPARATOR, the user's decimal separator that the test set\n");
    return 2;
  }
  userSeparator = argv[1][0];
  return RUN_ALL_TESTS();
}

#endif  // _WIN32
