// GeoJSON into and out of the reference host: what a file becomes in the map, that written
// files read back to the same objects byte for byte, which geometry each list of shapes is
// written as, and the messages for what cannot be read or written.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "demo/map/GeoJson.h"
#include "platform/text.h"
#include "tests/map/WorldSizedMap.h"
#include "tests/support/Bytes.h"

namespace refmap {
namespace {

using refhost::Attributes;
using refhost::Host;
using refhost::MapObject;
using refhost::Shape;
using ::testing::HasSubstr;
using testsupport::SameBytes;

// A point as read from a position without z.
TM2Point Flat(double x, double y, std::int32_t kind = kPointVertex1) {
  // refhost::Point leaves Extra all zero, which reads as an altitude of 0. The fixed pattern has
  // to be copied over it to say that there is none.
  TM2Point point = refhost::Point(x, y, kind);
  std::memcpy(point.Extra, &kNoAltitude, sizeof point.Extra);
  return point;
}

// "x,y[,z][/kind]" per point, the kind only where it is not 1.
std::string Describe(const TM2Point& point) {
  // A z of 0 is shown as ",0" and a missing one not at all, so the two can be told apart. The
  // point (2, 2, 100) of kind 3 gives "2,2,100/3". The stream rounds to six digits, so equality of
  // maps is left to SameMap.
  std::ostringstream text;
  text << point.X << ',' << point.Y;
  if (const auto z = Altitude(point)) text << ',' << *z;
  if (point.Kind != kPointVertex1) text << '/' << point.Kind;
  return text.str();
}

// "layer | style points... | ... | {name=value ...}": an object as a line that a failure shows.
std::string Describe(const MapObject& object) {
  // The host holds the layer in Windows-1251 and the expected lines are UTF-8, so the layer is
  // converted. Styles and attributes are shown as they are held.
  std::string text = platform::Cp1251ToUtf8(object.Layer);
  for (const auto& shape : object.Shapes) {
    text += " | " + shape.Style;
    for (const auto& point : shape.Points) text += ' ' + Describe(point);
  }
  text += " | {";
  for (std::size_t i = 0; i < object.Data.size(); ++i)
    text += (i ? " " : "") + object.Data[i].first + '=' + object.Data[i].second;
  return text + '}';
}

// The lines follow the order of ObjectIDs, so a comparison of them also checks the order in which
// objects were added.
std::vector<std::string> DescribeMap(const Host& host) {
  std::vector<std::string> lines;
  for (const auto& id : host.ObjectIDs()) lines.push_back(id + ": " + Describe(host.Object(id)));
  return lines;
}

// Every byte of every point, style, layer and attribute the same.
bool SameMap(const Host& a, const Host& b) {
  // With equal ID lists, each ID taken from one map can be looked up in the other. In the same way
  // the numbers of shapes are compared before the shapes are indexed.
  if (a.ObjectIDs() != b.ObjectIDs()) return false;
  for (const auto& id : a.ObjectIDs()) {
    const MapObject x = a.Object(id);
    const MapObject y = b.Object(id);
    if (x.Layer != y.Layer || x.Data != y.Data || x.Shapes.size() != y.Shapes.size()) return false;
    // Points are compared as bytes because Extra may hold the NaN that stands for no altitude, and
    // a NaN is unequal to itself when compared as a number.
    for (std::size_t s = 0; s < x.Shapes.size(); ++s)
      if (x.Shapes[s].Style != y.Shapes[s].Style || !SameBytes(x.Shapes[s].Points, y.Shapes[s].Points))
        return false;
  }
  return true;
}

// The features differ in what they leave out: the id is a text, a number or missing, and a missing
// layer becomes "Layer 1". The point kinds come as one number for all, one per shape, or a list
// for the points of a shape.
const char* const kFixture = R"({"type": "FeatureCollection", "features": [
  {"type": "Feature", "id": "P-1", "layer": "parcels",
   "properties": {"label": "Участок 1", "area": 12.5, "owners": ["Иванов", "Петров"], "vacant": false,
                  "note": null, "survey": {"year": 2020}},
   "geometry": {"type": "Polygon", "coordinates": [[[0, 0], [10, 0], [10, 10], [0, 10], [0, 0]],
                                                   [[2, 2], [4, 2], [4, 4], [2, 2]]]}},
  {"type": "Feature", "id": 7, "layer": "parcels", "properties": null,
   "geometry": {"type": "MultiPolygon", "coordinates": [
     [[[20, 0, 5.5], [30, 0, 0], [30, 10, -1.25], [20, 0, 5.5]]],
     [[[40, 0], [50, 0], [50, 10], [40, 0]], [[42, 1], [44, 1], [44, 2], [42, 1]]]]}},
  {"type": "Feature", "layer": "Местные дорожки", "pointKinds": [[1, 3, 2]], "properties": {"lanes": 2},
   "geometry": {"type": "LineString", "coordinates": [[0, -5], [25.125, -5], [50, -5]]}},
  {"type": "Feature", "pointKinds": 3,
   "geometry": {"type": "MultiPoint", "coordinates": [[1, 1], [2, 2, 100]]}},
  {"type": "Feature", "pointKinds": [2, [1, 3]],
   "geometry": {"type": "GeometryCollection", "geometries": [
     {"type": "Point", "coordinates": [5, 5]},
     {"type": "MultiLineString", "coordinates": [[[6, 6], [7, 7]]]}]}},
  {"type": "Feature", "geometry": null, "properties": {"label": "nothing"}}
]})";

