// Placeholder of the form layer: headless state only, until the window side lands.
#include "platform/Forms.h"

#include <utility>

namespace platform {

TForm::TForm() = default;
TForm::~TForm() = default;

void TForm::Show() {
  if (OnShow) OnShow();
}

void TForm::Close() {
  TCloseAction action = TCloseAction::Hide;
  if (OnClose) OnClose(action);
}

bool TForm::Visible() const { return false; }
HWND TForm::Handle() const { return nullptr; }
bool TForm::HandleAllocated() const { return false; }
void TForm::HandleNeeded() {}
void TForm::CreateParams(TCreateParams&) {}

#ifndef _WIN32
namespace {
std::vector<TShownMessage> shownMessages;
}

int ShowMessageBox(std::string_view text, std::string_view caption, unsigned flags) {
  shownMessages.push_back({std::string(text), std::string(caption), flags});
  return 1;
}

std::vector<TShownMessage> TakeShownMessages() { return std::exchange(shownMessages, {}); }
#else
int ShowMessageBox(std::string_view, std::string_view, unsigned) { return 1; }
#endif

}  // namespace platform
