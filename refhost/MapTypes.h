// The plain data that the reference host's facade takes and gives: error pairs, journal
// entries, points, shapes, attribute data, map objects, the view's transform and the contours
// drawn on it. All texts are Windows-1251 bytes, as they cross the boundary.
#pragma once

#include <algorithm>
#include <cstdint>
#include <memory>
#include <ostream>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "host/M2Records.h"
#include "platform/com.h"

namespace refhost {

struct ErrorPair {
  std::string Source;
  std::string Message;
  friend bool operator==(const ErrorPair&, const ErrorPair&) = default;
  // Test output shows the pair as text rather than as the bytes of two strings.
  friend void PrintTo(const ErrorPair& pair, std::ostream* out) {
    *out << "(\"" << pair.Source << "\", \"" << pair.Message << "\")";
  }
};

// One call of the add-on into the host.
struct Call {
  std::string Interface;  // "IM2MapView"; "Host" for the host object
  std::string Method;     // "Redraw"
  std::string Args;       // e.g. `index=0` or `layer="", mask=-1, rect=(0, 0, 1, 1), options=0`
  std::string Object;     // the object called, as accounting names it: "IM2Contour#3"
  HRESULT Result = S_OK;
  std::string Name() const { return Interface + "." + Method; }  // "IM2MapView.Redraw"
};

// A point of a contour; the host keeps Kind, X, Y and Extra exactly as given.
TM2Point Point(double x, double y, std::int32_t kind = kPointVertex1);

// One shape of a map object: a contour and its style.
struct Shape {
  std::vector<TM2Point> Points;
  std::string Style;
};

// An object's attribute data: name and value pairs in their order.
using Attributes = std::vector<std::pair<std::string, std::string>>;

struct MapObject {
  std::string ID;
  std::string Layer;
  std::vector<Shape> Shapes;
  Attributes Data;
};

// A map object as a look at the map takes it: its points and attribute data shared with the
// map rather than copied. The host never writes to points it shares (a write copies them
// first), so a look kept while the map changes stays as it was and costs only what the
// changes replaced.
struct SharedShape {
  std::shared_ptr<const std::vector<TM2Point>> Points;
  std::string Style;
};
struct SharedObject {
  std::string ID;
  std::string Layer;
  std::vector<SharedShape> Shapes;
  std::shared_ptr<const Attributes> Data;
};

// A point of the view's device (window pixels), not rounded to whole pixels.
struct DevicePoint {
  double X = 0;
  double Y = 0;
};

// The view's transform between device points and map points: X grows to the right in both,
// device Y grows down and map Y up.
//   map X = OriginX + x * Scale,  map Y = OriginY - y * Scale
// Every caller goes through these operations, so that the same point gives the same bits.
struct ViewTransform {
  double OriginX = 0.0;  // the map point at device (0, 0)
  double OriginY = 0.0;
  double Scale = 1.0;  // map units a device pixel

  TM2MapPoint ToMap(DevicePoint device) const {
    return {OriginX + device.X * Scale, OriginY - device.Y * Scale};
  }
  DevicePoint ToDevice(TM2MapPoint map) const {
    return {(map.X - OriginX) / Scale, (OriginY - map.Y) / Scale};
  }

  // The scale at which a device area of width x height pixels shows a map region of
  // spanX x spanY whole: that of its tighter side.
  static double ScaleToShow(double spanX, double spanY, double width, double height) {
    return std::max(spanX / width, spanY / height);
  }
  // Keeps the scale and puts the map point at the centre of a device area of width x height.
  void CentreOn(TM2MapPoint centre, double width, double height) {
    OriginX = centre.X - Scale * width / 2;
    OriginY = centre.Y + Scale * height / 2;
  }
  // Keeps the scale and puts the map point at the device point.
  void Pin(TM2MapPoint map, DevicePoint device) {
    OriginX = map.X - device.X * Scale;
    OriginY = map.Y + device.Y * Scale;
  }
  // Moves the picture by (dx, dy) device pixels: what was at a device point is then that far
  // from it.
  void PanBy(double dx, double dy) {
    OriginX -= dx * Scale;
    OriginY += dy * Scale;
  }
};

// One DrawContour call: its codes, both records byte for byte, and the contour's points at
// the time of the call.
struct DrawnContour {
  std::int32_t Code1 = 0;
  std::int32_t Code2 = 0;
  TM2DrawStyle1 Style1{};
  TM2DrawStyle2 Style2{};
  std::vector<TM2Point> Points;
  int RedrawsBefore = 0;  // Redraw calls before this one; it is shown until the next
};

// The layer that a new host has and makes active.
inline constexpr std::string_view kDefaultLayer = "Layer 1";

}  // namespace refhost