TEST(GeoJsonRead, FixtureBecomesObjectsWithStylesKindsAltitudesLayersAndAttributes) {
  Host host;
  host.AddLayer("Местные дорожки"_cp1251);  // a layer that exists already, without objects

  const MapSize added = ReadGeoJson(kFixture, host);

  // A polygon's first ring becomes an "area" and the others a "hole" each, and a MultiPolygon
  // repeats this for each polygon. In the third feature the kinds [1, 3, 2] go to the three points
  // in turn, and the 1 is not shown.
  EXPECT_THAT(
      DescribeMap(host),
      ::testing::ElementsAre(
          R"(1: parcels | area 0,0 10,0 10,10 0,10 0,0 | hole 2,2 4,2 4,4 2,2 | {@id="P-1" label="Участок 1" )"
          R"(area=12.5 owners=["Иванов","Петров"] vacant=false note=null survey={"year":2020}})",
          "2: parcels | area 20,0,5.5 30,0,0 30,10,-1.25 20,0,5.5 | area 40,0 50,0 50,10 40,0 "
          "| hole 42,1 44,1 44,2 42,1 | {@id=7}",
          "3: Местные дорожки | line 0,-5 25.125,-5/3 50,-5/2 | {lanes=2}",
          "4: Layer 1 | point 1,1/3 | point 2,2,100/3 | {}", "5: Layer 1 | point 5,5/2 | line 6,6 7,7/3 | {}",
          R"(6: Layer 1 | {label="nothing"})"));
  // In UTF-8 this name takes 29 bytes, so a limit of 15 applied to the file's bytes would refuse
  // it.
  EXPECT_EQ(host.Object("3").Layer, "Местные дорожки"_cp1251)
      << "15 characters, the most the host takes, held in Windows-1251";
  // The 6 objects have 2, 3, 1, 2, 2 and 0 shapes, 10 in all, and 9, 12, 3, 2, 3 and 0 points, 29
  // in all. A ring's closing point counts, as it is kept in the map.
  EXPECT_EQ(added, (MapSize{6, 10, 29}));
  EXPECT_EQ(SizeOf(host), added);

  const auto ring = host.Object("1").Shapes.at(0).Points.at(0);
  // Compared as bytes, since a comparison as numbers would fail for any NaN.
  EXPECT_EQ(std::memcmp(ring.Extra, &kNoAltitude, 8), 0) << "no z: the fixed NaN pattern";
  const auto zeroZ = host.Object("2").Shapes.at(0).Points.at(1);
  EXPECT_EQ(std::memcmp(zeroZ.Extra, "\0\0\0\0\0\0\0\0", 8), 0) << "z = 0 is the double 0";
}

// Reading adds to what the map holds: the second read makes object 2 beside object 1, and finds
// the layer "wells" already there.
TEST(GeoJsonRead, ASingleFeatureIsOneObjectAndLayersAreAddedOnce) {
  Host host;
  const char* feature =
      R"({"type": "Feature", "layer": "wells", "geometry": {"type": "Point", "coordinates": [1, 2]}})";
  ReadGeoJson(feature, host);
  ReadGeoJson(feature, host);
  EXPECT_THAT(DescribeMap(host),
              ::testing::ElementsAre("1: wells | point 1,2 | {}", "2: wells | point 1,2 | {}"));
}

// The file carries the host's own ID as "id" and the one first read as "inputId". On reading back,
// "inputId" has to win, or object 1 would come back with "1" in place of "P-1". Writing the second
// map must give the same text again.
TEST(GeoJsonRoundTrip, WrittenFileReadsBackToTheSameObjectsAndTheSameText) {
  Host first;
  ReadGeoJson(kFixture, first);
  const std::string written = WriteGeoJson(first);

  Host second;
  ReadGeoJson(written, second);
  EXPECT_TRUE(SameMap(first, second)) << written;
  EXPECT_EQ(DescribeMap(second), DescribeMap(first));
  EXPECT_EQ(WriteGeoJson(second), written);
  EXPECT_THAT(written, HasSubstr(R"("id":"1","inputId":"P-1","layer":"parcels")"));
  EXPECT_THAT(written, HasSubstr(R"("properties":{"label":"Участок 1","area":12.5,)"));
}

// These shapes come from the host's interface and not from a file, so they include combinations
// that no plain GeoJSON geometry describes: a hole before any area, a "point" with two points or
// none, and an empty style.
TEST(GeoJsonRoundTrip, ShapesMadeElsewhereSurviveAndAttributeTextsBecomeJson) {
  Host first;
  first.AddLayer("Слой"_cp1251);
  // This point and the one made beside it below have altitudes of 1234.5678 and 0, and this one
  // also has kind 0. Both altitudes and the kind must survive the file, as must the missing
  // altitude of the Flat points.
  TM2Point high = refhost::Point(3, 4, 0);  // Extra all zero, as refhost::Point makes it: z = 0
  const double z = 1234.5678;
  std::memcpy(high.Extra, &z, sizeof z);
  first.AddObject("Слой"_cp1251,
                  {{{Flat(0, 0), Flat(1, 1, kPointVertex2)}, std::string("Река"_cp1251)},
                   {{Flat(2, 2)}, "hole"},
                   {{Flat(1, 1), Flat(2, 2)}, "point"},
                   {{}, "point"},
                   {{refhost::Point(5, 5), high}, ""},
                   {{Flat(0, 0), Flat(4, 0), Flat(0, 4, kPointAttached), Flat(0, 0)}, "area"},
                   {{Flat(1, 1), Flat(2, 1), Flat(1, 1)}, "hole"},
                   {{Flat(9, 9, 7)}, "point"},
                   {{Flat(8, 8)}, "point"}},
                  {{"label", "plain words"}, {"count", "42"}, {"@id", "\"X-9\""}, {"list", "[1, 2]"}});

  const std::string written = WriteGeoJson(first);
  Host second;
  ReadGeoJson(written, second);

  const MapObject before = first.Object("1");
  const MapObject after = second.Object("1");
  // Stops here when the numbers differ, because the loop indexes both lists.
  ASSERT_EQ(after.Shapes.size(), before.Shapes.size()) << written;
  for (std::size_t s = 0; s < before.Shapes.size(); ++s) {
    EXPECT_EQ(after.Shapes[s].Style, before.Shapes[s].Style) << "shape " << s;
    EXPECT_TRUE(SameBytes(before.Shapes[s].Points, after.Shapes[s].Points))
        << "shape " << s << ": " << written;
  }
  EXPECT_EQ(after.Layer, "Слой"_cp1251);
  EXPECT_THAT(written, HasSubstr(R"("layer":"Слой")"));
  EXPECT_THAT(written,
              HasSubstr(R"({"type":"LineString","shapeStyle":"Река","coordinates":[[0.0,0.0],[1.0,1.0]]})"));
  // "@id" comes first because it travels as "inputId" and not among the properties. Text that is
  // no JSON comes back as a JSON string with quotes, and "[1, 2]" loses its space, so these values
  // are equal in meaning but not byte for byte.
  EXPECT_EQ(
      after.Data,
      (Attributes{{"@id", "\"X-9\""}, {"label", "\"plain words\""}, {"count", "42"}, {"list", "[1,2]"}}));
  // The texts were brought into JSON form by the first write, so a second one changes nothing
  // more.
  EXPECT_EQ(WriteGeoJson(second), written);
}

