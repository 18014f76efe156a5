/*
 * Checks when a cache of an object's drawing paths may reuse an entry and when it must make it
 * anew. Both tests ask repeatedly for index 0 and pass a callback that counts its own calls, so
 * reuse shows as a count that stands still. The second test covers the cached largest frame and
 * trimming too.
 */
#include <gtest/gtest.h>

#include <memory>

#include "demo/interactive/DrawCache.h"

namespace demo {
namespace {

// Shares the given vector instead of copying it, so two objects built from the same pointer have
// identical points by address.
refhost::SharedObject ObjectOf(std::shared_ptr<const std::vector<TM2Point>> points,
                               std::string style = "area") {
  return {"1", "L", {{std::move(points), std::move(style)}}, std::make_shared<refhost::Attributes>()};
}

// Counts how often the paths are made: a stale entry would be used without making them.
struct Counting {
  int Made = 0;
  void operator()(ObjectPaths& paths) {
    ++Made;
    // Stamps the paths with the number of the making that filled them; front() would still show an
    // older stamp if stale contents were left in place.
    paths.AreaCounts.push_back(Made);
  }
};

TEST(DrawCacheTest, KeptOnlyForTheSameShapesAndTransform) {
  auto points =
      std::make_shared<const std::vector<TM2Point>>(std::vector<TM2Point>{{1, 0, 0, {}}, {1, 1, 1, {}}});
  const refhost::SharedObject object = ObjectOf(points);
  const refhost::ViewTransform at{0, 0, 1};
  DrawCache cache;
  Counting count;
  cache.Paths(0, object, at, count);
  EXPECT_EQ(cache.Paths(0, object, at, count).AreaCounts.front(), 1);  // the same frame again: kept

  struct Case {
    const char* What;
    refhost::SharedObject Object;
    refhost::ViewTransform At;
  };
  const Case cases[] = {
      {"a pan", object, {0.5, 0, 1}},
      {"a zoom", object, {0, 0, 2}},
      {"points replaced by equal ones", ObjectOf(std::make_shared<const std::vector<TM2Point>>(*points)), at},
      {"another style", ObjectOf(points, "line"), at},
      {"a shape more",
       [&] {
         refhost::SharedObject more = object;
         more.Shapes.push_back(object.Shapes[0]);
         return more;
       }(),
       at},
  };
  for (const Case& c : cases) {
    const int before = count.Made;
    cache.Paths(0, object, at, count);  // back to the first state
    // Read after the reset, which may itself make paths: the pan goes from 1 to 2, then the zoom's
    // reset may make 3 and the zoom 4.
    const int made = count.Made;
    EXPECT_EQ(cache.Paths(0, c.Object, c.At, count).AreaCounts.front(), made + 1) << c.What;
    EXPECT_GT(count.Made, before) << c.What;
  }
}

TEST(DrawCacheTest, AFreedVectorAtTheSameAddressIsNotTakenForTheOld) {
  DrawCache cache;
  Counting count;
  const refhost::ViewTransform at{0, 0, 1};
  auto points = std::make_shared<const std::vector<TM2Point>>(std::vector<TM2Point>{{1, 0, 0, {}}});
  const void* address = points.get();
  cache.Paths(0, ObjectOf(points), at, count);
  // The temporary object is already gone, so this drops the test's last reference to the vector.
  points.reset();
  // Whatever the allocator gives back, an object whose points were freed is stale.
  auto again = std::make_shared<const std::vector<TM2Point>>(std::vector<TM2Point>{{1, 5, 5, {}}});
  (void)address;
  cache.Paths(0, ObjectOf(again), at, count);
  EXPECT_EQ(count.Made, 2);
  std::optional<refmap::Frame> found = refmap::Frame{0, 0, 1, 1};
  int finds = 0;
  const auto find = [&](const refhost::SharedObject&) {
    ++finds;
    return found;
  };
  cache.Largest(0, ObjectOf(again), find);
  // A new object sharing the same vector still gets the kept answer, so the finder runs once.
  cache.Largest(0, ObjectOf(again), find);
  EXPECT_EQ(finds, 1);
  cache.Trim(0);
  EXPECT_EQ(cache.Size(), 0u);
}

}  // namespace
}  // namespace demo
