// The map drawn with GDI into a device context (the map view's back buffer): white
// background; each shown layer in its colour, areas filled light and outlined with their holes
// left open, lines, point symbols; the labels, thinned as in the program's pictures; the
// selection on top, then what the add-on's last run changed or made, outlined; the add-on's
// marked contours on top of all. Objects wholly outside the
// view are skipped, and a shape's points are thinned to what a pixel shows (a point in or
// next to the pixel last drawn is left out), so that a map of millions of points draws at the
// pace of what can be seen; wide pens draw long paths in pieces. Each object's paths at the
// view's transform are kept for the next frame (DrawCache.h).
#pragma once

#include <windows.h>

#include <set>
#include <string>
#include <vector>

#include "demo/interactive/DrawCache.h"
#include "demo/interactive/HitTest.h"
#include "demo/interactive/ViewGeometry.h"
#include "demo/map/LabelPoint.h"
#include "refhost/MapTypes.h"

namespace demo {

// The colours that only the selection and the marked contours use.
inline constexpr COLORREF kSelectionFill = RGB(150, 190, 255);
inline constexpr COLORREF kSelectionLine = RGB(0, 80, 220);
inline constexpr COLORREF kMarkedLine = RGB(230, 0, 0);
inline constexpr COLORREF kLastRunLine = RGB(255, 130, 0);

// The colour of the n-th layer, and its light fill; never one of the colours above.
COLORREF LayerColour(std::size_t layer);
COLORREF LayerFill(std::size_t layer);
// The light fill of an area drawn in `colour`.
COLORREF FillOf(COLORREF colour);

// How a layer is drawn: shown or not, in its colour (its areas filled with FillOf it).
struct LayerLook {
  bool Shown = true;
  COLORREF Colour = 0;
};
// The looks of `layers` layers as the window first shows them: all shown, in LayerColour.
std::vector<LayerLook> DefaultLooks(std::size_t layers);

struct MapScene {
  const std::vector<refhost::SharedObject>& Objects;
  const ObjectBounds& Bounds;
  const std::vector<std::string>& Layers;  // in map order; an object's look is its layer's
  const std::vector<LayerLook>& Looks;     // one for each layer; a layer without one is shown
  const std::set<std::size_t>& Selected;
  const std::set<std::size_t>& LastRun;  // changed or made by the add-on's last run
  const std::vector<std::vector<TM2Point>>& Marked;
  const std::string& LabelProperty;  // empty: no labels
  // Where the areas' labels go, worked out once per object for the map as it is; none: at the
  // middle of the largest shape's box.
  refmap::LabelPoints* LabelPoints = nullptr;
};

// Draws the scene; what `cache` keeps of earlier frames is used where still valid (see
// DrawCache.h). Without a cache, the program's own one.
void PaintMap(HDC dc, const ViewGeometry& view, const MapScene& scene, DrawCache& cache);
void PaintMap(HDC dc, const ViewGeometry& view, const MapScene& scene);

}  // namespace demo
