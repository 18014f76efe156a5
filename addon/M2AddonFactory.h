// The class factory of an add-on object: registered in the library's table of classes under
// the add-on's class identifier, with its caption as description, it makes the proxies
// through which the host calls the add-on object.
#pragma once

#include "platform/ComServer.h"

class TM2CustomAddon;

class TM2AddonFactory : public platform::TComObjectFactory {
 public:
  // Made by the add-on object's constructor.
  explicit TM2AddonFactory(TM2CustomAddon& addOn);
  // Destroys the add-on object too, if it is still alive, after unlinking it.
  ~TM2AddonFactory() override;

  // The add-on object served; null once it is destroyed.
  TM2CustomAddon* AddOn = nullptr;

 protected:
  platform::TComObjectBase* CreateComObject(IUnknown* outer) override;
};
