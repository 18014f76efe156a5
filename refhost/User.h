// The reference host's user: reads and answers the message boxes that an action shows, in both
// builds (in the Win32 build off the real boxes, from a second thread, as a user would;
// natively from the sink), and in the Win32 build presses keys and clicks on windows.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/Forms.h"

namespace refhost {

// A message box as the test saw it. The Win32 build reads the flags off the box: MB_OK when it
// has an OK button and no Cancel button (else 0xFFFF), MB_ICONSTOP when it shows an icon.
struct TBox {
  std::string Text;
  std::string Caption;
  unsigned Flags = 0;
  HWND Owner = nullptr;         // Win32 only
  bool FoundByCaption = false;  // Win32: FindWindowW(L"#32770", caption) gave this box
};

// Runs the action; every message box it shows is read and answered with OK (in the Win32 build
// from a second thread, as a user would).
std::vector<TBox> BoxesShownBy(const std::function<void()>& action);

#ifdef _WIN32
// The same, with the probe run on each box's window from the user's thread while the box is
// shown, before it is read and answered: for what a test measures on a box besides its texts.
std::vector<TBox> BoxesShownBy(const std::function<void()>& action,
                               const std::function<void(HWND box)>& probe);
// Dispatches every message waiting for this thread.
void PumpMessages();
// Dispatches this thread's messages until the condition holds, for at most five seconds:
// whether it holds in the end. For states that the system reaches in its own time, such as a
// window active again once a message box has gone.
bool PumpMessagesUntil(const std::function<bool()>& condition);
// A key pressed on the focused control, through this thread's message loop.
void PressKey(WPARAM key);
// A mouse click at a point of the window's client area.
void ClickAt(HWND window, int x, int y);
// What the system shows of a window: its text, its class, its place in its parent's client area.
std::wstring WindowText(HWND window);
std::string WindowTextCp1251(HWND window);
std::wstring ClassOf(HWND window);
platform::TBounds PlaceOf(HWND window);
// A child control of the window of that class (any case) that shows the text (Windows-1251),
// or null: a control as the user finds it by what it shows.
HWND ChildWithText(HWND window, std::wstring_view kind, std::string_view text);
// The child control of that class (any case) nearest to the right of the label, on its line, or
// null: of the children whose heights overlap the label's and whose left edge is at or beyond its
// right edge, the one whose left edge is nearest (the first such in child order on a tie).
HWND ChildRightOf(HWND window, HWND label, std::wstring_view kind);
// The same with the label found by its text (the first static control that shows it,
// Windows-1251); null without one.
HWND ChildRightOf(HWND window, std::string_view label, std::wstring_view kind);
#endif

}  // namespace refhost
