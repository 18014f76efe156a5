/*
 * Carries the host's COM calls to the add-on object inside Guarded, so that an exception there
 * becomes a failure result. The proxy keeps only a weak reference, which forwarded calls resolve
 * through AddOn() inside the guard; a call that comes after the add-on's destruction is thus
 * reported like any other failure.
 */
#include "addon/M2AddonProxy.h"

#include <cstring>
#include <utility>

#include "addon/M2CustomAddon.h"
#include "host/M2Addon.h"
#include "platform/exceptions.h"

TM2AddonProxy::TM2AddonProxy(IUnknown* outer, TM2CustomAddon* addOn) : TComObject(outer) {
  // The weak reference then stays empty, and forwarded calls fail in AddOn().
  if (!addOn) return;
  addOn_ = addOn->WeakReference();
  caption_ = addOn->Caption();
}

TM2CustomAddon& TM2AddonProxy::AddOn() const {
  const auto addOn = addOn_.lock();
  if (!addOn) throw platform::Exception("The add-on object has been destroyed");
  // The lock only tests for life: the shared pointer behind it has a deleter that does nothing, so
  // the reference returned does not prolong the object's life.
  return *addOn;
}

HRESULT TM2AddonProxy::GetInfo(TM2AddOnInfo* info) {
  if (!info) return E_POINTER;
  return Guarded(caption_, [&] {
    TM2AddOnInfo copy{};
    AddOn().GetInfo(copy);
    std::memcpy(info, &copy, sizeof copy);  // the host's buffer need not be aligned
  });
}

HRESULT TM2AddonProxy::Attach(IUnknown* host) {
  return Guarded(caption_, [&] { AddOn().Attach(host); });
}

HRESULT TM2AddonProxy::Detach() {
  return Guarded(caption_, [&] { AddOn().Detach(); });
}

HRESULT TM2AddonProxy::GetMacros(IM2MacroAttrsList** list) {
  if (!list) return E_POINTER;
  *list = nullptr;
  // Detach hands the list's reference to the host, which must release it.
  return Guarded(
      caption_, [&] { *list = AddOn().GetMacros().Detach(); },
      // Whatever the location holds after a failure is released; the caller gets null.
      [&] { InterfacePtr<IM2MacroAttrsList>::Adopt(std::exchange(*list, nullptr)); });
}

HRESULT TM2AddonProxy::ExecuteMacro(std::int32_t id, std::int32_t param) {
  return Guarded(caption_, [&] { AddOn().ExecuteMacro(id, param); });
}

HRESULT TM2AddonProxy::Notify(std::int32_t value1, std::int32_t value2) {
  return Guarded(caption_, [&] { AddOn().Notify(value1, value2); });
}

HRESULT TM2AddonProxy::SaveBitmap(IStream* stream, HBITMAP bitmap) {
  return Guarded(caption_, [&]() -> HRESULT { return AddOn().SaveBitmap(stream, bitmap) ? S_OK : S_FALSE; });
}
