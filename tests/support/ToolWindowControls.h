// The controls of one of the add-on's tool windows, found as its user finds them, by their
// texts or by the label to their left; a control that is not there raises.
#pragma once

#ifdef _WIN32

#include <windows.h>

#include <stdexcept>
#include <string>
#include <string_view>

#include "platform/text.h"
#include "refhost/User.h"

namespace testsupport {

inline HWND ControlWithText(HWND window, const wchar_t* kind, std::string_view text) {
  if (const HWND control = refhost::ChildWithText(window, kind, text)) return control;
  throw std::runtime_error("the window shows no control " + platform::Cp1251ToUtf8(text));
}

inline HWND ControlRightOf(HWND window, std::string_view label, const wchar_t* kind) {
  if (const HWND control = refhost::ChildRightOf(window, label, kind)) return control;
  throw std::runtime_error("no control next to " + platform::Cp1251ToUtf8(label));
}

// Checks the check box with the caption, clicking it if it is clear.
inline void CheckBox(HWND window, std::string_view caption) {
  const HWND box = ControlWithText(window, L"Button", caption);
  if (SendMessageW(box, BM_GETCHECK, 0, 0) != BST_CHECKED) SendMessageW(box, BM_CLICK, 0, 0);
  if (SendMessageW(box, BM_GETCHECK, 0, 0) != BST_CHECKED) throw std::runtime_error("the box does not check");
}

}  // namespace testsupport

#endif