// The feature line that a map of one object with these shapes is written as.
std::string WrittenFeature(std::vector<Shape> shapes) {
  Host host;
  host.AddObject(refhost::kDefaultLayer, std::move(shapes));
  const std::string text = WriteGeoJson(host);
  // The first line opens the collection and the second is the feature. With a single object no
  // comma follows it, so the text between the first two line ends is the whole feature.
  const auto begin = text.find('\n') + 1;
  return text.substr(begin, text.find('\n', begin) - begin);
}

// Geometry is the full JSON value expected for the shapes, without the member's name.
struct GeometryCase {
  const char* Name;
  std::vector<Shape> Shapes;
  const char* Geometry;
};

// The styles decide the geometry: shapes of one fitting kind share a simple or a Multi geometry,
// and a mixture becomes a collection. What fits none is written as a LineString that keeps its
// style in "shapeStyle", so that reading can restore it.
TEST(GeoJsonWrite, EachListOfShapesIsWrittenAsTheGeometryItsStylesDescribe) {
  // Two points do not form a closed ring, and yet they are written as a Polygon where the style is
  // "area". The points themselves are not consulted or completed.
  const std::vector<TM2Point> two = {Flat(1, 2), Flat(3, 4)};
  const GeometryCase cases[] = {
      {"no shapes", {}, "null"},
      {"one point", {{{Flat(1, 2)}, "point"}}, R"({"type":"Point","coordinates":[1.0,2.0]})"},
      {"points",
       {{{Flat(1, 2)}, "point"}, {{Flat(3, 4)}, "point"}},
       R"({"type":"MultiPoint","coordinates":[[1.0,2.0],[3.0,4.0]]})"},
      {"one line", {{two, "line"}}, R"({"type":"LineString","coordinates":[[1.0,2.0],[3.0,4.0]]})"},
      {"lines",
       {{two, "line"}, {two, "line"}},
       R"({"type":"MultiLineString","coordinates":[[[1.0,2.0],[3.0,4.0]],[[1.0,2.0],[3.0,4.0]]]})"},
      {"polygon with hole",
       {{two, "area"}, {two, "hole"}},
       R"({"type":"Polygon","coordinates":[[[1.0,2.0],[3.0,4.0]],[[1.0,2.0],[3.0,4.0]]]})"},
      {"polygons",
       {{two, "area"}, {two, "area"}, {two, "hole"}},
       R"({"type":"MultiPolygon","coordinates":[[[[1.0,2.0],[3.0,4.0]]],[[[1.0,2.0],[3.0,4.0]],[[1.0,2.0],[3.0,4.0]]]]})"},
      {"area and line",
       {{two, "area"}, {two, "line"}},
       R"({"type":"GeometryCollection","geometries":[{"type":"Polygon","coordinates":[[[1.0,2.0],[3.0,4.0]]]},)"
       R"({"type":"LineString","coordinates":[[1.0,2.0],[3.0,4.0]]}]})"},
      {"point shape of two points",
       {{two, "point"}},
       R"({"type":"GeometryCollection","geometries":[{"type":"LineString","shapeStyle":"point",)"
       R"("coordinates":[[1.0,2.0],[3.0,4.0]]}]})"},
      {"hole without area",
       {{two, "hole"}, {two, "area"}},
       R"({"type":"GeometryCollection","geometries":[{"type":"LineString","shapeStyle":"hole",)"
       R"("coordinates":[[1.0,2.0],[3.0,4.0]]},{"type":"Polygon","coordinates":[[[1.0,2.0],[3.0,4.0]]]}]})"},
      {"unknown style",
       {{two, "river"}},
       R"({"type":"GeometryCollection","geometries":[{"type":"LineString","shapeStyle":"river",)"
       R"("coordinates":[[1.0,2.0],[3.0,4.0]]}]})"},
  };
  // The name before and the comma after tie the match to the whole value. Without them a Point
  // could match inside a collection, and "null" could come from another member.
  for (const auto& c : cases)
    EXPECT_THAT(WrittenFeature(c.Shapes), HasSubstr(std::string("\"geometry\":") + c.Geometry + ","))
        << c.Name;
}

// From shortest to longest: nothing when all kinds are 1, one number when all points share a kind,
// one entry per shape, and a list within an entry where a shape mixes kinds.
TEST(GeoJsonWrite, PointKindsAreWrittenInTheShortestExactForm) {
  const struct {
    std::vector<Shape> Shapes;
    const char* Kinds;  // null: no "pointKinds"
  } cases[] = {
      {{{{Flat(0, 0), Flat(1, 1, kPointVertex1)}, "line"}}, nullptr},
      {{{{Flat(0, 0, 3), Flat(1, 1, 3)}, "line"}, {{}, "line"}, {{Flat(2, 2, 3)}, "point"}},
       R"("pointKinds":3,)"},
      {{{{Flat(0, 0, 2), Flat(1, 1, 2)}, "line"}, {{Flat(2, 2)}, "point"}}, R"("pointKinds":[2,1],)"},
      {{{{Flat(0, 0), Flat(1, 1, 3)}, "line"}, {{}, "line"}, {{Flat(2, 2, -7)}, "point"}},
       R"("pointKinds":[[1,3],1,-7],)"},
  };
  for (const auto& c : cases) {
    const std::string line = WrittenFeature(c.Shapes);
    if (c.Kinds)
      EXPECT_THAT(line, HasSubstr(c.Kinds));
    else
      EXPECT_THAT(line, ::testing::Not(HasSubstr("pointKinds")));
  }
}

