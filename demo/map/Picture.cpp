/*
 * Turns a map's objects into one SVG text: the frame's rectangle of map coordinates is scaled to
 * the picture's width, with a title strip above and a legend below. DrawSvg checks the frame,
 * sorts the objects into copies, changed ones and the rest through RolesOf, and appends one part
 * after another to a single string, so the order of its calls is the stacking order. PlaceLabels
 * chooses the labels and works in pixels only. DefaultFrame proposes a frame that closes in on the
 * result when that is small against the whole. Points whose coordinates are not finite are skipped
 * throughout.
 */
#include "demo/map/Picture.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>
#include <optional>
#include <stdexcept>
#include <string_view>

#include "demo/map/GeoJson.h"
#include "demo/map/LabelPoint.h"
#include "platform/text.h"

namespace refmap {

namespace {

using refhost::MapObject;
using refhost::SharedObject;

constexpr double kTitleHeight = 32;
constexpr double kLegendGap = 8;
constexpr double kLegendColumnWidth = 180;
constexpr double kLegendRowHeight = 20;
constexpr double kLegendPadding = 6;
constexpr double kMaxPixel = 1e7;  // far outside any picture; keeps the numbers short

// Layer colours in order of the layers' first appearance; red and orange are kept for
// marked contours and copies.
constexpr std::string_view kPalette[] = {"#1f77b4", "#2ca02c", "#9467bd", "#8c564b",
                                         "#17becf", "#7f7f7f", "#bcbd22", "#e377c2"};
constexpr std::string_view kCopyColour = "#ff7f0e";
constexpr std::string_view kMarkColour = "#d62728";
constexpr std::string_view kClickColour = "#000000";

// A NaN would pass through the clamp in Px and end up as text in the path data, so callers test
// each point before they turn it into pixels.
bool Drawable(const TM2Point& point) { return std::isfinite(point.X) && std::isfinite(point.Y); }

const std::vector<TM2Point>& PointsOf(const refhost::Shape& shape) { return shape.Points; }
const std::vector<TM2Point>& PointsOf(const refhost::SharedShape& shape) { return *shape.Points; }

bool IsVertex(const TM2Point& point) { return point.Kind == kPointVertex1 || point.Kind == kPointVertex2; }

// Holes count as areas here because DrawObject puts them into the same path as their outline; the
// even-odd fill then leaves them open.
bool IsArea(const refhost::SharedShape& shape) {
  return shape.Style == kAreaStyle || shape.Style == kHoleStyle;
}

// --- text ---

// A pixel coordinate with at most 2 decimals and no trailing zeros.
std::string Px(double value) {
  char buffer[32];
  // Fixed notation with 2 digits always has a decimal point, at which the trimming of zeros stops:
  // 100 is written as 100.00 and cut back to 100. The clamp holds a number to 12 characters, well
  // within the buffer.
  const auto result = std::to_chars(buffer, buffer + sizeof buffer, std::clamp(value, -kMaxPixel, kMaxPixel),
                                    std::chars_format::fixed, 2);
  std::string text(buffer, result.ptr);
  while (text.back() == '0') text.pop_back();
  if (text.back() == '.') text.pop_back();
  // A small negative such as -0.001 is rounded to -0.00 and trimmed to -0, which is returned as
  // plain 0.
  return text == "-0" ? "0" : text;
}

// The characters that XML 1.0 allows; surrogates, U+FFFE, U+FFFF and the control characters below
// U+0020 other than tab, line feed and carriage return fall out.
bool IsXmlChar(char32_t cp) {
  return cp == 0x9 || cp == 0xA || cp == 0xD || (cp >= 0x20 && cp <= 0xD7FF) ||
         (cp >= 0xE000 && cp <= 0xFFFD) || (cp >= 0x10000 && cp <= 0x10FFFF);
}

// Takes code points that IsXmlChar has passed, so no surrogate reaches it. U+0423, for example,
// takes the two-byte branch and gives D0 A3.
void AppendUtf8(std::string& out, char32_t cp) {
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (cp >> 18));
    out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

// Text for XML content and attribute values: markup characters escaped, and whatever XML
// cannot hold (control characters, bytes that are not UTF-8) replaced by U+FFFD.
std::string Escaped(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t pos = 0; pos < text.size();) {
    char32_t cp = platform::NextCodePoint(text, pos);
    if (!IsXmlChar(cp)) cp = 0xFFFD;
    switch (cp) {
      case '&':
        out += "&amp;";
        break;
      case '<':
        out += "&lt;";
        break;
      case '>':
        out += "&gt;";
        break;
      case '"':
        out += "&quot;";
        break;
      default:
        AppendUtf8(out, cp);
    }
  }
  return out;
}

// The value is inserted as it stands, so text from the map has to go through Escaped first. The
// leading space lets results be joined straight after a tag name.
std::string Attribute(std::string_view name, std::string_view value) {
  return " " + std::string(name) + "=\"" + std::string(value) + "\"";
}

// --- map to pixels ---

class Canvas {
 public:
  // One scale serves both axes, so shapes keep their proportions and the height follows from the
  // frame: 200 map units in 800 pixels give 4 pixels per unit. The frame must have a positive
  // width, which DrawSvg has checked by then.
  Canvas(const Frame& frame, int width) : frame_(frame), scale_(width / (frame.MaxX - frame.MinX)) {}

