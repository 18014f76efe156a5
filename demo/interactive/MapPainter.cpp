#include "demo/interactive/MapPainter.h"

#include <algorithm>
#include <cmath>
#include <cstddef>

#include "demo/map/GeoJson.h"
#include "demo/map/Picture.h"
#include "platform/Handle.h"
#include "platform/text.h"

namespace demo {

namespace {

using refhost::SharedObject;
using refhost::SharedShape;
using TPen = platform::TOwnedHandle<HPEN, DeleteObject>;
using TBrush = platform::TOwnedHandle<HBRUSH, DeleteObject>;

// Layer colours, as the program's pictures have them.
constexpr COLORREF kPalette[] = {RGB(0x1f, 0x77, 0xb4), RGB(0x2c, 0xa0, 0x2c), RGB(0x94, 0x67, 0xbd),
                                 RGB(0x8c, 0x56, 0x4b), RGB(0x17, 0xbe, 0xcf), RGB(0x7f, 0x7f, 0x7f),
                                 RGB(0xbc, 0xbd, 0x22), RGB(0xe3, 0x77, 0xc2)};
constexpr double kPointRadius = 3.5;
constexpr int kSelectedWidth = 3;
// Pixel coordinates are kept within this far of the view: GDI's arithmetic stays exact, and
// what is cut off lies far outside the window.
constexpr double kFarPixel = 30000;

// std::lround of a value within kFarPixel, inline: half-way cases away from zero, as lround.
// (x - trunc(x) is exact for such values.)
LONG Rounded(double x) {
  LONG whole = static_cast<LONG>(x);
  const double fraction = x - whole;
  if (fraction >= 0.5)
    ++whole;
  else if (fraction <= -0.5)
    --whole;
  return whole;
}

// Pieces of this many points at most for a wide pen: a system may widen a polyline as one
// region made up segment by segment, at a cost that grows with the square of its length. With
// round caps and joins (the pens' default) the pieces cover the pixels of the whole.
constexpr int kWidePiece = 32;

static_assert(sizeof(PixelPoint) == sizeof(POINT) && offsetof(POINT, y) == offsetof(PixelPoint, y));
const POINT* Gdi(const PixelPoint* points) { return reinterpret_cast<const POINT*>(points); }

void WidePolyline(HDC dc, const PixelPoint* points, int count) {
  for (int start = 0; start < count - 1; start += kWidePiece - 1)
    Polyline(dc, Gdi(points) + start, std::min(kWidePiece, count - start));
}

// A GDI object selected into the context for the length of a scope.
class Selected {
 public:
  // Keeps what was selected before, so that the destructor can put it back. GDI objects must not
  // be deleted while selected, so the pen, brush or font has to outlive this guard.
  Selected(HDC dc, HGDIOBJ object) : dc_(dc), previous_(SelectObject(dc, object)) {}
  ~Selected() { SelectObject(dc_, previous_); }
  Selected(const Selected&) = delete;
  Selected& operator=(const Selected&) = delete;

