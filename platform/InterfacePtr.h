// A counted interface reference: copying adds a reference, emptying or leaving scope
// releases it. Out() empties the pointer before handing its address to a call that stores a
// new reference into it. Together with the reference-counting bases, this is the only code
// that calls AddRef and Release by hand.
#pragma once

#include <utility>

#include "platform/com.h"

namespace platform {

template <class I>
class InterfacePtr {
 public:
  InterfacePtr() = default;
  InterfacePtr(std::nullptr_t) {}
  // Shares a reference held elsewhere: adds one of its own.
  explicit InterfacePtr(I* shared) : p_(shared) {
    if (p_) p_->AddRef();
  }
  InterfacePtr(const InterfacePtr& other) : InterfacePtr(other.p_) {}
  InterfacePtr(InterfacePtr&& other) noexcept : p_(std::exchange(other.p_, nullptr)) {}
  ~InterfacePtr() { Reset(); }

  InterfacePtr& operator=(InterfacePtr other) noexcept {
    std::swap(p_, other.p_);
    return *this;
  }

  // Takes over a reference that the caller already owns, without adding one.
  static InterfacePtr Adopt(I* owned) {
    InterfacePtr ptr;
    ptr.p_ = owned;
    return ptr;
  }

  // Gives up the reference without releasing it; the caller now owns it.
  I* Detach() { return std::exchange(p_, nullptr); }

  void Reset() {
    if (I* p = std::exchange(p_, nullptr)) p->Release();
  }

  // The address for an out parameter, emptied first.
  I** Out() {
    Reset();
    return &p_;
  }

  I* Get() const { return p_; }
  I* operator->() const { return p_; }
  explicit operator bool() const { return p_ != nullptr; }

 private:
  I* p_ = nullptr;
};

}  // namespace platform
