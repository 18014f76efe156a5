// The DLL's own GetTickCount64 for Windows XP, which the threads library's timed waits call:
// the performance counter in milliseconds, without overflow at the counts of a long uptime.
#ifdef _WIN32

#include <gtest/gtest.h>

#include <cstdint>

#include "dll/TickCount64.h"

namespace {

TEST(TickCount64, IsThePerformanceCounterInMilliseconds) {
  constexpr std::uint64_t kSecondsADay = 86'400;
  const struct {
    std::uint64_t counter;
    std::uint64_t frequency;
    std::uint64_t milliseconds;
  } cases[] = {
      {0, 3'579'545, 0},
      {3'579'545, 3'579'545, 1000},
      {3'579'544, 3'579'545, 999},  // the rest rounds down
      {5'369'317, 3'579'545, 1499},
      // 100 days at 10 MHz, and 100 days and half a millisecond at 3 GHz
      {10'000'000ull * 100 * kSecondsADay, 10'000'000, 100 * kSecondsADay * 1000},
      {3'000'000'000ull * 100 * kSecondsADay + 1'500'000, 3'000'000'000, 100 * kSecondsADay * 1000},
  };
  for (const auto& c : cases)
    EXPECT_EQ(objops::CounterMilliseconds(c.counter, c.frequency), c.milliseconds)
        << c.counter << " at " << c.frequency << " Hz";
}

}  // namespace

#endif  // _WIN32