 private:
  HDC dc_;
  HGDIOBJ previous_;
};

// The outlines of kSelectedWidth pixels (the selection, the last run, the marked contours):
// the path drawn with a 1-pixel pen, then each run of its flat segments (wider than high) again
// one pixel above and below, and each run of its steep ones one pixel left and right: a band
// three pixels across the line, as a 3-pixel pen draws it but for a pixel or so at the corners
// between flat and steep. A system may widen a pen slowly (Wine builds a region segment by
// segment) but draws thin lines at the pace of their pixels: three thin passes cost less than
// half of the wide pen. `thin` is the 1-pixel pen of `colour`.
static_assert(kSelectedWidth == 3, "WideOutline draws a band of three pixels");

struct Runs {
  std::vector<PixelPoint> Points;
  std::vector<DWORD> Counts;
};

void WideOutline(HDC dc, HPEN thin, COLORREF colour, const PixelPoint* points, int count) {
  if (count < 2) return;
  static Runs flat, steep;  // kept between calls: their memory is reused
  for (Runs* runs : {&flat, &steep}) runs->Points.clear(), runs->Counts.clear();
  Runs* open = nullptr;
  for (int k = 1; k < count; ++k) {
    const PixelPoint& a = points[k - 1];
    const PixelPoint& b = points[k];
    Runs* const runs = std::abs(b.x - a.x) >= std::abs(b.y - a.y) ? &flat : &steep;
    if (runs != open) {
      runs->Points.push_back(a);
      runs->Counts.push_back(1);
      open = runs;
    }
    runs->Points.push_back(b);
    ++runs->Counts.back();
  }
  const Selected usingPen(dc, thin);
  Polyline(dc, Gdi(points), count);
  // Polyline leaves out its last pixel; a round pen would have covered it.
  SetPixelV(dc, points[count - 1].x, points[count - 1].y, colour);
  POINT origin{};
  GetViewportOrgEx(dc, &origin);
  const auto shifted = [&](const Runs& runs, int dx, int dy) {
    if (runs.Counts.empty()) return;
    SetViewportOrgEx(dc, origin.x + dx, origin.y + dy, nullptr);
    PolyPolyline(dc, Gdi(runs.Points.data()), runs.Counts.data(), static_cast<DWORD>(runs.Counts.size()));
  };
  shifted(flat, 0, -1);
  shifted(flat, 0, 1);
  shifted(steep, -1, 0);
  shifted(steep, 1, 0);
  SetViewportOrgEx(dc, origin.x, origin.y, nullptr);
}

// Points of other kinds are left out of paths, so the vertices on either side of them are joined
// by a straight line.
bool IsVertex(const TM2Point& point) { return point.Kind == kPointVertex1 || point.Kind == kPointVertex2; }
bool IsArea(const SharedShape& shape) {
  return shape.Style == refmap::kAreaStyle || shape.Style == refmap::kHoleStyle;
}
bool IsPointSymbol(const SharedShape& shape) { return shape.Style == refmap::kPointStyle; }

// Map points to pixels at the view's transform.
class Pixels {
 public:
  // The scale is map units per pixel, so its inverse turns a division per point into a
  // multiplication. At a scale of 2, a point 10 units right of the origin falls on pixel 5.
  explicit Pixels(const ViewGeometry& view)
      : originX_(view.Transform().OriginX),
        originY_(view.Transform().OriginY),
        inverse_(1 / view.Transform().Scale) {}

  bool Of(const TM2Point& point, POINT& pixel) const {
    const double x = (point.X - originX_) * inverse_;
    const double y = (originY_ - point.Y) * inverse_;
    if (!std::isfinite(x) || !std::isfinite(y)) return false;
    pixel = {Rounded(std::clamp(x, -kFarPixel, kFarPixel)), Rounded(std::clamp(y, -kFarPixel, kFarPixel))};
    return true;
  }

  // The shape's vertices appended as pixels, thinned to what a pixel can show: a vertex in
  // the pixel last kept or in one of its eight neighbours is left out, but for the shape's last
  // vertex, which replaces a kept neighbour. The path so drawn stays within a pixel and a half
  // of the shape's, and a ragged outline of many vertices a pixel costs a few. The number
  // appended.
  int AppendPath(const std::vector<TM2Point>& points, std::vector<PixelPoint>& out) const {
    const std::size_t start = out.size();
    POINT pixel{};
    bool thinned = false;  // the last vertex taken was left out
    PixelPoint last{};
    for (const TM2Point& point : points) {
      if (!IsVertex(point) || !Of(point, pixel)) continue;
      last = {pixel.x, pixel.y};
      if (out.size() > start) {
        const PixelPoint& kept = out.back();
        const LONG dx = pixel.x - kept.x;
        const LONG dy = pixel.y - kept.y;
        if (dx >= -1 && dx <= 1 && dy >= -1 && dy <= 1) {
          thinned = dx != 0 || dy != 0;
          continue;
        }
      }
      thinned = false;
      out.push_back(last);
    }
    if (thinned) out.push_back(last);
    return static_cast<int>(out.size() - start);
  }

