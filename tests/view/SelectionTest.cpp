// The selection tool's clicks and bands, and a map put back with fewer objects.
#include <gtest/gtest.h>

#include "demo/interactive/Selection.h"

namespace demo {
namespace {

using Items = std::set<std::size_t>;

// One selection is carried through the whole table, so each step starts from the set the previous
// one left, and reordering steps changes what they should give.
TEST(Selection, ClicksAndBands) {
  Selection selection;
  struct Step {
    const char* What;
    std::function<bool(Selection&)> Do;
    Items Expected;
    // What the call returns: true only if the set differs afterwards, so a repeated click on 3
    // gives false.
    bool Changed;
  };
  const Step steps[] = {
      {"click 3", [](Selection& s) { return s.Click(3, false); }, {3}, true},
      {"click 3 again", [](Selection& s) { return s.Click(3, false); }, {3}, false},
      {"shift-click 5", [](Selection& s) { return s.Click(5, true); }, {3, 5}, true},
      {"shift-click 3 takes it away", [](Selection& s) { return s.Click(3, true); }, {5}, true},
      {"shift-click nothing", [](Selection& s) { return s.Click(std::nullopt, true); }, {5}, false},
      {"band adds",
       [](Selection& s) {
         // 5 is already selected and stays, where a shift-click on it would take it away.
         return s.Band({1, 5}, true);
       },
       {1, 5},
       true},
      {"band replaces",
       [](Selection& s) {
         return s.Band({7, 8}, false);
       },
       {7, 8},
       true},
      {"fewer objects", [](Selection& s) { return s.Keep(8); }, {7}, true},
      {"click nothing", [](Selection& s) { return s.Click(std::nullopt, false); }, {}, true},
      {"clear when empty", [](Selection& s) { return s.Clear(); }, {}, false},
  };
  for (const Step& step : steps) {
    // This line runs the step, so it must precede the check of the items.
    EXPECT_EQ(step.Do(selection), step.Changed) << step.What;
    EXPECT_EQ(selection.Items(), step.Expected) << step.What;
  }
}

}  // namespace
}  // namespace demo
