// A step of the scenario that did not see what it expected, and the waiting that ends in one.
#pragma once

#include <chrono>
#include <functional>
#include <stdexcept>
#include <string>

namespace driver {

// What was expected and what was seen instead, in one message.
class StepFailure : public std::runtime_error {
 public:
  StepFailure(const std::string& expected, const std::string& seen)
      : std::runtime_error("expected " + expected + "; seen " + seen) {}
};

inline void Expect(bool holds, const std::string& expected, const std::string& seen) {
  if (!holds) throw StepFailure(expected, seen);
}

using Seconds = std::chrono::duration<double>;
inline constexpr Seconds kPatience{15.0};

// Polls the condition (every 10 ms) until it holds or the time is up; whether it held. The
// other program answers input in its own time: every check of what it shows waits.
bool HoldsWithin(const std::function<bool()>& condition, Seconds patience = kPatience);

// The same, failing with what was expected and what `seen` describes at the end.
void WaitUntil(const std::function<bool()>& condition, const std::string& expected,
               const std::function<std::string()>& seen, Seconds patience = kPatience);

}  // namespace driver
