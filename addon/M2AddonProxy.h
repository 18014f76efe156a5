// The COM object behind IM2AddOn: every call goes to the add-on object's operation of the
// same name, under the guard that reports failures to the host's error service under the
// add-on's caption and answers E_FAIL.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "host/M2Interfaces.h"
#include "platform/ComServer.h"

class TM2CustomAddon;

class TM2AddonProxy : public platform::TComObject<IM2AddOn> {
 public:
  // Forwards to addOn, without holding a count on it; outer, if given, aggregates the proxy.
  TM2AddonProxy(IUnknown* outer, TM2CustomAddon* addOn);

  // A null buffer or out location answers E_POINTER.
  /* 1 */ HRESULT STDMETHODCALLTYPE GetInfo(TM2AddOnInfo* info) override;
  /* 2 */ HRESULT STDMETHODCALLTYPE Attach(IUnknown* host) override;
  /* 3 */ HRESULT STDMETHODCALLTYPE Detach() override;
  /* 4 */ HRESULT STDMETHODCALLTYPE GetMacros(IM2MacroAttrsList** list) override;
  /* 5 */ HRESULT STDMETHODCALLTYPE ExecuteMacro(std::int32_t id, std::int32_t param) override;
  /* 6 */ HRESULT STDMETHODCALLTYPE Notify(std::int32_t value1, std::int32_t value2) override;
  // S_OK when the add-on object wrote the bitmap, S_FALSE when it did not.
  /* 7 */ HRESULT STDMETHODCALLTYPE SaveBitmap(IStream* stream, HBITMAP bitmap) override;

 private:
  // The add-on object; raises when it has been destroyed since.
  TM2CustomAddon& AddOn() const;

  std::weak_ptr<TM2CustomAddon> addOn_;
  std::string caption_;  // the error source, still known when the add-on object is gone
};