  double X(double mapX) const { return (mapX - frame_.MinX) * scale_; }
  // Map Y grows upwards and pixel y downwards, hence the subtraction from MaxY; Of makes MaxY the
  // top for the same reason.
  double Y(double mapY) const { return kTitleHeight + (frame_.MaxY - mapY) * scale_; }
  double MapHeight() const { return (frame_.MaxY - frame_.MinY) * scale_; }
  std::string At(const TM2Point& point) const { return Px(X(point.X)) + " " + Px(Y(point.Y)); }
  PixelBox Of(const Frame& bounds) const {
    return {X(bounds.MinX), Y(bounds.MaxY), X(bounds.MaxX), Y(bounds.MinY)};
  }
  PixelBox Area() const { return {0, kTitleHeight, X(frame_.MaxX), kTitleHeight + MapHeight()}; }

 private:
  Frame frame_;
  double scale_;
};

// Path data through the contour's vertices, the other kinds left out: they are no part of
// the outline. Of consecutive vertices in one pixel only the first is kept, and the last.
void AppendContour(std::string& data, const std::vector<TM2Point>& points, const Canvas& canvas,
                   bool closed) {
  // The last usable vertex is known by its address, so that it is kept even when it falls in the
  // pixel of the one before; otherwise a line could stop short of its end. Without a usable vertex
  // nothing is appended, and DrawObject writes no path for an empty string.
  const auto last = std::find_if(points.rbegin(), points.rend(),
                                 [](const auto& point) { return IsVertex(point) && Drawable(point); });
  if (last == points.rend()) return;
  const TM2Point* const lastVertex = &*last;
  bool first = true;
  double pixelX = 0, pixelY = 0;
  for (const auto& point : points) {
    if (!IsVertex(point) || !Drawable(point)) continue;
    const double x = std::floor(canvas.X(point.X));
    const double y = std::floor(canvas.Y(point.Y));
    // Compares with the last vertex written, not the last one seen: after pixel position (10.2,
    // 40.1) a vertex at (10.7, 40.9) is dropped, and one at (11.3, 40.5) is written again.
    if (!first && x == pixelX && y == pixelY && &point != lastVertex) continue;
    data += (first ? "M" : "L") + canvas.At(point);
    first = false;
    pixelX = x;
    pixelY = y;
  }
  if (closed) data += "Z";
}

// A circle; its outline is 1 pixel wide unless `strokeWidth` says otherwise.
std::string Circle(std::string_view type, const TM2Point& point, const Canvas& canvas, double radius,
                   std::string_view fill, std::string_view stroke, double strokeWidth = 0) {
  return "<circle" + Attribute("class", type) + Attribute("cx", Px(canvas.X(point.X))) +
         Attribute("cy", Px(canvas.Y(point.Y))) + Attribute("r", Px(radius)) + Attribute("fill", fill) +
         Attribute("stroke", stroke) + (strokeWidth > 0 ? Attribute("stroke-width", Px(strokeWidth)) : "") +
         "/>";
}

// --- objects ---

// Layers in order of first appearance, each with its palette colour.
class LayerColours {
 public:
  explicit LayerColours(const std::vector<SharedObject>& objects) {
    for (const auto& object : objects)
      if (std::find(layers_.begin(), layers_.end(), object.Layer) == layers_.end())
        layers_.push_back(object.Layer);
  }

  const std::vector<std::string>& Layers() const { return layers_; }

  std::string_view Of(std::string_view layer) const {
    const auto index = std::find(layers_.begin(), layers_.end(), layer) - layers_.begin();
    // The palette starts again after its 8 colours: the ninth layer looks like the first.
    return kPalette[static_cast<std::size_t>(index) % std::size(kPalette)];
  }

