/*
 * Polls a condition against a steady clock, so that a change of the system time does not alter the
 * patience.
 */
#include "tests/interactive/Failure.h"

#include <windows.h>

namespace driver {

bool HoldsWithin(const std::function<bool()>& condition, Seconds patience) {
  const auto giveUp =
      std::chrono::steady_clock::now() + std::chrono::duration_cast<std::chrono::nanoseconds>(patience);
  for (;;) {
    // Tested before the clock, so the condition runs at least once even with no patience.
    if (condition()) return true;
    if (std::chrono::steady_clock::now() > giveUp) return false;
    Sleep(10);
  }
}

void WaitUntil(const std::function<bool()>& condition, const std::string& expected,
               const std::function<std::string()>& seen, Seconds patience) {
  if (!HoldsWithin(condition, patience))
    throw StepFailure(expected + " within " + std::to_string(static_cast<int>(patience.count())) + " s",
                      seen());
}

}  // namespace driver
