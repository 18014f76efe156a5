/*
 * Keeps the window's size and the device-to-map transform consistent while the view is fitted,
 * zoomed, panned or resized. The scale is in map units per pixel, so a smaller one enlarges the
 * picture. Requests that give an unusable scale or size return before any member changes.
 */
#include "demo/interactive/ViewGeometry.h"

#include <algorithm>
#include <cmath>

namespace demo {

namespace {

// Map units per pixel beyond which zooming stops: far past any map's need either way.
constexpr double kMinScale = 1e-9;
constexpr double kMaxScale = 1e12;

}  // namespace

ViewGeometry::ViewGeometry(int width, int height)
    : width_(std::max(width, 1)), height_(std::max(height, 1)) {}

TM2MapPoint ViewGeometry::ToMap(DevicePoint device) const { return transform_.ToMap(device); }

DevicePoint ViewGeometry::ToDevice(TM2MapPoint map) const { return transform_.ToDevice(map); }

refmap::Frame ViewGeometry::Visible() const {
  const TM2MapPoint topLeft = ToMap({0, 0});
  const TM2MapPoint bottomRight = ToMap({static_cast<double>(width_), static_cast<double>(height_)});
  // Device Y grows down, so the bottom right corner gives MinY and the top left MaxY.
  return {topLeft.X, bottomRight.Y, bottomRight.X, topLeft.Y};
}

void ViewGeometry::Fit(const refmap::Frame& frame) {
  const double scale =
      refhost::ViewTransform::ScaleToShow(frame.MaxX - frame.MinX, frame.MaxY - frame.MinY, width_, height_);
  if (!std::isfinite(scale) || scale <= 0) return;
  // An extreme scale is clamped here, whereas ZoomAbout refuses it.
  transform_.Scale = std::clamp(scale, kMinScale, kMaxScale);
  transform_.CentreOn({(frame.MinX + frame.MaxX) / 2, (frame.MinY + frame.MaxY) / 2}, width_, height_);
}

void ViewGeometry::ZoomAbout(DevicePoint anchor, double factor) {
  // Factor 2 takes 0.5 units a pixel to 0.25; a zero or negative factor fails the checks below.
  const double scale = transform_.Scale / factor;
  if (!std::isfinite(scale) || scale < kMinScale || scale > kMaxScale) return;
  const TM2MapPoint fixed = ToMap(anchor);
  transform_.Scale = scale;
  transform_.Pin(fixed, anchor);
}

void ViewGeometry::PanBy(double dx, double dy) { transform_.PanBy(dx, dy); }

void ViewGeometry::Resize(int width, int height) {
  if (width < 1 || height < 1) return;
  // The centre must be read with the old size: going from 800x600 to 1000x600, the map point at
  // (400, 300) moves to (500, 300).
  const TM2MapPoint centre = ToMap({width_ / 2.0, height_ / 2.0});
  width_ = width;
  height_ = height;
  transform_.CentreOn(centre, width_, height_);
}

}  // namespace demo