 private:
  std::vector<std::string> layers_;
};

// How DrawObject styles one object: Copy adds dashes, hollow point symbols and some transparency,
// Changed doubles the width of the strokes. Colour only views its text, which DrawSvg takes from
// the constants above.
struct Look {
  std::string_view Colour;
  bool Copy = false;
  bool Changed = false;
};

std::string StrokeOf(const Look& look, double width) {
  std::string stroke =
      Attribute("stroke", look.Colour) + Attribute("stroke-width", Px(look.Changed ? width * 2 : width));
  if (look.Copy) stroke += Attribute("stroke-dasharray", "6 4");
  return stroke;
}

void DrawObject(std::string& svg, const SharedObject& object, const Look& look, const Canvas& canvas,
                double radius) {
  // Collected apart and joined at the end, so that within an object the areas lie under the lines
  // and the circles on top, whatever the order of its shapes.
  std::string areas;
  std::string lines;
  std::string circles;
  for (const auto& shape : object.Shapes) {
    const bool isPoint = shape.Style == kPointStyle;
    if (!isPoint) AppendContour(IsArea(shape) ? areas : lines, PointsOf(shape), canvas, IsArea(shape));
    // Vertices of areas and lines are already in the paths; here each point of a point shape gets
    // its symbol, and a point of another kind on an area or line a smaller circle.
    for (const auto& point : PointsOf(shape)) {
      if (!Drawable(point)) continue;
      // A copied point is a hollow ring whose inner edge lies at 1.3 times the radius, so a filled
      // symbol at the same place stays visible inside it: for a radius of 3.5 the ring begins at
      // 4.55.
      if (isPoint && look.Copy)
        circles += Circle("point", point, canvas, radius * 1.6, "none", look.Colour, radius * 0.6);
      else if (isPoint)
        circles += Circle("point", point, canvas, radius, look.Colour, "#ffffff");
      else if (!IsVertex(point))
        circles += Circle("attached", point, canvas, radius * 0.75, "#ffffff", look.Colour);
    }
  }
  std::string type = "object";
  if (look.Copy) type += " copy";
  if (look.Changed) type += " changed";
  svg += "<g" + Attribute("id", "object-" + Escaped(object.ID)) + Attribute("class", type) +
         (look.Copy ? Attribute("opacity", "0.75") : "") + ">";
  // The layer's name is held in Windows-1251 and has to become UTF-8 before Escaped, which reads
  // its input as UTF-8.
  svg += "<title>" + Escaped("object " + object.ID + ", layer " + platform::Cp1251ToUtf8(object.Layer)) +
         "</title>";
  if (!areas.empty())
    svg += "<path class=\"area\"" + Attribute("d", areas) + Attribute("fill", look.Colour) +
           " fill-opacity=\"0.25\" fill-rule=\"evenodd\"" + StrokeOf(look, 1.5) + "/>";
  if (!lines.empty())
    svg += "<path class=\"line\"" + Attribute("d", lines) + " fill=\"none\"" + StrokeOf(look, 2.5) +
           " stroke-linejoin=\"round\"/>";
  svg += circles + "</g>\n";
}

// The bounds of the object's drawable points; none without any.
// `bounds` widened to hold the drawable points.
std::optional<Frame> BoundsOf(const std::vector<TM2Point>& points, std::optional<Frame> bounds = {}) {
  // A point counts here whatever its kind. Taking bounds as a start lets the overload for an
  // object carry one box through all its shapes.
  for (const auto& point : points) {
    if (!Drawable(point)) continue;
    const double x = point.X;
    const double y = point.Y;
    bounds = bounds ? Frame{std::min(bounds->MinX, x), std::min(bounds->MinY, y), std::max(bounds->MaxX, x),
                            std::max(bounds->MaxY, y)}
                    : Frame{x, y, x, y};
  }
  return bounds;
}

std::optional<Frame> BoundsOf(const SharedObject& object) {
  std::optional<Frame> bounds;
  for (const auto& shape : object.Shapes) bounds = BoundsOf(PointsOf(shape), bounds);
  return bounds;
}

std::optional<Frame> Widened(const std::optional<Frame>& a, const Frame& b) { return a ? Union(*a, b) : b; }

// The bounds of the object's largest shape (by its bounds' area): where a label of an object
// of many shapes, a country with its islands, belongs.
std::optional<Frame> LargestShapeOf(const SharedObject& object) {
  std::optional<Frame> largest;
  const auto area = [](const Frame& f) { return (f.MaxX - f.MinX) * (f.MaxY - f.MinY); };
  for (const auto& shape : object.Shapes) {
    const auto bounds = BoundsOf(PointsOf(shape));
    // The strict comparison keeps the first of equals, so an object of single points, whose boxes
    // all have an area of 0, is labelled by its first one.
    if (bounds && (!largest || area(*bounds) > area(*largest))) largest = bounds;
  }
  return largest;
}

// What each drawn object is, and its bounds.
struct Roles {
  // All four vectors run parallel to the picture's objects. Result marks what the picture is
  // about: labels keep clear of it and DefaultFrame closes in on it.
  std::vector<bool> Copy, Changed, Result;
  std::vector<std::optional<Frame>> Bounds;
};

Roles RolesOf(const Picture& picture) {
  Roles roles;
  std::size_t changed = 0;
  for (const auto& object : picture.Objects) {
    roles.Copy.push_back(picture.NewObjects.count(object.ID) > 0);
    // An ID in both sets counts as a copy only.
    roles.Changed.push_back(!roles.Copy.back() && picture.ChangedObjects.count(object.ID) > 0);
    changed += roles.Changed.back() ? 1 : 0;
    roles.Bounds.push_back(BoundsOf(object));
  }
  // Changed objects belong to the result only while they are at most half of all: 5 of 10 do, 6 of
  // 10 do not. Beyond that, the boxes kept clear could cover the map and leave the labels no room.
  const bool changedCount = 2 * changed <= picture.Objects.size();
  for (std::size_t i = 0; i < picture.Objects.size(); ++i)
    roles.Result.push_back(roles.Copy[i] || (changedCount && roles.Changed[i]));
  return roles;
}

bool Inside(const PixelBox& inner, const PixelBox& outer) {
  return inner.Left >= outer.Left && inner.Right <= outer.Right && inner.Top >= outer.Top &&
         inner.Bottom <= outer.Bottom;
}

PixelBox Padded(const PixelBox& box, double pad) {
  return {box.Left - pad, box.Top - pad, box.Right + pad, box.Bottom + pad};
}

// The result's boxes in pixels, which labels keep clear of.
std::vector<PixelBox> ResultBoxes(const Picture& picture, const Roles& roles, const Canvas& canvas) {
  std::vector<PixelBox> boxes;
  // The 6 pixels are fewer than the 8 that PlaceLabels leaves between an object and a label above
  // or below it, so an object's own box does not rule those spots out.
  for (std::size_t i = 0; i < picture.Objects.size(); ++i)
    if (roles.Result[i] && roles.Bounds[i]) boxes.push_back(Padded(canvas.Of(*roles.Bounds[i]), 6));
  for (const auto& contour : picture.Marked) {
    std::optional<Frame> bounds;
    for (const auto& point : contour)
      if (Drawable(point)) bounds = Widened(bounds, {point.X, point.Y, point.X, point.Y});
    if (bounds) boxes.push_back(Padded(canvas.Of(*bounds), 8));
  }
  // A click has no size, so the padding alone makes its box: 16 by 16 pixels, around a cross that
  // is 12 wide.
  for (const auto& click : picture.Clicks)
    if (std::isfinite(click.X) && std::isfinite(click.Y))
      boxes.push_back(Padded(canvas.Of({click.X, click.Y, click.X, click.Y}), 8));
  return boxes;
}

void DrawLabels(std::string& svg, const Picture& picture, const Roles& roles, const Canvas& canvas,
                double radius, const std::vector<PixelBox>& result) {
  if (picture.LabelProperty.empty() || picture.MaxLabels <= 0) return;
  const PixelBox area = Padded(canvas.Area(), -2);
  std::vector<LabelCandidate> candidates;
  // Objects without bounds, text or a place in the frame give no candidate, so candidate positions
  // can differ from those in Objects; this leads back from a candidate to its object.
  std::vector<std::size_t> objectOf;
  for (std::size_t i = 0; i < picture.Objects.size(); ++i) {
    if (!roles.Bounds[i]) continue;
    // A result object's label goes clear of the whole object; any other's inside its largest
    // area, or by its largest shape.
    const PixelBox box = canvas.Of(
        roles.Result[i] ? *roles.Bounds[i] : LargestShapeOf(picture.Objects[i]).value_or(*roles.Bounds[i]));
    if (!Overlap(box, area)) continue;
    auto text = PropertyText(*picture.Objects[i].Data, picture.LabelProperty);
    if (!text || text->empty()) continue;
    const auto& shapes = picture.Objects[i].Shapes;
    const bool single = shapes.size() == 1 && shapes[0].Style == kPointStyle && shapes[0].Points->size() == 1;
    std::optional<PixelPoint> at;
    // A result object gets no inner point, since its label has to stand outside it, and the search
    // for one is saved as well.
    if (!roles.Result[i])
      if (const auto inside = LabelPointOf(picture.Objects[i]))
        at = PixelPoint{canvas.X(inside->X), canvas.Y(inside->Y)};
    candidates.push_back({std::move(*text), box, single, bool(roles.Result[i]), at});
    objectOf.push_back(i);
  }
  for (const PlacedLabel& label : PlaceLabels(candidates, area, result, radius, picture.MaxLabels)) {
    // The paint order puts the white outline under the letters, so that it shows as a halo instead
    // of eating into them.
    svg += "<text class=\"label\"" +
           Attribute("id", "label-" + Escaped(picture.Objects[objectOf[label.Candidate]].ID)) +
           Attribute("x", Px(label.X)) + Attribute("y", Px(label.Baseline)) +
           Attribute("font-size", Px(kLabelFontSize)) +
           " fill=\"#222222\" stroke=\"#ffffff\" stroke-width=\"3\" stroke-opacity=\"0.85\""
           " stroke-linejoin=\"round\" paint-order=\"stroke\">" +
           Escaped(candidates[label.Candidate].Text) + "</text>\n";
  }
}

// The radius of point symbols: 3.5 pixels, less where the points in the frame are dense.
double PointRadius(const Picture& picture, const Canvas& canvas) {
  const PixelBox area = canvas.Area();
  double points = 0;
  for (const auto& object : picture.Objects)
    for (const auto& shape : object.Shapes)
      for (const auto& point : PointsOf(shape)) {
        if (!Drawable(point) || (shape.Style != kPointStyle && IsVertex(point))) continue;
        const double x = canvas.X(point.X);
        const double y = canvas.Y(point.Y);
        if (x >= area.Left && x <= area.Right && y >= area.Top && y <= area.Bottom) ++points;
      }
  if (points == 0) return 3.5;
  // A quarter of the mean spacing: 10,000 points on 800 by 600 pixels have 48 square pixels each,
  // about 6.9 pixels apart, which gives a radius of about 1.7. The lower limit keeps symbols
  // visible on crowded maps.
  return std::clamp(0.25 * std::sqrt((area.Right - area.Left) * (area.Bottom - area.Top) / points), 1.0, 3.5);
}

void DrawMarked(std::string& svg, const std::vector<std::vector<TM2Point>>& marked, const Canvas& canvas) {
  for (std::size_t i = 0; i < marked.size(); ++i) {
    const auto& contour = marked[i];
    const auto id = Attribute("id", "marked-" + std::to_string(i + 1));
    // Only vertices that AppendContour could use are counted. A path through a single one has no
    // line to show, so fewer than 2 go to the rings below.
    const auto vertices = std::count_if(contour.begin(), contour.end(),
                                        [](const auto& point) { return IsVertex(point) && Drawable(point); });
    if (vertices >= 2) {
      std::string data;
      AppendContour(data, contour, canvas, false);
      svg += "<path class=\"marked\"" + id + Attribute("d", data) + " fill=\"none\"" +
             Attribute("stroke", kMarkColour) +
             " stroke-width=\"4\" stroke-opacity=\"0.85\" stroke-linejoin=\"round\"/>\n";
      continue;
    }
    // A contour without a line to draw: a ring around each of its points.
    svg += "<g class=\"marked\"" + id + ">";
    for (const auto& point : contour)
      if (Drawable(point)) svg += Circle("marked", point, canvas, 7, "none", kMarkColour);
    svg += "</g>\n";
  }
}

std::string Cross(double x, double y) {
  // Two strokes of 12 pixels that meet in the middle: for (10, 10) the data is M4 10H16M10 4V16.
  return "M" + Px(x - 6) + " " + Px(y) + "H" + Px(x + 6) + "M" + Px(x) + " " + Px(y - 6) + "V" + Px(y + 6);
}

void DrawClicks(std::string& svg, const std::vector<TM2MapPoint>& clicks, const Canvas& canvas) {
  for (std::size_t i = 0; i < clicks.size(); ++i) {
    // A skipped click keeps its number, so click-3 is the third click of the picture even if the
    // second was not drawn.
    if (!std::isfinite(clicks[i].X) || !std::isfinite(clicks[i].Y)) continue;
    svg += "<path class=\"click\"" + Attribute("id", "click-" + std::to_string(i + 1)) +
           Attribute("d", Cross(canvas.X(clicks[i].X), canvas.Y(clicks[i].Y))) +
           Attribute("stroke", kClickColour) + " stroke-width=\"2\"/>\n";
  }
}

// --- legend ---

enum class Swatch { Layer, Copy, Changed, Marked, Click };

struct LegendEntry {
  std::string Text;
  Swatch Kind;
  std::string_view Colour;
};

bool AnyIn(const std::vector<SharedObject>& objects, const std::set<std::string>& ids) {
  return std::any_of(objects.begin(), objects.end(),
                     [&](const auto& object) { return ids.count(object.ID) > 0; });
}

std::vector<LegendEntry> LegendOf(const Picture& picture, const LayerColours& colours) {
  std::vector<LegendEntry> entries;
  for (const auto& layer : colours.Layers())
    entries.push_back({platform::Cp1251ToUtf8(layer), Swatch::Layer, colours.Of(layer)});
  if (AnyIn(picture.Objects, picture.NewObjects)) entries.push_back({"copy", Swatch::Copy, kCopyColour});
  if (AnyIn(picture.Objects, picture.ChangedObjects))
    entries.push_back({"changed", Swatch::Changed, "#444444"});
  if (!picture.Marked.empty()) entries.push_back({"marked contour", Swatch::Marked, kMarkColour});
  if (!picture.Clicks.empty()) entries.push_back({"click", Swatch::Click, kClickColour});
  return entries;
}

std::string SwatchAt(const LegendEntry& entry, double x, double y) {
  const auto box = Attribute("x", Px(x)) + Attribute("y", Px(y)) + " width=\"16\" height=\"12\"";
  const auto stroke = Attribute("stroke", entry.Colour);
  switch (entry.Kind) {
    case Swatch::Layer:
      return "<rect" + box + Attribute("fill", entry.Colour) + " fill-opacity=\"0.25\"" + stroke + "/>";
    case Swatch::Copy:
      return "<rect" + box + Attribute("fill", entry.Colour) + " fill-opacity=\"0.25\"" + stroke +
             " stroke-dasharray=\"4 2\"/>";
    case Swatch::Changed:
    case Swatch::Marked:
      return "<rect" + box + " fill=\"none\"" + stroke + " stroke-width=\"3\"/>";
    default:
      return "<path" + Attribute("d", Cross(x + 8, y + 6)) + stroke + " stroke-width=\"2\"/>";
  }
}

// Draws the legend below the map; returns its height with the gap above it.
double DrawLegend(std::string& svg, const std::vector<LegendEntry>& entries, double top, int width) {
  if (entries.empty()) return 0;
  // Whole columns only: 800 pixels hold 4 of 180, and a picture narrower than one column still
  // gets one. Nine entries in 4 columns then need (9 + 4 - 1) / 4 = 3 rows.
  const auto columns = std::max<std::size_t>(1, static_cast<std::size_t>(width / kLegendColumnWidth));
  const auto rows = (entries.size() + columns - 1) / columns;
  const double boxTop = top + kLegendGap;
  const double height = static_cast<double>(rows) * kLegendRowHeight + 2 * kLegendPadding;
  svg += "<g id=\"legend\" class=\"legend\"><rect x=\"0.5\"" + Attribute("y", Px(boxTop)) +
         Attribute("width", Px(std::max(1.0, width - 1.0))) + Attribute("height", Px(height)) +
         " fill=\"#ffffff\" stroke=\"#999999\"/>\n";
  for (std::size_t i = 0; i < entries.size(); ++i) {
    const double x = 8 + static_cast<double>(i % columns) * kLegendColumnWidth;
    const double y = boxTop + kLegendPadding + static_cast<double>(i / columns) * kLegendRowHeight + 4;
    svg += SwatchAt(entries[i], x, y) + "<text" + Attribute("x", Px(x + 22)) + Attribute("y", Px(y + 11)) +
           " font-size=\"12\">" + Escaped(entries[i].Text) + "</text>\n";
  }
  svg += "</g>\n";
  // The gap plus the box, for 3 rows 8 + 60 + 12 = 80; DrawSvg adds it to the bottom of the map to
  // get the height of the picture.
  return kLegendGap + height;
}

void CheckDrawable(const Frame& frame, int width) {
  if (width < 1) throw std::invalid_argument("a picture needs a width of at least 1 pixel");
  // NaN makes the comparisons below false and would slip past them, hence the separate test. A
  // frame of no width would make Canvas divide by zero.
  const bool finite = std::isfinite(frame.MinX) && std::isfinite(frame.MinY) && std::isfinite(frame.MaxX) &&
                      std::isfinite(frame.MaxY);
  if (!finite || frame.MaxX <= frame.MinX || frame.MaxY <= frame.MinY)
    throw std::invalid_argument("a picture needs a frame of finite, positive width and height");
}

}  // namespace

