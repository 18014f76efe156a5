// A value that no callee writes: a test fills an out parameter with it before a call, so that
// after a failure it sees whether the parameter was set to null (or overwritten at all).
#pragma once

#include <cstdint>

namespace testsupport {

template <class T = void>
T* Junk() {
  return reinterpret_cast<T*>(static_cast<std::uintptr_t>(0xDEADBEEF));
}

}  // namespace testsupport
