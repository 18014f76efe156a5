// When the map window shows how far a long open or save has come: not at all while it has
// taken no more than a second, since most files open and save faster than that and a window
// that flashes up would only distract; then once, and again whenever the percentage shown
// changes. Pure arithmetic, so that the build without windows tests it.
#pragma once

#include <chrono>
#include <cstdint>

namespace demo {

class ProgressPace {
 public:
  // How long an operation runs before its progress is shown.
  static constexpr std::chrono::milliseconds kDelay{1000};

  enum class Step {
    Wait,    // nothing to show yet, or nothing new
    Show,    // show the progress now, at Percent()
    Update,  // it is shown: show Percent() instead
  };

  explicit ProgressPace(std::chrono::milliseconds delay = kDelay) : delay_(delay) {}

  // What to do when `done` of `total` is reached `elapsed` after the operation began. An
  // operation that is complete when it is first told about after the delay is never shown.
  Step At(std::chrono::milliseconds elapsed, std::uint64_t done, std::uint64_t total);

  // The percentage that the last Show or Update is of, 0 to 100.
  int Percent() const { return percent_; }
  bool Shown() const { return shown_; }

 private:
  std::chrono::milliseconds delay_;
  bool shown_ = false;
  int percent_ = 0;
};

// `done` of `total` in whole percent, rounded down, 0 to 100; 100 when the total is 0.
int PercentOf(std::uint64_t done, std::uint64_t total);

}  // namespace demo
