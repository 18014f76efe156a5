// The map view's geometry: the window's size in device pixels and the transform from device to
// map coordinates (refhost::ViewTransform, whose operations do the arithmetic), with fitting,
// zooming, panning and resizing. Device Y grows down, map Y up.
#pragma once

#include "demo/map/Picture.h"
#include "host/M2Records.h"
#include "refhost/MapTypes.h"

namespace demo {

using refhost::DevicePoint;

class ViewGeometry {
 public:
  ViewGeometry(int width, int height);

  const refhost::ViewTransform& Transform() const { return transform_; }
  int Width() const { return width_; }
  int Height() const { return height_; }

  TM2MapPoint ToMap(DevicePoint device) const;
  DevicePoint ToDevice(TM2MapPoint map) const;
  // The map region that the window shows.
  refmap::Frame Visible() const;

  // Shows the whole frame, centred, at the scale of its tighter side.
  void Fit(const refmap::Frame& frame);
  // Enlarges by `factor` (below 1: makes smaller); the map point under `anchor` stays there.
  // A factor that would take the scale out of a usable range is refused.
  void ZoomAbout(DevicePoint anchor, double factor);
  // Moves the picture by (dx, dy) device pixels.
  void PanBy(double dx, double dy);
  // A new window size; the map point at the centre stays at the centre. Sizes below 1 pixel
  // (a minimised window) are ignored.
  void Resize(int width, int height);

 private:
  int width_;
  int height_;
  refhost::ViewTransform transform_;
};

}  // namespace demo
