#include "FailingAllocation.h"

#include <atomic>
#include <cstdlib>
#include <new>
#include <stdexcept>

namespace refhost::testing {
namespace {

std::atomic<bool> armed{false};
std::atomic<bool> fired{false};
std::size_t atLeast = 0;
std::size_t skipped = 0;  // before the one that fails
AllocationFailure failure = AllocationFailure::OutOfMemory;

// Called once disarmed: the exception's own text is allocated.
[[noreturn]] void Fail() {
  fired = true;
  if (failure == AllocationFailure::OutOfMemory) throw std::bad_alloc();
  throw std::runtime_error(kOtherFailureText);
}

}  // namespace

FailingAllocation::FailingAllocation(AllocationFailure kind, std::size_t atLeastBytes, std::size_t skip) {
  failure = kind;
  atLeast = atLeastBytes;
  skipped = skip;
  fired = false;
  armed = true;
}

FailingAllocation::~FailingAllocation() { armed = false; }

bool FailingAllocation::Fired() const { return fired; }

}  // namespace refhost::testing

// The program's replacements of the global allocation functions; the array, nothrow and sized
// forms of the standard library call these.
void* operator new(std::size_t size) {
  namespace fault = refhost::testing;
  if (fault::armed.load(std::memory_order_relaxed) && size >= fault::atLeast && fault::skipped-- == 0) {
    fault::armed = false;
    fault::Fail();
  }
  void* block = std::malloc(size ? size : 1);
  if (!block) throw std::bad_alloc();
  return block;
}

void operator delete(void* block) noexcept { std::free(block); }

void operator delete(void* block, std::size_t) noexcept { std::free(block); }
