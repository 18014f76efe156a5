// A small form layer over Win32 in the manner of the platform's form library: forms and
// controls keep their state as plain values, create their windows when first shown, mirror
// state changes to the real controls while a window exists, and work headless in the native
// build, which has no windows at all.
//
// A form declares its controls as members, one row each (kind, name, text, position, settings),
// and binds its handlers in its constructor:
//
//   class TAskForm : public platform::TForm {
//    public:
//     TAskForm() {
//       SetLayout({"Повтор"_cp1251, 300, 200, 200, 75});  // caption, left, top, client size
//       bRun.OnClick = [this] { Run(); };
//     }
//
//    private:
//     void Run();
//     // kind  name     text                  left, top, width, height   settings
//     TLabel  Label1{this, "Раз"_cp1251,       {8, 10, 30, 13}};
//     TEdit   eCount{this, "1",                {40, 8, 49, 21}, {.TabOrder = 1}};
//     TUpDown UpDown1{this, "",                {89, 8, 16, 21},
//                     {.TabOrder = 2, .Min = 1, .Max = 9, .Position = 1, .Buddy = &eCount}};
//     TButton bRun{this, "Выполнить"_cp1251,   {8, 40, 75, 25}, {.TabOrder = 0, .Default = true}};
//   };
//
// Texts are Windows-1251 and reach Win32 as UTF-16, so Cyrillic shows right on any system
// locale. Everything runs on the user-interface thread.
//
// Every event (show, close, click) runs inside one guard, DispatchEvent: an exception that
// leaves a handler is shown in the error box and the form stays usable.
//
// Dialog keys. The host's message loop is not ours, so while any form window exists the
// layer keeps a message hook (WH_GETMESSAGE) on the user-interface thread that passes every
// key message meant for a form through IsDialogMessageW: Tab and Shift+Tab move through the
// tab order, Enter presses the focused push button or else the form's default button, and
// Escape does nothing (no form has a cancel button). The host needs to do nothing for it.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "platform/Handle.h"
#include "platform/MessageBox.h"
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

// The form's caption, its window's position on the screen and the size of its client area,
// in pixels.
struct TFormLayout {
  TFormLayout() = default;
  TFormLayout(std::string_view caption, int left, int top, int clientWidth, int clientHeight)
      : Caption(caption), Left(left), Top(top), ClientWidth(clientWidth), ClientHeight(clientHeight) {}

  std::string Caption;  // Windows-1251
  int Left = 0;
  int Top = 0;
  int ClientWidth = 0;
  int ClientHeight = 0;
};

class TControl;
class TLabel;
class TEdit;
class TCheckBox;
class TButton;
class TUpDown;
class TProgressBar;

// A tool window (small caption, close box only, fixed size) in MS Sans Serif 8 pt on the
// dialog face colour.
class TForm : public TObject {
 public:
  // The kinds of control, so that a form's layout names them without a namespace.
  using TLabel = platform::TLabel;
  using TEdit = platform::TEdit;
  using TCheckBox = platform::TCheckBox;
  using TButton = platform::TButton;
  using TUpDown = platform::TUpDown;
  using TProgressBar = platform::TProgressBar;

  TForm();
  // Destroys the window. Not from inside one of the form's own event handlers.
  ~TForm() override;
  TForm(const TForm&) = delete;
  TForm& operator=(const TForm&) = delete;

  // Shows the form modelessly, creating its window first if it has none; OnShow runs when a
  // hidden form becomes visible, before its window appears.
  void Show();
  // Runs OnClose with the action Hide, then does what the action says: None keeps the form
  // shown, Hide hides it, Free hides it and destroys its window (the object stays and may
  // be shown again). An exception in OnClose keeps the form shown.
  void Close();
  // Hides the form without asking OnClose.
  void Hide();
  bool Visible() const;

  // The window; null until it is created (never created in the native build).
  HWND Handle() const;
  bool HandleAllocated() const;
  // Creates the window now if there is none. In the native build it runs CreateParams once, as
  // creating the window would, and keeps the result.
  void HandleNeeded();
  // The parameters the window was created with (in the native build: would have been); null
  // while there is no window.
  const TCreateParams* CreationParams() const;

  const TFormLayout& Layout() const;
  void SetLayout(TFormLayout layout);

  // The form's controls, in declaration order.
  const std::vector<TControl*>& Controls() const;

  std::function<void()> OnShow;
  std::function<void(TCloseAction&)> OnClose;

 protected:
  // Fills in the window-creation parameters; runs when the window is created, at the latest
  // when the form is first shown. The default: no owner.
  virtual void CreateParams(TCreateParams& params);

 private:
  friend class TControl;
  friend struct TFormWindowProc;

  void RemoveControl(TControl* control);
  // The controls as the tab order and the z-order take them: by TabOrder, ties in declaration
  // order, controls without a tab order last.
  std::vector<TControl*> InTabOrder() const;
  TControl* FindControl(int id) const;

