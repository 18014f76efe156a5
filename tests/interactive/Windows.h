// The windows of the program under test as a person finds them: by class, title and the texts
// they show, and where they are on the screen. Texts cross the process boundary through the
// messages that the system carries across (WM_GETTEXT), or through a buffer placed in the
// other process for the controls' own text messages.
#pragma once

#include <windows.h>

#include <functional>
#include <string>
#include <vector>

#include "platform/Handle.h"

namespace driver {

using TKernelHandle = platform::TOwnedHandle<HANDLE, CloseHandle>;

std::wstring TextOf(HWND window);
std::wstring ClassOf(HWND window);
// In screen coordinates.
RECT WindowRectOf(HWND window);
RECT ClientRectOnScreen(HWND window);
POINT CentreOf(const RECT& rect);
// UTF-8, for messages.
std::string Utf8(std::wstring_view text);
std::string Describe(HWND window);  // class "title" at rect

// The visible top-level windows of a process.
std::vector<HWND> TopLevelWindows(DWORD processId);
std::string DescribeTopLevel(DWORD processId);
// Waits for a visible top-level window of the process that satisfies the test.
HWND WaitForTopLevel(DWORD processId, const std::string& what, const std::function<bool(HWND)>& test);
// Waits until no visible top-level window of the process satisfies the test any more.
void WaitForNoTopLevel(DWORD processId, const std::string& what, const std::function<bool(HWND)>& test);

// A direct child of a class and, when `text` is given, with that text; null when none.
HWND ChildOf(HWND parent, const wchar_t* kind, const wchar_t* text = nullptr);
HWND RequiredChild(HWND parent, const wchar_t* kind, const wchar_t* text = nullptr);
// The child of that class nearest to the right of the static label, on its line.
HWND ChildRightOfLabel(HWND parent, const wchar_t* label, const wchar_t* kind);

// Memory in another process for the messages whose buffers the system does not carry over.
class RemoteBuffer {
 public:
  RemoteBuffer(HANDLE process, size_t size);
  ~RemoteBuffer();
  RemoteBuffer(const RemoteBuffer&) = delete;
  RemoteBuffer& operator=(const RemoteBuffer&) = delete;
  LPARAM Address() const { return reinterpret_cast<LPARAM>(address_); }
  void Read(void* into, size_t size) const;
  void Write(const void* from, size_t size) const;

 private:
  HANDLE process_;
  void* address_;
};

// What a status bar shows in one part.
std::wstring StatusPartText(HANDLE process, HWND statusBar, int part);

struct ToolbarButton {
  int Command;
  bool Checked;
  RECT Place;  // on the screen
};
// The toolbar's buttons in their order, separators left out.
std::vector<ToolbarButton> ToolbarButtons(HANDLE process, HWND toolbar);
// The add-on's buttons, which come after the program's own: their commands are above 0x1000.
// Fails the step unless there are its two, "Перемещение" and "Поворот".
std::vector<ToolbarButton> AddOnButtons(HANDLE process, HWND toolbar);

// A message box as a person sees it: its caption, its text and its buttons.
struct MessageBoxSeen {
  HWND Window;
  std::wstring Caption;
  std::wstring Text;
};
MessageBoxSeen WaitForMessageBox(DWORD processId, const std::wstring& caption);
// Clicks the box's button of that identifier (IDOK, IDNO, ...) and waits for the box to go.
void AnswerMessageBox(DWORD processId, const MessageBoxSeen& box, int buttonId);

}  // namespace driver
