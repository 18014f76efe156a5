/*
 * Plays the user of one tool window: finds its child controls by class and text, clicks and types
 * into them, and waits in ShowsWithin until they show the outcome. Boxes are reached through the
 * static label to their left, and controls are looked up anew for an action, so no handle is kept
 * but the window's own. What a box shows after typing, checking or counting goes into the
 * transcript before a mismatch is thrown as ESessionError, so the failing step can be read there.
 * A newly opened window is spotted by comparing the owner's windows with an earlier list.
 */
#include "demo/ToolWindowUser.h"

#include <commctrl.h>

#include <algorithm>
#include <chrono>
#include <cwchar>
#include <functional>

#include "demo/AddOnSession.h"
#include "platform/text.h"

namespace demo {

namespace {

BOOL CALLBACK CollectOwned(HWND window, LPARAM found) {
  auto& list = *reinterpret_cast<std::pair<HWND, std::vector<HWND>>*>(found);
  // EnumWindows passes the top-level windows of the whole desktop, hidden ones included, so both
  // tests are needed.
  if (GetWindow(window, GW_OWNER) == list.first && IsWindowVisible(window)) list.second.push_back(window);
  // FALSE would end the enumeration early.
  return TRUE;
}

// Class names are compared as the system does, without regard to case.
bool IsKind(const std::wstring& className, std::wstring_view kind) {
  // A string_view need not end in a zero, which _wcsicmp relies on, hence the copy.
  return _wcsicmp(className.c_str(), std::wstring(kind).c_str()) == 0;
}

// Lets the windows handle what the user did until the control shows the state, for ten seconds at
// most (it takes milliseconds); whether it came.
bool ShowsWithin(const std::function<bool()>& shows) {
  const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  for (;;) {
    // Messages are handled before the test, so a posted click or key can take effect first.
    refhost::PumpMessages();
    if (shows()) return true;
    if (std::chrono::steady_clock::now() > giveUp) return false;
    // Sleeps until a message arrives or 10 ms pass, so a change that comes without a message is
    // noticed as well.
    MsgWaitForMultipleObjects(0, nullptr, FALSE, 10, QS_ALLINPUT);
  }
}

// The leading zero lets an empty box count as 0, where stoi would throw; "12" becomes "012", still
// 12.
int CountShownBy(HWND edit) { return std::stoi("0" + refhost::WindowTextCp1251(edit)); }

void ClickCentre(HWND control) {
  RECT client{};
  // A client rectangle starts at 0,0, so right and bottom are its width and height.
  GetClientRect(control, &client);
  refhost::ClickAt(control, client.right / 2, client.bottom / 2);
}

}  // namespace

std::vector<HWND> OwnedWindows(HWND owner) {
  std::pair<HWND, std::vector<HWND>> found{owner, {}};
  EnumWindows(&CollectOwned, reinterpret_cast<LPARAM>(&found));
  return found.second;
}

HWND NewOwnedWindow(HWND owner, const std::vector<HWND>& before) {
  for (HWND window : OwnedWindows(owner))
    if (std::find(before.begin(), before.end(), window) == before.end()) return window;
  // Null tells the caller that nothing new has opened.
  return nullptr;
}

ToolWindowUser::ToolWindowUser(HWND window, Transcript& transcript)
    : window_(window), transcript_(transcript) {}

std::string ToolWindowUser::Caption() const { return refhost::WindowTextCp1251(window_); }

std::vector<ToolWindowUser::Control> ToolWindowUser::Controls() const {
  std::vector<Control> controls;
  // Walks the direct children in z-order, so of two equal controls Find returns the one nearer the
  // top.
  for (HWND child = GetWindow(window_, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
    controls.push_back({child, refhost::ClassOf(child), refhost::WindowTextCp1251(child)});
  }
  return controls;
}

// The result refers into `controls`. Callers that pass a temporary list must copy the handle out
// within the same expression, as those below do.
const ToolWindowUser::Control& ToolWindowUser::Find(std::wstring_view kind, std::string_view text,
                                                    const std::vector<Control>& controls) const {
  for (const Control& control : controls)
    if (IsKind(control.Class, kind) && control.Text == text) return control;
  throw ESessionError("the window " + Quoted(Caption()) + " shows no " + Quoted(text));
}

HWND ToolWindowUser::RightOf(std::wstring_view kind, std::string_view label) const {
  const HWND best = refhost::ChildRightOf(window_, Find(L"Static", label, Controls()).Window, kind);
  if (!best) throw ESessionError("no box to the right of " + Quoted(label));
  return best;
}

void ToolWindowUser::TypeNextTo(std::string_view label, std::string_view text) {
  const HWND edit = RightOf(L"Edit", label);
  ClickCentre(edit);
  SendMessageW(edit, EM_SETSEL, 0, -1);  // what was there is replaced
  // The characters are posted, so they arrive in order once ShowsWithin pumps the queue.
  for (const char16_t c : platform::Cp1251ToUtf16(text)) PostMessageW(edit, WM_CHAR, c, 1);
  const bool shown = ShowsWithin([&] { return refhost::WindowTextCp1251(edit) == text; });
  transcript_.Line("  type " + Quoted(text) + " into the box next to " + Quoted(label) + ": it shows " +
                   Quoted(refhost::WindowTextCp1251(edit)));
  if (!shown) throw ESessionError("the box next to " + Quoted(label) + " does not show what was typed");
}

std::string ToolWindowUser::TextNextTo(std::string_view label) const {
  return refhost::WindowTextCp1251(RightOf(L"Edit", label));
}

void ToolWindowUser::Check(std::string_view caption) {
  const HWND box = Find(L"Button", caption, Controls()).Window;
  // Clicked only when not yet checked, since a click on a checked box would clear it.
  if (SendMessageW(box, BM_GETCHECK, 0, 0) != BST_CHECKED) {
    RECT client{};
    GetClientRect(box, &client);
    refhost::ClickAt(box, 6, client.bottom / 2);
  }
  // A box that was already checked passes at the first test.
  const bool checked = ShowsWithin([&] { return SendMessageW(box, BM_GETCHECK, 0, 0) == BST_CHECKED; });
  transcript_.Line("  check " + Quoted(caption) + ": " + (checked ? "checked" : "NOT checked"));
  if (!checked) throw ESessionError("the check box " + Quoted(caption) + " does not take the click");
}

void ToolWindowUser::SetCount(std::string_view label, int count) {
  const HWND edit = RightOf(L"Edit", label);
  const HWND arrows = RightOf(L"msctls_updown32", label);
  RECT client{};
  GetClientRect(arrows, &client);
  int clicks = 0;
  // The count is read back after a click and the direction chosen again: from 3 to 5 takes two
  // clicks upwards if one moves it by 1. The limit of 2000 ends the loop for a count too far away.
  for (int shown = CountShownBy(edit); shown != count && clicks < 2000; ++clicks) {
    const bool up = shown < count;
    // The upper half counts up and the lower down; at a height of 20 the clicks land at 5 and 15.
    refhost::ClickAt(arrows, client.right / 2, up ? client.bottom / 4 : client.bottom * 3 / 4);
    // At either end of the range the arrows do not move it any further.
    const bool moved = ShowsWithin([&] { return CountShownBy(edit) != shown; });
    if (!moved) break;
    shown = CountShownBy(edit);
  }
  transcript_.Line("  " + std::to_string(clicks) + " clicks on the arrows next to " + Quoted(label) +
                   ": it shows " + Quoted(refhost::WindowTextCp1251(edit)));
  // Also reached when the range or the click limit stopped the loop. Text is compared, so "07"
  // does not pass for 7.
  if (refhost::WindowTextCp1251(edit) != std::to_string(count))
    throw ESessionError("the count " + std::to_string(count) + " cannot be set");
}

std::vector<refhost::TBox> ToolWindowUser::Press(std::string_view caption) {
  const HWND button = Find(L"Button", caption, Controls()).Window;
  transcript_.Line("  press " + Quoted(caption));
  // A modal message box opens before the button's handler returns, so the click is made inside the
  // call that gathers the boxes.
  return refhost::BoxesShownBy([&] { ClickCentre(button); });
}

int ToolWindowUser::Progress() const {
  for (const Control& control : Controls())
    if (IsKind(control.Class, PROGRESS_CLASSW))
      return static_cast<int>(SendMessageW(control.Window, PBM_GETPOS, 0, 0));
  // Tells a window without a progress bar from one whose bar stands at 0.
  return -1;
}

}  // namespace demo
