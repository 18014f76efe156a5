// The base classes of the add-on's windows: owned by the host's main window, and registered
// with the current add-on object, which destroys them at detach and when it is destroyed.
#pragma once

#include "platform/Forms.h"

class TM2CustomAddon;

// A form whose window is owned by the host's main window while the add-on is attached.
class TDllForm : public platform::TForm {
 protected:
  void CreateParams(platform::TCreateParams& params) override;
};

// A form registered with the add-on object that was current when it was made.
class TM2AddonForm : public TDllForm {
 public:
  TM2AddonForm();
  ~TM2AddonForm() override;

  TM2CustomAddon* AddOn() const { return AddOn_; }

 private:
  TM2CustomAddon* AddOn_;
};
