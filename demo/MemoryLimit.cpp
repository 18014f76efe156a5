#include "demo/MemoryLimit.h"

#include <malloc.h>

#include <atomic>
#include <cstdlib>
#include <new>

namespace {

std::atomic<std::size_t> limit{0};
std::atomic<std::size_t> held{0};

}  // namespace

namespace demo {

void SetMemoryLimit(std::size_t bytes) { limit = bytes; }

}  // namespace demo

// The program's replacements of the global allocation functions; the array, nothrow and
// sized forms of the standard library call these.
void* operator new(std::size_t size) {
  const std::size_t ceiling = limit.load(std::memory_order_relaxed);
  if (ceiling != 0 && held.load(std::memory_order_relaxed) + size > ceiling) throw std::bad_alloc();
  void* block = std::malloc(size ? size : 1);
  if (!block) throw std::bad_alloc();
  held.fetch_add(_msize(block), std::memory_order_relaxed);
  return block;
}

void operator delete(void* block) noexcept {
  if (!block) return;
  held.fetch_sub(_msize(block), std::memory_order_relaxed);
  std::free(block);
}

void operator delete(void* block, std::size_t) noexcept { operator delete(block); }