 private:
  double originX_, originY_, inverse_;
};

struct Look {
  HPEN Pen;
  HBRUSH Fill;
  HBRUSH PointFill;
};

// The pens and brushes of the layers and of the selection.
class Palette {
 public:
  Palette(std::size_t layers, const std::vector<LayerLook>& looks) {
    for (std::size_t i = 0; i < std::max<std::size_t>(layers, 1); ++i) {
      const COLORREF colour = i < looks.size() ? looks[i].Colour : LayerColour(i);
      pens_.emplace_back(CreatePen(PS_SOLID, 1, colour));
      linePens_.emplace_back(CreatePen(PS_SOLID, 2, colour));
      fills_.emplace_back(CreateSolidBrush(FillOf(colour)));
      points_.emplace_back(CreateSolidBrush(colour));
    }
  }
  std::size_t Size() const { return pens_.size(); }
  HPEN Outline(std::size_t layer) const { return pens_[layer % Size()].Get(); }
  HPEN Line(std::size_t layer) const { return linePens_[layer % Size()].Get(); }
  HBRUSH Fill(std::size_t layer) const { return fills_[layer % Size()].Get(); }
  HBRUSH PointFill(std::size_t layer) const { return points_[layer % Size()].Get(); }

  const TPen SelectedPen{CreatePen(PS_SOLID, kSelectedWidth, kSelectionLine)};
  const TBrush SelectedFill{CreateSolidBrush(kSelectionFill)};
  const TBrush SelectedPoint{CreateSolidBrush(kSelectionLine)};
  const TPen MarkedPen{CreatePen(PS_SOLID, kSelectedWidth, kMarkedLine)};
  const TPen LastRunPen{CreatePen(PS_SOLID, kSelectedWidth, kLastRunLine)};
  // The 1-pixel pens that draw the wide outlines (WideOutline).
  const TPen SelectedThin{CreatePen(PS_SOLID, 1, kSelectionLine)};
  const TPen MarkedThin{CreatePen(PS_SOLID, 1, kMarkedLine)};
  const TPen LastRunThin{CreatePen(PS_SOLID, 1, kLastRunLine)};
  const TPen White{CreatePen(PS_SOLID, 1, RGB(255, 255, 255))};

 private:
  std::vector<TPen> pens_, linePens_;
  std::vector<TBrush> fills_, points_;
};

class Painter {
 public:
  Painter(HDC dc, const ViewGeometry& view, const MapScene& scene, DrawCache& cache)
      : dc_(dc),
        view_(view),
        scene_(scene),
        cache_(cache),
        pixels_(view),
        palette_(scene.Layers.size(), scene.Looks) {
    cache_.Trim(scene.Objects.size());
    const refmap::Frame visible = view.Visible();
    const double margin = 8 * view.Transform().Scale;  // point symbols and wide pens reach out
    visible_ = {visible.MinX - margin, visible.MinY - margin, visible.MaxX + margin, visible.MaxY + margin};
    layerOf_.reserve(scene.Objects.size());
    for (const SharedObject& object : scene.Objects)
      layerOf_.push_back(static_cast<std::size_t>(
          std::find(scene.Layers.begin(), scene.Layers.end(), object.Layer) - scene.Layers.begin()));
  }

