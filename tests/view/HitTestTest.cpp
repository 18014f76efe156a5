// Hit testing and rubber-band selection over a small map: a parcel with a pond as a hole, a
// road, a well inside the parcel.
#include <gtest/gtest.h>

#include <memory>

#include "demo/interactive/HitTest.h"

namespace demo {
namespace {

using refhost::Point;
using refhost::SharedObject;

refhost::SharedShape ShapeOf(std::vector<TM2Point> points, std::string style) {
  return {std::make_shared<const std::vector<TM2Point>>(std::move(points)), std::move(style)};
}

std::vector<TM2Point> Square(double minX, double minY, double maxX, double maxY) {
  return {Point(minX, minY), Point(maxX, minY), Point(maxX, maxY), Point(minX, maxY), Point(minX, minY)};
}

class HitTestTest : public ::testing::Test {
 protected:
  HitTestTest() {
    objects = {
        {"1",
         "parcels",
         {ShapeOf(Square(0, 0, 100, 100), "area"), ShapeOf(Square(40, 40, 60, 60), "hole")},
         {}},
        {"2", "roads", {ShapeOf({Point(-50, 150), Point(150, 150)}, "line")}, {}},
        {"3", "points", {ShapeOf({Point(20, 80)}, "point")}, {}},
        // An attached point (kind 3) far off: no part of the line's outline.
        {"4", "roads", {ShapeOf({Point(300, 0), Point(300, 100), Point(1000, 1000, 3)}, "line")}, {}},
    };
    bounds = BoundsOfObjects(objects);
  }

  std::optional<std::size_t> At(double x, double y) { return ObjectAt(objects, bounds, {x, y}, 2); }
  std::vector<std::size_t> Band(double minX, double minY, double maxX, double maxY) {
    return ObjectsTouching(objects, bounds, {minX, minY, maxX, maxY});
  }

  std::vector<SharedObject> objects;
  ObjectBounds bounds;
};

TEST_F(HitTestTest, PointUnderTheCursor) {
  struct Case {
    double X, Y;
    std::optional<std::size_t> Expected;
  };
  const Case cases[] = {
      {10, 10, 0},               // inside the parcel
      {50, 50, std::nullopt},    // in the pond: the hole is open
      {41, 50, 0},               // within a few units of the pond's shore
      {101.5, 50, 0},            // just outside the parcel's outline
      {75, 151.9, 1},            // near the road
      {75, 154, std::nullopt},   // too far from it
      {21, 81, 2},               // the well, over the parcel that holds it
      {300, 150, std::nullopt},  // beyond the line's last vertex
      {999, 999, std::nullopt},  // the attached point is no mark
  };
  for (const Case& c : cases) EXPECT_EQ(At(c.X, c.Y), c.Expected) << c.X << ", " << c.Y;
}

// Of objects as near to the point, the one drawn last, on top of the others, is hit: the window
// draws in map order.
TEST_F(HitTestTest, TiesGoToTheObjectDrawnLast) {
  objects.push_back({"5", "points", {ShapeOf({Point(20, 80)}, "point")}, {}});  // on the well
  objects.push_back({"6", "points", {ShapeOf({Point(23, 80)}, "point")}, {}});
  objects.push_back({"7", "parcels", {ShapeOf(Square(5, 5, 15, 15), "area")}, {}});  // on the parcel
  bounds = BoundsOfObjects(objects);
  struct Case {
    double X, Y;
    std::size_t Expected;
  };
  const Case cases[] = {
      {20, 80, 4},    // on both wells
      {21.5, 80, 5},  // 1.5 from both wells and from the point beside them
      {10, 10, 6},    // in both areas
      {50, 10, 0},    // in the parcel alone
  };
  for (const Case& c : cases) EXPECT_EQ(At(c.X, c.Y), c.Expected) << c.X << ", " << c.Y;
}

TEST_F(HitTestTest, RubberBandTouchingGeometry) {
  struct Case {
    refmap::Frame Rect;
    std::vector<std::size_t> Expected;
  };
  const Case cases[] = {
      {{45, 45, 55, 55}, {}},      // wholly in the pond
      {{10, 10, 20, 20}, {0}},     // wholly in the parcel: the area holds it
      {{95, 90, 120, 95}, {0}},    // across the parcel's edge
      {{0, 140, 10, 160}, {1}},    // across the road, no vertex inside
      {{19, 79, 21, 81}, {0, 2}},  // the well, in the parcel
      {{200, 200, 900, 900}, {}},  // between the line's vertices and its attached point
      {{-100, -100, 400, 400}, {0, 1, 2, 3}},
  };
  for (const Case& c : cases)
    EXPECT_EQ(Band(c.Rect.MinX, c.Rect.MinY, c.Rect.MaxX, c.Rect.MaxY), c.Expected)
        << c.Rect.MinX << ", " << c.Rect.MinY;
}

TEST_F(HitTestTest, ObjectsWithoutPointsAreNeverHit) {
  objects.push_back({"5", "parcels", {ShapeOf({}, "area")}, {}});
  bounds = BoundsOfObjects(objects);
  EXPECT_FALSE(bounds.back());
  EXPECT_EQ(Band(-1e9, -1e9, 1e9, 1e9).size(), 4u);
}

// A hidden layer's objects are neither under the pointer nor in a band: the well hidden, the
// parcel beneath it is hit; the parcel hidden, nothing is, and a band over both finds the well.
TEST_F(HitTestTest, HiddenObjectsAreSkipped) {
  const HiddenObjects wellHidden{false, false, true};  // shorter than the map: the rest shown
  const HiddenObjects parcelHidden{true};
  EXPECT_EQ(ObjectAt(objects, bounds, {21, 81}, 2, wellHidden), std::optional<std::size_t>(0));
  EXPECT_EQ(ObjectAt(objects, bounds, {10, 10}, 2, parcelHidden), std::nullopt);
  EXPECT_EQ(ObjectsTouching(objects, bounds, {0, 70, 30, 90}, parcelHidden), std::vector<std::size_t>{2});
  EXPECT_EQ(ObjectsTouching(objects, bounds, {0, 70, 30, 90}, wellHidden), std::vector<std::size_t>{0});
}

}  // namespace
}  // namespace demo
