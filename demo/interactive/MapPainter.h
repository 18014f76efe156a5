// The map drawn with GDI into a device context (the map view's back buffer): white
// background; each layer in its own colour, areas filled light and outlined with their holes
// left open, lines, point symbols; the labels, thinned as in the program's pictures; the
// selection on top; the add-on's marked contours on top of all. Objects wholly outside the
// view are skipped, and of consecutive points in one pixel only the first is drawn (and the
// last), so that a map of millions of points draws at the pace of what can be seen.
#pragma once

#include <windows.h>

#include <set>
#include <string>
#include <vector>

#include "demo/interactive/HitTest.h"
#include "demo/interactive/ViewGeometry.h"
#include "refhost/MapTypes.h"

namespace demo {

// The colours that only the selection and the marked contours use.
inline constexpr COLORREF kSelectionFill = RGB(150, 190, 255);
inline constexpr COLORREF kSelectionLine = RGB(0, 80, 220);
inline constexpr COLORREF kMarkedLine = RGB(230, 0, 0);

// The colour of the n-th layer, and its light fill; never one of the colours above.
COLORREF LayerColour(std::size_t layer);
COLORREF LayerFill(std::size_t layer);

struct MapScene {
  const std::vector<refhost::SharedObject>& Objects;
  const ObjectBounds& Bounds;
  const std::vector<std::string>& Layers;  // in map order; an object's colour is its layer's
  const std::set<std::size_t>& Selected;
  const std::vector<std::vector<TM2Point>>& Marked;
  const std::string& LabelProperty;  // empty: no labels
};

void PaintMap(HDC dc, const ViewGeometry& view, const MapScene& scene);

}  // namespace demo
