#include "demo/interactive/SavePrompt.h"

#include <string_view>

#include "platform/Handle.h"

namespace demo {

namespace {

// Names the buttons of the message box that this thread is about to show.
LRESULT CALLBACK NameButtons(int code, WPARAM wParam, LPARAM lParam) {
  if (code == HCBT_ACTIVATE) {
    const auto box = reinterpret_cast<HWND>(wParam);
    wchar_t kind[16] = {};
    GetClassNameW(box, kind, 16);
    if (std::wstring_view(kind) == L"#32770") {
      SetDlgItemTextW(box, IDYES, L"Да");
      SetDlgItemTextW(box, IDNO, L"Нет");
      SetDlgItemTextW(box, IDCANCEL, L"Отмена");
      SetDlgItemTextW(box, IDOK, L"ОК");
    }
  }
  return CallNextHookEx(nullptr, code, wParam, lParam);
}

}  // namespace

int AskToSaveChanges(HWND owner) {
  const platform::THookHandle hook(SetWindowsHookExW(WH_CBT, &NameButtons, nullptr, GetCurrentThreadId()));
  return MessageBoxW(owner, L"Сохранить изменения карты?", L"refhost", MB_YESNOCANCEL | MB_ICONQUESTION);
}

void ShowFileFailure(HWND owner, const std::wstring& text) {
  const platform::THookHandle hook(SetWindowsHookExW(WH_CBT, &NameButtons, nullptr, GetCurrentThreadId()));
  MessageBoxW(owner, text.c_str(), L"refhost", MB_OK | MB_ICONERROR);
}

}  // namespace demo