  void Paint() {
    SetPolyFillMode(dc_, ALTERNATE);
    std::vector<bool> selected(scene_.Objects.size());
    for (const std::size_t i : scene_.Selected)
      if (i < scene_.Objects.size()) selected[i] = true;
    // A selected object is drawn only with the selection's look: its fill, wider pen and
    // place on top cover all that its layer's look would draw.
    for (std::size_t i = 0; i < scene_.Objects.size(); ++i)
      if (!selected[i] && Shown(i)) Areas(i, palette_.Outline(layerOf_[i]), palette_.Fill(layerOf_[i]));
    for (std::size_t i = 0; i < scene_.Objects.size(); ++i)
      if (!selected[i] && Shown(i)) Lines(i, palette_.Line(layerOf_[i]));
    for (const std::size_t i : scene_.Selected) {
      if (i >= scene_.Objects.size() || !Shown(i)) {
        if (i < scene_.Objects.size()) selected[i] = false;
        continue;
      }
      WideAreas(i, {palette_.SelectedThin.Get(), kSelectionLine}, palette_.SelectedFill.Get());
      WideLines(i, {palette_.SelectedThin.Get(), kSelectionLine});
    }
    for (const std::size_t i : scene_.LastRun) {
      if (i >= scene_.Objects.size() || !Shown(i)) continue;
      WideAreas(i, {palette_.LastRunThin.Get(), kLastRunLine}, nullptr);
      WideLines(i, {palette_.LastRunThin.Get(), kLastRunLine});
    }
    // The points and the labels over the selection, so that a selected area hides neither the
    // points that lie in it nor its own label.
    for (std::size_t i = 0; i < scene_.Objects.size(); ++i) {
      if (!Shown(i)) continue;
      if (selected[i])
        Points(i, palette_.SelectedPen.Get(), palette_.SelectedPoint.Get());
      else
        Points(i, palette_.White.Get(), palette_.PointFill(layerOf_[i]));
    }
    Labels();
    Marked();
  }

 private:
  bool Shown(std::size_t i) const {
    const std::size_t layer = layerOf_[i];
    if (layer < scene_.Looks.size() && !scene_.Looks[layer].Shown) return false;
    const auto& bounds = scene_.Bounds[i];
    return bounds && bounds->MinX <= visible_.MaxX && visible_.MinX <= bounds->MaxX &&
           bounds->MinY <= visible_.MaxY && visible_.MinY <= bounds->MaxY;
  }

  // The object's paths at this frame's transform, made once for all its passes and kept for
  // the next frames at the same transform.
  const ObjectPaths& Paths(std::size_t i) {
    return cache_.Paths(i, scene_.Objects[i], view_.Transform(), [&](ObjectPaths& paths) {
      for (const SharedShape& shape : scene_.Objects[i].Shapes) {
        if (IsPointSymbol(shape)) continue;
        if (IsArea(shape)) {
          const int count = pixels_.AppendPath(*shape.Points, paths.Area);
          if (count >= 2)
            paths.AreaCounts.push_back(count);
          else
            paths.Area.resize(paths.Area.size() - static_cast<std::size_t>(count));
        } else {
          std::vector<PixelPoint> line;
          if (pixels_.AppendPath(*shape.Points, line) >= 2) paths.Lines.push_back(std::move(line));
        }
      }
    });
  }

  void Areas(std::size_t i, HPEN pen, HBRUSH fill) {
    const ObjectPaths& paths = Paths(i);
    if (paths.AreaCounts.empty()) return;
    const Selected usingPen(dc_, pen);
    const Selected usingBrush(dc_, fill);
    PolyPolygon(dc_, Gdi(paths.Area.data()), paths.AreaCounts.data(), static_cast<int>(paths.AreaCounts.size()));
  }

  // The pen of a wide outline: its 1-pixel pen and colour (WideOutline).
  struct Outline {
    HPEN Thin;
    COLORREF Colour;
  };

  // The object's areas with a wide outline, filled with `fill` unless null.
  void WideAreas(std::size_t i, const Outline& outline, HBRUSH fill) {
    const ObjectPaths& paths = Paths(i);
    if (paths.AreaCounts.empty()) return;
    const POINT* area = Gdi(paths.Area.data());
    const int rings = static_cast<int>(paths.AreaCounts.size());
    // Filled without a pen (a pixel short on the right and below, under the wide outline),
    // then each ring's outline closed.
    if (fill) {
      const Selected usingPen(dc_, GetStockObject(NULL_PEN));
      const Selected usingBrush(dc_, fill);
      PolyPolygon(dc_, area, paths.AreaCounts.data(), rings);
    }
    std::size_t at = 0;
    for (const int count : paths.AreaCounts) {
      ring_.assign(paths.Area.begin() + static_cast<std::ptrdiff_t>(at),
                   paths.Area.begin() + static_cast<std::ptrdiff_t>(at + static_cast<std::size_t>(count)));
      if (ring_.front().x != ring_.back().x || ring_.front().y != ring_.back().y)
        ring_.push_back(ring_.front());
      WideOutline(dc_, outline.Thin, outline.Colour, ring_.data(), static_cast<int>(ring_.size()));
      at += static_cast<std::size_t>(count);
    }
  }

