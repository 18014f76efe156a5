// Pictures of map objects: the frame around them, and an SVG that is well-formed XML, has map
// Y growing up, shows copies, changes, marked contours and clicks by their classes, and
// escapes what it prints.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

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
using ::testing::HasSubstr;
using ::testing::Not;

// What makes the text no well-formed XML document, "" when nothing: every tag closed in
// order, attribute values quoted, '<' only as markup, '&' only in entities, one root.
std::string XmlFault(std::string_view xml) {
  std::vector<std::string> open;
  int roots = 0;
  auto entityAt = [&](std::size_t pos) {
    for (std::string_view entity : {"&amp;", "&lt;", "&gt;", "&quot;", "&apos;"})
      if (xml.substr(pos, entity.size()) == entity) return true;
    return false;
  };
  std::size_t pos = xml.rfind("<?xml", 0) == 0 ? xml.find("?>") + 2 : 0;
  while (pos < xml.size()) {
    if (xml[pos] == '&' && !entityAt(pos)) return "a bare & at " + std::to_string(pos);
    if (xml[pos] != '<') {
      ++pos;
      continue;
    }
    const bool closing = xml[pos + 1] == '/';
    std::size_t end = pos + (closing ? 2 : 1);
    while (end < xml.size() && std::string_view(" />\n").find(xml[end]) == std::string_view::npos) ++end;
    const std::string name(xml.substr(pos + (closing ? 2 : 1), end - pos - (closing ? 2 : 1)));
    if (closing) {
      if (open.empty() || open.back() != name)
        return "</" + name + "> closes nothing open at " + std::to_string(pos);
      open.pop_back();
      pos = xml.find('>', end) + 1;
      continue;
    }
    if (open.empty()) ++roots;
    // Attributes: name="value" pairs up to > or />.
    while (true) {
      while (xml[end] == ' ' || xml[end] == '\n') ++end;
      if (xml.substr(end, 2) == "/>") {
        pos = end + 2;
        break;
      }
      if (xml[end] == '>') {
        open.push_back(name);
        pos = end + 1;
        break;
      }
      const auto equals = xml.find("=\"", end);
      const auto close = xml.find('"', equals + 2);
      if (equals == std::string_view::npos || close == std::string_view::npos)
        return "an unquoted attribute in <" + name + ">";
      for (auto i = equals + 2; i < close; ++i) {
        if (xml[i] == '<') return "a < in an attribute of <" + name + ">";
        if (xml[i] == '&' && !entityAt(i)) return "a bare & in an attribute of <" + name + ">";
      }
      end = close + 1;
    }
  }
  if (!open.empty()) return "<" + open.back() + "> is not closed";
  return roots == 1 ? "" : std::to_string(roots) + " root elements";
}

// The element that starts at the tag holding `id="..."`, up to its end tag or "/>".
std::string Element(const std::string& svg, const std::string& id) {
  const auto at = svg.find("id=\"" + id + "\"");
  if (at == std::string::npos) return "";
  const auto begin = svg.rfind('<', at);
  const auto name = svg.substr(begin + 1, svg.find(' ', begin) - begin - 1);
  const auto selfClosed = svg.find("/>", at);
  const auto opened = svg.find('>', at);
  const auto end = selfClosed == opened - 1 ? opened + 1 : svg.find("</" + name + ">", at) + name.size() + 3;
  return svg.substr(begin, end - begin);
}

double NumberAttribute(const std::string& element, const std::string& name) {
  const auto at = element.find(" " + name + "=\"");
  if (at == std::string::npos) throw std::runtime_error("no " + name + " in " + element);
  return std::stod(element.substr(at + name.size() + 3));
}

MapObject Object(std::string id, std::string layer, std::vector<refhost::Shape> shapes,
                 refhost::Attributes data = {}) {
  return {std::move(id), std::move(layer), std::move(shapes), std::move(data)};
}

