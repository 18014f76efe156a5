// The Win32 side of the form layer: the form's window class and procedure, making and
// destroying the windows and the dialog-key hook.
#include <windows.h>

#include <algorithm>
#include <iterator>
#include <string>

#include "platform/Forms.h"
#include "platform/FormsWin32.h"
#include "platform/Module.h"
#include "platform/exceptions.h"
#include "platform/text.h"

namespace platform {

namespace {

constexpr wchar_t kFormClassName[] = L"PlatformForm";
// A tool window: small caption, close box only, fixed size.
constexpr DWORD kFormStyle = WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_CLIPSIBLINGS | WS_CLIPCHILDREN;
constexpr DWORD kFormExStyle = WS_EX_TOOLWINDOW;

void InitCommonControlsOnce() {
  static const bool initialized = [] {
    const INITCOMMONCONTROLSEX classes{sizeof classes, ICC_UPDOWN_CLASS | ICC_PROGRESS_CLASS};
    return InitCommonControlsEx(&classes) != FALSE;
  }();
  (void)initialized;
}

// MS Sans Serif 8 pt. The Cyrillic character set makes the font mapper take a face with
// Cyrillic glyphs whatever the system's locale.
HFONT CreateFormFont() {
  LOGFONTW font{};
  font.lfHeight = -11;
  font.lfWeight = FW_NORMAL;
  font.lfCharSet = RUSSIAN_CHARSET;
  constexpr wchar_t kFace[] = L"MS Sans Serif";
  std::copy(std::begin(kFace), std::end(kFace), font.lfFaceName);
  return CreateFontIndirectW(&font);
}

// The live form windows of the user-interface thread, and the message hook that gives them
// dialog keys while there is any.
class TDialogKeys {
 public:
  void Add(HWND form) {
    forms_.push_back(form);
    if (!hook_) hook_.Reset(SetWindowsHookExW(WH_GETMESSAGE, &Filter, nullptr, GetCurrentThreadId()));
  }

  void Remove(HWND form) {
    std::erase(forms_, form);
    if (forms_.empty()) hook_.Reset();
  }

 private:
  // Takes a key message for a form out of the loop once IsDialogMessageW has handled it.
  static LRESULT CALLBACK Filter(int code, WPARAM removal, LPARAM lParam);

  std::vector<HWND> forms_;
  THookHandle hook_;
};

TDialogKeys& DialogKeys() {
  static TDialogKeys keys;
  return keys;
}

LRESULT CALLBACK TDialogKeys::Filter(int code, WPARAM removal, LPARAM lParam) {
  auto* message = reinterpret_cast<MSG*>(lParam);
  if (code == HC_ACTION && removal == PM_REMOVE && message->hwnd && message->message >= WM_KEYFIRST &&
      message->message <= WM_KEYLAST) {
    const HWND root = GetAncestor(message->hwnd, GA_ROOT);
    if (std::ranges::find(DialogKeys().forms_, root) != DialogKeys().forms_.end() &&
        IsDialogMessageW(root, message)) {
      message->message = WM_NULL;
      message->wParam = 0;
      message->lParam = 0;
    }
  }
  return CallNextHookEx(nullptr, code, removal, lParam);
}

}  // namespace

// The window procedure of every form: the whole of each message runs under the guard.
struct TFormWindowProc {
  static LRESULT CALLBACK Proc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_NCCREATE) {
      auto* form = static_cast<TForm*>(reinterpret_cast<CREATESTRUCTW*>(lParam)->lpCreateParams);
      SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(form));
      form->Window_.Reset(window);
    }
    auto* form = reinterpret_cast<TForm*>(GetWindowLongPtrW(window, GWLP_USERDATA));
    if (!form) return DefWindowProcW(window, message, wParam, lParam);
    LRESULT result = 0;
    DispatchEvent([&] { result = form->HandleMessage(window, message, wParam, lParam); });
    return result;
  }
};

namespace {

class TFormClass {
 public:
  TFormClass() {
    WNDCLASSEXW formClass{};
    formClass.cbSize = sizeof formClass;
    formClass.lpfnWndProc = &TFormWindowProc::Proc;
    formClass.hInstance = ThisModule();
    formClass.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    formClass.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);  // the system's brush
    formClass.lpszClassName = kFormClassName;
    if (!RegisterClassExW(&formClass)) throw Exception("Error creating window class");
  }
  // A library's classes outlive it unless it unregisters them.
  ~TFormClass() { UnregisterClassW(kFormClassName, ThisModule()); }
  TFormClass(const TFormClass&) = delete;
  TFormClass& operator=(const TFormClass&) = delete;
};

void RegisterFormClassOnce() { static const TFormClass formClass; }

}  // namespace

// --- TForm ---

