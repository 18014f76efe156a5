/*
 * Finds the point of a polygon that lies deepest inside it, by a best-first search over square
 * cells. Both searches reduce their rings with Thinned and hand them to Pole, which queues a grid
 * over the outline's bounds, ranks the cells by how deep a point of them could lie, and splits the
 * most promising until the gain is too small or the cell budget is spent. LabelPoints keeps
 * results by index, so it has to be reset before an index may stand for another object.
 */
#include "demo/map/LabelPoint.h"

#include <algorithm>
#include <cmath>
#include <queue>

#include "demo/map/GeoJson.h"

namespace refmap {

namespace {

bool Finite(double x, double y) { return std::isfinite(x) && std::isfinite(y); }

// Twice the signed area that the ring encloses, about its first point (fewer digits lost).
double TwiceArea(const std::vector<TM2MapPoint>& ring) {
  double sum = 0;
  if (ring.size() < 3) return 0;
  // Products are taken about the first point, so a repeated closing point adds zero. The square
  // (0,0) (1,0) (1,1) (0,1) gives 1 + 1 = 2; walked the other way it gives -2.
  const double x0 = ring[0].X, y0 = ring[0].Y;
  for (std::size_t i = 1; i + 1 < ring.size(); ++i)
    sum += (ring[i].X - x0) * (ring[i + 1].Y - y0) - (ring[i + 1].X - x0) * (ring[i].Y - y0);
  return sum;
}

// The squared distance from p to the segment a-b.
double SegmentDistance2(double px, double py, const TM2MapPoint& a, const TM2MapPoint& b) {
  double x = a.X, y = a.Y;
  double dx = b.X - x, dy = b.Y - y;
  // A segment of zero length, such as a ring's repeated closing point makes, skips the division by
  // zero and is measured as a point.
  if (dx != 0 || dy != 0) {
    const double t = ((px - x) * dx + (py - y) * dy) / (dx * dx + dy * dy);
    if (t > 1) {
      x = b.X;
      y = b.Y;
    } else if (t > 0) {
      x += dx * t;
      y += dy * t;
    }
  }
  dx = px - x;
  dy = py - y;
  return dx * dx + dy * dy;
}

// The distance from (x, y) to the nearest ring, negative outside the polygon.
double SignedDistance(double x, double y, const std::vector<std::vector<TM2MapPoint>>& rings) {
  bool inside = false;
  double nearest = INFINITY;
  for (const auto& ring : rings) {
    for (std::size_t i = 0, j = ring.size() - 1; i < ring.size(); j = i++) {
      const TM2MapPoint& a = ring[i];
      const TM2MapPoint& b = ring[j];
      // Even-odd rule: an edge crossed to the right of the point flips the state. Comparing both
      // ends with the same strict test counts a shared vertex at height y once and passes over
      // level edges, so b.Y - a.Y is not zero in the division.
      if ((a.Y > y) != (b.Y > y) && x < (b.X - a.X) * (y - a.Y) / (b.Y - a.Y) + a.X) inside = !inside;
      nearest = std::min(nearest, SegmentDistance2(x, y, a, b));
    }
  }
  return (inside ? 1 : -1) * std::sqrt(nearest);
}

// Moving a point changes its distance to the outline by no more than the move, which bounds the
// cell by its centre's Distance plus half the diagonal: Half 1 and Distance 2 give a Reach of
// about 3.41. Distance must stay declared before Reach, which is computed from it.
struct Cell {
  double X, Y, Half, Distance, Reach;  // Reach: the farthest inside a point of the cell can be
  Cell(double x, double y, double half, const std::vector<std::vector<TM2MapPoint>>& rings)
      : X(x),
        Y(y),
        Half(half),
        Distance(SignedDistance(x, y, rings)),
        Reach(Distance + half * std::sqrt(2.0)) {}
};

// Every n-th finite point of each ring, n chosen so that all rings together keep at most
// kLabelSearchVertices (but a ring at least 3 of its points); rings of fewer than 3 dropped.
template <class Point, class Keep>
std::vector<std::vector<TM2MapPoint>> Thinned(const std::vector<const std::vector<Point>*>& rings,
                                              Keep keep) {
  std::size_t total = 0;
  for (const auto* ring : rings) total += ring->size();
  const std::size_t stride =
      std::max<std::size_t>(1, (total + kLabelSearchVertices - 1) / kLabelSearchVertices);
  std::vector<std::vector<TM2MapPoint>> thinned;
  for (const auto* ring : rings) {
    // The cap keeps the shape of a small ring beside a huge one: 12 points allow a step of at most
    // 4, which leaves 3. The outer max prevents a step of 0, which would loop forever.
    const std::size_t step = std::max<std::size_t>(1, std::min(stride, ring->size() / 3));
    std::vector<TM2MapPoint> kept;
    for (std::size_t i = 0; i < ring->size(); i += step) {
      const Point& point = (*ring)[i];
      if (keep(point) && Finite(point.X, point.Y)) kept.push_back({point.X, point.Y});
    }
    // The first ring stays even when too short, because callers take index 0 as the outline; a
    // hole moved there would be searched as one.
    if (kept.size() >= 3 || thinned.empty()) thinned.push_back(std::move(kept));
  }
  return thinned;
}

std::optional<TM2MapPoint> Pole(const std::vector<std::vector<TM2MapPoint>>& rings) {
  if (rings.empty() || rings[0].size() < 3) return std::nullopt;
  const auto& outline = rings[0];
  double minX = INFINITY, minY = INFINITY, maxX = -INFINITY, maxY = -INFINITY;
  for (const auto& point : outline) {
    minX = std::min(minX, point.X);
    minY = std::min(minY, point.Y);
    maxX = std::max(maxX, point.X);
    maxY = std::max(maxY, point.Y);
  }
  const double width = maxX - minX, height = maxY - minY;
  const double side = std::max(width, height);
  const double area = TwiceArea(outline) / 2;
  // The limit on the area is relative to the size, so that slivers are refused in whatever unit: a
  // side of 1000 needs an area of more than 0.000001.
  if (!(side > 0) || !std::isfinite(side) || !std::isfinite(area) || std::abs(area) <= side * side * 1e-12)
    return std::nullopt;
  const double precision = side * 1e-3;
  // Square cells over the bounds, no more than 64 along the longer side.
  const double size = std::max(std::min(width, height), side / 64);
  const auto byReach = [](const Cell& a, const Cell& b) { return a.Reach < b.Reach; };
  std::priority_queue<Cell, std::vector<Cell>, decltype(byReach)> queue(byReach);
  const int columns = std::clamp(static_cast<int>(std::ceil(width / size)), 1, 64);
  const int rows = std::clamp(static_cast<int>(std::ceil(height / size)), 1, 64);
  for (int i = 0; i < columns; ++i)
    for (int j = 0; j < rows; ++j)
      queue.emplace(minX + (i + 0.5) * size, minY + (j + 0.5) * size, size / 2, rings);

  // The first guesses: the outline's centroid, and the centre of its bounds.
  double cx = 0, cy = 0, weight = 0;
  for (std::size_t i = 0, j = outline.size() - 1; i < outline.size(); j = i++) {
    const double ax = outline[i].X - minX, ay = outline[i].Y - minY;
    const double bx = outline[j].X - minX, by = outline[j].Y - minY;
    const double f = ax * by - bx * ay;
    cx += (ax + bx) * f;
    cy += (ay + by) * f;
    weight += f * 3;
  }
  Cell best(minX + width / 2, minY + height / 2, 0, rings);
  if (weight != 0 && std::isfinite(cx / weight) && std::isfinite(cy / weight)) {
    const Cell centroid(minX + cx / weight, minY + cy / weight, 0, rings);
    if (centroid.Distance > best.Distance) best = centroid;
  }

  for (std::size_t looked = queue.size(); !queue.empty() && looked < kLabelSearchCells;) {
    const Cell cell = queue.top();
    queue.pop();
    if (cell.Distance > best.Distance) best = cell;
    // Cells further down the queue have no greater Reach and best never falls, so from here on
    // nothing is split and the queue only drains.
    if (cell.Reach - best.Distance <= precision) continue;
    const double half = cell.Half / 2;
    for (const double dx : {-half, half})
      for (const double dy : {-half, half}) queue.emplace(cell.X + dx, cell.Y + dy, half, rings);
    looked += 4;
  }
  if (!(best.Distance > 0)) return std::nullopt;
  return TM2MapPoint{best.X, best.Y};
}

bool IsVertex(const TM2Point& point) { return point.Kind == kPointVertex1 || point.Kind == kPointVertex2; }

}  // namespace

std::optional<TM2MapPoint> PoleOfInaccessibility(const std::vector<std::vector<TM2MapPoint>>& rings) {
  std::vector<const std::vector<TM2MapPoint>*> all;
  for (const auto& ring : rings) all.push_back(&ring);
  return Pole(Thinned(all, [](const TM2MapPoint&) { return true; }));
}

std::optional<TM2MapPoint> LabelPointOf(const refhost::SharedObject& object) {
  // The largest area by what it encloses, its holes (the hole shapes that follow it) taken out.
  std::vector<const std::vector<TM2Point>*> largest;
  double largestArea = 0;
  const auto& shapes = object.Shapes;
  for (std::size_t s = 0; s < shapes.size(); ++s) {
    if (shapes[s].Style != kAreaStyle) continue;
    std::vector<const std::vector<TM2Point>*> polygon{shapes[s].Points.get()};
    while (s + 1 < shapes.size() && shapes[s + 1].Style == kHoleStyle)
      polygon.push_back(shapes[++s].Points.get());
    const auto rings = Thinned(polygon, IsVertex);  // the outline always first
    double area = std::abs(TwiceArea(rings[0]));
    for (std::size_t r = 1; r < rings.size(); ++r) area -= std::abs(TwiceArea(rings[r]));
    // The net area decides: 100 with a hole of 30 counts 70 and beats a plain 60. Of equal ones
    // the first stays, and an area of zero is never chosen.
    if (area > largestArea) {
      largestArea = area;
      largest = std::move(polygon);
    }
  }
  if (largest.empty()) return std::nullopt;
  return Pole(Thinned(largest, IsVertex));
}

const std::optional<TM2MapPoint>& LabelPoints::Of(std::size_t index, const refhost::SharedObject& object) {
  const auto found = points_.find(index);
  // A stored empty result counts as found, so an object without a label point is searched only
  // once. The returned reference stays valid while other entries are added, until Reset.
  if (found != points_.end()) return found->second;
  return points_.emplace(index, LabelPointOf(object)).first->second;
}

}  // namespace refmap