  void Lines(std::size_t i, HPEN pen) {
    const ObjectPaths& paths = Paths(i);
    if (paths.Lines.empty()) return;
    const Selected usingPen(dc_, pen);
    for (const std::vector<PixelPoint>& line : paths.Lines)
      WidePolyline(dc_, line.data(), static_cast<int>(line.size()));
  }

  void WideLines(std::size_t i, const Outline& outline) {
    for (const std::vector<PixelPoint>& line : Paths(i).Lines)
      WideOutline(dc_, outline.Thin, outline.Colour, line.data(), static_cast<int>(line.size()));
  }

  void Points(std::size_t i, HPEN pen, HBRUSH fill) {
    const Selected usingPen(dc_, pen);
    const Selected usingBrush(dc_, fill);
    // The radius of 3.5 is cut to 3 here, while label placement gets the full value. GDI by
    // default leaves out the right and bottom edges of the box, so x - 3 to x + 5 spans 8 pixels.
    const int r = static_cast<int>(kPointRadius);
    for (const SharedShape& shape : scene_.Objects[i].Shapes) {
      if (!IsPointSymbol(shape)) continue;
      POINT pixel{};
      for (const TM2Point& point : *shape.Points)
        if (pixels_.Of(point, pixel))
          Ellipse(dc_, pixel.x - r, pixel.y - r, pixel.x + r + 2, pixel.y + r + 2);
    }
  }

  void Labels() {
    if (scene_.LabelProperty.empty()) return;
    std::vector<refmap::LabelCandidate> candidates;
    const refmap::PixelBox area{2, 2, view_.Width() - 2.0, view_.Height() - 2.0};
    for (std::size_t i = 0; i < scene_.Objects.size(); ++i) {
      if (!Shown(i)) continue;
      const SharedObject& object = scene_.Objects[i];
      auto text = refmap::PropertyText(*object.Data, scene_.LabelProperty);
      if (!text || text->empty()) continue;
      const refmap::Frame where = LargestShape(object).value_or(*scene_.Bounds[i]);
      const DevicePoint topLeft = view_.ToDevice({where.MinX, where.MaxY});
      const DevicePoint bottomRight = view_.ToDevice({where.MaxX, where.MinY});
      const refmap::PixelBox box{topLeft.X, topLeft.Y, bottomRight.X, bottomRight.Y};
      if (!refmap::Overlap(box, area) &&
          !(box.Left == box.Right && box.Left >= area.Left && box.Left <= area.Right && box.Top >= area.Top &&
            box.Top <= area.Bottom))
        continue;
      const auto& shapes = object.Shapes;
      const bool single = shapes.size() == 1 && IsPointSymbol(shapes[0]) && shapes[0].Points->size() == 1;
      std::optional<refmap::PixelPoint> at;  // inside the largest area
      if (const auto* inside = scene_.LabelPoints ? &scene_.LabelPoints->Of(i, object) : nullptr;
          inside && *inside)
        at = refmap::PixelPoint{view_.ToDevice(**inside).X, view_.ToDevice(**inside).Y};
      candidates.push_back({std::move(*text), box, single, false, at});
    }
    const auto placed = refmap::PlaceLabels(candidates, area, {}, kPointRadius, kMaxLabels);
    if (placed.empty()) return;
    const platform::TFontHandle font(CreateFontW(
        -static_cast<int>(refmap::kLabelFontSize), 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE, DEFAULT_CHARSET,
        OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, ANTIALIASED_QUALITY, DEFAULT_PITCH, L"Tahoma"));
    const Selected usingFont(dc_, font.Get());
    SetBkMode(dc_, TRANSPARENT);
    SetTextAlign(dc_, TA_BASELINE | TA_LEFT);
    for (const refmap::PlacedLabel& label : placed) {
      const std::wstring text = platform::Utf8ToWide(candidates[label.Candidate].Text);
      const int x = static_cast<int>(std::lround(label.X));
      const int y = static_cast<int>(std::lround(label.Baseline));
      // A light halo, then the text.
      SetTextColor(dc_, RGB(255, 255, 255));
      for (const auto& [dx, dy] : {std::pair{-1, 0}, {1, 0}, {0, -1}, {0, 1}})
        TextOutW(dc_, x + dx, y + dy, text.c_str(), static_cast<int>(text.size()));
      SetTextColor(dc_, RGB(0x22, 0x22, 0x22));
      TextOutW(dc_, x, y, text.c_str(), static_cast<int>(text.size()));
    }
  }

