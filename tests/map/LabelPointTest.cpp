// Where an area's label goes: inside it, about as far from its outline as any point is, on
// shapes whose bounding box's centre lies outside them; nothing, and no endless search, for
// outlines that enclose nothing.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>
#include <string>
#include <vector>

#include "demo/map/LabelPoint.h"

namespace refmap {
namespace {

using Ring = std::vector<TM2MapPoint>;

// Inside by even-odd over all rings, and the distance to the nearest of their edges.
double SignedDistance(const std::vector<Ring>& rings, TM2MapPoint p) {
  bool inside = false;
  double nearest = std::numeric_limits<double>::infinity();
  for (const Ring& ring : rings)
    for (std::size_t i = 0; i < ring.size(); ++i) {
      const TM2MapPoint a = ring[i];
      const TM2MapPoint b = ring[(i + 1) % ring.size()];
      if ((a.Y > p.Y) != (b.Y > p.Y) && p.X < a.X + (b.X - a.X) * (p.Y - a.Y) / (b.Y - a.Y)) inside = !inside;
      const double dx = b.X - a.X, dy = b.Y - a.Y;
      const double t = std::clamp(((p.X - a.X) * dx + (p.Y - a.Y) * dy) / (dx * dx + dy * dy), 0.0, 1.0);
      nearest = std::min(nearest, std::hypot(p.X - a.X - t * dx, p.Y - a.Y - t * dy));
    }
  return inside ? nearest : -nearest;
}

struct Case {
  std::string Name;
  std::vector<Ring> Rings;
  double Farthest;  // how far inside the pole lies
};

TEST(LabelPoint, LiesInsideAsFarFromTheOutlineAsAnyPoint) {
  const std::vector<Case> cases = {
      {"C, its box's centre in the gap",
       {{{0, 0}, {10, 0}, {10, 2}, {2, 2}, {2, 8}, {10, 8}, {10, 10}, {0, 10}}},
       1},
      {"U upside down", {{{0, 0}, {3, 0}, {3, 7}, {7, 7}, {7, 0}, {10, 0}, {10, 10}, {0, 10}}}, 1.5},
      {"L", {{{0, 0}, {10, 0}, {10, 2}, {2, 2}, {2, 10}, {0, 10}}}, 1},
      {"a ring whose centre is its hole",
       {{{0, 0}, {10, 0}, {10, 10}, {0, 10}}, {{2, 2}, {8, 2}, {8, 8}, {2, 8}}},
       1},
      {"a long diagonal sliver, clockwise", {{{0, 0}, {0, 1}, {100, 101}, {100, 100}}}, 0.3535},
      {"a wide flat strip far from the origin",
       {{{1e6, 5e6}, {1e6 + 1000, 5e6}, {1e6 + 1000, 5e6 + 4}, {1e6, 5e6 + 4}}},
       2},
  };
  for (const Case& c : cases) {
    const auto pole = PoleOfInaccessibility(c.Rings);
    ASSERT_TRUE(pole) << c.Name;
    const double inside = SignedDistance(c.Rings, *pole);
    EXPECT_GT(inside, 0) << c.Name << ": outside, at " << pole->X << " " << pole->Y;
    // Within the search's precision, a thousandth of the outline's larger side, of the farthest.
    double minX = INFINITY, minY = INFINITY, maxX = -INFINITY, maxY = -INFINITY;
    for (const TM2MapPoint& p : c.Rings[0]) {
      minX = std::min(minX, p.X), maxX = std::max(maxX, p.X);
      minY = std::min(minY, p.Y), maxY = std::max(maxY, p.Y);
    }
    EXPECT_GE(inside, c.Farthest - 1e-3 * std::max(maxX - minX, maxY - minY))
        << c.Name << ": at " << pole->X << " " << pole->Y;
  }
}

TEST(LabelPoint, NothingForAnOutlineThatEnclosesNothing) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  const std::vector<Case> cases = {
      {"no ring", {}, 0},
      {"an empty ring", {{}}, 0},
      {"one point", {{{1, 1}}}, 0},
      {"two points", {{{0, 0}, {5, 5}}}, 0},
      {"collinear", {{{0, 0}, {1, 1}, {2, 2}, {3, 3}}}, 0},
      {"one point repeated", {{{4, 4}, {4, 4}, {4, 4}, {4, 4}}}, 0},
      {"there and back", {{{0, 0}, {10, 0}, {20, 0}, {10, 0}}}, 0},
      {"not finite", {{{nan, 0}, {inf, 1}, {0, -inf}, {nan, nan}}}, 0},
      {"a triangle whose only finite points are two", {{{0, 0}, {nan, 5}, {5, 0}}}, 0},
  };
  for (const Case& c : cases) EXPECT_FALSE(PoleOfInaccessibility(c.Rings)) << c.Name;

