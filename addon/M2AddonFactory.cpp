/*
 * Links an add-on object and its class factory in both directions, so that whichever dies first
 * clears the other's pointer.
 */
#include "addon/M2AddonFactory.h"

#include "addon/M2AddonProxy.h"
#include "addon/M2CustomAddon.h"

TM2AddonFactory::TM2AddonFactory(TM2CustomAddon& addOn)
    : TComObjectFactory(addOn.Info().Guid, addOn.Caption()), AddOn(&addOn) {}

TM2AddonFactory::~TM2AddonFactory() {
  if (!AddOn) return;
  // Emptied first, because the add-on's destructor writes through it.
  AddOn->Factory = nullptr;
  delete AddOn;
}

platform::TComObjectBase* TM2AddonFactory::CreateComObject(IUnknown* outer) {
  return new TM2AddonProxy(outer, AddOn);
}
