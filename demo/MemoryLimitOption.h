// The text of `--memory-limit MB`, apart from the ceiling itself (demo/MemoryLimit.h), which
// replaces the program's allocation functions and so cannot be linked into a test program.
#pragma once

#include <cstddef>
#include <optional>
#include <string_view>

namespace demo {

// The largest ceiling, in megabytes: the 4 GB address space of the 32-bit program.
inline constexpr std::size_t kMaxMemoryLimitMegabytes = 4095;

// The ceiling in bytes for a whole number of megabytes from 1 to kMaxMemoryLimitMegabytes
// written in decimal digits alone; nullopt for any other text (a sign, blanks, "5.0", "0x10").
std::optional<std::size_t> MemoryLimitBytes(std::string_view megabytes);

}  // namespace demo