  void Marked() {
    const Selected usingPen(dc_, palette_.MarkedPen.Get());
    const Selected usingBrush(dc_, GetStockObject(NULL_BRUSH));
    for (const auto& contour : scene_.Marked) {
      path_.clear();
      const int count = pixels_.AppendPath(contour, path_);
      if (count >= 2) {
        WideOutline(dc_, palette_.MarkedThin.Get(), kMarkedLine, path_.data(), count);
        continue;
      }
      POINT pixel{};
      for (const TM2Point& point : contour)
        if (pixels_.Of(point, pixel)) Ellipse(dc_, pixel.x - 7, pixel.y - 7, pixel.x + 8, pixel.y + 8);
    }
  }

  // The frame of the object's largest shape, kept with the object's other cached paths.
  std::optional<refmap::Frame> LargestShape(const SharedObject& object) {
    return cache_.Largest(static_cast<std::size_t>(&object - scene_.Objects.data()), object,
                          &FindLargestShape);
  }

  static std::optional<refmap::Frame> FindLargestShape(const SharedObject& object) {
    std::optional<refmap::Frame> largest;
    const auto area = [](const refmap::Frame& f) { return (f.MaxX - f.MinX) * (f.MaxY - f.MinY); };
    for (const SharedShape& shape : object.Shapes) {
      std::optional<refmap::Frame> bounds;
      for (const TM2Point& point : *shape.Points) {
        if (!std::isfinite(point.X) || !std::isfinite(point.Y)) continue;
        const refmap::Frame at{point.X, point.Y, point.X, point.Y};
        bounds = bounds ? refmap::Union(*bounds, at) : at;
      }
      if (bounds && (!largest || area(*bounds) > area(*largest))) largest = bounds;
    }
    return largest;
  }

  static constexpr int kMaxLabels = 60;

  HDC dc_;
  const ViewGeometry& view_;
  const MapScene& scene_;
  DrawCache& cache_;
  Pixels pixels_;
  Palette palette_;
  refmap::Frame visible_;
  std::vector<std::size_t> layerOf_;
  std::vector<PixelPoint> path_, ring_;
};

}  // namespace

// Colours repeat after the eighth layer: index 8 looks like index 0.
COLORREF LayerColour(std::size_t layer) { return kPalette[layer % std::size(kPalette)]; }

COLORREF LayerFill(std::size_t layer) { return FillOf(LayerColour(layer)); }

std::vector<LayerLook> DefaultLooks(std::size_t layers) {
  std::vector<LayerLook> looks;
  for (std::size_t i = 0; i < layers; ++i) looks.push_back({true, LayerColour(i)});
  return looks;
}

COLORREF FillOf(COLORREF colour) {
  const auto light = [](int channel) { return static_cast<BYTE>((channel + 3 * 255) / 4); };
  return RGB(light(GetRValue(colour)), light(GetGValue(colour)), light(GetBValue(colour)));
}

void PaintMap(HDC dc, const ViewGeometry& view, const MapScene& scene, DrawCache& cache) {
  const RECT all{0, 0, view.Width(), view.Height()};
  FillRect(dc, &all, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
  Painter(dc, view, scene, cache).Paint();
}

void PaintMap(HDC dc, const ViewGeometry& view, const MapScene& scene) {
  // One map window at a time: its frames share the cache. Entries are checked against the
  // objects they are used for, so another scene finds none of its own there, never a wrong one.
  static DrawCache cache;
  PaintMap(dc, view, scene, cache);
}

}  // namespace demo
