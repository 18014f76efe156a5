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
// What the picture is about is drawn last, on top: the unchanged objects first, then the
// labels, the changed objects, the copies, the marked contours and the clicks. Objects
// wholly outside the frame are left out, and a path keeps of consecutive points that fall
// into the same pixel only the first (and always the shape's last), so that the picture of
// a large map stays small.
//
// Point symbols shrink as the points in the frame grow dense (a radius of 3.5 pixels down to
// 1); a point of a copy is a ring around where the point is, so that a copy lying on its
// original leaves both to be seen.
//
// Labels never hide the result: of the objects with a label, the result's first, then the
// larger before the smaller, each gets a label where its box (kLabelFontSize, each
// character kLabelCharWidth of it wide) lies inside the map area and overlaps no label
// placed before it and no box of the result; tried at the centre of the object's largest
// area's pole of inaccessibility (LabelPointOf: the point inside it farthest from its
// outline), else the centre of its largest shape (beside a single point: right, then left;
// for an object of the result, of the whole object), then above it, then below it; else it has none. At most
// Picture::MaxLabels are placed. The result's boxes: the copies, the marked contours, the
// clicks, and the changed objects when they are at most half of the objects (a change of
// most of the map is no place to keep free). Labels have a light halo.
//
// The title and the labels' property texts are UTF-8; layer names are Windows-1251, as the
// host holds them.
#pragma once

#include <optional>
#include <set>
#include <string>
#include <string_view>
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
Frame FrameOf(const std::vector<refhost::SharedObject>& objects);

// The smallest frame holding both.
Frame Union(const Frame& a, const Frame& b);

struct Picture {
  std::string Title;                           // drawn at the top
  std::vector<refhost::SharedObject> Objects;  // drawn in order
  std::set<std::string> NewObjects;            // IDs drawn as copies: own colour, dashed, see-through
  std::set<std::string> ChangedObjects;        // IDs drawn with a stronger outline (changed in place)
  std::vector<std::vector<TM2Point>> Marked;   // contours drawn highlighted on top (thick red outline)
  std::vector<TM2MapPoint> Clicks;             // map points where the user clicked: a small cross
  std::string LabelProperty = "label";         // attribute whose PropertyText labels an object; empty: none
  int MaxLabels = 60;                          // labels placed at most
};

// The frame that a session's pictures show when no view is set: the objects' extent before
// and after, far outliers left out (on each axis, points beyond a quarter of the middle 99%
// of the points' span past either end of it); or, when that is at least 16 times the area,
// the result's region (see above; the changed objects counted when at most half) widened by
// half its larger side, each side at least an eighth of the extent's larger side.
Frame DefaultFrame(const std::vector<refhost::SharedObject>& before, const Picture& after);

inline constexpr double kLabelFontSize = 11;
inline constexpr double kLabelCharWidth = 0.7;

// A box in pixels, y growing down.
struct PixelBox {
  double Left = 0, Top = 0, Right = 0, Bottom = 0;
};

bool Overlap(const PixelBox& a, const PixelBox& b);

// The box that a label's text with its halo takes, from the start of its baseline.
PixelBox LabelBox(double x, double baseline, std::string_view text);

// A point in pixels, y growing down.
struct PixelPoint {
  double X = 0, Y = 0;
};

// A label to be placed: its text (UTF-8) and the pixel box of what it labels, which orders the
// candidates by size and which the label tries above and below.
struct LabelCandidate {
  std::string Text;
  PixelBox Box;
  bool SinglePoint = false;  // a lone point symbol: the label goes beside it
  bool First = false;        // placed before the others (the result's objects)
  // Where the label's middle goes first: a point inside an area (LabelPointOf), since the
  // middle of its box may lie outside it; without one, the middle of Box.
  std::optional<PixelPoint> At;
};

// A label placed: which candidate, and the start of its baseline.
struct PlacedLabel {
  std::size_t Candidate = 0;
  double X = 0;
  double Baseline = 0;
};

// Labels thinned so that none lies over another: the first candidates, then the larger before
// the smaller, each at its At point or else the centre of its box (beside a single point: right, then left),
// else just above it, else just below it, only where its LabelBox lies wholly inside `area` and overlaps no
// label placed before it and no box of `keepClear`; at most `maxLabels`, in the order placed. `radius` is
// that of the point symbols.
std::vector<PlacedLabel> PlaceLabels(const std::vector<LabelCandidate>& candidates, const PixelBox& area,
                                     const std::vector<PixelBox>& keepClear, double radius, int maxLabels);

// The picture with the frame's map area `width` pixels wide and as high as the frame's
// aspect makes it, map Y growing up; the title band and the legend add to the height.
// Coordinates are in pixels with at most 2 decimals, so that a large map stays small.
// Throws std::invalid_argument for a width below 1 or a frame of no size.
std::string DrawSvg(const Picture& picture, const Frame& frame, int width = 960);

}  // namespace refmap
