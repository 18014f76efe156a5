// The text of the reference host program's --memory-limit: plain decimal megabytes in range.
#include <gtest/gtest.h>

#include <cstddef>
#include <optional>
#include <utility>

#include "demo/MemoryLimitOption.h"

namespace demo {
namespace {

TEST(MemoryLimitOption, PlainDecimalMegabytesFromOneTo4095) {
  const std::pair<const char*, std::size_t> accepted[] = {{"1", 1}, {"8", 8}, {"0005", 5}, {"4095", 4095}};
  for (const auto& [text, megabytes] : accepted) EXPECT_EQ(MemoryLimitBytes(text), megabytes << 20) << text;
  // 99999999999999999999 is past any integer: no wrap to a small ceiling.
  for (const char* text :
       {"0", "4096", "4294967297", "99999999999999999999", "+5", "-5", " 5", "5 ", "5.0", "0x10", "", "lots"})
    EXPECT_EQ(MemoryLimitBytes(text), std::nullopt) << '"' << text << '"';
}

}  // namespace
}  // namespace demo