// Even an object with no shapes, data or input id writes all its members, with null or {} for what
// is missing. The empty collection stays on one line, while features get a line each.
TEST(GeoJsonWrite, AnEmptyMapIsAnEmptyCollectionAndEveryFeatureNamesItsLayerAndInputId) {
  Host host;
  EXPECT_EQ(WriteGeoJson(host), "{\"type\":\"FeatureCollection\",\"features\":[]}\n");
  host.AddObject(refhost::kDefaultLayer, {});
  EXPECT_EQ(WriteGeoJson(host),
            "{\"type\":\"FeatureCollection\",\"features\":[\n"
            R"({"type":"Feature","id":"1","inputId":null,"layer":"Layer 1","geometry":null,"properties":{}})"
            "\n]}\n");
}

// A value of nested arrays, depth levels deep.
std::string Nested(std::size_t depth) { return std::string(depth, '[') + std::string(depth, ']'); }

TEST(GeoJsonWrite, WhatGeoJsonCannotHoldIsRefusedNamingTheObject) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double infinity = std::numeric_limits<double>::infinity();
  TM2Point noAltitude = Flat(0, 0);
  // Infinity is neither a finite altitude nor the pattern that means none, so writing the point
  // without z would lose what it holds.
  std::memcpy(noAltitude.Extra, &infinity, sizeof infinity);
  // JSON has no form for NaN or infinity, and two attributes of one name would become a member
  // named twice, which the reader refuses. Shapes and points are counted from 1, and a shape
  // without points counts too: the fault after an empty line is in shape 2.
  const struct {
    std::vector<Shape> Shapes;
    Attributes Data;
    const char* Message;
  } cases[] = {
      {{}, {{"name", "\xff"}}, R"(object "1": a text is not UTF-8)"},
      {{}, {{"\xcf\xee", "1"}}, R"(object "1": a text is not UTF-8)"},
      {{}, {{"a", "1"}, {"a", "2"}}, R"(object "1": two attributes are named "a")"},
      {{}, {{"@id", "1"}, {"@id", "2"}}, R"(object "1": two attributes are named "@id")"},
      {{}, {{"a", Nested(501)}}, R"(object "1": the attribute "a" nests more than 500 arrays and objects)"},
      {{{{Flat(0, 0), Flat(nan, 1)}, "line"}},
       {},
       R"(object "1": shape 1, point 2: a coordinate is not a finite number)"},
      {{{{Flat(0, 0), Flat(1, nan)}, "line"}},
       {},
       R"(object "1": shape 1, point 2: a coordinate is not a finite number)"},
      {{{{Flat(infinity, 0)}, "point"}},
       {},
       R"(object "1": shape 1, point 1: a coordinate is not a finite number)"},
      {{{{}, "line"}, {{Flat(0, -infinity)}, "point"}},
       {},
       R"(object "1": shape 2, point 1: a coordinate is not a finite number)"},
      {{{{}, "line"}, {{noAltitude}, "point"}},
       {},
       R"(object "1": shape 2, point 1: its Extra bytes hold no altitude (not a finite number))"},
  };
  for (const auto& c : cases) {
    Host host;
    host.AddObject(refhost::kDefaultLayer, c.Shapes, c.Data);
    try {
      // A return from this call is itself the failure, since each case must end in EMapFormat. An
      // exception of another type leaves the test and fails it as well.
      WriteGeoJson(host);
      ADD_FAILURE() << "written: " << c.Message;
    } catch (const EMapFormat& error) {
      EXPECT_THAT(error.what(), HasSubstr(c.Message));
    }
  }
}

// --- what cannot be read ---

std::string ReadFailure(const std::string& text, Host& host) {
  // A text that is read without a fault gives "(read)", which matches none of the expected
  // messages. The host comes from the caller, who can then check that the failed read left it
  // alone.
  try {
    ReadGeoJson(text, host);
  } catch (const EMapFormat& error) {
    return error.what();
  }
  return "(read)";
}

