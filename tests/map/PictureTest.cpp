// Pictures of map objects: the frame around them, and an SVG that is well-formed XML, has map
// Y growing up, shows copies, changes, marked contours and clicks by their classes and on top,
// keeps labels clear of them, stays small for a large map, and escapes what it prints.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <regex>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "demo/map/Picture.h"
#include "platform/text.h"

namespace refmap {
namespace {

using refhost::MapObject;
using refhost::Point;
using refhost::SharedObject;
using ::testing::HasSubstr;
using ::testing::Not;

// What makes the text no well-formed XML document, "" when nothing: every tag closed in
// order, attribute values quoted, '<' only as markup, '&' only in entities, one root.
std::string XmlFault(std::string_view xml) {
  std::vector<std::string> open;
  int roots = 0;
  // Tells whether one of XML's five predefined entities starts at pos. A numeric reference such as
  // one written with a hash is taken for a bare ampersand, so the writer under test may use the
  // named ones alone.
  auto entityAt = [&](std::size_t pos) {
    for (std::string_view entity : {"&amp;", "&lt;", "&gt;", "&quot;", "&apos;"})
      if (xml.substr(pos, entity.size()) == entity) return true;
    return false;
  };
  // An XML declaration is stepped over first, because its question marks fit neither the element
  // nor the attribute rules below.
  std::size_t pos = xml.rfind("<?xml", 0) == 0 ? xml.find("?>") + 2 : 0;
  while (pos < xml.size()) {
    // This check sees text between tags only; ampersands inside attribute values are met by the
    // attribute loop, which moves pos past the whole tag.
    if (xml[pos] == '&' && !entityAt(pos)) return "a bare & at " + std::to_string(pos);
    if (xml[pos] != '<') {
      ++pos;
      continue;
    }
    const bool closing = xml[pos + 1] == '/';
    std::size_t end = pos + (closing ? 2 : 1);
    while (end < xml.size() && std::string_view(" />\n").find(xml[end]) == std::string_view::npos) ++end;
    // The name runs from after the bracket, or the bracket and slash, to the first blank, slash,
    // closing bracket or newline. For an end tag of g at position 10, the name starts at 12 and
    // has length 1.
    const std::string name(xml.substr(pos + (closing ? 2 : 1), end - pos - (closing ? 2 : 1)));
    if (closing) {
      // Only the innermost open element may be closed, so b opened inside a and closed after it is
      // reported here, as is an end tag with no start.
      if (open.empty() || open.back() != name)
        return "</" + name + "> closes nothing open at " + std::to_string(pos);
      open.pop_back();
      pos = xml.find('>', end) + 1;
      continue;
    }
    // An element that starts while nothing is open is a root. They are counted rather than refused
    // here, so that none and several are both reported at the end.
    if (open.empty()) ++roots;
    // Attributes: name="value" pairs up to > or />.
    while (true) {
      while (xml[end] == ' ' || xml[end] == '\n') ++end;
      // A self-closed element is never pushed on the stack, since no end tag will come to pop it.
      if (xml.substr(end, 2) == "/>") {
        pos = end + 2;
        break;
      }
      if (xml[end] == '>') {
        open.push_back(name);
        pos = end + 1;
        break;
      }
      // Jumping from quote to quote lets a value hold a closing bracket or a slash without ending
      // the tag there.
      const auto equals = xml.find("=\"", end);
      const auto close = xml.find('"', equals + 2);
      if (equals == std::string_view::npos || close == std::string_view::npos)
        return "an unquoted attribute in <" + name + ">";
      // Well-formed values may hold neither a raw opening bracket nor a bare ampersand, the same
      // rule as for text, checked here because the main loop skips over the tag.
      for (auto i = equals + 2; i < close; ++i) {
        if (xml[i] == '<') return "a < in an attribute of <" + name + ">";
        if (xml[i] == '&' && !entityAt(i)) return "a bare & in an attribute of <" + name + ">";
      }
      end = close + 1;
    }
  }
  // Tags left on the stack at the end were opened and not closed; the innermost is named.
  if (!open.empty()) return "<" + open.back() + "> is not closed";
  return roots == 1 ? "" : std::to_string(roots) + " root elements";
}

// The element that starts at the tag holding `id="..."`, up to its end tag or "/>".
std::string Element(const std::string& svg, const std::string& id) {
  // The closing quote is part of the search, so looking for object-1 does not stop at object-10.
  // An id that is absent gives an empty text, on which the HasSubstr checks of the callers fail
  // with a readable message.
  const auto at = svg.find("id=\"" + id + "\"");
  if (at == std::string::npos) return "";
  // The id may stand after other attributes, so the tag's start is sought backwards from it.
  const auto begin = svg.rfind('<', at);
  const auto name = svg.substr(begin + 1, svg.find(' ', begin) - begin - 1);
  const auto selfClosed = svg.find("/>", at);
  const auto opened = svg.find('>', at);
  // If the first closing bracket after the id is the one of a slash and bracket pair, the element
  // ends there. Otherwise it ends at the first end tag of its name, whose length is the name plus
  // 3 for the two brackets and the slash. The element must therefore hold no child of its own
  // name, or the text stops at the child's end.
  const auto end = selfClosed == opened - 1 ? opened + 1 : svg.find("</" + name + ">", at) + name.size() + 3;
  return svg.substr(begin, end - begin);
}

// Reads the first attribute of that name in the element, its own or a child's. The blank put
// before the name keeps a search for y from finding cy. The value starts name.size() + 3 after the
// match, past the blank, the equals sign and the quote, and stod stops at the closing quote.
double NumberAttribute(const std::string& element, const std::string& name) {
  const auto at = element.find(" " + name + "=\"");
  // A missing attribute throws, which fails the test with the element shown, where a default
  // number could pass a comparison by chance.
  if (at == std::string::npos) throw std::runtime_error("no " + name + " in " + element);
  return std::stod(element.substr(at + name.size() + 3));
}

// An object as the pictures take it: its points shared, as a look at the host's map gives them.
SharedObject Object(std::string id, std::string layer, std::vector<refhost::Shape> shapes,
                    refhost::Attributes data = {}) {
  // The points are moved out of the shapes passed by value into shared constant vectors, so a big
  // map is built without copying its coordinates. Objects without data still get an attributes
  // map, an empty one, and no null pointer.
  SharedObject object{
      std::move(id), std::move(layer), {}, std::make_shared<const refhost::Attributes>(std::move(data))};
  for (refhost::Shape& shape : shapes)
    object.Shapes.push_back(
        {std::make_shared<const std::vector<TM2Point>>(std::move(shape.Points)), shape.Style});
  return object;
}

// A parcel with a hole, a road with an attached point, a well at the top and one at the
// bottom, and a copy of the parcel beside it.
Picture SmallMap() {
  // The ring repeats its first point at the end, while the blocks of Town leave theirs open; areas
  // of both forms are drawn.
  const std::vector<TM2Point> ring = {Point(0, 0), Point(100, 0), Point(100, 50), Point(0, 50), Point(0, 0)};
  const std::vector<TM2Point> hole = {Point(40, 20), Point(60, 20), Point(60, 30), Point(40, 20)};
  std::vector<TM2Point> copy;
  // The copy is the ring shifted by 10 both ways, so it spans 10 to 110 by 10 to 60 and overlaps
  // the parcel it came from.
  for (const auto& point : ring) copy.push_back(Point(point.X + 10, point.Y + 10));
  Picture picture;
  // The title holds characters that XML reserves, so each drawing of this map also exercises the
  // escaping.
  picture.Title = "Move <1> & copy";
  // The tests rely on these objects by id and by place: index 3 is the well at the bottom, with no
  // label of its own. Label values are JSON text, so the first one reads A<&>"B once its quotes
  // and backslash are decoded. The layer of object 2 is in Windows-1251, while the SVG is expected
  // to hold it in UTF-8.
  picture.Objects = {
      Object("1", "parcels", {{ring, "area"}, {hole, "hole"}}, {{"label", R"("A<&>\"B")"}}),
      Object("2", std::string("Дороги"_cp1251),
             {{{Point(0, -10), Point(50, -10, kPointAttached), Point(100, -10)}, "line"}}),
      Object("3", "wells", {{{Point(50, 100)}, "point"}}, {{"label", R"("Well")"}}),
      Object("4", "wells", {{{Point(50, -20)}, "point"}}),
      Object("5", "parcels", {{copy, "area"}}),
  };
  // New and changed objects are named by id and stay in Objects; the sets only decide how they are
  // drawn. The marked contour runs along the road, and the click falls inside the parcel.
  picture.NewObjects = {"5"};
  picture.ChangedObjects = {"1"};
  picture.Marked = {{Point(0, -10), Point(100, -10)}};
  picture.Clicks = {{25, 25}};
  return picture;
}

// Compares the four sides with a tolerance, because margins such as 4.8 have no exact binary form
// and a computed side may differ in its last bits. The listener prints the actual frame, which a
// failure would otherwise show as raw bytes.
MATCHER_P(IsFrame, expected, "") {
  constexpr double kClose = 1e-9;
  *result_listener << "{" << arg.MinX << ", " << arg.MinY << ", " << arg.MaxX << ", " << arg.MaxY << "}";
  return std::abs(arg.MinX - expected.MinX) < kClose && std::abs(arg.MinY - expected.MinY) < kClose &&
         std::abs(arg.MaxX - expected.MaxX) < kClose && std::abs(arg.MaxY - expected.MaxY) < kClose;
}

// The small map spans 0 to 110 in X and -20 to 100 in Y. Its larger side is 120, so the margin is
// 120 * 0.04 = 4.8 on each side, for both axes alike.
TEST(Frame, BoundsOfEveryPointWidenedByFourPercentOfTheLargerSide) {
  EXPECT_THAT(FrameOf(SmallMap().Objects), IsFrame(Frame{-4.8, -24.8, 114.8, 104.8}));
  EXPECT_THAT(FrameOf(std::vector<SharedObject>{Object("1", "l", {{{Point(3, 4, 0)}, "x"}})}),
              IsFrame(Frame{2.5, 3.5, 3.5, 4.5}))
      << "a point of another kind counts; a frame of no size gets a side of 1";
  // A flat line still gets a frame with height: the margin comes from the larger side, 50 * 0.04 =
  // 2, and widens Y from 7 to 5 and 9.
  EXPECT_THAT(FrameOf(std::vector<SharedObject>{Object("1", "l", {{{Point(0, 7), Point(50, 7)}, "line"}})}),
              IsFrame(Frame{-2, 5, 52, 9}));
  // With no points at all the frame is the unit square about the origin, so it still has a size
  // that DrawSvg accepts.
  EXPECT_THAT(FrameOf(std::vector<MapObject>()), IsFrame(Frame{-0.5, -0.5, 0.5, 0.5}));
  // Exact equality holds here, since a union only picks sides that already exist and computes
  // nothing.
  EXPECT_EQ(Union(Frame{0, 5, 10, 6}, Frame{-1, 0, 3, 8}), (Frame{-1, 0, 10, 8}));
}

TEST(Svg, IsWellFormedXmlWithEveryObjectMarkAndClickFoundByIdAndClass) {
  const Picture picture = SmallMap();
  const std::string svg = DrawSvg(picture, FrameOf(picture.Objects), 500);

  EXPECT_EQ(XmlFault(svg), "") << svg;
  EXPECT_THAT(svg, HasSubstr("<svg xmlns=\"http://www.w3.org/2000/svg\" version=\"1.1\" width=\"500\""));
  EXPECT_THAT(Element(svg, "object-1"), HasSubstr(R"(class="object changed")"));
  // The even-odd rule is what leaves the hole empty: a place inside both the ring and the hole is
  // crossed twice and not filled, whichever way either contour runs.
  EXPECT_THAT(Element(svg, "object-1"), HasSubstr("fill-rule=\"evenodd\""));
  EXPECT_THAT(Element(svg, "object-1"), HasSubstr("Z"));
  EXPECT_THAT(Element(svg, "object-2"), HasSubstr(R"(<path class="line")"));
  // The middle point of the road has the attached kind, and so gets a circle of its own inside the
  // group of the line.
  EXPECT_THAT(Element(svg, "object-2"), HasSubstr(R"(<circle class="attached")"));
  EXPECT_THAT(Element(svg, "object-3"), HasSubstr(R"(<circle class="point")"));
  EXPECT_THAT(Element(svg, "object-5"), HasSubstr(R"(class="object copy")"));
  EXPECT_THAT(Element(svg, "object-5"), HasSubstr("stroke-dasharray"));
  EXPECT_THAT(Element(svg, "marked-1"), HasSubstr(R"(class="marked")"));
  EXPECT_THAT(Element(svg, "click-1"), HasSubstr(R"(class="click")"));
  // Each layer and each kind of mark used in the small map must have its entry. The closing and
  // opening brackets around a name make it match the whole text of an element.
  for (const char* entry :
       {">parcels<", ">Дороги<", ">wells<", ">copy<", ">changed<", ">marked contour<", ">click<"})
    EXPECT_THAT(Element(svg, "legend"), HasSubstr(entry));

  // Coordinates are rounded to keep the file small; three digits after a point anywhere in the
  // text would show a number that was printed in full.
  EXPECT_FALSE(std::regex_search(svg, std::regex(R"(\d\.\d{3})"))) << "at most 2 decimals";
  // Drawing the same picture again must give the same bytes, so the output may not depend on the
  // time, on addresses or on the order of an unordered container.
  EXPECT_EQ(DrawSvg(picture, FrameOf(picture.Objects), 500), svg);
}

TEST(Svg, MapYGrowsUpAndTheMapAreaKeepsTheFramesAspect) {
  const Picture picture = SmallMap();
  const Frame frame = FrameOf(picture.Objects);
  const std::string svg = DrawSvg(picture, frame, 500);
  const std::string area = Element(svg, "map-area");
  const double top = NumberAttribute(area, "y");
  const double height = NumberAttribute(area, "height");
  // The height follows from the width and the frame: 500 * 129.6 / 119.6 is about 541.8 pixels.
  // The tolerance of 0.01 covers the rounding to two decimals.
  EXPECT_NEAR(height, 500 * (frame.MaxY - frame.MinY) / (frame.MaxX - frame.MinX), 0.01);

  // The well at map Y 100 must come out near the top and the one at -20 near the bottom. SVG's own
  // Y grows downwards, so without the flip the two would change places.
  const double topWell = NumberAttribute(Element(svg, "object-3"), "cy");
  const double bottomWell = NumberAttribute(Element(svg, "object-4"), "cy");
  // The well is 104.8 - 100 = 4.8 units below the frame's top, out of 129.6, which makes about
  // 20.07 pixels.
  EXPECT_NEAR(topWell, top + height * 4.8 / 129.6, 0.01) << "the highest point lies a margin below the top";
  EXPECT_NEAR(bottomWell, top + height * (1 - 4.8 / 129.6), 0.01);
  // X is not flipped: the well at 50 is 54.8 units from the frame's left side at -4.8, about 229.1
  // pixels.
  EXPECT_NEAR(NumberAttribute(Element(svg, "object-3"), "cx"), 500 * 54.8 / 119.6, 0.01);
}

TEST(Svg, TextsAreEscapedAndWhatXmlCannotHoldIsReplaced) {
  Picture picture = SmallMap();
  picture.ChangedObjects.clear();  // nothing for the labels to keep clear of
  picture.NewObjects.clear();
  picture.Marked.clear();
  picture.Clicks.clear();
  // Objects[3] is the bottom well, which had no label before. The value is no JSON string, so it
  // is shown as it stands. Its first odd byte is a control character that XML 1.0 forbids even in
  // escaped form, the second can occur in no UTF-8 text; each must become one replacement
  // character.
  picture.Objects[3].Data =
      std::make_shared<const refhost::Attributes>(refhost::Attributes{{"label", "bad \x01 \xff bytes"}});
  // The width is left to its default here, as nothing below depends on pixels.
  const std::string svg = DrawSvg(picture, FrameOf(picture.Objects));

  EXPECT_EQ(XmlFault(svg), "");
  // The quotes around the JSON value are gone and the escaped one inside has become a plain quote
  // before the XML escaping is applied.
  EXPECT_THAT(Element(svg, "label-1"), HasSubstr(">A&lt;&amp;&gt;&quot;B</text>"));
  EXPECT_THAT(svg, HasSubstr(">Move &lt;1&gt; &amp; copy</text>"));
  EXPECT_THAT(Element(svg, "label-4"), HasSubstr(">bad \uFFFD \uFFFD bytes</text>"));
  EXPECT_THAT(svg, Not(HasSubstr("<&>")));
}

TEST(Svg, LegendAndLabelsShowOnlyWhatIsUsed) {
  Picture picture;
  // The text is stored under "name", so it shows only when LabelProperty names that property.
  picture.Objects = {Object("7", "wells", {{{Point(1, 2)}, "point"}}, {{"name", R"("Well")"}})};
  picture.NewObjects = {"8"};  // not drawn
  // An empty property name turns labels off altogether.
  picture.LabelProperty = "";
  const std::string svg = DrawSvg(picture, FrameOf(picture.Objects), 200);

  EXPECT_THAT(Element(svg, "legend"), HasSubstr(">wells<"));
  // NewObjects is not empty here, yet the copy entry must be missing, because the legend goes by
  // what is drawn and not by the sets.
  for (const char* entry : {">copy<", ">changed<", ">marked contour<", ">click<"})
    EXPECT_THAT(svg, Not(HasSubstr(entry)));
  EXPECT_THAT(svg, Not(HasSubstr("class=\"label\"")));

  // The same picture with the property named now gets its label, which proves that the absence
  // above came from the setting and not from a lack of room.
  picture.LabelProperty = "name";
  EXPECT_THAT(Element(DrawSvg(picture, FrameOf(picture.Objects), 200), "label-7"), HasSubstr(">Well</text>"));
}

TEST(Svg, TheResultIsDrawnAfterTheRest) {
  // Later elements of an SVG are painted over earlier ones, so the order in the text is the order
  // on top of each other, and comparing positions is enough.
  const std::string svg = DrawSvg(SmallMap(), FrameOf(SmallMap().Objects), 500);
  std::size_t rest = 0;
  for (const char* id : {"object-2", "object-3", "object-4", "label-3"}) {
    // A missing id must stop the test here: find would return npos, the largest value, and the
    // maximum below would make each later comparison meaningless.
    ASSERT_NE(svg.find(id), std::string::npos) << id;
    rest = std::max(rest, svg.find(id));
  }
  std::size_t previous = rest;
  // Besides lying after the rest, these four must follow one another: the changed object, the
  // copy, the marked contour and the click. Each found position becomes the bound for the next.
  for (const char* id : {"object-1", "object-5", "marked-1", "click-1"}) {
    EXPECT_GT(svg.find(id), previous)
        << id << " after the unchanged objects, the labels and the one before it";
    previous = svg.find(id);
  }
}

// The pixel box of map bounds in a picture of `frame` drawn `width` wide, its map area at `top`.
PixelBox PixelsOf(const Frame& bounds, const Frame& frame, int width, double top) {
  // One scale serves both axes, as the map area keeps the frame's aspect. In the town drawing it
  // is 900 / 302, about 2.98 pixels a unit, so the copy's left side at 200 lands at 201 * 2.98,
  // about 599. Since Y is flipped, MaxY gives the top of the box and MinY its bottom.
  const double scale = width / (frame.MaxX - frame.MinX);
  return {(bounds.MinX - frame.MinX) * scale, top + (frame.MaxY - bounds.MaxY) * scale,
          (bounds.MaxX - frame.MinX) * scale, top + (frame.MaxY - bounds.MinY) * scale};
}

// A label as read back from the SVG: its text in the escaped form of the file and the pixels it
// covers. The box is computed by LabelBox from the drawing code, so the tests measure a label the
// same way as the placement does.
struct DrawnLabel {
  std::string Text;
  PixelBox Box;
};

std::vector<DrawnLabel> LabelsOf(const std::string& svg) {
  std::vector<DrawnLabel> labels;
  // The pattern expects the class first and x before y, so a change in the order of the attributes
  // makes labels go unfound. The raw string has the delimiter re because the pattern itself
  // contains a bracket followed by a quote, which would end a plain raw string.
  const std::regex label(R"re(<text class="label"[^>]* x="([-\d.]+)" y="([-\d.]+)"[^>]*>([^<]*)</text>)re");
  for (std::sregex_iterator it(svg.begin(), svg.end(), label), end; it != end; ++it)
    labels.push_back({(*it)[3], LabelBox(std::stod((*it)[1]), std::stod((*it)[2]), (*it)[3].str())});
  return labels;
}

// A town of 30 x 20 small labelled blocks and labelled wells, some at the edges, with one
// block changed, a copy of another, a marked contour and a click.
Picture Town() {
  // Blocks are 8 units wide with gaps of 2 between them, so that at a few pixels a unit a label is
  // often wider than its block and has to compete for room.
  Picture picture;
  for (int row = 0; row < 20; ++row)
    for (int column = 0; column < 30; ++column) {
      const double x = column * 10;
      const double y = row * 10;
      // Ids count along the rows: block 265 is row 8, column 25, and covers 250 to 258 by 80 to
      // 88. The overlap test repeats these numbers, so changing the grid means changing them
      // there.
      const std::string id = std::to_string(row * 30 + column);
      picture.Objects.push_back(Object(
          id, "blocks", {{{Point(x, y), Point(x + 8, y), Point(x + 8, y + 8), Point(x, y + 8)}, "area"}},
          {{"label", "\"block " + id + "\""}}));
      // Every fourth row and every sixth column give 5 * 5 = 25 wells, each in the crossing of the
      // gaps to the upper right of its block.
      if (row % 4 == 0 && column % 6 == 0)
        picture.Objects.push_back(Object("w" + id, "wells", {{{Point(x + 9, y + 9)}, "point"}},
                                         {{"label", "\"well " + id + "\""}}));
    }
  picture.Objects.push_back(Object("copy", "blocks",
                                   {{{Point(200, 60), Point(240, 60), Point(240, 90)}, "area"}},
                                   {{"label", R"("the copy")"}}));
  picture.NewObjects = {"copy"};
  picture.ChangedObjects = {"265"};
  // The marked contour runs over the block at row 15, column 5, without that block being changed
  // itself; it must be kept clear of labels on its own account.
  picture.Marked = {{Point(50, 150), Point(58, 150), Point(58, 158)}};
  picture.Clicks = {{100, 30}};
  // Far above the 626 objects of the town, so only the room on the picture limits the labels.
  picture.MaxLabels = 10000;
  return picture;
}

TEST(Svg, LabelsOverlapNeitherTheResultNorEachOtherAndStayInsideTheFrame) {
  const Picture picture = Town();
  // The blocks reach from 0 to 298 and 0 to 198, so this frame leaves very little space at the
  // edges, and a label centred on an outer block could easily stick out.
  const Frame frame{-1, -1, 301, 201};
  const int width = 900;
  const std::string svg = DrawSvg(picture, frame, width);
  const std::string area = Element(svg, "map-area");
  const double top = NumberAttribute(area, "y");
  const PixelBox inside{0, top, double(width), top + NumberAttribute(area, "height")};
  // In order: the copy, changed block 265, the marked contour and the click. The click is a box of
  // no size, the place itself and not the circle drawn round it.
  const std::vector<PixelBox> result = {
      PixelsOf({200, 60, 240, 90}, frame, width, top), PixelsOf({250, 80, 258, 88}, frame, width, top),
      PixelsOf({50, 150, 58, 158}, frame, width, top), PixelsOf({100, 30, 100, 30}, frame, width, top)};

  const std::vector<DrawnLabel> labels = LabelsOf(svg);
  // The lower bound guards against a placement that passes all the checks below by drawing next to
  // nothing; the upper one shows that labels without room were really dropped.
  EXPECT_GT(labels.size(), 20u) << "the blocks have room for some labels";
  EXPECT_LT(labels.size(), 600u) << "but not for all";
  for (std::size_t i = 0; i < labels.size(); ++i) {
    const PixelBox& box = labels[i].Box;
    EXPECT_TRUE(box.Left >= inside.Left && box.Right <= inside.Right && box.Top >= inside.Top &&
                box.Bottom <= inside.Bottom)
        << labels[i].Text << " is cut at the edge";
    for (const PixelBox& kept : result)
      EXPECT_FALSE(Overlap(box, kept)) << labels[i].Text << " hides the result";
    // Comparing each label with the earlier ones covers every pair once and never a label with
    // itself.
    for (std::size_t j = 0; j < i; ++j)
      EXPECT_FALSE(Overlap(box, labels[j].Box)) << labels[i].Text << " overlaps " << labels[j].Text;
  }
  EXPECT_THAT(svg, HasSubstr("class=\"label\" id=\"label-copy\"")) << "a copy's label goes beside it";
  EXPECT_THAT(svg, Not(HasSubstr("<rect class=\"label"))) << "a halo, no band";

  // There is room for more than 20 labels, as shown above, so a limit of 7 must be reached
  // exactly.
  Picture few = picture;
  few.MaxLabels = 7;
  EXPECT_EQ(LabelsOf(DrawSvg(few, frame, width)).size(), 7u);
  few.LabelProperty = "";
  EXPECT_EQ(LabelsOf(DrawSvg(few, frame, width)).size(), 0u);
}

TEST(Svg, AnObjectOfManyShapesIsLabelledOnItsLargest) {
  Picture picture;
  // The tiny triangle comes last and far from the square, so a label on the last shape, or at the
  // middle of the whole object near 50, would land well away from the expected place.
  picture.Objects = {Object("1", "land",
                            {{{Point(0, 0), Point(40, 0), Point(40, 40), Point(0, 40)}, "area"},
                             {{Point(98, 98), Point(99, 98), Point(99, 99)}, "area"}},
                            {{"label", R"("LAND")"}})};
  // The frame of 100 units drawn 500 wide gives 5 pixels a unit, so the square's centre at X 20 is
  // at pixel 100.
  const std::vector<DrawnLabel> labels = LabelsOf(DrawSvg(picture, Frame{0, 0, 100, 100}, 500));
  ASSERT_EQ(labels.size(), 1u);
  EXPECT_NEAR((labels[0].Box.Left + labels[0].Box.Right) / 2, 100, 2) << "at the big ring's centre, x = 20";
}

TEST(Svg, AnAreaIsLabelledInsideItWhereItsBoxsMiddleIsNot) {
  // A C whose box's middle lies in its gap, and an L with its box's middle in the open corner.
  Picture picture;
  // The C spans 0 to 100 both ways with its gap at X above 20 and Y from 20 to 80, so its box's
  // middle at 50, 50 is outside it. The L is shifted right by 200, and its box's middle at 250, 50
  // is outside too.
  picture.Objects = {
      Object("c", "land",
             {{{Point(0, 0), Point(100, 0), Point(100, 20), Point(20, 20), Point(20, 80), Point(100, 80),
                Point(100, 100), Point(0, 100)},
               "area"}},
             {{"label", R"("C")"}}),
      Object(
          "l", "land",
          {{{Point(200, 0), Point(300, 0), Point(300, 20), Point(220, 20), Point(220, 100), Point(200, 100)},
            "area"}},
          {{"label", R"("L")"}})};
  const std::vector<DrawnLabel> labels = LabelsOf(DrawSvg(picture, Frame{0, 0, 300, 100}, 600));
  ASSERT_EQ(labels.size(), 2u);
  for (const DrawnLabel& label : labels) {
    // 2 pixels a map unit; the map area starts 32 pixels down.
    const double x = (label.Box.Left + label.Box.Right) / 4 - (label.Text == "L" ? 200 : 0);
    // Undoes the drawing: the box's middle in pixels, less the 32 above the map area, halved into
    // map units and taken from 100 because Y is flipped. A middle at pixel 132 gives 100 - 100 / 2
    // = 50.
    const double y = 100 - ((label.Box.Top + label.Box.Bottom) / 2 - 32) / 2;
    // After the shift both shapes have their upright part at X below 20 and an arm at Y below 20;
    // the C has a second arm above 80. Being in none of these means being in the gap.
    EXPECT_TRUE(x < 20 || y < 20 || y > 80) << label.Text << " in the gap, at " << x << " " << y;
    EXPECT_GT(x, 0);
    EXPECT_GT(y, 0);
    EXPECT_LT(y, 100);
  }
}

TEST(Svg, PointsShrinkWhereDenseAndCopiesAreRings) {
  const Picture town = Town();
  Picture dense;
  // Integer division makes rows of 200 wells, 100 rows in all, one unit apart. With the margins
  // the frame is about 215 units wide, so neighbours are under 3 pixels apart and circles of the
  // usual size would run together.
  for (int i = 0; i < 20000; ++i)
    dense.Objects.push_back(Object(std::to_string(i), "wells", {{{Point(i % 200, i / 200)}, "point"}}));
  // The copy stands exactly on well 10050. Drawn without a fill, it leaves that well visible
  // inside its ring.
  dense.Objects.push_back(Object("copy", "wells", {{{Point(50, 50)}, "point"}}));
  dense.NewObjects = {"copy"};
  const std::string svg = DrawSvg(dense, FrameOf(dense.Objects), 600);
  EXPECT_NEAR(NumberAttribute(Element(svg, "object-0"), "r"), 1, 0.01) << "at least 1 pixel";
  EXPECT_THAT(Element(svg, "object-copy"), HasSubstr("fill=\"none\""));
  // The town has only 25 wells, so their circles keep the full radius of 3.5.
  EXPECT_EQ(NumberAttribute(Element(DrawSvg(town, FrameOf(town.Objects), 600), "object-w0"), "r"), 3.5);
}

// A map of a million points: 100 lines of 10 000 points, each wandering within less than a
// pixel across and climbing the picture, 10 points a pixel.
TEST(Svg, PathsKeepOnePointAPixelAndTheirFirstAndLast) {
  Picture picture;
  for (int line = 0; line < 100; ++line) {
    std::vector<TM2Point> points;
    for (int k = 0; k < 10000; ++k)
      points.push_back(Point(line * 10 + 0.5 + 0.4 * std::sin(k * 0.37), k * 0.1 + 0.05));
    // The last point is moved within its pixel column to a value that no other point has, so that
    // finding it in the path proves the end was kept and not merely a neighbour.
    points.back().X = line * 10 + 0.123;  // in its pixel, and kept
    picture.Objects.push_back(Object(std::to_string(line), "lines", {{std::move(points), "line"}}));
  }
  const Frame frame{0, 0, 1000, 1000};
  const std::string svg = DrawSvg(picture, frame, 1000);
  // About 1 000 kept points in each of 100 lines, at some 15 characters a pair, make around 1.5
  // million characters. All million points would take about ten times that, while a result below
  // the lower bound would mean that needed points were dropped.
  EXPECT_LT(svg.size(), 3'000'000u) << "about 1 000 of the 10 000 points of each line";
  EXPECT_GT(svg.size(), 1'000'000u);
  const std::string line = Element(svg, "object-7");
  EXPECT_THAT(line, HasSubstr("d=\"M70.5 1031.95L")) << "the first point";
  // The last point is the 70.123 set above, rounded to 70.12, and Y comes to 32 + 1000 - 999.95 =
  // 32.05. The quote after it shows that nothing follows in the path.
  EXPECT_THAT(line, HasSubstr("L70.12 32.05\""))
      << "the last point, 999.95 up, in the pixel of the one before";
}

TEST(Svg, ObjectsOutsideTheFrameAreLeftOut) {
  const Picture picture = SmallMap();
  // A frame of 20 units drawn 200 wide gives 10 pixels a unit. The well at 50, 100 is 10 units
  // from the left and from the top, hence 100 pixels both ways below.
  const std::string svg = DrawSvg(picture, Frame{40, 90, 60, 110}, 200);
  EXPECT_THAT(svg, HasSubstr("id=\"object-3\"")) << "the well at the top";
  EXPECT_NEAR(NumberAttribute(Element(svg, "object-3"), "cx"), 100, 0.01);
  EXPECT_NEAR(NumberAttribute(Element(svg, "object-3"), "cy"),
              NumberAttribute(Element(svg, "map-area"), "y") + 100, 0.01);
  // The road at Y -10, the bottom well at -20 and the copy, which ends at 60, all lie below the
  // frame's lower side at 90.
  for (const char* id : {"object-2", "object-4", "object-5"}) EXPECT_THAT(svg, Not(HasSubstr(id)));
}

TEST(Frame, DefaultFrameLeavesOutFarOutliersOrShowsTheResult) {
  std::vector<SharedObject> grid;
  // A grid of 20 by 20 points, 5 units apart, spans 0 to 95. Its margin is 95 * 0.04 = 3.8, which
  // gives the sides -3.8 and 98.8 and the extent of 102.6 used in the cases.
  for (int i = 0; i < 400; ++i)
    grid.push_back(Object(std::to_string(i), "l", {{{Point(i % 20 * 5, i / 20 * 5)}, "point"}}));
  // Builds the picture after an operation: the objects are taken by value, so each case changes a
  // copy and the grid stays as the map before it.
  auto with = [&](std::vector<SharedObject> objects, auto change) {
    Picture after;
    after.Objects = std::move(objects);
    change(after);
    return after;
  };
  auto none = [](Picture&) {};
  // One point a million units away would shrink the other 400 to a dot if the frame took it in.
  auto outlier = grid;
  outlier.push_back(Object("far", "l", {{{Point(1e6, -1e6)}, "point"}}));
  const struct {
    const char* What;
    Picture After;
    Frame Expected;
  } cases[] = {
      {"the extent", with(grid, none), Frame{-3.8, -3.8, 98.8, 98.8}},
      {"a far point left out", with(outlier, none), Frame{-3.8, -3.8, 98.8, 98.8}},
      {"a click: a region an eighth of the extent each side",
       with(grid,
            [](Picture& p) {
              // A click has no size to widen, so the region's side is taken from the extent: 102.6
              // / 8, that is 102.6 / 16 to each side of the click.
              p.Clicks = {{50, 50}};
            }),
       Frame{50 - 102.6 / 16, 50 - 102.6 / 16, 50 + 102.6 / 16, 50 + 102.6 / 16}},
      {"a copy, widened by half its side",
       with(grid,
            [](Picture& p) {
              // The copy spans 10 by 4. Half its larger side, 5, is added all round, so 10 to 20
              // becomes 5 to 25 and 10 to 14 becomes 5 to 19.
              p.Objects.push_back(Object("c", "l", {{{Point(10, 10), Point(20, 14)}, "line"}}));
              p.NewObjects = {"c"};
            }),
       Frame{5, 5, 25, 19}},
      {"most of the map changed: the extent",
       with(grid,
            [](Picture& p) {
              // The first 300 ids fill 15 of the 20 rows, so a region round them would show hardly
              // less than the whole map.
              for (int i = 0; i < 300; ++i) p.ChangedObjects.insert(std::to_string(i));
            }),
       Frame{-3.8, -3.8, 98.8, 98.8}},
      {"a result too large for a region",
       with(grid,
            [](Picture& p) {
              // The two clicks are 90 units apart on a map of 95, and a widened region would be
              // larger than the extent itself.
              p.Clicks = {{0, 0}, {90, 90}};
            }),
       Frame{-3.8, -3.8, 98.8, 98.8}},
  };
  // Every case passes the plain grid as the map before, including the one whose picture has the
  // far point.
  for (const auto& c : cases) EXPECT_THAT(DefaultFrame(grid, c.After), IsFrame(c.Expected)) << c.What;
}

TEST(Svg, NeedsAWidthAndAFrameOfSomeSize) {
  const Picture picture = SmallMap();
  EXPECT_THROW(DrawSvg(picture, FrameOf(picture.Objects), 0), std::invalid_argument);
  // This frame has a height of 1 but no width, and the scale is the picture's width divided by the
  // frame's, so one empty side is enough to refuse it.
  EXPECT_THROW(DrawSvg(picture, Frame{1, 1, 1, 2}), std::invalid_argument);
}

}  // namespace
}  // namespace refmap
