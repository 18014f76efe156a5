// An allocation of the test program that fails: the program's own operator new throws, once, at
// a chosen allocation of at least a given size after the fault is armed. Real work of the
// reference host then fails as it does when memory runs out, in both builds.
#pragma once

#include <cstddef>

namespace refhost::testing {

enum class AllocationFailure {
  OutOfMemory,     // std::bad_alloc
  OtherException,  // a std::runtime_error with kOtherFailureText
};

inline constexpr char kOtherFailureText[] = "The allocator broke down";

// Armed for its lifetime, one at a time: the allocation of at least atLeastBytes that comes
// after `skipped` such allocations fails.
class FailingAllocation {
 public:
  explicit FailingAllocation(AllocationFailure failure, std::size_t atLeastBytes = 0,
                             std::size_t skipped = 0);
  ~FailingAllocation();
  FailingAllocation(const FailingAllocation&) = delete;
  FailingAllocation& operator=(const FailingAllocation&) = delete;

  // Whether an allocation failed.
  bool Fired() const;
};

}  // namespace refhost::testing
