// The map view's arithmetic: the anchored map point stays under the cursor through zooms and
// pans, a fit shows the whole frame centred, a resize keeps the centre.
#include <gtest/gtest.h>

#include "demo/interactive/ViewGeometry.h"

namespace demo {
namespace {

void ExpectNear(TM2MapPoint actual, TM2MapPoint expected) {
  EXPECT_NEAR(actual.X, expected.X, 1e-9 * std::max(1.0, std::abs(expected.X)));
  EXPECT_NEAR(actual.Y, expected.Y, 1e-9 * std::max(1.0, std::abs(expected.Y)));
}

ViewGeometry Fitted() {
  ViewGeometry view(1000, 600);
  view.Fit({100, 200, 300, 300});  // 200 x 100: the width is the tighter side
  return view;
}

TEST(ViewGeometry, FitShowsTheWholeFrameCentredWithMapYUp) {
  const ViewGeometry view = Fitted();
  EXPECT_DOUBLE_EQ(view.Transform().Scale, 0.2);
  ExpectNear(view.ToMap({500, 300}), {200, 250});
  ExpectNear(view.ToMap({0, 0}), {100, 310});  // the top left: the frame's left, above its top
  const refmap::Frame visible = view.Visible();
  EXPECT_DOUBLE_EQ(visible.MinX, 100);
  EXPECT_DOUBLE_EQ(visible.MaxX, 300);
  EXPECT_NEAR(visible.MinY, 190, 1e-9);
  EXPECT_NEAR(visible.MaxY, 310, 1e-9);
}

TEST(ViewGeometry, DeviceAndMapRoundTrip) {
  ViewGeometry view = Fitted();
  view.ZoomAbout({123, 45}, 3.7);
  for (const DevicePoint device : {DevicePoint{0, 0}, DevicePoint{999.5, 599}, DevicePoint{-40, 1e4}}) {
    const DevicePoint back = view.ToDevice(view.ToMap(device));
    EXPECT_NEAR(back.X, device.X, 1e-6);
    EXPECT_NEAR(back.Y, device.Y, 1e-6);
  }
}

TEST(ViewGeometry, ZoomAndPanKeepTheAnchoredPointUnderTheCursor) {
  struct Case {
    DevicePoint Cursor;
    double Factor;
  };
  for (const Case& c :
       {Case{{10, 590}, 1.25}, Case{{777, 3}, 1 / 1.25}, Case{{500, 300}, 1.25 * 1.25 * 1.25}}) {
    ViewGeometry view = Fitted();
    const TM2MapPoint under = view.ToMap(c.Cursor);
    view.ZoomAbout(c.Cursor, c.Factor);
    ExpectNear(view.ToMap(c.Cursor), under);
    EXPECT_NEAR(view.Transform().Scale, 0.2 / c.Factor, 1e-12);
  }
  // A drag from one point to another: the map point pressed follows the cursor.
  ViewGeometry view = Fitted();
  const TM2MapPoint pressed = view.ToMap({100, 100});
  view.PanBy(250, -40);
  ExpectNear(view.ToMap({350, 60}), pressed);
}

TEST(ViewGeometry, ResizeKeepsTheCentreAndTheScale) {
  ViewGeometry view = Fitted();
  view.ZoomAbout({200, 100}, 2);
  const TM2MapPoint centre = view.ToMap({500, 300});
  view.Resize(640, 480);
  ExpectNear(view.ToMap({320, 240}), centre);
  EXPECT_DOUBLE_EQ(view.Transform().Scale, 0.1);
  view.Resize(0, 0);  // minimised: nothing changes
  EXPECT_EQ(view.Width(), 640);
  ExpectNear(view.ToMap({320, 240}), centre);
}

TEST(ViewGeometry, UnusableFitsAndZoomsAreRefused) {
  ViewGeometry view = Fitted();
  const refhost::ViewTransform before = view.Transform();
  view.Fit({5, 5, 5, 5});
  view.ZoomAbout({0, 0}, 0);
  view.ZoomAbout({0, 0}, 1e30);
  EXPECT_EQ(view.Transform().Scale, before.Scale);
  EXPECT_EQ(view.Transform().OriginX, before.OriginX);
}

}  // namespace
}  // namespace demo