  // Points that are not finite are left out of an outline that has enough of the others.
  const auto pole = PoleOfInaccessibility({{{0, 0}, {nan, 3}, {10, 0}, {10, 10}, {inf, inf}, {0, 10}}});
  ASSERT_TRUE(pole);
  EXPECT_NEAR(pole->X, 5, 0.1);
  EXPECT_NEAR(pole->Y, 5, 0.1);
}

TEST(LabelPoint, AMillionPointsSearchedOnAFewOfThem) {
  // A circle of radius 100 around (300, 400), and a C of a million points along its edges.
  Ring circle;
  for (int i = 0; i < 1'000'000; ++i) {
    const double a = 2 * std::numbers::pi * i / 1'000'000;
    circle.push_back({300 + 100 * std::cos(a), 400 + 100 * std::sin(a)});
  }
  const auto centre = PoleOfInaccessibility({circle});
  ASSERT_TRUE(centre);
  EXPECT_LT(std::hypot(centre->X - 300, centre->Y - 400), 1);

  const Ring corners = {{0, 0}, {10, 0}, {10, 2}, {2, 2}, {2, 8}, {10, 8}, {10, 10}, {0, 10}};
  Ring c;
  for (std::size_t k = 0; k < corners.size(); ++k) {
    const TM2MapPoint a = corners[k], b = corners[(k + 1) % corners.size()];
    for (int i = 0; i < 125'000; ++i)
      c.push_back({a.X + (b.X - a.X) * i / 125'000, a.Y + (b.Y - a.Y) * i / 125'000});
  }
  const auto pole = PoleOfInaccessibility({c});
  ASSERT_TRUE(pole);
  EXPECT_GE(SignedDistance({corners}, *pole), 0.9);
}

refhost::SharedShape Shape(const Ring& ring, const char* style, std::int32_t kind = kPointVertex1) {
  std::vector<TM2Point> points;
  for (const TM2MapPoint& p : ring) points.push_back({kind, p.X, p.Y, {}});
  return {std::make_shared<const std::vector<TM2Point>>(std::move(points)), style};
}

TEST(LabelPoint, AnObjectIsLabelledInsideItsLargestAreaWithItsHoles) {
  const Ring big = {{0, 0}, {10, 0}, {10, 10}, {0, 10}};
  const Ring hole = {{0.5, 0.5}, {9.5, 0.5}, {9.5, 9.5}, {0.5, 9.5}};  // leaves 19 of the largest box
  const Ring island = {{20, 0}, {25, 0}, {25, 5}, {20, 5}};
  refhost::SharedObject object{
      "1", "land", {Shape(big, "area"), Shape(hole, "hole"), Shape(island, "area")}, {}};
  const auto point = LabelPointOf(object);
  ASSERT_TRUE(point);
  EXPECT_GT(point->X, 19) << "the band round the hole encloses less than the island";
  EXPECT_GT(SignedDistance({island}, *point), 2.4);

  object.Shapes = {Shape(island, "area"), Shape(big, "area"),
                   Shape({{3, 3}, {7, 3}, {7, 7}, {3, 7}}, "hole")};
  const auto ring = LabelPointOf(object);
  ASSERT_TRUE(ring);
  EXPECT_GE(SignedDistance({big, {{3, 3}, {7, 3}, {7, 7}, {3, 7}}}, *ring), 1.4) << "around the hole";

  // Only the vertices make the outline: the attached points (kind 3) of an area do not.
  object.Shapes = {Shape(big, "area"), Shape({{50, 50}, {60, 50}}, "area", 3)};
  const auto square = LabelPointOf(object);
  ASSERT_TRUE(square);
  EXPECT_NEAR(square->X, 5, 0.1);

  // Lines and points have none.
  object.Shapes = {Shape(big, "line"), Shape({{1, 1}}, "point")};
  EXPECT_FALSE(LabelPointOf(object));
}

}  // namespace
}  // namespace refmap