namespace {

template <class Objects>
Frame BoundsFrame(const Objects& objects) {
  constexpr double kInfinity = std::numeric_limits<double>::infinity();
  // Starts inside out, so that the first drawable point sets all four sides. If MinX is still
  // above MaxX afterwards there was no such point, and a unit square around the origin is
  // returned.
  Frame bounds{kInfinity, kInfinity, -kInfinity, -kInfinity};
  for (const auto& object : objects)
    for (const auto& shape : object.Shapes)
      for (const auto& point : PointsOf(shape)) {
        if (!Drawable(point)) continue;
        bounds = {std::min(bounds.MinX, double{point.X}), std::min(bounds.MinY, double{point.Y}),
                  std::max(bounds.MaxX, double{point.X}), std::max(bounds.MaxY, double{point.Y})};
      }
  if (bounds.MinX > bounds.MaxX) return {-0.5, -0.5, 0.5, 0.5};
  const double side = std::max(bounds.MaxX - bounds.MinX, bounds.MaxY - bounds.MinY);
  if (side == 0) {
    const double x = bounds.MinX;
    const double y = bounds.MinY;
    return {x - 0.5, y - 0.5, x + 0.5, y + 0.5};
  }
  // Taken from the longer side for all four edges, so that a level line gets a height too: 100 by
  // 0 becomes 108 by 8, which CheckDrawable accepts.
  const double margin = 0.04 * side;
  return {bounds.MinX - margin, bounds.MinY - margin, bounds.MaxX + margin, bounds.MaxY + margin};
}

}  // namespace

