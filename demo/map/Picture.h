// A picture of map objects as a standalone SVG 1.1 file, so that people can see what an
// operation did: two pictures drawn in one frame, before and after, compare point for point.
//
// The picture, from top to bottom: a band with the title, the map in the frame (clipped to
// it), and a legend listing the layers with their colours, then "copy", "changed", "marked
// contour" and "click" where the picture has them. Each object is one group
// <g id="object-ID" class="object">, with "copy" or "changed" added to its class where it is
// one, holding up to one <path class="area"> of its "area" and "hole" rings (even-odd
// filled), one <path class="line"> of its other shapes, and a <circle class="point"> for
// each point of a "point" shape, a <circle class="attached"> for each point of another kind
// than 1 or 2 in the other shapes. Marked contours are <path class="marked">, clicks
// <path class="click">, labels <text class="label">.
//
// The title and the labels' property texts are UTF-8; layer names are Windows-1251, as the
// host holds them.
#pragma once

#include <set>
#include <string>
#include <vector>

#include "refhost/RefHost.h"

namespace refmap {

// A rectangle of map coordinates.
struct Frame {
  double MinX = 0, MinY = 0, MaxX = 0, MaxY = 0;
  friend bool operator==(const Frame&, const Frame&) = default;
};

// The bounds of all points of the objects (every kind), widened on each side by 4% of the
// larger side. Bounds of no size get a side of 1 map unit around their centre; objects
// without points, the frame of side 1 around (0, 0).
Frame FrameOf(const std::vector<refhost::MapObject>& objects);

// The smallest frame holding both.
Frame Union(const Frame& a, const Frame& b);

struct Picture {
  std::string Title;                          // drawn at the top
  std::vector<refhost::MapObject> Objects;    // drawn in order
  std::set<std::string> NewObjects;           // IDs drawn as copies: own colour, dashed, see-through
  std::set<std::string> ChangedObjects;       // IDs drawn with a stronger outline (changed in place)
  std::vector<std::vector<TM2Point>> Marked;  // contours drawn highlighted on top (thick red outline)
  std::vector<TM2MapPoint> Clicks;            // map points where the user clicked: a small cross
  std::string LabelProperty = "label";        // attribute whose PropertyText labels an object; empty: none
};

// The picture with the frame's map area `width` pixels wide and as high as the frame's
// aspect makes it, map Y growing up; the title band and the legend add to the height.
// Coordinates are in pixels with at most 2 decimals, so that a large map stays small.
// Throws std::invalid_argument for a width below 1 or a frame of no size.
std::string DrawSvg(const Picture& picture, const Frame& frame, int width = 960);

}  // namespace refmap
