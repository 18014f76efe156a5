/*
 * Plays the user for tests of windows. On Windows, a second thread watches for message boxes while
 * the action runs on the calling thread, records each box and closes it, so a modal box cannot
 * hold the action up. The remaining helpers pump the calling thread's messages, post keys, send
 * clicks and look up child controls by text or position. Elsewhere no window exists, and the boxes
 * come from the messages that the platform layer has kept.
 */
#include "refhost/User.h"

#include "platform/text.h"

#ifdef _WIN32
#include <atomic>
#include <chrono>
#include <string_view>
#include <thread>
#endif

namespace refhost {

#ifdef _WIN32

namespace {

bool ShowsControl(HWND box, int id) {
  const HWND control = GetDlgItem(box, id);
  return control && IsWindowVisible(control);
}

// The icon control is 0x14 on Windows and 0x440 under Wine.
unsigned FlagsOf(HWND box) {
  // A box with OK and no Cancel starts from MB_OK, which is 0, so an icon makes it 0x10. With
  // other buttons the result stays 0xFFFF, which matches no ordinary flags.
  unsigned flags = ShowsControl(box, IDOK) && !ShowsControl(box, IDCANCEL) ? MB_OK : 0xFFFF;
  for (int iconId : {0x14, 0x440})
    if (SendDlgItemMessageW(box, iconId, STM_GETICON, 0, 0)) flags |= MB_ICONSTOP;
  return flags;
}

// A visible message box of this process (other test programs may show theirs at the same time).
BOOL CALLBACK FindOwnBox(HWND window, LPARAM found) {
  // Returning TRUE continues the enumeration and FALSE ends it at the first match; without a match
  // the caller's handle stays null.
  wchar_t className[16] = {};
  DWORD process = 0;
  GetWindowThreadProcessId(window, &process);
  if (process != GetCurrentProcessId() || !IsWindowVisible(window) || !GetClassNameW(window, className, 16) ||
      std::wstring_view(className) != L"#32770")
    return TRUE;
  *reinterpret_cast<HWND*>(found) = window;
  return FALSE;
}

}  // namespace

std::vector<TBox> BoxesShownBy(const std::function<void()>& action) { return BoxesShownBy(action, {}); }

// The probe runs on the watching thread while the box is still open. Only that thread touches the
// list until it is joined.
std::vector<TBox> BoxesShownBy(const std::function<void()>& action,
                               const std::function<void(HWND box)>& probe) {
  std::atomic<bool> done{false};
  std::vector<TBox> boxes;
  std::thread user([&] {
    while (!done) {
      HWND box = nullptr;
      EnumWindows(&FindOwnBox, reinterpret_cast<LPARAM>(&box));
      if (!box) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
        continue;
      }
      if (probe) probe(box);
      TBox seen;
      seen.Caption = WindowTextCp1251(box);
      seen.Text = WindowTextCp1251(GetDlgItem(box, 0xFFFF));
      seen.Flags = FlagsOf(box);
      seen.Owner = GetWindow(box, GW_OWNER);
      const std::u16string caption = platform::Cp1251ToUtf16(seen.Caption);
      seen.FoundByCaption = FindWindowW(L"#32770", reinterpret_cast<const wchar_t*>(caption.c_str())) == box;
      boxes.push_back(seen);
      // Posted, so that the box's own message loop handles it. The wait that follows keeps a
      // closing box from being recorded twice.
      PostMessageW(box, WM_COMMAND, IDOK, 0);
      while (!done && IsWindow(box)) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
  });
  try {
    action();
  } catch (...) {  // a failing test raises from the action: the user stops all the same
    // Destroying a thread that is still joinable would terminate the process, so it is joined
    // before the exception goes on.
    done = true;
    user.join();
    throw;
  }
  done = true;
  user.join();
  return boxes;
}

void PumpMessages() {
  MSG message;
  while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
    TranslateMessage(&message);
    DispatchMessageW(&message);
  }
}

bool PumpMessagesUntil(const std::function<bool()>& condition) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  for (;;) {
    // Pumping comes before the check, so the condition is tested at least once, even when the
    // deadline has passed.
    PumpMessages();
    if (condition()) return true;
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
}

void PressKey(WPARAM key) {
  // GetFocus sees only the calling thread's focus, so call this on the window's own thread.
  const HWND focus = GetFocus();
  PostMessageW(focus, WM_KEYDOWN, key, 1);
  PostMessageW(focus, WM_KEYUP, key, 0xC0000001);
  PumpMessages();
}

std::string WindowTextCp1251(HWND window) {
  wchar_t text[1024] = {};
  const int length = GetWindowTextW(window, text, 1024);
  return platform::WideToCp1251({text, static_cast<std::size_t>(length)});
}

std::wstring WindowText(HWND window) {
  wchar_t text[512] = {};
  return std::wstring(text, GetWindowTextW(window, text, 512));
}

std::wstring ClassOf(HWND window) {
  wchar_t name[64] = {};
  return std::wstring(name, GetClassNameW(window, name, 64));
}

platform::TBounds PlaceOf(HWND window) {
  RECT rect;
  GetWindowRect(window, &rect);
  // Converts both corners from screen to parent coordinates, so that siblings can be compared.
  MapWindowPoints(nullptr, GetParent(window), reinterpret_cast<POINT*>(&rect), 2);
  return {rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top};
}

namespace {

bool IsKind(HWND window, std::wstring_view kind) {
  const std::wstring actual = ClassOf(window);
  // Class names are compared without regard to case, as Windows treats them.
  return actual.size() == kind.size() && _wcsnicmp(actual.c_str(), kind.data(), kind.size()) == 0;
}

}  // namespace

HWND ChildWithText(HWND window, std::wstring_view kind, std::string_view text) {
  for (HWND child = GetWindow(window, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT))
    if (IsKind(child, kind) && WindowTextCp1251(child) == text) return child;
  return nullptr;
}

HWND ChildRightOf(HWND window, std::string_view label, std::wstring_view kind) {
  const HWND labelControl = ChildWithText(window, L"Static", label);
  return labelControl ? ChildRightOf(window, labelControl, kind) : nullptr;
}

HWND ChildRightOf(HWND window, HWND label, std::wstring_view kind) {
  const platform::TBounds at = PlaceOf(label);
  HWND best = nullptr;
  int bestLeft = 0;
  for (HWND child = GetWindow(window, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
    const platform::TBounds place = PlaceOf(child);
    // The vertical spans must overlap: a label at top 10 with height 13 shares its line with a
    // control at 22, not one at 23.
    const bool sameLine = place.Top < at.Top + at.Height && at.Top < place.Top + place.Height;
    if (!IsKind(child, kind) || !sameLine || place.Left < at.Left + at.Width) continue;
    if (!best || place.Left < bestLeft) {
      best = child;
      bestLeft = place.Left;
    }
  }
  return best;
}

void ClickAt(HWND window, int x, int y) {
  SendMessageW(window, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(x, y));
  SendMessageW(window, WM_LBUTTONUP, 0, MAKELPARAM(x, y));
  PumpMessages();
}

#else

std::vector<TBox> BoxesShownBy(const std::function<void()>& action) {
  // Discards messages left from before the action.
  platform::TakeShownMessages();
  action();
  std::vector<TBox> boxes;
  for (const auto& shown : platform::TakeShownMessages())
    boxes.push_back({shown.Text, shown.Caption, shown.Flags});
  return boxes;
}

#endif

}  // namespace refhost
