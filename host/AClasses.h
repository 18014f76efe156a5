// Reference-counted bases of the interface objects that the add-on hands to the host, and
// the exception raised by a failed host call.
#pragma once

#include <cstdint>
#include <tuple>

#include "platform/TObject.h"
#include "platform/com.h"
#include "platform/exceptions.h"

// A failed host call; the message is the host's error text.
class EHResultError : public platform::Exception {
 public:
  using Exception::Exception;
};

// IUnknown for an object that implements the host interfaces Interfaces..., each of which
// declares its identifier as Iid. The object counts its own references unless it has a
// controlling object, to which it then delegates all three IUnknown methods.
template <class... Interfaces>
class TAggregatedInterface : public platform::TObject, public Interfaces... {
  static_assert(sizeof...(Interfaces) >= 1);

 public:
  explicit TAggregatedInterface(IUnknown* controller) : Controller(controller) {}

  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override {
    if (Controller) return Controller->QueryInterface(iid, object);
    if (!object) return E_POINTER;
    *object = nullptr;
    if (iid == IID_IUnknown) {
      *object = static_cast<IUnknown*>(static_cast<FirstInterface*>(this));
    } else {
      ((iid == Interfaces::Iid && !*object ? void(*object = static_cast<Interfaces*>(this)) : void()), ...);
    }
    if (!*object) return E_NOINTERFACE;
    AddRef();
    return S_OK;
  }

  ULONG STDMETHODCALLTYPE AddRef() override {
    if (Controller) return Controller->AddRef();
    return static_cast<ULONG>(++RefCount);
  }

  ULONG STDMETHODCALLTYPE Release() override {
    if (Controller) return Controller->Release();
    const std::int32_t count = --RefCount;
    if (count <= 0) FinalRelease();
    return static_cast<ULONG>(count);
  }

  std::int32_t CurrentRefCount() const { return RefCount; }

 protected:
  // Runs when the own count falls to 0 or below; frees the object.
  virtual void FinalRelease() { delete this; }

 private:
  using FirstInterface = std::tuple_element_t<0, std::tuple<Interfaces...>>;

  std::int32_t RefCount = 0;  // changed without atomics: the host calls on one thread
  IUnknown* Controller;       // not counted: the controller outlives this object
};

// An interface object that counts its own references.
template <class... Interfaces>
class TInterface : public TAggregatedInterface<Interfaces...> {
 public:
  TInterface() : TAggregatedInterface<Interfaces...>(nullptr) {}
};

// An interface object whose final release frees its owner; the owner frees the interface
// object in its own destructor. Without an owner it frees itself.
template <class... Interfaces>
class TControlledInterface : public TInterface<Interfaces...> {
 public:
  explicit TControlledInterface(platform::TObject* owner) : Owner(owner) {}

 protected:
  void FinalRelease() override {
    if (Owner)
      delete Owner;
    else
      TInterface<Interfaces...>::FinalRelease();
  }

 private:
  platform::TObject* Owner;
};
