// The form layer's state and events, the same in both builds; the window side of the Win32
// build is in FormWindow.cpp.
#include "platform/Forms.h"

#include <algorithm>
#include <new>
#include <stdexcept>
#include <utility>

#include "platform/FormsWin32.h"
#include "platform/exceptions.h"
#include "platform/text.h"

namespace platform {

// --- TForm ---

TForm::TForm() = default;

// The controls of a derived form are gone by now: each took its own window with it.
TForm::~TForm() { DestroyHandle(); }

void TForm::Show() {
  // The window comes first, so that OnShow can work with real controls. A failure to create it
  // reaches the caller, as this call is outside the guard.
  HandleNeeded();
  if (!Visible_) {
    // Set before the event, so that a Close inside OnShow has the last word. An exception in
    // OnShow is displayed and the form still appears.
    Visible_ = true;
    if (OnShow) DispatchEvent(OnShow);
  }
#ifdef _WIN32
  // OnShow may have closed the form, and Free destroys the window.
  if (Visible_ && Handle()) ShowWindow(Handle(), SW_SHOW);
#endif
}

void TForm::Close() {
  TCloseAction action = TCloseAction::Hide;
  // DispatchEvent answers false after an exception, which ends the close here. Without a handler
  // the action stays Hide.
  if (OnClose && !DispatchEvent([&] { OnClose(action); })) return;
  if (action == TCloseAction::None) return;
  Hide();
  if (action == TCloseAction::Free) DestroyHandle();
}

void TForm::Hide() {
  Visible_ = false;
#ifdef _WIN32
  if (Handle()) ShowWindow(Handle(), SW_HIDE);
#endif
}

bool TForm::Visible() const { return Visible_; }

HWND TForm::Handle() const { return Window_.Get(); }
bool TForm::HandleAllocated() const { return Handle() != nullptr; }

void TForm::HandleNeeded() {
  // The parameters are tested instead of the handle because the native build never has one. They
  // are also stored before the window is made, so a call that arrives during creation doesn't
  // start a second one.
  if (!CreationParams_) CreateHandle();
}

const TCreateParams* TForm::CreationParams() const { return CreationParams_ ? &*CreationParams_ : nullptr; }

const TFormLayout& TForm::Layout() const { return Layout_; }

void TForm::SetLayout(TFormLayout layout) {
  // Without a window this is all that happens; CreateHandle reads the layout later.
  Layout_ = std::move(layout);
#ifdef _WIN32
  if (!Handle()) return;
  const std::u16string caption = Cp1251ToUtf16(Layout_.Caption);
  SetWindowTextW(Handle(), reinterpret_cast<const wchar_t*>(caption.c_str()));
  RECT frame{0, 0, Layout_.ClientWidth, Layout_.ClientHeight};
  // The styles are read from the window because CreateParams may have changed them. The call grows
  // the client rectangle outwards: if the frame took 3 pixels at each side, a client width of 200
  // would give -3 to 203, so 206 for the window.
  AdjustWindowRectEx(&frame, GetWindowLongW(Handle(), GWL_STYLE), FALSE,
                     GetWindowLongW(Handle(), GWL_EXSTYLE));
  SetWindowPos(Handle(), nullptr, Layout_.Left, Layout_.Top, frame.right - frame.left,
               frame.bottom - frame.top, SWP_NOZORDER | SWP_NOACTIVATE);
#endif
}

const std::vector<TControl*>& TForm::Controls() const { return Controls_; }

void TForm::CreateParams(TCreateParams&) {}

void TForm::RemoveControl(TControl* control) { std::erase(Controls_, control); }

std::vector<TControl*> TForm::InTabOrder() const {
  std::vector<TControl*> ordered = Controls_;
  std::ranges::stable_sort(ordered, [](const TControl* a, const TControl* b) {
    // The first half of the key puts negative tab orders last, since false sorts before true. Tab
    // orders -1, 2, 0 give (true, -1), (false, 2), (false, 0) and so come out as 0, 2, -1. The
    // stable sort keeps ties in declaration order.
    const auto key = [](const TControl* c) { return std::pair{c->TabOrder() < 0, c->TabOrder()}; };
    return key(a) < key(b);
  });
  return ordered;
}

TControl* TForm::FindControl(int id) const {
  const auto found = std::ranges::find(Controls_, id, &TControl::Id);
  return found == Controls_.end() ? nullptr : *found;
}

// --- TControl ---

TControl::TControl(TForm* owner, std::string_view text, TBounds bounds, const TControlSettings& settings)
    : Owner_(*owner),
      Text_(text),
      Bounds_(bounds),
      Enabled_(settings.Enabled),
      Visible_(settings.Visible),
      TabOrder_(settings.TabOrder),
      Id_(owner->NextControlId_++) {
  // Only listed: the form makes every control's window with its own, from the whole layout.
  Owner_.Controls_.push_back(this);
}

// The form must still be alive here. Controls that are members of a derived form meet this, as
// members are destroyed before the base class.
TControl::~TControl() { Owner_.RemoveControl(this); }

std::string TControl::Text() const {
  if (!Handle()) return Text_;
  // WM_GETTEXT counts the terminating null in the size it is given but not in its answer. For "12"
  // the buffer holds 3 units, and the resize cuts it back to 2.
  std::u16string text(static_cast<std::size_t>(Send(WM_GETTEXTLENGTH)) + 1, u'\0');
  text.resize(
      static_cast<std::size_t>(Send(WM_GETTEXT, text.size(), reinterpret_cast<std::intptr_t>(text.data()))));
  return Utf16ToCp1251(text);
}

void TControl::SetText(std::string_view text) {
  Text_ = text;
  const std::u16string wide = Cp1251ToUtf16(Text_);
  // On an edit box with a window this raises EN_CHANGE, through which a bound up-down control
  // takes over the new text.
  Send(WM_SETTEXT, 0, reinterpret_cast<std::intptr_t>(wide.c_str()));
}

bool TControl::Enabled() const { return Enabled_; }

void TControl::SetEnabled(bool enabled) {
  Enabled_ = enabled;
#ifdef _WIN32
  if (Handle()) EnableWindow(Handle(), enabled);
#endif
}

bool TControl::Visible() const { return Visible_; }

void TControl::SetVisible(bool visible) {
  Visible_ = visible;
#ifdef _WIN32
  if (Handle()) ShowWindow(Handle(), visible ? SW_SHOWNA : SW_HIDE);
#endif
}

TBounds TControl::Bounds() const { return Bounds_; }

void TControl::SetBounds(TBounds bounds) {
  Bounds_ = bounds;
#ifdef _WIN32
  if (Handle())
    SetWindowPos(Handle(), nullptr, bounds.Left, bounds.Top, bounds.Width, bounds.Height,
                 SWP_NOZORDER | SWP_NOACTIVATE);
#endif
}

int TControl::TabOrder() const { return TabOrder_; }

void TControl::SetTabOrder(int tabOrder) {
  TabOrder_ = tabOrder;
  // Tab follows the z-order of the windows, so a changed number has no effect on existing windows
  // until they are restacked.
  Owner_.ApplyTabOrder();
}

HWND TControl::Handle() const { return Window_.Get(); }
int TControl::Id() const { return Id_; }

std::intptr_t TControl::Send(unsigned message, std::uintptr_t wParam, std::intptr_t lParam) const {
#ifdef _WIN32
  // SendMessageW returns only after the message is handled, so callers may pass pointers to their
  // local buffers.
  if (Handle()) return SendMessageW(Handle(), message, wParam, lParam);
#else
  (void)message, (void)wParam, (void)lParam;
#endif
  return 0;
}

// A missing handler counts as completed.
bool TControl::RunEvent(const std::function<void()>& handler) { return !handler || DispatchEvent(handler); }

// Only the control's own state counts; a form that isn't shown doesn't block Click.
bool TControl::Clickable() const { return Enabled_ && Visible_; }

// The form calls this before it detaches the handle, while Text() can still ask the window.
// Afterwards Text() answers from Text_, and a new window starts with what was typed.
void TControl::ReadBack() { Text_ = Text(); }

// --- the standard display of an exception ---

void ShowCurrentException() noexcept {
  try {
    // Building the message can itself throw, for instance when memory has run out.
    ShowMessageBox(MessageWithFullStop(CurrentExceptionMessage()), ApplicationTitle(), MB_OK | MB_ICONSTOP);
  } catch (...) {
    // Nothing is left to show it with; it must not unwind into the caller either.
  }
}

// --- the native build: no windows ---

#ifndef _WIN32

void TForm::CreateHandle() {
  TCreateParams params;
  params.Caption = Layout_.Caption;
  params.X = Layout_.Left;
  params.Y = Layout_.Top;
  // With no frame to add, the client size stands for the window's size.
  params.Width = Layout_.ClientWidth;
  params.Height = Layout_.ClientHeight;
  CreateParams(params);
  // Stored only after CreateParams has returned: if that throws, the form still counts as having
  // no window and the next HandleNeeded tries again.
  CreationParams_ = std::move(params);
}

void TForm::DestroyHandle() { CreationParams_.reset(); }

void TForm::ApplyTabOrder() {}

#endif

}  // namespace platform
