// The replaced global operator new and delete of the Win32 benchmark program. Each block has a
// header of 16 bytes before it, which keeps the 16-byte alignment and says where it came from:
// a pool of one size class (a freed block waits for the next of its class and is never given
// back), or the C library's heap (_aligned_malloc, with --system-heap or a larger alignment).
// Blocks of up to 64 KB are carved from chunks of 4 MB; larger ones, up to 1 GB, are reserved
// one by one. Kept, the large blocks of a contour's growth and of a map's copy are ready again
// for the next run: given back, every run pays again a page fault for each 4 KB it writes.
#include "tests/benchmarks/HostHeap.h"

#include <windows.h>
// after windows.h
#include <malloc.h>

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <new>

namespace {

constexpr std::size_t kHeader = 16;
constexpr std::size_t kLargestCarved = 64 * 1024;
constexpr std::size_t kLargestPooled = 1024 * 1024 * 1024;
constexpr std::size_t kChunk = 4 * 1024 * 1024;
constexpr std::uint32_t kSystem = 0xFFFFFFFF;

struct alignas(16) Header {
  std::uint32_t Class;
  void* Original;  // the C library's block, for kSystem
};
static_assert(sizeof(Header) == kHeader);

// Sizes with the header: multiples of 16 up to 256, then four classes to each power of two.
constexpr std::size_t kClasses = 16 + 4 * 22;
constexpr std::array<std::size_t, kClasses> ClassSizes() {
  std::array<std::size_t, kClasses> sizes{};
  std::size_t i = 0;
  for (std::size_t size = 16; size <= 256; size += 16) sizes[i++] = size;
  for (std::size_t power = 256; power < kLargestPooled; power *= 2)
    for (std::size_t quarter = 5; quarter <= 8; ++quarter) sizes[i++] = power / 4 * quarter;
  return sizes;
}
constexpr std::array<std::size_t, kClasses> kClassSizes = ClassSizes();
static_assert(kClassSizes.back() == kLargestPooled);

std::uint32_t ClassOf(std::size_t size) {
  std::uint32_t low = 0, high = kClasses - 1;
  while (low < high) {
    const std::uint32_t middle = (low + high) / 2;
    if (kClassSizes[middle] < size)
      low = middle + 1;
    else
      high = middle;
  }
  return low;
}

struct FreeBlock {
  FreeBlock* Next;
};

// A spin lock: the program's threads hardly ever meet here, and Wine's SRW lock calls into
// ntdll twice a block and wakes waiters on every release (a fifth of a click's host calls over
// objects of 100 points).
std::atomic_flag lock = ATOMIC_FLAG_INIT;
FreeBlock* freeBlocks[kClasses] = {};
char* chunkNext = nullptr;
char* chunkEnd = nullptr;
bool systemHeap = false;

class Locked {
 public:
  Locked() {
    while (lock.test_and_set(std::memory_order_acquire)) SwitchToThread();
  }
  ~Locked() { lock.clear(std::memory_order_release); }
  Locked(const Locked&) = delete;
  Locked& operator=(const Locked&) = delete;
};

void* FromSystem(std::size_t size, std::size_t alignment) {
  alignment = alignment < kHeader ? kHeader : alignment;
  char* const original = static_cast<char*>(_aligned_malloc(size + alignment, alignment));
  if (!original) return nullptr;
  char* const block = original + alignment;
  *reinterpret_cast<Header*>(block - kHeader) = {kSystem, original};
  return block;
}

// A block of a class that has none waiting; the lock is held.
char* NewBlock(std::size_t classSize) {
  if (classSize > kLargestCarved)
    return static_cast<char*>(VirtualAlloc(nullptr, classSize, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE));
  if (!chunkNext || static_cast<std::size_t>(chunkEnd - chunkNext) < classSize) {
    chunkNext = static_cast<char*>(VirtualAlloc(nullptr, kChunk, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE));
    if (!chunkNext) return nullptr;
    chunkEnd = chunkNext + kChunk;
  }
  char* const block = chunkNext;
  chunkNext += classSize;
  return block;
}

void* FromPool(std::size_t size) {
  const std::uint32_t sizeClass = ClassOf(size + kHeader);
  char* block;
  {
    const Locked locked;
    if (FreeBlock* const reused = freeBlocks[sizeClass]) {
      freeBlocks[sizeClass] = reused->Next;
      block = reinterpret_cast<char*>(reused);
    } else {
      block = NewBlock(kClassSizes[sizeClass]);
      if (!block) return nullptr;
    }
  }
  reinterpret_cast<Header*>(block)->Class = sizeClass;
  return block + kHeader;
}

void* Allocate(std::size_t size, std::size_t alignment) {
  if (size == 0) size = 1;
  void* const block = systemHeap || alignment > kHeader || size > kLargestPooled - kHeader
                          ? FromSystem(size, alignment)
                          : FromPool(size);
  if (!block) throw std::bad_alloc();
  return block;
}

void Free(void* block) noexcept {
  if (!block) return;
  char* const start = static_cast<char*>(block) - kHeader;
  // Read before the link to the next free block overwrites it.
  const Header header = *reinterpret_cast<const Header*>(start);
  if (header.Class == kSystem) {
    _aligned_free(header.Original);
    return;
  }
  auto* const freed = reinterpret_cast<FreeBlock*>(start);
  const Locked locked;
  freed->Next = freeBlocks[header.Class];
  freeBlocks[header.Class] = freed;
}

}  // namespace

namespace hostheap {

void UseSystemHeap() { systemHeap = true; }
bool UsingSystemHeap() { return systemHeap; }

}  // namespace hostheap

void* operator new(std::size_t size) { return Allocate(size, kHeader); }
void* operator new[](std::size_t size) { return Allocate(size, kHeader); }
void* operator new(std::size_t size, std::align_val_t alignment) {
  return Allocate(size, static_cast<std::size_t>(alignment));
}
void* operator new[](std::size_t size, std::align_val_t alignment) {
  return Allocate(size, static_cast<std::size_t>(alignment));
}
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
  try {
    return Allocate(size, kHeader);
  } catch (...) {
    return nullptr;
  }
}
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept {
  try {
    return Allocate(size, kHeader);
  } catch (...) {
    return nullptr;
  }
}
void operator delete(void* block) noexcept { Free(block); }
void operator delete[](void* block) noexcept { Free(block); }
void operator delete(void* block, std::size_t) noexcept { Free(block); }
void operator delete[](void* block, std::size_t) noexcept { Free(block); }
void operator delete(void* block, std::align_val_t) noexcept { Free(block); }
void operator delete[](void* block, std::align_val_t) noexcept { Free(block); }
void operator delete(void* block, std::size_t, std::align_val_t) noexcept { Free(block); }
void operator delete[](void* block, std::size_t, std::align_val_t) noexcept { Free(block); }
void operator delete(void* block, const std::nothrow_t&) noexcept { Free(block); }
void operator delete[](void* block, const std::nothrow_t&) noexcept { Free(block); }
