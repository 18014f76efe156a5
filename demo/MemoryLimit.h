// A ceiling on what the program's own allocations may hold at once (`--memory-limit MB`).
// Past it, operator new throws std::bad_alloc exactly as when the address space runs out, so
// that a session shows, on any machine, how it ends on one with less memory to spare. The
// library keeps its own heap and is not counted.
#pragma once

#include <cstddef>

namespace demo {

// 0: no ceiling (the default).
void SetMemoryLimit(std::size_t bytes);

}  // namespace demo
