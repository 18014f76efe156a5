/*
 * Turns a string of decimal digits into a count of bytes.
 */
#include "demo/MemoryLimitOption.h"

namespace demo {

std::optional<std::size_t> MemoryLimitBytes(std::string_view megabytes) {
  if (megabytes.empty()) return std::nullopt;
  std::size_t value = 0;
  for (const char c : megabytes) {
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + static_cast<std::size_t>(c - '0');
    if (value > kMaxMemoryLimitMegabytes) return std::nullopt;  // before it could wrap
  }
  if (value < 1) return std::nullopt;
  // Shifting by 20 multiplies by 1048576; the largest value, 4095, gives 4293918720, which still
  // fits 32 bits.
  return value << 20;
}

}  // namespace demo