Frame FrameOf(const std::vector<MapObject>& objects) { return BoundsFrame(objects); }
Frame FrameOf(const std::vector<refhost::SharedObject>& objects) { return BoundsFrame(objects); }

namespace {

// Where the points lie on one axis, far outliers left out: the span of the middle 99% of the
// values (a sample of at most 200 000 of them), widened by a quarter of it on each side.
std::pair<double, double> AxisRange(std::vector<double>& values) {
  // Selecting a value reorders the list, which breaks the pairing of xs with ys; nothing needs it
  // by then. The list must not be empty, or size() - 1 would wrap around.
  const auto at = [&](double share) {
    const auto n = static_cast<std::size_t>(share * static_cast<double>(values.size() - 1));
    std::nth_element(values.begin(), values.begin() + static_cast<std::ptrdiff_t>(n), values.end());
    return values[n];
  };
  const double first = at(0.005);
  const double last = at(0.995);
  // For the values 0 to 1000 the two ends are 5 and 995 and the slack is 247.5, so the range runs
  // from -242.5 to 1242.5.
  const double slack = (last - first) / 4;
  return {first - slack, last + slack};
}

// The bounds of the values within the range; `low` stays above `high` without any.
void Extend(double value, const std::pair<double, double>& range, double& low, double& high) {
  if (value < range.first || value > range.second) return;
  low = std::min(low, value);
  high = std::max(high, value);
}

}  // namespace