// Features are counted from 1 and the places inside them from 0: in the first case the second
// position of the first ring is coordinates[0][1]. The id is shown as JSON, so "FRA" has quotes
// and 3 has none, and it is left out where the feature has none.
TEST(GeoJsonRead, AFaultyFeatureIsNamedWithThePlaceInItAndNothingIsAdded) {
  const struct {
    const char* Feature;
    const char* Message;
  } cases[] = {
      {R"({"type":"Feature","id":"FRA","geometry":{"type":"Polygon","coordinates":[[[0,0],[1],[0,0]]]}})",
       R"(feature 2 ("id": "FRA") at geometry.coordinates[0][1]: a position needs 2 or 3 numbers)"},
      {R"({"type":"Feature","id":3,"geometry":{"type":"LineString","coordinates":[[0,0,0,0]]}})",
       R"(feature 2 ("id": 3) at geometry.coordinates[0]: a position needs 2 or 3 numbers)"},
      {R"({"type":"Feature","geometry":{"type":"Point","coordinates":["1",2]}})",
       R"(feature 2 at geometry.coordinates[0]: a position holds numbers only)"},
      {R"({"type":"Feature","geometry":{"type":"Point","coordinates":[true,2]}})",
       R"(feature 2 at geometry.coordinates[0]: a position holds numbers only)"},
      {R"({"type":"Feature","geometry":{"type":"Circle","coordinates":[0,0]}})",
       R"(feature 2 at geometry.type: not a GeoJSON geometry type: "Circle")"},
      {R"({"type":"Feature","geometry":{"type":"LineString"}})",
       R"(feature 2 at geometry: a LineString needs "coordinates")"},
      {R"({"type":"Feature","geometry":{"type":"MultiPolygon","coordinates":[[5]]}})",
       R"(feature 2 at geometry.coordinates[0][0]: expected an array of positions)"},
      {R"({"type":"Feature","geometry":{"type":"GeometryCollection","geometries":[{"type":"Point"}]}})",
       R"(feature 2 at geometry.geometries[0]: a Point needs "coordinates")"},
      {R"({"type":"Feature","geometry":5})",
       "feature 2 at geometry: a geometry must be a JSON object or null"},
      {R"({"type":"Feature","geometry":{"type":"LineString","shapeStyle":"sixteen letters!","coordinates":[]}})",
       "feature 2 at geometry.shapeStyle: a shape style must be a text of 0 to 15 characters"},
      {R"({"type":"Point","coordinates":[0,0]})", R"(feature 2: a feature needs "type": "Feature")"},
      {"[1]", R"(feature 2: a feature needs "type": "Feature")"},
      {R"({"type":"Feature","pointKinds":[1,1],"geometry":{"type":"Point","coordinates":[0,0]}})",
       "feature 2 at pointKinds: needs one entry per shape: 1, not 2"},
      {R"({"type":"Feature","pointKinds":[[1]],"geometry":{"type":"LineString","coordinates":[[0,0],[1,1]]}})",
       "feature 2 at pointKinds[0]: needs one kind per point: 2, not 1"},
      {R"({"type":"Feature","pointKinds":[[1,2.5]],"geometry":{"type":"LineString","coordinates":[[0,0],[1,1]]}})",
       "feature 2 at pointKinds[0][1]: a point kind must be a 32-bit integer"},
      {R"({"type":"Feature","pointKinds":2147483648,"geometry":null})",
       "feature 2 at pointKinds: a point kind must be a 32-bit integer"},
      {R"({"type":"Feature","pointKinds":"3","geometry":null})",
       "feature 2 at pointKinds: must be an integer or an array with one entry per shape"},
      {R"({"type":"Feature","layer":"sixteen letters!","geometry":null})",
       "feature 2 at layer: a layer must be a text of 1 to 15 characters"},
      {R"({"type":"Feature","layer":"","geometry":null})",
       "feature 2 at layer: a layer must be a text of 1 to 15 characters"},
      {R"({"type":"Feature","layer":"☃","geometry":null})",
       "feature 2 at layer: a layer \"☃\" has characters that Windows-1251 lacks"},
      {R"({"type":"Feature","layer":4,"geometry":null})",
       "feature 2 at layer: a layer must be a text of 1 to 15 characters"},
      {R"({"type":"Feature","properties":[1],"geometry":null})",
       "feature 2 at properties: properties must be a JSON object or null"},
      {R"({"type":"Feature","properties":{"@id":1},"geometry":null})",
       R"(feature 2 at properties: the property name "@id" is kept for the feature's input id)"},
      {R"({"type":"Feature","id":{"a":1},"geometry":null})",
       "feature 2 at id: an id must be a string or a number"},
      {R"({"type":"Feature","id":1,"inputId":[1],"geometry":null})",
       R"(feature 2 ("id": 1) at inputId: an id must be a string or a number)"},
  };
  // A good feature in a new layer stands before the faulty one. Neither its object nor its layer
  // may be left in the map, so a reader that adds features as it goes along would fail here.
  for (const auto& c : cases) {
    Host host;
    const std::string text =
        R"({"type":"FeatureCollection","features":[)"
        R"({"type":"Feature","layer":"first","geometry":{"type":"Point","coordinates":[0,0]}},)" +
        std::string(c.Feature) + "]}";
    EXPECT_EQ(ReadFailure(text, host), c.Message);
    EXPECT_TRUE(host.ObjectIDs().empty()) << c.Message;
    EXPECT_FALSE(host.HasLayer("first")) << c.Message;
  }
}

TEST(GeoJsonRead, TextsThatAreNoFeaturesAreRefused) {
  // Forty collections, one inside the other, make about 80 arrays and objects. That is below the
  // limit of 504 for the whole text, so the refusal has to come from the limit on nested
  // collections.
  std::string deep = R"({"type":"Feature","geometry":)";
  for (int i = 0; i < 40; ++i) deep += R"({"type":"GeometryCollection","geometries":[)";
  for (int i = 0; i < 40; ++i) deep += "]}";
  deep += "}";
  // Bytes are counted from 1: the first text has 18, so its end is reported at 19. The NUL follows
  // a complete document of 34 bytes and is byte 35. It is added as a character of a std::string,
  // because a literal passed as a C string would end there. The long path of the nested case is
  // checked by its start and its end.
  const struct {
    std::string Text;
    const char* Message;
  } cases[] = {
      {R"({"type":"Feature",)", "not valid JSON, at byte 19: [json.exception.parse_error.101]"},
      {R"({"type":"Feature","geometry":{"type":"Point","coordinates":[1e400,0]}})", "not valid JSON: "},
      {std::string(R"({"type":"Feature","geometry":null})") + '\0' + R"({"type":"FeatureCollection")",
       "not valid JSON, at byte 35: a NUL byte after the document"},
      {"[1,2]", "not a GeoJSON FeatureCollection or Feature"},
      {R"({"type":"Polygon","coordinates":[]})", "not a GeoJSON FeatureCollection or Feature"},
      {R"({"type":"FeatureCollection"})", R"(a FeatureCollection needs "features": an array)"},
      {deep, "feature 1 at geometry.geometries[0]"},
      {deep, ": geometry collections nested too deep"},
  };
  for (const auto& c : cases) {
    Host host;
    EXPECT_THAT(ReadFailure(c.Text, host), HasSubstr(c.Message));
  }
}

