// One of the host's interfaces asked of an object, with the reference the answer brings: the
// test fails, naming the interface, when QueryInterface does not answer S_OK.
#pragma once

#include <gtest/gtest.h>

#include "platform/InterfacePtr.h"
#include "platform/com.h"

namespace testsupport {

template <class I>
platform::InterfacePtr<I> Query(IUnknown* object) {
  platform::InterfacePtr<I> result;
  EXPECT_EQ(object->QueryInterface(I::Iid, reinterpret_cast<void**>(result.Out())), S_OK) << I::Name;
  return result;
}

}  // namespace testsupport
