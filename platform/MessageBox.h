// The modal message box, with Win32 MessageBox flags and results, and what the standard error
// box is made of: its text with the full-stop rule and its caption, the application's title.
// Texts are Windows-1251. The native build shows nothing: its boxes go to a sink.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/com.h"

#ifndef _WIN32
// The MessageBox flags and result in use, with their Win32 values.
constexpr unsigned MB_OK = 0x00000000;
constexpr unsigned MB_ICONSTOP = 0x00000010;
constexpr unsigned MB_ICONERROR = MB_ICONSTOP;
constexpr int IDOK = 1;
#endif

namespace platform {

// Owned by the thread's active window (the active form, when there is one). In the native
// build the box goes to the sink below and answers IDOK.
int ShowMessageBox(std::string_view text, std::string_view caption, unsigned flags);

// The text of an error box: the message, with a full stop appended when its last character
// sorts after "." (so "?" gets one too, "!", ")" and "." do not).
std::string MessageWithFullStop(std::string_view message);

// The application's title, the caption of the error box: the module's file name without
// its folder and extension.
std::string ApplicationTitle();

#ifndef _WIN32
// A message box that the native build recorded instead of showing.
struct TShownMessage {
  std::string Text;
  std::string Caption;
  unsigned Flags = 0;
};

// The boxes shown since the last call, oldest first; the sink is emptied.
std::vector<TShownMessage> TakeShownMessages();
#endif

}  // namespace platform
