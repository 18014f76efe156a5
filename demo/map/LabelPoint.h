// Where a label of an area goes: a point inside it, as far from its outline as can be found
// (the pole of inaccessibility), so that a label sits on its own country and not on the
// neighbour that the country's bounding box reaches over.
//
// The search covers the outer ring's bounds with square cells, and keeps splitting the cell
// whose centre could lie farthest inside (its centre's distance plus its half diagonal) until
// no cell can beat the best centre found by more than a thousandth of the ring's larger side.
// Holes count as outline, and a point in a hole is outside. The work is bounded: a ring of
// more points than kLabelSearchVertices is searched on every n-th of its points, and at most
// kLabelSearchCells cells are looked at, so that a million points cost no more than a few
// thousand.
#pragma once

#include <cstddef>
#include <optional>
#include <unordered_map>
#include <vector>

#include "refhost/RefHost.h"

namespace refmap {

inline constexpr std::size_t kLabelSearchVertices = 1024;
inline constexpr std::size_t kLabelSearchCells = 1024;

// The pole of inaccessibility of the polygon of `rings`, the first its outline and the others
// its holes (even-odd: a point inside an odd number of rings is inside), the last point of a
// ring joined to its first. None for an outline of fewer than 3 finite points, of no area, or
// when no point inside is found; points that are not finite are left out.
std::optional<TM2MapPoint> PoleOfInaccessibility(const std::vector<std::vector<TM2MapPoint>>& rings);

// Where the label of the object goes: the pole of its largest area (an "area" shape with the "hole"
// shapes that follow it, by the area it encloses without them), of its vertices; none for an
// object without an area that has one.
std::optional<TM2MapPoint> LabelPointOf(const refhost::SharedObject& object);

// LabelPointOf for the objects of one map, each worked out once, when first asked for. Reset
// when the map changes.
class LabelPoints {
 public:
  void Reset() { points_.clear(); }
  const std::optional<TM2MapPoint>& Of(std::size_t index, const refhost::SharedObject& object);

 private:
  std::unordered_map<std::size_t, std::optional<TM2MapPoint>> points_;
};

}  // namespace refmap
