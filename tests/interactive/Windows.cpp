/*
 * Finds, reads and answers the windows of another process. Searches go through TopLevelWindows for
 * the visible top-level windows of one process id and through ChildOf for direct children; the
 * waits repeat such a search until it succeeds and name the windows present when it does not.
 * Messages sent here have a time limit, so a program that hangs fails the step instead of stopping
 * the driver. Toolbar and status bar messages write through a pointer valid only in the program's
 * own memory, so their answers go into a RemoteBuffer there and are copied back.
 */
#include "tests/interactive/Windows.h"

#include <commctrl.h>

#include <cwchar>

#include "platform/text.h"
#include "refhost/User.h"
#include "tests/interactive/Failure.h"
#include "tests/interactive/Input.h"

namespace driver {

namespace {

constexpr UINT kMessageTimeout = 5000;  // ms; a program that does not answer fails the step

// Keeps two results apart: zero from SendMessageTimeoutW means no answer, while zero in `result`
// is an ordinary answer and is returned. The failure text can use Describe without coming back
// here, because TextOf sends its message itself.
LRESULT SendChecked(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  DWORD_PTR result = 0;
  if (!SendMessageTimeoutW(window, message, wParam, lParam, SMTO_ABORTIFHUNG, kMessageTimeout, &result))
    throw StepFailure("an answer to message " + std::to_string(message) + " from " + Describe(window),
                      "none within " + std::to_string(kMessageTimeout) + " ms");
  return static_cast<LRESULT>(result);
}

std::string Text(const RECT& r) {
  return "(" + std::to_string(r.left) + ", " + std::to_string(r.top) + ")-(" + std::to_string(r.right) +
         ", " + std::to_string(r.bottom) + ")";
}

// Carries the question and the answer through the single LPARAM that EnumWindows hands to its
// callback.
struct Enumerated {
  DWORD ProcessId;
  std::vector<HWND> Windows;
};

BOOL CALLBACK CollectTopLevel(HWND window, LPARAM found) {
  auto& list = *reinterpret_cast<Enumerated*>(found);
  DWORD processId = 0;
  GetWindowThreadProcessId(window, &processId);
  if (processId == list.ProcessId && IsWindowVisible(window)) list.Windows.push_back(window);
  // TRUE asks for the next window; FALSE would end the enumeration at the first one.
  return TRUE;
}

}  // namespace

// Gives an empty text and does not throw when the window fails to answer, since Describe calls it
// while failures are being worded.
std::wstring TextOf(HWND window) {
  // WM_GETTEXT with a generous buffer: the length message may answer in bytes of a multi-byte
  // text, and the text is cut where the buffer ends.
  std::wstring text(4096, L'\0');
  DWORD_PTR copied = 0;
  if (!SendMessageTimeoutW(window, WM_GETTEXT, text.size(), reinterpret_cast<LPARAM>(text.data()),
                           SMTO_ABORTIFHUNG, kMessageTimeout, &copied))
    return L"";
  text.resize(wcsnlen(text.c_str(), text.size()));
  return text;
}

std::wstring ClassOf(HWND window) {
  wchar_t name[256] = {};
  GetClassNameW(window, name, 256);
  return name;
}

RECT WindowRectOf(HWND window) {
  RECT rect{};
  GetWindowRect(window, &rect);
  return rect;
}

RECT ClientRectOnScreen(HWND window) {
  RECT rect{};
  GetClientRect(window, &rect);
  // Treats the RECT as its two corner points, which lets one call move both from client to screen
  // coordinates.
  MapWindowPoints(window, nullptr, reinterpret_cast<POINT*>(&rect), 2);
  return rect;
}

POINT CentreOf(const RECT& rect) { return {(rect.left + rect.right) / 2, (rect.top + rect.bottom) / 2}; }

std::string Utf8(std::wstring_view text) { return platform::WideToUtf8(text); }

std::string Describe(HWND window) {
  return Utf8(ClassOf(window)) + " \"" + Utf8(TextOf(window)) + "\" at " + Text(WindowRectOf(window));
}

std::vector<HWND> TopLevelWindows(DWORD processId) {
  Enumerated found{processId, {}};
  // EnumWindows returns after its last callback, so a pointer to the local variable is good for
  // the whole enumeration.
  EnumWindows(&CollectTopLevel, reinterpret_cast<LPARAM>(&found));
  return found.Windows;
}

std::string DescribeTopLevel(DWORD processId) {
  std::string seen;
  for (HWND window : TopLevelWindows(processId)) seen += (seen.empty() ? "" : "; ") + Describe(window);
  return seen.empty() ? "no window of the program" : "the windows " + seen;
}

// Returns the first window that passes the test, in the order of enumeration, so a loose test may
// pick another window of the program.
HWND WaitForTopLevel(DWORD processId, const std::string& what, const std::function<bool(HWND)>& test) {
  HWND found = nullptr;
  WaitUntil(
      [&] {
        for (HWND window : TopLevelWindows(processId))
          if (test(window)) return (found = window) != nullptr;
        return false;
      },
      what, [&] { return DescribeTopLevel(processId); });
  return found;
}

// A window that is merely hidden counts as gone, because TopLevelWindows lists visible ones only.
void WaitForNoTopLevel(DWORD processId, const std::string& what, const std::function<bool(HWND)>& test) {
  WaitUntil(
      [&] {
        for (HWND window : TopLevelWindows(processId))
          if (test(window)) return false;
        return true;
      },
      what, [&] { return DescribeTopLevel(processId); });
}

// Looks at direct children, not deeper ones, and returns the first that fits. The class is
// compared without regard to case, so "Edit" finds "EDIT"; the text must match exactly, and a null
// text accepts any.
HWND ChildOf(HWND parent, const wchar_t* kind, const wchar_t* text) {
  for (HWND child = GetWindow(parent, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT))
    if (_wcsicmp(ClassOf(child).c_str(), kind) == 0 && (!text || TextOf(child) == text)) return child;
  return nullptr;
}

HWND RequiredChild(HWND parent, const wchar_t* kind, const wchar_t* text) {
  const HWND child = ChildOf(parent, kind, text);
  if (!child) {
    std::string seen;
    for (HWND c = GetWindow(parent, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT))
      seen += (seen.empty() ? "" : "; ") + Describe(c);
    throw StepFailure(Describe(parent) + " to hold a " + Utf8(kind) + (text ? " \"" + Utf8(text) + "\"" : ""),
                      "its children " + seen);
  }
  return child;
}

// The label itself must exist too: RequiredChild throws if no "Static" child has that text.
HWND ChildRightOfLabel(HWND parent, const wchar_t* label, const wchar_t* kind) {
  const HWND best = refhost::ChildRightOf(parent, RequiredChild(parent, L"Static", label), kind);
  Expect(best != nullptr,
         "a " + Utf8(kind) + " to the right of \"" + Utf8(label) + "\" in " + Describe(parent), "none");
  return best;
}

// The process handle is borrowed and must stay open until the destructor has run. If the
// allocation fails the constructor throws, and no destructor follows.
RemoteBuffer::RemoteBuffer(HANDLE process, size_t size)
    : process_(process), address_(VirtualAllocEx(process, nullptr, size, MEM_COMMIT, PAGE_READWRITE)) {
  Expect(address_ != nullptr, "memory in the program for a control's text",
         "error " + std::to_string(GetLastError()));
}

// MEM_RELEASE requires a size of 0 and frees the whole allocation.
RemoteBuffer::~RemoteBuffer() { VirtualFreeEx(process_, address_, 0, MEM_RELEASE); }

void RemoteBuffer::Read(void* into, size_t size) const {
  SIZE_T done = 0;
  // A partial read counts as a failure too, so the caller never works with a half-filled
  // structure.
  Expect(ReadProcessMemory(process_, address_, into, size, &done) && done == size,
         "to read a control's answer from the program", "error " + std::to_string(GetLastError()));
}

void RemoteBuffer::Write(const void* from, size_t size) const {
  SIZE_T done = 0;
  Expect(WriteProcessMemory(process_, address_, from, size, &done) && done == size,
         "to write a control's question into the program", "error " + std::to_string(GetLastError()));
}

std::wstring StatusPartText(HANDLE process, HWND statusBar, int part) {
  // The low word is the length in characters without the terminator; the high word holds the
  // part's drawing style and is cut off. "Выделено: 1" has 11 characters, so 12 are allocated, 24
  // bytes.
  const size_t length = LOWORD(SendChecked(statusBar, SB_GETTEXTLENGTHW, part, 0));
  RemoteBuffer buffer(process, (length + 1) * sizeof(wchar_t));
  SendChecked(statusBar, SB_GETTEXTW, part, buffer.Address());
  std::wstring text(length + 1, L'\0');
  buffer.Read(text.data(), text.size() * sizeof(wchar_t));
  text.resize(wcsnlen(text.c_str(), length));
  return text;
}

// TBBUTTON is laid out differently in 32-bit and 64-bit programs, so the driver has to be built
// with the same width as the program it reads.
std::vector<ToolbarButton> ToolbarButtons(HANDLE process, HWND toolbar) {
  std::vector<ToolbarButton> buttons;
  const int count = static_cast<int>(SendChecked(toolbar, TB_BUTTONCOUNT, 0, 0));
  RemoteBuffer buffer(process, sizeof(TBBUTTON) + sizeof(RECT));
  for (int index = 0; index < count; ++index) {
    TBBUTTON button{};
    SendChecked(toolbar, TB_GETBUTTON, index, buffer.Address());
    // Read before the next message, which writes its rectangle over the same start of the buffer.
    buffer.Read(&button, sizeof button);
    // Separators are dropped, so places in the result differ from the toolbar's indexes: with a
    // separator at index 3, the button at index 4 becomes entry 3.
    if (button.fsStyle & BTNS_SEP) continue;
    RECT place{};
    SendChecked(toolbar, TB_GETITEMRECT, index, buffer.Address());
    buffer.Read(&place, sizeof place);
    // Turned into screen coordinates, which is what Click takes.
    MapWindowPoints(toolbar, nullptr, reinterpret_cast<POINT*>(&place), 2);
    buttons.push_back({button.idCommand, (button.fsState & TBSTATE_CHECKED) != 0, place});
  }
  return buttons;
}

std::vector<ToolbarButton> AddOnButtons(HANDLE process, HWND toolbar) {
  std::vector<ToolbarButton> buttons = ToolbarButtons(process, toolbar);
  // Commands above 0x1000 are taken as the add-on's. The rest keep the toolbar's order, and
  // callers rely on that when they use the first.
  std::erase_if(buttons, [](const ToolbarButton& button) { return button.Command <= 0x1000; });
  Expect(buttons.size() >= 2, "the add-on's two buttons after the program's own",
         std::to_string(buttons.size()) + " of its buttons");
  return buttons;
}

MessageBoxSeen WaitForMessageBox(DWORD processId, const std::wstring& caption) {
  const HWND box = WaitForTopLevel(processId, "a message box \"" + Utf8(caption) + "\"", [&](HWND window) {
    // 0xFFFF is the id of the text in a system message box. Requiring it tells a message box from
    // another dialog with the same caption and ensures there is a text to read.
    return ClassOf(window) == L"#32770" && TextOf(window) == caption && GetDlgItem(window, 0xFFFF);
  });
  return {box, caption, TextOf(GetDlgItem(box, 0xFFFF))};
}

// Waits for this very window to go, by handle, so a second box with the same caption does not
// confuse it.
void AnswerMessageBox(DWORD processId, const MessageBoxSeen& box, int buttonId) {
  const HWND button = GetDlgItem(box.Window, buttonId);
  Expect(button && IsWindowVisible(button),
         "the message box \"" + Utf8(box.Caption) + "\" to have button " + std::to_string(buttonId),
         "it has none");
  Click(CentreOf(WindowRectOf(button)));
  WaitForNoTopLevel(processId, "the message box \"" + Utf8(box.Caption) + "\" gone after the click",
                    [&](HWND window) { return window == box.Window; });
}

}  // namespace driver