// Raw bytes that are no UTF-8, at every place where the reader takes text from the file (the
// layer and style reach the host in Windows-1251, properties become labels in UTF-16), and
// where it takes none: each refused naming the feature and member, or the document's member,
// and the bytes, with nothing added.
TEST(GeoJsonRead, TextThatIsNotUtf8IsRefusedNamingTheFeatureAndMember) {
  // In order: two overlong forms of two bytes, one of three, a surrogate, a value above U+10FFFF,
  // a lead byte of a five-byte form, a continuation byte alone, a byte that UTF-8 never uses, and
  // a character cut short. The message names the bytes that could still begin a character, so E2
  // 82 is shown whole, while E0 stands alone because 80 may not follow it.
  const struct {
    const char* Bytes;
    const char* Shown;
  } sequences[] = {
      {"\xC1\x81", "the byte C1"},
      {"\xC0\x80", "the byte C0"},
      {"\xE0\x80\xAF", "the byte E0"},
      {"\xED\xA0\x80", "the byte ED"},
      {"\xF4\x90\x80\x80", "the byte F4"},
      {"\xF8\x88\x80\x80\x80", "the byte F8"},
      {"\x80", "the byte 80"},
      {"\xFF", "the byte FF"},
      {"\xE2\x82", "the bytes E2 82"},
  };
  const std::string first = R"({"type":"Feature","layer":"first","geometry":null})";
  const auto collection = [&](const std::string& feature) {
    return R"({"type":"FeatureCollection","features":[)" + first + "," + feature + "]}";
  };
  // Each text has a single @. Some stand inside strings and some where JSON allows no text at all,
  // such as among the coordinates or after the document. The last has no member to name, so its
  // message starts with the fault.
  const struct {
    std::string Text;   // with @ for the sequence
    const char* Place;  // what the message says before "not valid UTF-8"
  } places[] = {
      {collection(R"({"type":"Feature","layer":"A@bc","geometry":null})"), "feature 2 at layer: "},
      {collection(R"({"type":"Feature","geometry":{"type":"LineString","shapeStyle":"@","coordinates":[]}})"),
       "feature 2 at geometry.shapeStyle: "},
      {collection(R"({"type":"Feature","id":"A","properties":{"label":"x@"}})"),
       R"(feature 2 ("id": "A") at properties.label: )"},
      {collection(R"({"type":"Feature","properties":{"list":[1,{"a":"@"}]}})"),
       "feature 2 at properties.list[1].a: "},
      {collection(R"({"type":"Feature","properties":{"ok":1,"@":2}})"),
       "feature 2 at properties: a member's name is "},
      {collection(R"({"type":"Feature","id":"@"})"), "feature 2 at id: "},
      {collection(R"({"type":"Feature","geometry":{"type":"Point","coordinates":[0,@]}})"),
       "feature 2 at geometry.coordinates[1]: "},
      {collection("@"), "feature 2: "},
      {R"({"type":"FeatureCollection","name":"@","features":[]})", "the document at name: "},
      {R"({"type":"Feature","layer":"@"})", "feature 1 at layer: "},
      {R"({"type":"FeatureCollection","features":[)" + first + "]}\n@", ""},
  };
  for (const auto& sequence : sequences) {
    for (const auto& place : places) {
      std::string text = place.Text;
      // The text before the mark stays as it is, so this offset from 0 is also where the sequence
      // begins. The message counts from 1, hence the + 1 below.
      const std::size_t at = text.find('@');
      text.replace(at, 1, sequence.Bytes);
      SCOPED_TRACE(text);
      Host host;
      EXPECT_EQ(ReadFailure(text, host), place.Place + std::string("not valid UTF-8 at byte ") +
                                             std::to_string(at + 1) + " (" + sequence.Shown + ")");
      EXPECT_TRUE(host.ObjectIDs().empty());
      EXPECT_FALSE(host.HasLayer("first"));
    }
  }
}

// The edges of the valid forms: properties keep every one byte for byte, and a layer holds
// those that Windows-1251 has.
TEST(GeoJsonRead, EveryValidCharacterIsKeptAsBefore) {
  // The first and last characters of the valid ranges: U+007F, U+0080, U+07FF, U+0800, U+D7FF,
  // U+E000, U+FFFF, U+10000 and U+10FFFF. They lie right beside the overlong forms, surrogates and
  // too large values that are refused.
  const std::string edges =
      "\x7F\xC2\x80\xDF\xBF\xE0\xA0\x80\xED\x9F\xBF\xEE\x80\x80\xEF\xBF\xBF\xF0\x90\x80\x80\xF4\x8F\xBF\xBF";
  Host host;
  const std::string layer = "\x7F\xC2\xA0\xE2\x84\x96";  // U+007F, U+00A0 and U+2116
  ReadGeoJson(R"({"type":"Feature","layer":")" + layer + R"(","properties":{")" + edges + R"(":")" + edges +
                  R"("},"geometry":null})",
              host);
  const MapObject object = host.Object(host.ObjectIDs().at(0));
  // Six bytes of UTF-8 become three, one for each character, with U+2116 as B9.
  EXPECT_EQ(object.Layer, "\x7F\xA0\xB9");
  // The attribute keeps the value as JSON text, with its quotes. PropertyText takes them off
  // again.
  EXPECT_EQ(object.Data, (Attributes{{edges, "\"" + edges + "\""}}));
  EXPECT_EQ(PropertyText(object.Data, edges), edges);
}

