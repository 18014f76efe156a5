/*
 * Answers both questions by plain geometry over the objects' shapes. BoundsOfObjects comes first:
 * the two searches index its result by object, so it must be made from the same objects in the
 * same order, and they use it to pass over objects before the costlier walk along their points.
 * ObjectAt then measures distances and tests areas, while ObjectsTouching looks for a vertex, an
 * edge or an area that meets the rectangle.
 */
#include "demo/interactive/HitTest.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "demo/map/GeoJson.h"

namespace demo {

namespace {

using refhost::SharedObject;
using refhost::SharedShape;
using refmap::Frame;

bool Finite(const TM2Point& point) { return std::isfinite(point.X) && std::isfinite(point.Y); }
bool IsVertex(const TM2Point& point) {
  return (point.Kind == kPointVertex1 || point.Kind == kPointVertex2) && Finite(point);
}
bool IsArea(const SharedShape& shape) {
  return shape.Style == refmap::kAreaStyle || shape.Style == refmap::kHoleStyle;
}
bool IsPointSymbol(const SharedShape& shape) { return shape.Style == refmap::kPointStyle; }

bool Inside(const Frame& rect, double x, double y) {
  return x >= rect.MinX && x <= rect.MaxX && y >= rect.MinY && y <= rect.MaxY;
}

// Frames that share only an edge or a corner meet too, so a frame of one point can serve as a
// probe.
bool Meet(const Frame& a, const Frame& b) {
  return a.MinX <= b.MaxX && b.MinX <= a.MaxX && a.MinY <= b.MaxY && b.MinY <= a.MaxY;
}

Frame Widened(const Frame& frame, double by) {
  return {frame.MinX - by, frame.MinY - by, frame.MaxX + by, frame.MaxY + by};
}

double SegmentDistance(TM2MapPoint p, const TM2Point& a, const TM2Point& b) {
  const double dx = b.X - a.X;
  const double dy = b.Y - a.Y;
  const double length = dx * dx + dy * dy;
  // The place of the nearest point along the segment, 0 at a and 1 at b. For p (3, 4) and a
  // segment from (0, 0) to (10, 0) it is 30 / 100 = 0.3, and the distance 4. A segment of no
  // length takes 0, which gives the distance to a.
  double t = length > 0 ? ((p.X - a.X) * dx + (p.Y - a.Y) * dy) / length : 0;
  t = std::clamp(t, 0.0, 1.0);
  return std::hypot(p.X - (a.X + t * dx), p.Y - (a.Y + t * dy));
}

// Calls `visit(a, b)` for each pair of consecutive vertices of the shape.
template <class Visit>
void EachSegment(const SharedShape& shape, Visit&& visit) {
  const TM2Point* previous = nullptr;
  for (const TM2Point& point : *shape.Points) {
    // A skipped point does not break the line: the vertices on either side of it are joined.
    if (!IsVertex(point)) continue;
    if (previous) visit(*previous, point);
    previous = &point;
  }
}

// Even-odd over every area ring of the object; an open ring counts as closed.
bool AreaHolds(const SharedObject& object, double x, double y) {
  bool inside = false;
  for (const SharedShape& shape : object.Shapes) {
    if (!IsArea(shape)) continue;
    const TM2Point* first = nullptr;
    const TM2Point* previous = nullptr;
    const auto cross = [&](const TM2Point& a, const TM2Point& b) {
      // Counts the edges to the right of the point. In a square from 0 to 10, the point (5, 5)
      // crosses only the edge at x = 10 and is inside; a hole from 4 to 6 adds the edge at x = 6,
      // and the second flip puts it outside. Comparing the two ends first also keeps level edges,
      // which would divide by zero, out of the division.
      if ((a.Y > y) != (b.Y > y) && x < a.X + (y - a.Y) * (b.X - a.X) / (b.Y - a.Y)) inside = !inside;
    };
    for (const TM2Point& point : *shape.Points) {
      if (!IsVertex(point)) continue;
      if (previous) cross(*previous, point);
      if (!first) first = &point;
      previous = &point;
    }
    // When a ring repeats its first point at the end, this closing edge has no height and flips
    // nothing.
    if (first && previous != first) cross(*previous, *first);
  }
  return inside;
}

// The distance from the point to the nearest point symbol or line of the object.
double DistanceToMarks(const SharedObject& object, TM2MapPoint p) {
  // Stays infinite for an object of areas only, which puts it beyond any finite tolerance.
  double best = std::numeric_limits<double>::infinity();
  for (const SharedShape& shape : object.Shapes) {
    if (IsArea(shape)) continue;
    if (IsPointSymbol(shape)) {
      for (const TM2Point& point : *shape.Points)
        if (Finite(point)) best = std::min(best, std::hypot(p.X - point.X, p.Y - point.Y));
      continue;
    }
    std::size_t vertices = 0;
    EachSegment(shape, [&](const TM2Point& a, const TM2Point& b) {
      best = std::min(best, SegmentDistance(p, a, b));
      ++vertices;
    });
    if (vertices == 0)  // a line of one vertex
      for (const TM2Point& point : *shape.Points)
        if (IsVertex(point)) best = std::min(best, std::hypot(p.X - point.X, p.Y - point.Y));
  }
  return best;
}

bool OutlineNear(const SharedObject& object, TM2MapPoint p, double tolerance) {
  bool close = false;
  for (const SharedShape& shape : object.Shapes)
    if (IsArea(shape) && !close)
      EachSegment(shape, [&](const TM2Point& a, const TM2Point& b) {
        close = close || SegmentDistance(p, a, b) <= tolerance;
      });
  return close;
}

// Whether the segment meets the rectangle (Liang-Barsky clipping).
bool SegmentMeets(const TM2Point& a, const TM2Point& b, const Frame& rect) {
  double t0 = 0, t1 = 1;
  const double dx = b.X - a.X;
  const double dy = b.Y - a.Y;
  const double p[] = {-dx, dx, -dy, dy};
  const double q[] = {a.X - rect.MinX, rect.MaxX - a.X, a.Y - rect.MinY, rect.MaxY - a.Y};
  // Each pass cuts the kept part of the segment, t0 to t1, at one side of the rectangle. From (0,
  // 0) to (10, 0) against x from 4 to 6, the left side raises t0 to 0.4 and the right side lowers
  // t1 to 0.6, so a part remains.
  for (int i = 0; i < 4; ++i) {
    // The segment runs parallel to this side: it is either beyond it along its whole length or not
    // cut by it at all.
    if (p[i] == 0) {
      if (q[i] < 0) return false;
      continue;
    }
    const double t = q[i] / p[i];
    if (p[i] < 0)
      t0 = std::max(t0, t);
    else
      t1 = std::min(t1, t);
    if (t0 > t1) return false;
  }
  return true;
}

// The order matters: the last test looks at a single corner, which speaks for the whole rectangle
// only once vertices and edges have been ruled out.
bool Touches(const SharedObject& object, const Frame& rect) {
  for (const SharedShape& shape : object.Shapes) {
    for (const TM2Point& point : *shape.Points)
      if ((IsPointSymbol(shape) ? Finite(point) : IsVertex(point)) && Inside(rect, point.X, point.Y))
        return true;
    if (IsPointSymbol(shape)) continue;
    bool meets = false;
    EachSegment(shape,
                [&](const TM2Point& a, const TM2Point& b) { meets = meets || SegmentMeets(a, b, rect); });
    if (meets) return true;
  }
  // No vertex in it and no edge across it: the rectangle is wholly inside or outside each ring.
  return AreaHolds(object, rect.MinX, rect.MinY);
}

bool IsHidden(const HiddenObjects& hidden, std::size_t i) { return i < hidden.size() && hidden[i]; }

}  // namespace

ObjectBounds BoundsOfObjects(const std::vector<SharedObject>& objects) {
  ObjectBounds bounds(objects.size());
  for (std::size_t i = 0; i < objects.size(); ++i)
    for (const SharedShape& shape : objects[i].Shapes)
      for (const TM2Point& point : *shape.Points) {
        // All finite points count here, not just vertices, so the bounds may be wider than the
        // outline but never cut off a part that the searches test.
        if (!Finite(point)) continue;
        const Frame at{point.X, point.Y, point.X, point.Y};
        bounds[i] = bounds[i] ? refmap::Union(*bounds[i], at) : at;
      }
  return bounds;
}

std::optional<std::size_t> ObjectAt(const std::vector<SharedObject>& objects, const ObjectBounds& bounds,
                                    TM2MapPoint point, double tolerance, const HiddenObjects& hidden) {
  const Frame probe{point.X, point.Y, point.X, point.Y};
  std::optional<std::size_t> nearest;
  // Starting at the tolerance lets a mark exactly that far away count; of marks equally near, the
  // later object wins.
  double nearestDistance = tolerance;
  for (std::size_t i = 0; i < objects.size(); ++i) {
    if (!bounds[i] || IsHidden(hidden, i) || !Meet(Widened(*bounds[i], tolerance), probe)) continue;
    const double distance = DistanceToMarks(objects[i], point);
    if (distance <= nearestDistance) {
      nearest = i;
      nearestDistance = distance;
    }
  }
  if (nearest) return nearest;
  // Runs from the last object down to index 0; the test comes before the decrement, so the
  // unsigned index does not wrap inside the loop.
  for (std::size_t i = objects.size(); i-- > 0;) {
    if (!bounds[i] || IsHidden(hidden, i) || !Meet(Widened(*bounds[i], tolerance), probe)) continue;
    if (AreaHolds(objects[i], point.X, point.Y) || OutlineNear(objects[i], point, tolerance)) return i;
  }
  return std::nullopt;
}

std::vector<std::size_t> ObjectsTouching(const std::vector<SharedObject>& objects, const ObjectBounds& bounds,
                                         const Frame& rect, const HiddenObjects& hidden) {
  std::vector<std::size_t> touched;
  for (std::size_t i = 0; i < objects.size(); ++i)
    if (bounds[i] && !IsHidden(hidden, i) && Meet(*bounds[i], rect) && Touches(objects[i], rect))
      touched.push_back(i);
  return touched;
}

}  // namespace demo
