// Reference counts checked from outside an object, as a caller sees them: through IUnknown, or
// through a method table laid out by hand (an object whose member `table` points at a table
// beginning with QueryInterface, AddRef and Release, each taking the object first).
//
//   EXPECT_REFCOUNT(object, 2u);        // one AddRef and one Release, answering 3 and then 2
//   EXPECT_RELEASE_LEAVES(object, 0u);  // one Release, answering 0
//
// Both report a failure at the line of the caller and take a message with <<.
#pragma once

#include <gtest/gtest.h>

namespace testsupport {

template <class Object>
auto AddRefOf(Object* object) {
  if constexpr (requires { object->table->AddRef(object); })
    return object->table->AddRef(object);
  else
    return object->AddRef();
}

template <class Object>
auto ReleaseOf(Object* object) {
  if constexpr (requires { object->table->Release(object); })
    return object->table->Release(object);
  else
    return object->Release();
}

// The count read as COM's own tests read it: the object must answer AddRef with one more than
// `expected` and the Release that follows with `expected`. Leaves the count as it was.
template <class Object>
::testing::AssertionResult HasRefCount(const char* objectText, const char*, Object* object,
                                       unsigned long expected) {
  const unsigned long added = AddRefOf(object);
  const unsigned long released = ReleaseOf(object);
  if (added == expected + 1 && released == expected) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure()
         << objectText << " should hold " << expected << " reference(s): AddRef answered " << added
         << ", Release " << released;
}

// One Release, which must answer `expected`.
template <class Object>
::testing::AssertionResult ReleaseLeaves(const char* objectText, const char*, Object* object,
                                         unsigned long expected) {
  const unsigned long left = ReleaseOf(object);
  if (left == expected) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure()
         << "Release of " << objectText << " answered " << left << ", expected " << expected;
}

}  // namespace testsupport

#define EXPECT_REFCOUNT(object, expected) EXPECT_PRED_FORMAT2(::testsupport::HasRefCount, object, expected)
#define EXPECT_RELEASE_LEAVES(object, expected) \
  EXPECT_PRED_FORMAT2(::testsupport::ReleaseLeaves, object, expected)
