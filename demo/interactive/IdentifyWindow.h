// The window "Сведения" of the map window: what the map file says of the object last clicked
// with the selection tool: its ID and layer, then each property of its attribute data as
// "name: value", in the file's order (a string's own text, other values as JSON). Owned by the
// map frame, beside it on the screen; each click shows the object clicked, or that there is none.
#pragma once

#include <windows.h>

#include <string>

#include "platform/Handle.h"
#include "refhost/MapTypes.h"

namespace demo {

// The text shown for an object, lines ended by "\r\n".
std::wstring IdentifyText(const refhost::SharedObject& object);

class IdentifyWindow {
 public:
  explicit IdentifyWindow(HWND frame);
  ~IdentifyWindow();
  IdentifyWindow(const IdentifyWindow&) = delete;
  IdentifyWindow& operator=(const IdentifyWindow&) = delete;

  bool Visible() const { return IsWindowVisible(window_.Get()) != FALSE; }
  // Brings the window up, beside the frame below the layer list the first time.
  void Open();
  // The object's text, or with none "Нет объекта".
  void ShowObject(const refhost::SharedObject* object);

 private:
  static LRESULT CALLBACK Procedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

  HWND frame_;
  HWND text_ = nullptr;
  bool placed_ = false;
  platform::TWindowHandle window_;
};

}  // namespace demo
