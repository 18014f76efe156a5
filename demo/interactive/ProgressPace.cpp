#include "demo/interactive/ProgressPace.h"

#include <algorithm>

namespace demo {

int PercentOf(std::uint64_t done, std::uint64_t total) {
  if (total == 0 || done >= total) return 100;
  // done * 100 overflows only beyond 184 million terabytes, where a percent off by one is no matter.
  return static_cast<int>(total > UINT64_MAX / 100 ? done / (total / 100) : done * 100 / total);
}

ProgressPace::Step ProgressPace::At(std::chrono::milliseconds elapsed, std::uint64_t done,
                                    std::uint64_t total) {
  const int percent = PercentOf(done, total);
  if (!shown_) {
    if (elapsed <= delay_ || percent >= 100) return Step::Wait;
    shown_ = true;
    percent_ = percent;
    return Step::Show;
  }
  if (percent == percent_) return Step::Wait;
  percent_ = std::max(percent_, percent);
  return percent_ == percent ? Step::Update : Step::Wait;
}

}  // namespace demo
