// A small form layer over Win32 in the manner of the platform's form library: forms and
// controls keep their state as plain values, create their windows when first shown, mirror
// state changes to the real controls while a window exists, and work headless in the native
// build, which has no windows at all.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/TObject.h"
#include "platform/com.h"

namespace platform {

// What a form's window is created with; a form may adjust it in its CreateParams hook.
struct TCreateParams {
  std::string Caption;  // Windows-1251
  DWORD Style = 0;
  DWORD ExStyle = 0;
  int X = 0;
  int Y = 0;
  int Width = 0;
  int Height = 0;
  HWND WndParent = nullptr;  // for a top-level window: its owner
};

enum class TCloseAction { None, Hide, Free };

class TForm : public TObject {
 public:
  TForm();
  ~TForm() override;
  TForm(const TForm&) = delete;
  TForm& operator=(const TForm&) = delete;

  // Shows the form modelessly, creating its window first if it has none.
  void Show();
  // Runs OnClose and then does what its action says (hide by default).
  void Close();
  bool Visible() const;

  // The window; null until it is created (never created in the native build).
  HWND Handle() const;
  bool HandleAllocated() const;
  // Creates the window now if there is none.
  void HandleNeeded();

  std::function<void()> OnShow;
  std::function<void(TCloseAction&)> OnClose;

 protected:
  // Fills in the window-creation parameters; runs when the window is created.
  virtual void CreateParams(TCreateParams& params);
};

// The modal message box, with Win32 MessageBox flags and results. Texts are Windows-1251.
// In the native build nothing is shown: the box goes to the sink below and answers IDOK.
int ShowMessageBox(std::string_view text, std::string_view caption, unsigned flags);

}  // namespace platform

#ifndef _WIN32
namespace platform {

// A message box that the native build recorded instead of showing.
struct TShownMessage {
  std::string Text;
  std::string Caption;
  unsigned Flags = 0;
};

// The boxes shown since the last call, oldest first; the sink is emptied.
std::vector<TShownMessage> TakeShownMessages();

}  // namespace platform
#endif
