// When a long open or save shows its progress: only after a second, never for one that is
// complete by then, and once it is shown again only when the percentage changes.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <vector>

#include "demo/interactive/ProgressPace.h"

namespace demo {
namespace {

using std::chrono::milliseconds;
using Step = ProgressPace::Step;

TEST(ProgressPace, ShownAfterASecondThenOnlyWhenThePercentageChanges) {
  const struct {
    milliseconds Elapsed;
    std::uint64_t Done, Total;
    Step Expected;
    int Percent;  // after the step
  } calls[] = {
      {milliseconds(0), 0, 1000, Step::Wait, 0},
      {milliseconds(400), 300, 1000, Step::Wait, 0},
      {milliseconds(1000), 500, 1000, Step::Wait, 0},  // a second is not more than a second
      {milliseconds(1001), 510, 1000, Step::Show, 51},
      {milliseconds(1100), 519, 1000, Step::Wait, 51},  // still 51 %
      {milliseconds(1200), 520, 1000, Step::Update, 52},
      {milliseconds(1300), 990, 1000, Step::Update, 99},
      {milliseconds(1400), 1000, 1000, Step::Update, 100},
      {milliseconds(1500), 1000, 1000, Step::Wait, 100},
  };
  ProgressPace pace;
  for (const auto& call : calls) {
    SCOPED_TRACE(call.Elapsed.count());
    EXPECT_EQ(pace.At(call.Elapsed, call.Done, call.Total), call.Expected);
    EXPECT_EQ(pace.Percent(), call.Percent);
  }
  EXPECT_TRUE(pace.Shown());
}

TEST(ProgressPace, AQuickOrFinishedOperationIsNeverShown) {
  ProgressPace quick;
  for (std::uint64_t done = 0; done <= 100; done += 10)
    EXPECT_EQ(quick.At(milliseconds(done * 9), done, 100), Step::Wait);
  EXPECT_FALSE(quick.Shown());

  // Told first after the delay, but complete: a window would only flash.
  ProgressPace late;
  EXPECT_EQ(late.At(milliseconds(5000), 100, 100), Step::Wait);
  EXPECT_EQ(late.At(milliseconds(5000), 0, 0), Step::Wait);
  EXPECT_FALSE(late.Shown());
}

TEST(ProgressPace, PercentIsRoundedDownAndNeverGoesBack) {
  EXPECT_EQ(PercentOf(0, 0), 100);
  EXPECT_EQ(PercentOf(1, 3), 33);
  EXPECT_EQ(PercentOf(2, 3), 66);
  EXPECT_EQ(PercentOf(5, 3), 100);
  EXPECT_EQ(PercentOf(UINT64_MAX / 3, UINT64_MAX), 33) << "no overflow";

  ProgressPace pace(milliseconds(0));
  EXPECT_EQ(pace.At(milliseconds(1), 60, 100), Step::Show);
  EXPECT_EQ(pace.At(milliseconds(2), 40, 100), Step::Wait) << "a step back is not shown";
  EXPECT_EQ(pace.Percent(), 60);
}

}  // namespace
}  // namespace demo
