// The view's transform between device points and map points: the formula both ways with map Y
// up, and the operations that place the map on the device. Values are chosen to be exact in
// binary, so that the results are compared bit for bit.
#include <gtest/gtest.h>

#include "refhost/MapTypes.h"

namespace refhost {
namespace {

void ExpectSame(TM2MapPoint actual, TM2MapPoint expected) {
  EXPECT_EQ(double{actual.X}, expected.X);
  EXPECT_EQ(double{actual.Y}, expected.Y);
}

TEST(ViewTransform, MapsDeviceToMapWithMapYUpAndBack) {
  const ViewTransform view{100.0, 500.0, 0.5};
  struct Case {
    DevicePoint Device;
    TM2MapPoint Map;
  };
  for (const Case& c : {Case{{0, 0}, {100, 500}}, Case{{20, 40}, {110, 480}}, Case{{-8, 1e4}, {96, -4500}},
                        Case{{0.5, 0.25}, {100.25, 499.875}}}) {
    ExpectSame(view.ToMap(c.Device), c.Map);
    const DevicePoint back = view.ToDevice(c.Map);
    EXPECT_EQ(back.X, c.Device.X);
    EXPECT_EQ(back.Y, c.Device.Y);
  }
}

TEST(ViewTransform, ScaleToShowIsThatOfTheTighterSide) {
  EXPECT_EQ(ViewTransform::ScaleToShow(200, 100, 1000, 600), 0.2);  // the width is tighter
  EXPECT_EQ(ViewTransform::ScaleToShow(100, 300, 1000, 600), 0.5);  // the height is tighter
  EXPECT_EQ(ViewTransform::ScaleToShow(0, 0, 1000, 600), 0.0);
}

TEST(ViewTransform, PlacingKeepsTheScaleAndPutsTheMapPointWhereAsked) {
  ViewTransform view{0.0, 0.0, 0.25};
  view.CentreOn({200, 300}, 1000, 600);
  EXPECT_EQ(view.Scale, 0.25);
  ExpectSame(view.ToMap({500, 300}), {200, 300});
  ExpectSame(view.ToMap({0, 0}), {75, 375});  // the top left: left of the centre and above it

  view.Pin({10, 20}, {40, 8});
  EXPECT_EQ(view.Scale, 0.25);
  ExpectSame(view.ToMap({40, 8}), {10, 20});

  view.PanBy(4, -12);  // what was at (40, 8) is now at (44, -4)
  ExpectSame(view.ToMap({44, -4}), {10, 20});
}

}  // namespace
}  // namespace refhost