Frame DefaultFrame(const std::vector<SharedObject>& before, const Picture& after) {
  constexpr double kInfinity = std::numeric_limits<double>::infinity();
  // Both maps are walked, so that the extent also takes in what lies only in the earlier one. The
  // points are visited three times: to count them, to sample them and to measure those within the
  // range.
  const auto eachPoint = [&](auto&& visit) {
    for (const auto* objects : {&before, &after.Objects})
      for (const auto& object : *objects)
        for (const auto& shape : object.Shapes)
          for (const auto& point : PointsOf(shape))
            if (Drawable(point)) visit(double{point.X}, double{point.Y});
  };
  std::size_t count = 0;
  eachPoint([&](double, double) { ++count; });
  const std::size_t stride = std::max<std::size_t>(1, count / 200000);
  std::vector<double> xs, ys;
  std::size_t n = 0;
  eachPoint([&](double x, double y) {
    if (n++ % stride) return;
    xs.push_back(x);
    ys.push_back(y);
  });
  Frame extent = FrameOf(std::vector<MapObject>());
  if (!xs.empty()) {
    const auto rangeX = AxisRange(xs);
    const auto rangeY = AxisRange(ys);
    Frame bounds{kInfinity, kInfinity, -kInfinity, -kInfinity};
    eachPoint([&](double x, double y) {
      Extend(x, rangeX, bounds.MinX, bounds.MaxX);
      Extend(y, rangeY, bounds.MinY, bounds.MaxY);
    });
    // The two corners pass through FrameOf as an object, so that its margin and its handling of a
    // single place apply here as well.
    const MapObject corners{
        "",
        "",
        {{{refhost::Point(bounds.MinX, bounds.MinY), refhost::Point(bounds.MaxX, bounds.MaxY)}, "line"}},
        {}};
    extent = FrameOf(std::vector<MapObject>{corners});
  }

  const Roles roles = RolesOf(after);
  std::optional<Frame> focus;
  for (std::size_t i = 0; i < after.Objects.size(); ++i)
    if (roles.Result[i] && roles.Bounds[i]) focus = Widened(focus, *roles.Bounds[i]);
  for (const auto& contour : after.Marked)
    for (const auto& point : contour)
      if (Drawable(point)) focus = Widened(focus, {point.X, point.Y, point.X, point.Y});
  for (const auto& click : after.Clicks)
    if (std::isfinite(click.X) && std::isfinite(click.Y))
      focus = Widened(focus, {click.X, click.Y, click.X, click.Y});
  if (!focus) return extent;
  const double extentSide = std::max(extent.MaxX - extent.MinX, extent.MaxY - extent.MinY);
  const double side = std::max(focus->MaxX - focus->MinX, focus->MaxY - focus->MinY);
  // The focus grows by its longer side in both directions, 10 by 4 to 20 by 14, but to no less
  // than an eighth of the extent's longer side, so that a lone click still shows its surroundings.
  const double halfWidth = std::max((focus->MaxX - focus->MinX) / 2 + side / 2, extentSide / 16);
  const double halfHeight = std::max((focus->MaxY - focus->MinY) / 2 + side / 2, extentSide / 16);
  const double x = (focus->MinX + focus->MaxX) / 2;
  const double y = (focus->MinY + focus->MaxY) / 2;
  const Frame region{x - halfWidth, y - halfHeight, x + halfWidth, y + halfHeight};
  const auto areaOf = [](const Frame& f) { return (f.MaxX - f.MinX) * (f.MaxY - f.MinY); };
  // The region is taken when it covers at most a sixteenth of the extent, which for equal
  // proportions means a quarter of each side.
  return 16 * areaOf(region) <= areaOf(extent) ? region : extent;
}