  // The window side (Win32 only; the native build only runs CreateParams).
  void CreateHandle();
  void DestroyHandle();
  void ApplyTabOrder();
  std::intptr_t HandleMessage(HWND window, unsigned message, std::uintptr_t wParam, std::intptr_t lParam);

  TFormLayout Layout_;
  bool Visible_ = false;
  std::vector<TControl*> Controls_;
  int NextControlId_ = 100;
  std::optional<TCreateParams> CreationParams_;
  TFontHandle Font_;  // before the window: deleted after it
  TWindowHandle Window_;
  HWND Focus_ = nullptr;  // the control that had the focus when the form was deactivated
};

// Left, top, width and height in pixels, in the form's client area.
struct TBounds {
  int Left = 0;
  int Top = 0;
  int Width = 0;
  int Height = 0;
  bool operator==(const TBounds&) const = default;
};

// The settings column of a form's layout. Designated initialisers must keep this order; each
// kind of control reads only the fields that concern it.
struct TControlSettings {
  bool Enabled = true;
  bool Visible = true;
  int TabOrder = -1;     // the place in the tab order and z-order; below 0: after the others
  bool Default = false;  // push button: the one that Enter presses
  int Min = 0;           // up-down control and progress bar: the range
  int Max = 100;
  int Position = 0;        // clamped to the range
  bool Smooth = false;     // progress bar: a continuous bar
  TEdit* Buddy = nullptr;  // up-down control: the edit box it steps, which shows its position
};

// A child control of a form: its state is kept as plain values and mirrored to its window
// while that exists. Its window is made with the form's window (a control constructed later
// gets one when the form's window is next made) and goes with it, or with the control.
// Edit boxes, check boxes and push buttons are tab stops; up-down controls and progress bars
// only take their tab order's place in the z-order.
class TControl {
 public:
  TControl(TForm* owner, std::string_view text, TBounds bounds, const TControlSettings& settings);
  virtual ~TControl();
  TControl(const TControl&) = delete;
  TControl& operator=(const TControl&) = delete;

  // The text; while the window exists, what it shows (what the user typed into an edit box).
  std::string Text() const;
  void SetText(std::string_view text);
  bool Enabled() const;
  void SetEnabled(bool enabled);
  bool Visible() const;
  void SetVisible(bool visible);
  TBounds Bounds() const;
  void SetBounds(TBounds bounds);
  int TabOrder() const;
  void SetTabOrder(int tabOrder);

  HWND Handle() const;
  // The control's identifier among the form's children (WM_COMMAND, GetDlgItem).
  int Id() const;

 protected:
  // Sends a message to the window; without a window nothing is sent and the answer is 0.
  std::intptr_t Send(unsigned message, std::uintptr_t wParam = 0, std::intptr_t lParam = 0) const;
  // Runs an event handler under the guard, when there is one; answers whether it completed.
  static bool RunEvent(const std::function<void()>& handler);
  // Whether a user could click the control now.
  bool Clickable() const;

  // What each kind of control says about itself, for the form that makes its window.
  virtual const wchar_t* ClassName() const = 0;
  // The styles of the kind; WS_CHILD, WS_VISIBLE and WS_DISABLED come from the state.
  virtual DWORD Style() const = 0;
  virtual DWORD ExStyle() const { return 0; }
  // Runs once every control of the form has its window: sends the kind's own state.
  virtual void Connect() {}
  // Runs before the window goes: keeps what the user may have changed.
  virtual void ReadBack();
  // A WM_COMMAND notification from the window.
  virtual void Notify(int /*code*/) {}

 private:
  friend class TForm;

  void CreateWindowIn(HWND parent, HFONT font);  // Win32 only

  TForm& Owner_;
  std::string Text_;
  TBounds Bounds_;
  bool Enabled_;
  bool Visible_;
  int TabOrder_;
  int Id_;
  TWindowHandle Window_;
};

class TLabel : public TControl {
 public:
  TLabel(TForm* owner, std::string_view text, TBounds bounds, const TControlSettings& settings = {});

 private:
  const wchar_t* ClassName() const override;
  DWORD Style() const override;
};

class TEdit : public TControl {
 public:
  TEdit(TForm* owner, std::string_view text, TBounds bounds, const TControlSettings& settings = {});

 private:
  friend class TUpDown;
  const wchar_t* ClassName() const override;
  DWORD Style() const override;
  DWORD ExStyle() const override;
  void Notify(int code) override;

  TUpDown* UpDown_ = nullptr;  // the up-down control that has this edit box for its buddy
};

class TCheckBox : public TControl {
 public:
  TCheckBox(TForm* owner, std::string_view text, TBounds bounds, const TControlSettings& settings = {});

  // While the window exists, what it shows.
  bool Checked() const;
  // Sets the state without running OnClick.
  void SetChecked(bool checked);
  // A user's click: toggles the state and runs OnClick under the guard; nothing while the
  // box is disabled or hidden.
  void Click();