// A member named twice in one object would keep only its last value, and lose what the first
// held (two features, or a whole map): refused wherever it is, naming the member and its place.
TEST(GeoJsonRead, AMemberNamedTwiceIsRefusedNamingTheMemberAndItsPlace) {
  const std::string a = R"({"type":"Feature","geometry":{"type":"Point","coordinates":[0,0]}})";
  const auto collection = [&](const std::string& feature) {
    return R"({"type":"FeatureCollection","features":[)" + a + "," + feature + "]}";
  };
  const struct {
    std::string Text;
    const char* Message;
  } cases[] = {
      {R"({"type":"FeatureCollection","features":[)" + a + "," + a + R"(],"type":"Feature"})",
       R"(the document: the member "type" appears twice)"},
      {R"({"type":"FeatureCollection","features":[)" + a + "," + a + R"(],"features":[]})",
       R"(the document: the member "features" appears twice)"},
      {R"({"type":"FeatureCollection","meta":{"a":1,"a":1},"features":[]})",
       R"(the document at meta: the member "a" appears twice)"},
      {collection(R"({"type":"Feature","geometry":null,"type":"Feature"})"),
       R"(feature 2: the member "type" appears twice)"},
      {collection(
           R"({"type":"Feature","geometry":{"type":"Point","coordinates":[0,0],"coordinates":[1,1]}})"),
       R"(feature 2 at geometry: the member "coordinates" appears twice)"},
      {collection(R"({"type":"Feature","geometry":{"type":"GeometryCollection","geometries":[)"
                  R"({"type":"Point","coordinates":[0,0]},{"type":"Point","type":"LineString"}]}})"),
       R"(feature 2 at geometry.geometries[1]: the member "type" appears twice)"},
      {collection(R"({"type":"Feature","id":7,"properties":{"name":"a","na\u006de":"b"}})"),
       R"(feature 2 ("id": 7) at properties: the member "name" appears twice)"},
      {collection(R"({"type":"Feature","properties":{"v":[{"x":1,"x":2}]}})"),
       R"(feature 2 at properties.v[0]: the member "x" appears twice)"},
      {R"({"type":"Feature","layer":"a","geometry":null,"layer":"b"})",
       R"(feature 1: the member "layer" appears twice)"},
  };
  for (const auto& c : cases) {
    Host host;
    EXPECT_EQ(ReadFailure(c.Text, host), c.Message) << c.Text;
    EXPECT_TRUE(host.ObjectIDs().empty()) << c.Text;
  }
}

// The features of a collection are read one at a time, each dropped once read: what comes
// out is what the whole document says, wherever its members are.
TEST(GeoJsonRead, FeaturesReadOneAtATimeGiveWhatTheWholeDocumentSays) {
  // The nested list gives each feature arrays and objects of its own, so that a reader that drops
  // a feature too early or at the wrong closing bracket would lose part of it.
  const auto feature = [](const std::string& label) {
    return R"({"type":"Feature","geometry":null,"properties":{"label":")" + label +
           R"(","list":[[1],{"a":[2]}]}})";
  };
  const std::string a = feature("a"), b = feature("b"), c = feature("c");
  // Covers "features" ahead of "type", when the kind of document is not yet known, and "features"
  // inside another member or in a single Feature, where it must not be taken for the collection's.
  // A text that breaks off is reported as invalid JSON, even when a faulty feature came before the
  // break.
  const struct {
    std::string Text;
    std::vector<std::string> Labels;  // none: refused with Message
    const char* Message;
  } cases[] = {
      {R"({"features":[)" + a + "," + b + R"(],"type":"FeatureCollection"})", {"a", "b"}, ""},
      {R"({"type":"FeatureCollection","features":[)" + a + R"(],"features":[)" + b + "," + c + "]}",
       {},
       R"(the document: the member "features" appears twice)"},
      {R"({"type":"FeatureCollection","features":[)" + c + R"(],"meta":{"features":[5]}})", {"c"}, ""},
      {R"({"type":"Feature","features":[5],"geometry":null,"properties":{"label":"a"}})", {"a"}, ""},
      {R"({"type":"FeatureCollection","features":5})",
       {},
       R"(a FeatureCollection needs "features": an array)"},
      {R"({"type":"FeatureCollection","features":[)" + a + R"(,{"type":"X"},5]})", {}, "feature 2: "},
      {R"({"type":"FeatureCollection","features":[{"type":"X"},)" + a, {}, "not valid JSON, at byte"},
      {R"({"type":"Polygon","features":[)" + a + "]}", {}, "not a GeoJSON FeatureCollection or Feature"},
  };
  for (const auto& c : cases) {
    Host host;
    if (c.Labels.empty()) {
      EXPECT_THAT(ReadFailure(c.Text, host), HasSubstr(c.Message)) << c.Text;
      EXPECT_TRUE(host.ObjectIDs().empty()) << c.Text;
      continue;
    }
    ReadGeoJson(c.Text, host);
    std::vector<std::string> labels;
    for (const std::string& id : host.ObjectIDs()) {
      const MapObject object = host.Object(id);
      // A missing label becomes "?", so that it shows as a difference in the list compared below.
      labels.push_back(PropertyText(object.Data, "label").value_or("?"));
      // The single Feature among the cases has no "list", so the value is checked just where the
      // text holds one.
      if (c.Text.find("\"list\"") != std::string::npos) {
        EXPECT_EQ(PropertyText(object.Data, "list"), R"([[1],{"a":[2]}])") << c.Text;
      }
    }
    EXPECT_EQ(labels, c.Labels) << c.Text;
  }
}

// Writing JSON is recursive: a value nested thousands deep used up the stack.
TEST(GeoJsonRead, PropertyValuesNestAtMost500ArraysAndObjectsAndTheTextAtMost504) {
  // The 600 brackets lie inside a string and must not count. A check that counted brackets without
  // regard to strings would refuse every text made here.
  const auto feature = [](const std::string& value) {  // a string of brackets nests nothing
    return R"({"type":"Feature","geometry":null,"properties":{"text":")" + std::string(600, '[') +
           R"(","a":)" + value + "}}";
  };
  Host first;
  // In a single Feature the value lies inside the feature and its properties, 502 levels in all.
  ReadGeoJson(feature(Nested(500)), first);
  Host second;
  // The collection, its array, the feature and its properties are 4 levels, which with the value's
  // 500 make the 504 allowed. A lower limit would refuse files that WriteGeoJson itself makes.
  ReadGeoJson(WriteGeoJson(first), second);  // in a FeatureCollection, four levels deeper
  EXPECT_TRUE(SameMap(first, second));

  Host host;
  // With 501 the whole text has 503 levels and passes the text's limit, so the limit on the
  // property applies and can name it.
  EXPECT_EQ(ReadFailure(feature(Nested(501)), host),
            R"(feature 1 at properties: the value of "a" nests more than 500 arrays and objects)");
  // The feature and its properties are two levels: the value's 503rd bracket is the 505th.
  const std::size_t valueStart = feature("").size() - 2;
  // The offset is the number of bytes before the value, since two closing braces follow it, so its
  // 503rd bracket is byte valueStart + 503. Reading stops there, long before the 100000 levels are
  // reached.
  EXPECT_EQ(ReadFailure(feature(Nested(100000)), host),
            "the text nests more than 504 arrays and objects, at byte " + std::to_string(valueStart + 503));
  EXPECT_TRUE(host.ObjectIDs().empty());
}