// Touching edges do not count, but a box without size inside another does overlap it, so an object
// of one point still passes the test for the visible area.
bool Overlap(const PixelBox& a, const PixelBox& b) {
  return a.Left < b.Right && b.Left < a.Right && a.Top < b.Bottom && b.Top < a.Bottom;
}

PixelBox LabelBox(double x, double baseline, std::string_view text) {
  double characters = 0;
  // The width is an estimate from the number of characters, not bytes, since no font is measured:
  // a Cyrillic word of 7 letters counts 7, not its 14 bytes.
  for (std::size_t pos = 0; pos < text.size(); ++characters) platform::NextCodePoint(text, pos);
  constexpr double kHalo = 1.5;
  return {x - kHalo, baseline - kLabelFontSize - kHalo,
          x + characters * kLabelCharWidth * kLabelFontSize + kHalo, baseline + 0.3 * kLabelFontSize + kHalo};
}

std::vector<PlacedLabel> PlaceLabels(const std::vector<LabelCandidate>& candidates, const PixelBox& area,
                                     const std::vector<PixelBox>& keepClear, double radius, int maxLabels) {
  // Labels are placed greedily: result objects first, then by falling size of their boxes. The
  // stable sort leaves equals in the order given, so the same input gives the same labels. A label
  // once placed is never moved for a later one.
  std::vector<std::size_t> order(candidates.size());
  for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
  const auto size = [](const PixelBox& box) { return (box.Right - box.Left) * (box.Bottom - box.Top); };
  std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
    if (candidates[a].First != candidates[b].First) return candidates[a].First;
    return size(candidates[a].Box) > size(candidates[b].Box);
  });
  std::vector<PlacedLabel> placed;
  std::vector<PixelBox> taken;
  for (const std::size_t index : order) {
    if (placed.size() >= static_cast<std::size_t>(std::max(maxLabels, 0))) break;
    const auto& [text, box, single, first, at] = candidates[index];
    // Includes the halo on both sides. LabelBox takes 1.5 pixels off x, so the centred spots below
    // add them back to centre the whole box.
    const double width = LabelBox(0, 0, text).Right - LabelBox(0, 0, text).Left;
    const double centreX = (box.Left + box.Right) / 2;
    const double middle = (box.Top + box.Bottom) / 2 + kLabelFontSize * 0.35;
    std::vector<std::pair<double, double>> spots;  // start of the baseline
    if (single) {
      spots = {{box.Right + radius * 1.6 + 3, middle}, {box.Left - radius * 1.6 - 3 - width, middle}};
    } else if (at) {
      spots = {{at->X - width / 2 + 1.5, at->Y + kLabelFontSize * 0.35}};
    } else {
      spots = {{centreX - width / 2 + 1.5, middle}};
    }
    // Clear of the box of a result object.
    spots.push_back({centreX - width / 2 + 1.5, box.Top - 8 - kLabelFontSize * 0.3 - 1.5});
    // The offsets undo what LabelBox adds: the label's top comes out at box.Bottom + 8, just as
    // the bottom of the spot before comes out at box.Top - 8.
    spots.push_back({centreX - width / 2 + 1.5, box.Bottom + 8 + kLabelFontSize + 1.5});
    for (const auto& [x, baseline] : spots) {
      const PixelBox label = LabelBox(x, baseline, text);
      const auto hits = [&](const PixelBox& other) { return Overlap(label, other); };
      // The first free spot wins. A label that fits nowhere is left out and does not use up one of
      // maxLabels.
      if (!Inside(label, area) || std::any_of(taken.begin(), taken.end(), hits) ||
          std::any_of(keepClear.begin(), keepClear.end(), hits))
        continue;
      taken.push_back(label);
      placed.push_back({index, x, baseline});
      break;
    }
  }
  return placed;
}