  std::function<void()> OnClick;

 private:
  const wchar_t* ClassName() const override;
  DWORD Style() const override;
  void Connect() override;
  void ReadBack() override;
  void Notify(int code) override;

  bool Checked_ = false;
};

class TButton : public TControl {
 public:
  TButton(TForm* owner, std::string_view text, TBounds bounds, const TControlSettings& settings = {});

  bool Default() const;
  // A user's press: runs OnClick under the guard; nothing while the button is disabled or
  // hidden.
  void Click();

  std::function<void()> OnClick;

 private:
  const wchar_t* ClassName() const override;
  DWORD Style() const override;
  void Notify(int code) override;

  bool Default_;
};

// An up-down control bound to an edit box (its Buddy, declared before it): the edit shows the
// position, without thousands separators; a whole number typed there that lies in the range
// becomes the position. No wrap-around at either end; the arrow keys in the edit step it.
class TUpDown : public TControl {
 public:
  TUpDown(TForm* owner, std::string_view text, TBounds bounds, const TControlSettings& settings);
  ~TUpDown() override;

  int Min() const;
  int Max() const;
  // While the window exists, the control's own (which follows the edit box), as it answered
  // when the edit box last changed: asking it is slow under Wine, which reads the edit box's
  // text and the locale's thousands separator for it (docs/performance.md has the figure). A
  // run reads ShownPosition.
  int Position() const;
  // The whole number that the edit box shows (an optional minus and digits, nothing else),
  // when it lies in the range; none for any other text. Unlike Position, which keeps the last
  // valid number, this is what a person reads in the box: "1500" typed key by key passes
  // through "150", which the control takes as its position. None without an edit box.
  std::optional<int> ShownPosition() const;
  // Clamped to the range; the edit box shows the result.
  void SetPosition(int position);
  TEdit* Buddy() const;

 private:
  const wchar_t* ClassName() const override;
  DWORD Style() const override;
  void Connect() override;
  void ReadBack() override;
  void ShowInBuddy();
  friend class TEdit;
  // The edit box has changed: typed, stepped by the arrows, or set.
  void FollowBuddy();

  int Min_;
  int Max_;
  mutable int Position_;
  TEdit* Buddy_;
};

// A clock in milliseconds that is cheap to read, for pacing repaints: the system's tick count
// in the Win32 build (GetTickCount, which Windows XP has, where GetTickCount64 needs Vista; a
// reading costs a small part of one of steady_clock under Wine, as docs/performance.md
// measures, and a run may read it before every object; it moves in steps of up to 16 ms),
// steady_clock cut to 32 bits in the native one. It wraps to 0 every 2^32 ms (49.7 days):
// compare two readings only through TicksSince.
std::uint32_t TickMilliseconds();

// The milliseconds from the reading `earlier` to `now`, right across a wrap: the difference
// modulo 2^32. A span of 49.7 days or more reads as its remainder.
constexpr std::uint32_t TicksSince(std::uint32_t earlier, std::uint32_t now) { return now - earlier; }

class TProgressBar : public TControl {
 public:
  TProgressBar(TForm* owner, std::string_view text, TBounds bounds, const TControlSettings& settings);

  int Min() const;
  int Max() const;
  int Position() const;
  // Clamped to the range, and shown at once.
  void SetPosition(int position);
  // Clamped to the range, and shown at once unless the control showed a position less than
  // kPace ago (by TicksSince on TickMilliseconds, right across the tick count's wrap: a run of
  // many small objects weighs a position for each); then it waits for the next paced position
  // or ShowPosition. A repaint of the control is dear (docs/performance.md has the figure), so
  // a run of many short steps repaints it at the display's pace instead of at every step.
  void SetPositionPaced(int position);
  // Shows the position if the control does not show it yet.
  void ShowPosition();
  static constexpr std::chrono::milliseconds kPace{35};

 private:
  const wchar_t* ClassName() const override;
  DWORD Style() const override;
  void Connect() override;
  void Repaint();

  int Min_;
  int Max_;
  int Position_;
  bool Smooth_;
  int Shown_ = -1;             // what the control shows; -1 before it showed anything
  std::uint32_t ShownAt_ = 0;  // TickMilliseconds of the last repaint
};

// --- the standard display of an exception ---

// Shows the exception being handled in the error box (MB_OK | MB_ICONSTOP, captioned with the
// application's title): its message, "Out of memory" for a failed allocation, "Unknown
// exception" for anything that is not a std::exception. Call only inside a catch block.
void ShowCurrentException() noexcept;

// The one guard of every event: runs the handler; an exception that leaves it is shown by
// ShowCurrentException. Answers whether the handler returned normally.
template <class Handler>
bool DispatchEvent(Handler&& handler) noexcept {
  try {
    std::forward<Handler>(handler)();
    return true;
  } catch (...) {
    ShowCurrentException();
    return false;
  }
}

}  // namespace platform