void TForm::CreateHandle() {
  InitCommonControlsOnce();
  RegisterFormClassOnce();
  TCreateParams params;
  params.Caption = Layout_.Caption;
  params.Style = kFormStyle;
  params.ExStyle = kFormExStyle;
  RECT frame{0, 0, Layout_.ClientWidth, Layout_.ClientHeight};
  AdjustWindowRectEx(&frame, params.Style, FALSE, params.ExStyle);
  params.X = Layout_.Left;
  params.Y = Layout_.Top;
  params.Width = frame.right - frame.left;
  params.Height = frame.bottom - frame.top;
  CreateParams(params);
  CreationParams_ = params;

  try {
    Font_.Reset(CreateFormFont());
    // The window procedure takes the handle at WM_NCCREATE, so that every message finds it.
    if (!CreateWindowExW(params.ExStyle, kFormClassName, Cp1251ToWide(params.Caption).c_str(),
                         params.Style & ~WS_VISIBLE, params.X, params.Y, params.Width, params.Height,
                         params.WndParent, nullptr, ThisModule(), this))
      throw Exception("Error creating window");
    DialogKeys().Add(Handle());
    for (TControl* control : InTabOrder()) control->CreateWindowIn(Handle(), Font_.Get());
    ApplyTabOrder();
    for (TControl* control : Controls_) control->Connect();
  } catch (...) {
    DestroyHandle();
    throw;
  }
}

void TForm::DestroyHandle() {
  Window_.Reset();
  Font_.Reset();
  CreationParams_.reset();
}

// Each control in turn goes right below the one before it.
void TForm::ApplyTabOrder() {
  HWND previous = HWND_TOP;
  for (TControl* control : InTabOrder()) {
    if (!control->Handle()) continue;
    SetWindowPos(control->Handle(), previous, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    previous = control->Handle();
  }
}

std::intptr_t TForm::HandleMessage(HWND window, unsigned message, std::uintptr_t wParam,
                                   std::intptr_t lParam) {
  switch (message) {
    case WM_COMMAND:
      if (lParam)
        if (TControl* control = FindControl(LOWORD(wParam))) control->Notify(HIWORD(wParam));
      return 0;

    // Enter, through IsDialogMessageW: the focused push button, else the default one.
    case DM_GETDEFID: {
      const HWND focus = GetFocus();
      TButton* focused = nullptr;
      TButton* byDefault = nullptr;
      for (TControl* control : Controls_)
        if (auto* button = dynamic_cast<TButton*>(control)) {
          if (button->Handle() && button->Handle() == focus) focused = button;
          if (button->Default() && !byDefault) byDefault = button;
        }
      TButton* pressed = focused ? focused : byDefault;
      return pressed ? MAKELRESULT(pressed->Id(), DC_HASDEFID) : 0;
    }

    // The focus goes back to where it was, or to the first control in the tab order (to the
    // form itself when none can take it).
    case WM_ACTIVATE:
      if (LOWORD(wParam) == WA_INACTIVE) {
        if (const HWND focus = GetFocus(); focus && IsChild(window, focus)) Focus_ = focus;
      } else {
        if (!Focus_ || !IsChild(window, Focus_) || !IsWindowEnabled(Focus_) || !IsWindowVisible(Focus_))
          Focus_ = GetNextDlgTabItem(window, nullptr, FALSE);
        SetFocus(Focus_ ? Focus_ : window);
      }
      return 0;

    case WM_CLOSE:
      Close();
      return 0;

    // Whoever destroys the window (this form, or its owner going), the children go with it.
    case WM_DESTROY:
      Visible_ = false;
      Focus_ = nullptr;
      for (TControl* control : Controls_) {
        control->ReadBack();
        control->Window_.Detach();
      }
      return 0;

    case WM_NCDESTROY:
      DialogKeys().Remove(window);
      SetWindowLongPtrW(window, GWLP_USERDATA, 0);
      Window_.Detach();
      Font_.Reset();  // the children are gone too
      CreationParams_.reset();
      break;
  }
  return DefWindowProcW(window, message, wParam, lParam);
}

// --- TControl ---

void TControl::CreateWindowIn(HWND parent, HFONT font) {
  const DWORD style = WS_CHILD | Style() | (Visible_ ? WS_VISIBLE : 0) | (Enabled_ ? 0 : WS_DISABLED);
  const HWND window = CreateWindowExW(
      ExStyle(), ClassName(), Cp1251ToWide(Text_).c_str(), style, Bounds_.Left, Bounds_.Top, Bounds_.Width,
      Bounds_.Height, parent, reinterpret_cast<HMENU>(static_cast<INT_PTR>(Id_)), ThisModule(), nullptr);
  if (!window) throw Exception("Error creating window");
  Window_.Reset(window);
  SendMessageW(window, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
}

}  // namespace platform
