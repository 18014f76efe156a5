// The host's user at one of the add-on's tool windows: finds the controls as a person does,
// by the labels and captions shown, and types, checks, counts and presses there, through the
// window's own messages.
#pragma once

#include <windows.h>

#include <string>
#include <string_view>
#include <vector>

#include "demo/Transcript.h"
#include "refhost/User.h"

namespace demo {

// The tool window that the host's main window came to own since the snapshot; null if none.
std::vector<HWND> OwnedWindows(HWND owner);
HWND NewOwnedWindow(HWND owner, const std::vector<HWND>& before);

class ToolWindowUser {
 public:
  ToolWindowUser(HWND window, Transcript& transcript);

  HWND Handle() const { return window_; }
  std::string Caption() const;  // Windows-1251

  // Types the text into the edit box to the right of the label, replacing what it held.
  void TypeNextTo(std::string_view label, std::string_view text);
  // Checks the check box with the caption, by a click, unless it is checked already.
  void Check(std::string_view caption);
  // Sets the count in the edit box to the right of the label with clicks on the arrows of
  // the up-down control beside it.
  void SetCount(std::string_view label, int count);
  // Clicks the push button with the caption; returns the message boxes that the click showed,
  // each read and answered with OK.
  std::vector<refhost::TBox> Press(std::string_view caption);
  // The progress bar's position.
  int Progress() const;
  std::string TextNextTo(std::string_view label) const;

 private:
  struct Control {
    HWND Window;
    std::wstring Class;
    std::string Text;  // Windows-1251
  };
  std::vector<Control> Controls() const;
  const Control& Find(std::wstring_view kind, std::string_view text,
                      const std::vector<Control>& controls) const;
  // The control of the kind whose left edge is nearest to the right of the label, on its line
  // (refhost::ChildRightOf).
  HWND RightOf(std::wstring_view kind, std::string_view label) const;

  HWND window_;
  Transcript& transcript_;
};

}  // namespace demo