TEST(GeoJsonRead, PropertyTextShowsStringsAsTheirTextAndOtherValuesAsJson) {
  const Attributes data = {{"label", R"("Участок \"1\"")"},
                           {"area", "12.5"},
                           {"owners", R"(["a","b"])"},
                           {"raw", "plain words"},
                           {"label", R"("second")"}};
  // Of the two attributes named "label" the first is the one shown, without its outer quotes and
  // with the escaped ones inside resolved.
  EXPECT_EQ(PropertyText(data, "label"), "Участок \"1\"");
  EXPECT_EQ(PropertyText(data, "area"), "12.5");
  EXPECT_EQ(PropertyText(data, "owners"), R"(["a","b"])");
  EXPECT_EQ(PropertyText(data, "raw"), "plain words") << "a value that is no JSON text is shown as it is";
  EXPECT_EQ(PropertyText(data, "missing"), std::nullopt);
}

TEST(GeoJsonRoundTrip, AWorldSizedMapRoundTrips) {
  const std::string input = WorldSizedMap();
  Host first;
  ReadGeoJson(input, first);
  const std::string written = WriteGeoJson(first);

  // There are 220 objects of one shape with 182 points each, 40040 points in all.
  EXPECT_EQ(SizeOf(first), (MapSize{220, 220, 220 * 182}));
  Host second;
  ReadGeoJson(written, second);
  EXPECT_TRUE(SameMap(first, second));
}

// Every call of a progress, as (done, total).
struct Told {
  std::vector<std::pair<std::uint64_t, std::uint64_t>> Calls;
  Progress Callback() {
    // The function keeps a pointer to this Told, which must therefore outlive the call it is
    // passed to and stay where it is.
    return [this](std::uint64_t done, std::uint64_t total) { Calls.emplace_back(done, total); };
  }
};

// Calls with one total, done rising strictly to it, the last at the total, no more than about
// one a hundredth of it.
void ExpectSteadyProgress(const Told& told, std::uint64_t total) {
  // With no calls there is no last one to look at, so the check ends here.
  ASSERT_FALSE(told.Calls.empty());
  EXPECT_EQ(told.Calls.back(), std::make_pair(total, total));
  // A hundred steps with a little room for the first and the last.
  EXPECT_LE(told.Calls.size(), 102u);
  for (std::size_t i = 0; i < told.Calls.size(); ++i) {
    EXPECT_EQ(told.Calls[i].second, total);
    // Strictly rising also settles the empty map: with a total of 0, a single call of (0, 0) is
    // all that can pass.
    if (i > 0) {
      EXPECT_LT(told.Calls[i - 1].first, told.Calls[i].first) << "call " << i;
    }
  }
  // Small totals cannot be cut into hundredths: the shortest input has 18 bytes and the world has
  // 220 objects. The lower bound is therefore left to the longer texts.
  if (total >= 1000) {
    EXPECT_GE(told.Calls.size(), 50u) << "a call about every hundredth";
  }
}

TEST(GeoJsonProgress, ReadingTellsTheBytesParsedAndReadsTheSameMap) {
  for (const std::string& input :
       {WorldSizedMap(), std::string(kFixture), std::string(R"({"type":"Feature"})")}) {
    SCOPED_TRACE(input.substr(0, 40));
    Host plain;
    // Read without a progress first, as the measure for both the returned size and the map of the
    // watched read.
    const MapSize size = ReadGeoJson(input, plain);
    Host watched;
    Told told;
    EXPECT_EQ(ReadGeoJson(input, watched, told.Callback()), size);
    ExpectSteadyProgress(told, input.size());
    EXPECT_TRUE(SameMap(plain, watched));
  }
}

TEST(GeoJsonProgress, WritingTellsTheObjectsWrittenAndWritesTheSameText) {
  Host world;
  ReadGeoJson(WorldSizedMap(), world);
  Host empty;
  for (const Host* host : {&world, &empty}) {
    const std::string plain = WriteGeoJson(*host);
    std::ostringstream watched;
    Told told;
    WriteGeoJson(*host, watched, told.Callback());
    EXPECT_EQ(watched.str(), plain);
    // Here the total is a number of objects, 220 and then 0, and not the bytes that reading
    // reports.
    ExpectSteadyProgress(told, host->ObjectIDs().size());
  }
}

TEST(GeoJsonProgress, AFailedReadEndsWithoutTheTotalAndAThrowingProgressStopsIt) {
  Told told;
  Host host;
  std::string faulty = WorldSizedMap();
  // Half the text is no complete document, so the read fails after some progress has been told. A
  // last call with the full size would have announced a success.
  faulty.resize(faulty.size() / 2);
  EXPECT_THROW(ReadGeoJson(faulty, host, told.Callback()), EMapFormat);
  ASSERT_FALSE(told.Calls.empty());
  EXPECT_LT(told.Calls.back().first, faulty.size());

  // This type has no base class, so a handler for std::exception would not catch it. It has to
  // come out of the read unchanged for a caller to know its own cancellation.
  struct Cancelled {};
  EXPECT_THROW(ReadGeoJson(WorldSizedMap(), host, [](std::uint64_t, std::uint64_t) { throw Cancelled{}; }),
               Cancelled);
  // The same host went through both reads, the faulty one and the cancelled one, so this covers
  // the two together.
  EXPECT_TRUE(host.ObjectIDs().empty()) << "the map is as it was";
}

}  // namespace
}  // namespace refmap
