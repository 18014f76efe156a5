/*
 * Converts between device pixels and map units through one origin, the map point at the window's
 * top left corner, and one scale in map units per pixel. Fit, ZoomAbout, PanBy and Resize change
 * only these and the size, so ToMap, ToDevice and Visible follow at once.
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

TM2MapPoint ViewGeometry::ToMap(DevicePoint device) const {
  return {transform_.OriginX + device.X * transform_.Scale, transform_.OriginY - device.Y * transform_.Scale};
}

DevicePoint ViewGeometry::ToDevice(TM2MapPoint map) const {
  return {(map.X - transform_.OriginX) / transform_.Scale, (transform_.OriginY - map.Y) / transform_.Scale};
}

refmap::Frame ViewGeometry::Visible() const {
  const TM2MapPoint topLeft = ToMap({0, 0});
  const TM2MapPoint bottomRight = ToMap({static_cast<double>(width_), static_cast<double>(height_)});
  return {topLeft.X, bottomRight.Y, bottomRight.X, topLeft.Y};
}

void ViewGeometry::Fit(const refmap::Frame& frame) {
  // The larger ratio lets both sides fit: a frame of 400 by 100 in a window of 200 by 100 gives
  // max(2, 1) = 2.
  const double scale = std::max((frame.MaxX - frame.MinX) / width_, (frame.MaxY - frame.MinY) / height_);
  // A frame with neither width nor height gives no scale, and the view stays as it was.
  if (!std::isfinite(scale) || scale <= 0) return;
  transform_.Scale = std::clamp(scale, kMinScale, kMaxScale);
  transform_.OriginX = (frame.MinX + frame.MaxX) / 2 - transform_.Scale * width_ / 2;
  transform_.OriginY = (frame.MinY + frame.MaxY) / 2 + transform_.Scale * height_ / 2;
}

void ViewGeometry::ZoomAbout(DevicePoint anchor, double factor) {
  const double scale = transform_.Scale / factor;
  // This also refuses a factor of zero or below.
  if (!std::isfinite(scale) || scale < kMinScale || scale > kMaxScale) return;
  // Must be read before the scale changes; the origin is then solved so that the anchor maps to it
  // again.
  const TM2MapPoint fixed = ToMap(anchor);
  transform_.Scale = scale;
  transform_.OriginX = fixed.X - anchor.X * scale;
  transform_.OriginY = fixed.Y + anchor.Y * scale;
}

void ViewGeometry::PanBy(double dx, double dy) {
  transform_.OriginX -= dx * transform_.Scale;
  transform_.OriginY += dy * transform_.Scale;
}

void ViewGeometry::Resize(int width, int height) {
  if (width < 1 || height < 1) return;
  // Taken with the old size, before the new one replaces it.
  const TM2MapPoint centre = ToMap({width_ / 2.0, height_ / 2.0});
  width_ = width;
  height_ = height;
  transform_.OriginX = centre.X - transform_.Scale * width_ / 2.0;
  transform_.OriginY = centre.Y + transform_.Scale * height_ / 2.0;
}

}  // namespace demo
