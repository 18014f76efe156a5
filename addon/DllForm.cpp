#include "addon/DllForm.h"

#include "addon/M2CustomAddon.h"

void TDllForm::CreateParams(platform::TCreateParams& params) {
  TForm::CreateParams(params);
  // For a top-level window the parent given here becomes its owner.
  if (HostMainWindow) params.WndParent = HostMainWindow;
}

// The platform's constructor runs first; only a fully made window is registered.
TM2AddonForm::TM2AddonForm() : AddOn_(CurrentAddOn) {
  if (AddOn_) AddOn_->AddWindow(this);
}

TM2AddonForm::~TM2AddonForm() {
  if (AddOn_) AddOn_->RemoveWindow(this);
}
