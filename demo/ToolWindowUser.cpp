/*
 * Works a tool window the way a person would: each action takes a fresh list of the window's
 * direct child controls, picks one by class, text and position, and sends it clicks or characters.
 * Typing, checking and counting then read the control back and put what it shows into the
 * transcript. A control that is not found ends in ESessionError, and so does a check box or count
 * that does not reach the wanted state. The lookups return references into the list they were
 * given, so the caller keeps that list alive while using the result.
 */
#include "demo/ToolWindowUser.h"

#include <commctrl.h>

#include <algorithm>
#include <cwchar>

#include "demo/AddOnSession.h"
#include "platform/text.h"

namespace demo {

namespace {

// The parameter carries the address of a pair: the owner to match and the list to fill. Hidden
// windows are skipped, so a window counts from the moment it is shown. TRUE keeps the enumeration
// going.
BOOL CALLBACK CollectOwned(HWND window, LPARAM found) {
  auto& list = *reinterpret_cast<std::pair<HWND, std::vector<HWND>>*>(found);
  if (GetWindow(window, GW_OWNER) == list.first && IsWindowVisible(window)) list.second.push_back(window);
  return TRUE;
}

// Class names are compared as the system does, without regard to case.
bool IsKind(const std::wstring& className, std::wstring_view kind) {
  return _wcsicmp(className.c_str(), std::wstring(kind).c_str()) == 0;
}

// A client rectangle starts at 0, 0, so right and bottom are its width and height: an 80 by 24
// button is clicked at 40, 12.
void ClickCentre(HWND control) {
  RECT client{};
  GetClientRect(control, &client);
  refhost::ClickAt(control, client.right / 2, client.bottom / 2);
}

}  // namespace

std::vector<HWND> OwnedWindows(HWND owner) {
  std::pair<HWND, std::vector<HWND>> found{owner, {}};
  EnumWindows(&CollectOwned, reinterpret_cast<LPARAM>(&found));
  return found.second;
}

// When several windows have appeared since the snapshot, the first one in enumeration order is
// returned.
HWND NewOwnedWindow(HWND owner, const std::vector<HWND>& before) {
  for (HWND window : OwnedWindows(owner))
    if (std::find(before.begin(), before.end(), window) == before.end()) return window;
  return nullptr;
}

ToolWindowUser::ToolWindowUser(HWND window, Transcript& transcript)
    : window_(window), transcript_(transcript) {}

std::string ToolWindowUser::Caption() const { return refhost::WindowTextCp1251(window_); }

std::vector<ToolWindowUser::Control> ToolWindowUser::Controls() const {
  std::vector<Control> controls;
  for (HWND child = GetWindow(window_, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
    RECT place{};
    GetWindowRect(child, &place);
    // GetWindowRect answers in screen coordinates. The rectangle is converted as two points, so
    // that the places of siblings can be compared with each other.
    MapWindowPoints(nullptr, window_, reinterpret_cast<POINT*>(&place), 2);
    controls.push_back({child, refhost::ClassOf(child), refhost::WindowTextCp1251(child), place});
  }
  return controls;
}

// The class is compared without case, the text exactly; the first match in child order wins.
const ToolWindowUser::Control& ToolWindowUser::Find(std::wstring_view kind, std::string_view text,
                                                    const std::vector<Control>& controls) const {
  for (const Control& control : controls)
    if (IsKind(control.Class, kind) && control.Text == text) return control;
  throw ESessionError("the window " + Quoted(Caption()) + " shows no " + Quoted(text));
}

// Two controls share a line when their vertical extents overlap. With a label at top 20, bottom
// 36, right 90, a box at top 18, bottom 40, left 100 qualifies (18 < 36 and 20 < 40, 100 >= 90),
// and it beats another one at left 200.
const ToolWindowUser::Control& ToolWindowUser::RightOf(std::wstring_view kind, std::string_view label,
                                                       const std::vector<Control>& controls) const {
  const Control& labelControl = Find(L"Static", label, controls);
  const Control* best = nullptr;
  for (const Control& control : controls) {
    const bool sameLine =
        control.Place.top < labelControl.Place.bottom && labelControl.Place.top < control.Place.bottom;
    if (!IsKind(control.Class, kind) || !sameLine || control.Place.left < labelControl.Place.right) continue;
    if (!best || control.Place.left < best->Place.left) best = &control;
  }
  if (!best) throw ESessionError("no box to the right of " + Quoted(label));
  return *best;
}

void ToolWindowUser::TypeNextTo(std::string_view label, std::string_view text) {
  const std::vector<Control> controls = Controls();  // what edit refers into
  const Control& edit = RightOf(L"Edit", label, controls);
  ClickCentre(edit.Window);
  SendMessageW(edit.Window, EM_SETSEL, 0, -1);  // what was there is replaced
  // The characters are queued, not sent, so the message pump has to run before the box is read
  // back; otherwise the old text would be reported.
  for (const char16_t c : platform::Cp1251ToUtf16(text)) PostMessageW(edit.Window, WM_CHAR, c, 1);
  refhost::PumpMessages();
  transcript_.Line("  type " + Quoted(text) + " into the box next to " + Quoted(label) + ": it shows " +
                   Quoted(refhost::WindowTextCp1251(edit.Window)));
}

// The temporary list lives until the end of the full expression, long enough for the handle to be
// read through the reference.
std::string ToolWindowUser::TextNextTo(std::string_view label) const {
  return refhost::WindowTextCp1251(RightOf(L"Edit", label, Controls()).Window);
}

void ToolWindowUser::Check(std::string_view caption) {
  const std::vector<Control> controls = Controls();  // what box refers into
  const Control& box = Find(L"Button", caption, controls);
  if (SendMessageW(box.Window, BM_GETCHECK, 0, 0) != BST_CHECKED) {
    RECT client{};
    GetClientRect(box.Window, &client);
    // Near the left edge, where a standard check box has its square by default, at half height.
    refhost::ClickAt(box.Window, 6, client.bottom / 2);
  }
  const bool checked = SendMessageW(box.Window, BM_GETCHECK, 0, 0) == BST_CHECKED;
  transcript_.Line("  check " + Quoted(caption) + ": " + (checked ? "checked" : "NOT checked"));
  if (!checked) throw ESessionError("the check box " + Quoted(caption) + " does not take the click");
}

// Steps towards the count one click at a time: the upper quarter point of the arrows raises it,
// the lower one reduces it. The loop ends when the count is reached, when a click changes nothing,
// or after 2000 clicks. From 3 to 5 it makes two clicks.
void ToolWindowUser::SetCount(std::string_view label, int count) {
  const std::vector<Control> controls = Controls();
  const Control& edit = RightOf(L"Edit", label, controls);
  const Control& arrows = RightOf(L"msctls_updown32", label, controls);
  RECT client{};
  GetClientRect(arrows.Window, &client);
  int clicks = 0;
  // The leading "0" makes an empty box read as 0 instead of making stoi throw; "12" becomes "012",
  // still 12.
  for (int shown = std::stoi("0" + refhost::WindowTextCp1251(edit.Window)); shown != count && clicks < 2000;
       ++clicks) {
    const bool up = shown < count;
    refhost::ClickAt(arrows.Window, client.right / 2, up ? client.bottom / 4 : client.bottom * 3 / 4);
    const int now = std::stoi("0" + refhost::WindowTextCp1251(edit.Window));
    if (now == shown) break;  // the arrows do not move it any further
    shown = now;
  }
  transcript_.Line("  " + std::to_string(clicks) + " clicks on the arrows next to " + Quoted(label) +
                   ": it shows " + Quoted(refhost::WindowTextCp1251(edit.Window)));
  // Compared as text, so the box has to show plain digits without padding or separators.
  if (refhost::WindowTextCp1251(edit.Window) != std::to_string(count))
    throw ESessionError("the count " + std::to_string(count) + " cannot be set");
}

// The button is looked up first, so a missing one throws before anything is logged. The line is
// written before the click, so the transcript names the button ahead of whatever the click brings
// about.
std::vector<refhost::TBox> ToolWindowUser::Press(std::string_view caption) {
  const HWND button = Find(L"Button", caption, Controls()).Window;
  transcript_.Line("  press " + Quoted(caption));
  return refhost::BoxesShownBy([&] { ClickCentre(button); });
}

// Answers for the first progress bar among the children, or -1 when the window has none.
int ToolWindowUser::Progress() const {
  for (const Control& control : Controls())
    if (IsKind(control.Class, PROGRESS_CLASSW))
      return static_cast<int>(SendMessageW(control.Window, PBM_GETPOS, 0, 0));
  return -1;
}

}  // namespace demo
