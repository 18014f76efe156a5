// What lies under a point of the map and what a rectangle touches, over a look at the map.
// Areas are the "area" and "hole" rings of an object, even-odd: a point in a hole is not in
// the area. Lines are the other shapes but "point", whose points are point symbols; outlines
// and lines run through the vertices (kinds 1 and 2) only.
#pragma once

#include <cstddef>
#include <optional>
#include <vector>

#include "demo/map/Picture.h"
#include "host/M2Records.h"
#include "refhost/MapTypes.h"

namespace demo {

// The bounds of each object's finite points; none for an object without any.
using ObjectBounds = std::vector<std::optional<refmap::Frame>>;
ObjectBounds BoundsOfObjects(const std::vector<refhost::SharedObject>& objects);

// Objects that are not drawn (their layer hidden): `hidden[i]` true skips object i in the
// searches below, so that a hidden object is neither hit nor touched; an object past the
// vector's end is shown.
using HiddenObjects = std::vector<bool>;

// The index of the object under the point: a point symbol or a line within `tolerance` map
// units (the nearest, as they are drawn over areas), else an area holding the point or with
// its outline within `tolerance` (the last, drawn on top). None when nothing is there.
std::optional<std::size_t> ObjectAt(const std::vector<refhost::SharedObject>& objects,
                                    const ObjectBounds& bounds, TM2MapPoint point, double tolerance,
                                    const HiddenObjects& hidden = {});

// The indexes, in map order, of the objects whose geometry the rectangle touches: a point in
// it, a line or outline crossing it, or an area holding it wholly.
std::vector<std::size_t> ObjectsTouching(const std::vector<refhost::SharedObject>& objects,
                                         const ObjectBounds& bounds, const refmap::Frame& rect,
                                         const HiddenObjects& hidden = {});

}  // namespace demo