Frame Union(const Frame& a, const Frame& b) {
  return {std::min(a.MinX, b.MinX), std::min(a.MinY, b.MinY), std::max(a.MaxX, b.MaxX),
          std::max(a.MaxY, b.MaxY)};
}

std::string DrawSvg(const Picture& picture, const Frame& frame, int width) {
  CheckDrawable(frame, width);
  const Canvas canvas(frame, width);
  const LayerColours colours(picture.Objects);
  const double mapBottom = kTitleHeight + canvas.MapHeight();

  std::string body;
  body += "<defs><clipPath id=\"map-area\"><rect x=\"0\"" + Attribute("y", Px(kTitleHeight)) +
          Attribute("width", std::to_string(width)) + Attribute("height", Px(canvas.MapHeight())) +
          "/></clipPath></defs>\n";
  if (!picture.Title.empty())
    body += "<text class=\"title\" x=\"8\" y=\"22\" font-size=\"16\" font-weight=\"bold\">" +
            Escaped(picture.Title) + "</text>\n";
  body += "<g class=\"map\" clip-path=\"url(#map-area)\">\n";
  const Roles roles = RolesOf(picture);
  const double radius = PointRadius(picture, canvas);
  // Objects up to 12 pixels outside still count as shown, because their strokes and symbols can
  // reach into the map.
  const PixelBox shown = Padded(canvas.Area(), 12);
  // The unchanged objects, then the changed ones, then the copies.
  const auto drawObjects = [&](int pass) {
    for (std::size_t i = 0; i < picture.Objects.size(); ++i) {
      if ((roles.Copy[i] ? 2 : roles.Changed[i] ? 1 : 0) != pass) continue;
      // An object without a drawable point is still written, as a group with only its title.
      if (roles.Bounds[i] && !Overlap(canvas.Of(*roles.Bounds[i]), shown)) continue;
      const auto& object = picture.Objects[i];
      DrawObject(body, object,
                 {roles.Copy[i] ? kCopyColour : colours.Of(object.Layer), roles.Copy[i], roles.Changed[i]},
                 canvas, radius);
    }
  };
  drawObjects(0);
  // Labels come between the passes, so that they lie over the unchanged objects but under the
  // changed ones, the copies, the marked contours and the clicks.
  DrawLabels(body, picture, roles, canvas, radius, ResultBoxes(picture, roles, canvas));
  drawObjects(1);
  drawObjects(2);
  DrawMarked(body, picture.Marked, canvas);
  DrawClicks(body, picture.Clicks, canvas);
  body += "</g>\n<rect class=\"frame\" x=\"0\"" + Attribute("y", Px(kTitleHeight)) +
          Attribute("width", std::to_string(width)) + Attribute("height", Px(canvas.MapHeight())) +
          " fill=\"none\" stroke=\"#cccccc\"/>\n";
  // The height is known only once the legend is drawn, so the opening svg tag is put together
  // last, in front of the finished body.
  const double height = mapBottom + DrawLegend(body, LegendOf(picture, colours), mapBottom, width);

  const auto size = Attribute("width", std::to_string(width)) + Attribute("height", Px(height));
  return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<svg xmlns=\"http://www.w3.org/2000/svg\" "
         "version=\"1.1\"" +
         size + Attribute("viewBox", "0 0 " + std::to_string(width) + " " + Px(height)) +
         " font-family=\"sans-serif\">\n<rect class=\"background\" x=\"0\" y=\"0\"" + size +
         " fill=\"#ffffff\"/>\n" + body + "</svg>\n";
}

}  // namespace refmap
