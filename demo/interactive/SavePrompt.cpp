/*
 * Shows the message boxes about map files with Russian button captions, and words the reasons why
 * a file could not be opened or saved. The captions are set by a hook on the calling thread that
 * is installed just before each box is shown. The failure texts name the file and add a reason,
 * chosen by the failed step for an EFileError and taken from what() for other exceptions.
 */
#include "demo/interactive/SavePrompt.h"

#include <string_view>

#include "demo/SessionFiles.h"
#include "platform/Handle.h"
#include "platform/text.h"

namespace demo {

namespace {

// Names the buttons of the message box that this thread is about to show.
LRESULT CALLBACK NameButtons(int code, WPARAM wParam, LPARAM lParam) {
  // Sent when a window is about to be activated; a message box has its buttons by then, but the
  // user has not yet seen it.
  if (code == HCBT_ACTIVATE) {
    const auto box = reinterpret_cast<HWND>(wParam);
    wchar_t kind[16] = {};
    GetClassNameW(box, kind, 16);
    // The system's class for dialog boxes; the hook hears of the thread's other windows too, and
    // these keep their texts.
    if (std::wstring_view(kind) == L"#32770") {
      // Setting the text of a button the box lacks just fails, so one list serves both kinds of
      // box.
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
  // Esc or the close button gives IDCANCEL, the same as the third button.
  return MessageBoxW(owner, L"Сохранить изменения карты?", L"refhost", MB_YESNOCANCEL | MB_ICONQUESTION);
}

void ShowFileFailure(HWND owner, const std::wstring& text) {
  const platform::THookHandle hook(SetWindowsHookExW(WH_CBT, &NameButtons, nullptr, GetCurrentThreadId()));
  MessageBoxW(owner, text.c_str(), L"refhost", MB_OK | MB_ICONERROR);
}

namespace {

std::wstring ReasonOf(const std::exception& error) {
  const auto* fileError = dynamic_cast<const EFileError*>(&error);
  if (!fileError) return platform::Utf8ToWide(error.what());
  switch (fileError->FailedStep()) {
    case EFileError::Step::Read:
      return L"Файл нельзя прочитать: его нет, он закрыт для чтения или слишком велик.";
    case EFileError::Step::CreateBeside:
      return L"Рядом с ним нельзя создать файл: папка закрыта для записи.";
    case EFileError::Step::Write:
      return L"Запись прервалась: на диске нет места или он недоступен.";
    case EFileError::Step::Replace:
      return L"Его нельзя заменить: он занят другой программой, закрыт для записи или это папка.";
  }
  return platform::Utf8ToWide(error.what());
}

}  // namespace

std::wstring OpenFailureText(const std::filesystem::path& file, const std::exception& error) {
  return L"Файл не открыт как карта GeoJSON:\n" + file.wstring() + L"\n\n" + ReasonOf(error);
}

std::wstring SaveFailureText(const std::filesystem::path& file, const std::exception& error) {
  std::wstring text = L"Карта не сохранена в файл\n" + file.wstring() + L"\n\n";
  std::error_code ignored;
  // A bare name such as map.json has an empty parent path, so the current folder is checked
  // instead. With the error code, a folder that can't be queried counts as missing rather than
  // throwing. This check comes first because ReasonOf would put a failed creation down to a
  // write-protected folder.
  if (!std::filesystem::is_directory(file.parent_path().empty() ? "." : file.parent_path(), ignored))
    return text + L"Нет такой папки.";
  return text + ReasonOf(error);
}

}  // namespace demo