// A parcel with a hole, a road with an attached point, a well at the top and one at the
// bottom, and a copy of the parcel beside it.
Picture SmallMap() {
  const std::vector<TM2Point> ring = {Point(0, 0), Point(100, 0), Point(100, 50), Point(0, 50), Point(0, 0)};
  const std::vector<TM2Point> hole = {Point(40, 20), Point(60, 20), Point(60, 30), Point(40, 20)};
  std::vector<TM2Point> copy;
  for (const auto& point : ring) copy.push_back(Point(point.X + 10, point.Y + 10));
  Picture picture;
  picture.Title = "Move <1> & copy";
  picture.Objects = {
      Object("1", "parcels", {{ring, "area"}, {hole, "hole"}}, {{"label", R"("A<&>\"B")"}}),
      Object("2", std::string("Дороги"_cp1251),
             {{{Point(0, -10), Point(50, -10, kPointAttached), Point(100, -10)}, "line"}}),
      Object("3", "wells", {{{Point(50, 100)}, "point"}}, {{"label", R"("Well")"}}),
      Object("4", "wells", {{{Point(50, -20)}, "point"}}),
      Object("5", "parcels", {{copy, "area"}}),
  };
  picture.NewObjects = {"5"};
  picture.ChangedObjects = {"1"};
  picture.Marked = {{Point(0, -10), Point(100, -10)}};
  picture.Clicks = {{25, 25}};
  return picture;
}

MATCHER_P(IsFrame, expected, "") {
  constexpr double kClose = 1e-9;
  *result_listener << "{" << arg.MinX << ", " << arg.MinY << ", " << arg.MaxX << ", " << arg.MaxY << "}";
  return std::abs(arg.MinX - expected.MinX) < kClose && std::abs(arg.MinY - expected.MinY) < kClose &&
         std::abs(arg.MaxX - expected.MaxX) < kClose && std::abs(arg.MaxY - expected.MaxY) < kClose;
}

TEST(Frame, BoundsOfEveryPointWidenedByFourPercentOfTheLargerSide) {
  EXPECT_THAT(FrameOf(SmallMap().Objects), IsFrame(Frame{-4.8, -24.8, 114.8, 104.8}));
  EXPECT_THAT(FrameOf({Object("1", "l", {{{Point(3, 4, 0)}, "x"}})}), IsFrame(Frame{2.5, 3.5, 3.5, 4.5}))
      << "a point of another kind counts; a frame of no size gets a side of 1";
  EXPECT_THAT(FrameOf({Object("1", "l", {{{Point(0, 7), Point(50, 7)}, "line"}})}),
              IsFrame(Frame{-2, 5, 52, 9}));
  EXPECT_THAT(FrameOf({}), IsFrame(Frame{-0.5, -0.5, 0.5, 0.5}));
  EXPECT_EQ(Union(Frame{0, 5, 10, 6}, Frame{-1, 0, 3, 8}), (Frame{-1, 0, 10, 8}));
}

TEST(Svg, IsWellFormedXmlWithEveryObjectMarkAndClickFoundByIdAndClass) {
  const Picture picture = SmallMap();
  const std::string svg = DrawSvg(picture, FrameOf(picture.Objects), 500);

  EXPECT_EQ(XmlFault(svg), "") << svg;
  EXPECT_THAT(svg, HasSubstr("<svg xmlns=\"http://www.w3.org/2000/svg\" version=\"1.1\" width=\"500\""));
  EXPECT_THAT(Element(svg, "object-1"), HasSubstr(R"(class="object changed")"));
  EXPECT_THAT(Element(svg, "object-1"), HasSubstr("fill-rule=\"evenodd\""));
  EXPECT_THAT(Element(svg, "object-1"), HasSubstr("Z"));
  EXPECT_THAT(Element(svg, "object-2"), HasSubstr(R"(<path class="line")"));
  EXPECT_THAT(Element(svg, "object-2"), HasSubstr(R"(<circle class="attached")"));
  EXPECT_THAT(Element(svg, "object-3"), HasSubstr(R"(<circle class="point")"));
  EXPECT_THAT(Element(svg, "object-5"), HasSubstr(R"(class="object copy")"));
  EXPECT_THAT(Element(svg, "object-5"), HasSubstr("stroke-dasharray"));
  EXPECT_THAT(Element(svg, "marked-1"), HasSubstr(R"(class="marked")"));
  EXPECT_THAT(Element(svg, "click-1"), HasSubstr(R"(class="click")"));
  for (const char* entry :
       {">parcels<", ">Дороги<", ">wells<", ">copy<", ">changed<", ">marked contour<", ">click<"})
    EXPECT_THAT(Element(svg, "legend"), HasSubstr(entry));

  EXPECT_FALSE(std::regex_search(svg, std::regex(R"(\d\.\d{3})"))) << "at most 2 decimals";
  EXPECT_EQ(DrawSvg(picture, FrameOf(picture.Objects), 500), svg);
}

TEST(Svg, MapYGrowsUpAndTheMapAreaKeepsTheFramesAspect) {
  const Picture picture = SmallMap();
  const Frame frame = FrameOf(picture.Objects);
  const std::string svg = DrawSvg(picture, frame, 500);
  const std::string area = Element(svg, "map-area");
  const double top = NumberAttribute(area, "y");
  const double height = NumberAttribute(area, "height");
  EXPECT_NEAR(height, 500 * (frame.MaxY - frame.MinY) / (frame.MaxX - frame.MinX), 0.01);

  const double topWell = NumberAttribute(Element(svg, "object-3"), "cy");
  const double bottomWell = NumberAttribute(Element(svg, "object-4"), "cy");
  EXPECT_NEAR(topWell, top + height * 4.8 / 129.6, 0.01) << "the highest point lies a margin below the top";
  EXPECT_NEAR(bottomWell, top + height * (1 - 4.8 / 129.6), 0.01);
  EXPECT_NEAR(NumberAttribute(Element(svg, "object-3"), "cx"), 500 * 54.8 / 119.6, 0.01);
}

TEST(Svg, TextsAreEscapedAndWhatXmlCannotHoldIsReplaced) {
  Picture picture = SmallMap();
  picture.Objects[3].Data = {{"label", "bad \x01 \xff bytes"}};
  const std::string svg = DrawSvg(picture, FrameOf(picture.Objects));

  EXPECT_EQ(XmlFault(svg), "");
  EXPECT_THAT(Element(svg, "label-1"), HasSubstr(">A&lt;&amp;&gt;&quot;B</text>"));
  EXPECT_THAT(svg, HasSubstr(">Move &lt;1&gt; &amp; copy</text>"));
  EXPECT_THAT(Element(svg, "label-4"), HasSubstr(">bad \uFFFD \uFFFD bytes</text>"));
  EXPECT_THAT(svg, Not(HasSubstr("<&>")));
}

TEST(Svg, LegendAndLabelsShowOnlyWhatIsUsed) {
  Picture picture;
  picture.Objects = {Object("7", "wells", {{{Point(1, 2)}, "point"}}, {{"name", R"("Well")"}})};
  picture.NewObjects = {"8"};  // not drawn
  picture.LabelProperty = "";
  const std::string svg = DrawSvg(picture, FrameOf(picture.Objects), 200);

  EXPECT_THAT(Element(svg, "legend"), HasSubstr(">wells<"));
  for (const char* entry : {">copy<", ">changed<", ">marked contour<", ">click<"})
    EXPECT_THAT(svg, Not(HasSubstr(entry)));
  EXPECT_THAT(svg, Not(HasSubstr("class=\"label\"")));

  picture.LabelProperty = "name";
  EXPECT_THAT(Element(DrawSvg(picture, FrameOf(picture.Objects), 200), "label-7"), HasSubstr(">Well</text>"));
}

TEST(Svg, NeedsAWidthAndAFrameOfSomeSize) {
  const Picture picture = SmallMap();
  EXPECT_THROW(DrawSvg(picture, FrameOf(picture.Objects), 0), std::invalid_argument);
  EXPECT_THROW(DrawSvg(picture, Frame{1, 1, 1, 2}), std::invalid_argument);
}

}  // namespace
}  // namespace refmap
