// The map objects service: objects made of shapes, geometry shared until written, attribute
// data behind semantics values, the rectangle search, and the failures a real host gives.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>

#include "HostTestSupport.h"
#include "tests/support/Bytes.h"

namespace refhost::testing {
namespace {

using testsupport::SameBytes;

// Drives the host through the interfaces that an add-on uses and then checks the host's own record
// of objects, layers and errors, so a wrong answer and a wrong map both show. A typical path makes
// a contour or takes one from an object, puts it in a shape list and hands the list to
// CreateObject or SetObjectShapes; a list read from an object is a working copy until it is handed
// back. FindObjectsTest builds on this fixture with a small fixed map for the rectangle search.
// Tests share no map state: each works on its own fixture's host.
class MapObjectsTest : public HostTest {
 protected:
  IM2MapObjects* Objects() { return host.Service<IM2MapObjects>(); }

  // Reads the count first and then each point by its index, through the interface and not the
  // host's record. The checks are EXPECT and not ASSERT because a method that returns a value
  // cannot use ASSERT, so a failed read leaves a zero point in the result.
  std::vector<TM2Point> PointsOf(IM2Contour* contour) {
    std::int32_t count = 0;
    EXPECT_EQ(contour->GetPointCount(&count), S_OK);
    std::vector<TM2Point> points(static_cast<std::size_t>(count));
    for (std::int32_t i = 0; i < count; ++i) EXPECT_EQ(contour->GetPoint(i, &points[i]), S_OK);
    return points;
  }
};

// A point whose loss of detail would show: both coordinates are exact in binary, and the Extra
// bytes run from 0xF0 to 0xF7, each different, so a dropped, cleared or reordered byte changes the
// comparison.
TM2Point Odd() {
  TM2Point point = Point(1.25, -7.5, 7);
  for (int i = 0; i < 8; ++i) point.Extra[i] = static_cast<std::uint8_t>(0xF0 + i);
  return point;
}

// Follows two shapes through CreateObject and back. The odd point stands between two plain ones,
// so a copy that goes wrong partway is seen too.
TEST_F(MapObjectsTest, CreatedObjectKeepsShapesStylesAndPointsExactly) {
  host.AddLayer("copies");
  const std::vector<TM2Point> first = {Point(0, 0, 1), Odd(), Point(2, 3, 3)};
  auto shapes = InterfacePtr<IM2ShapeList>();
  ASSERT_EQ(Objects()->CreateShapeList(shapes.Out()), S_OK);
  const auto style1 = TM2ID::From("road"), style2 = TM2ID::From("empty");
  ASSERT_EQ(shapes->AddShape(NewContour(first).Get(), &style1), S_OK);
  // A contour without points still counts as a shape and keeps its place and its own style;
  // dropping it would shift the styles of the shapes after it.
  ASSERT_EQ(shapes->AddShape(NewContour({}).Get(), &style2), S_OK);

  const auto layer = TM2ID::From("copies");
  TM2ID created{};
  ASSERT_EQ(Objects()->CreateObject(&layer, shapes.Get(), &created), S_OK);

  const auto object = host.Object(created.Text());
  EXPECT_EQ(object.Layer, "copies");
  ASSERT_EQ(object.Shapes.size(), 2u);
  // Compares bytes and not coordinates, so the Extra bytes of the odd point have to survive as
  // well.
  EXPECT_TRUE(SameBytes(object.Shapes[0].Points, first));
  EXPECT_EQ(object.Shapes[0].Style, "road");
  EXPECT_TRUE(object.Shapes[1].Points.empty());
  EXPECT_EQ(object.Shapes[1].Style, "empty");
  // The identifier is good at once for reading back.
  EXPECT_TRUE(SameBytes(PointsOf(ContourOf(ShapesOf(created.Text()).Get(), 0).Get()), first));
}

// Shows when a write reaches the map: the contour of a read list may change freely, and only
// SetObjectShapes carries the change over.
TEST_F(MapObjectsTest, ObjectShapesAreUnchangedByWritesUntilSetObjectShapes) {
  const auto id = host.AddObject(kDefaultLayer, {{{Point(0, 0), Point(1, 1)}, "s"}});
  const auto shapes = ShapesOf(id);
  const auto contour = ContourOf(shapes.Get(), 0);
  const auto added = Point(5, 5);
  ASSERT_EQ(contour->AddPoint(&added), S_OK);

  // After one AddPoint the same shape is seen in three ways: the map still has 2 points, a newly
  // read list has 2, and the written list has 3.
  EXPECT_EQ(host.Object(id).Shapes.at(0).Points.size(), 2u) << "the map changed before SetObjectShapes";
  EXPECT_EQ(PointsOf(ContourOf(ShapesOf(id).Get(), 0).Get()).size(), 2u);
  // The contour is asked for again, so this proves that the write belongs to the list's entry and
  // not just to the contour pointer held above.
  EXPECT_EQ(PointsOf(ContourOf(shapes.Get(), 0).Get()).size(), 3u) << "the list sees its own contour's write";

  const auto object = TM2ID::From(id);
  ASSERT_EQ(Objects()->SetObjectShapes(&object, shapes.Get()), S_OK);
  EXPECT_EQ(host.Object(id).Shapes.at(0).Points.size(), 3u);

  // The object took the points as they were: later writes to the list stay in the list.
  ASSERT_EQ(contour->AddPoint(&added), S_OK);
  EXPECT_EQ(host.Object(id).Shapes.at(0).Points.size(), 3u);
}

// A kept map put back: what a run made is gone, what it changed is as before, and the map
// numbers and finds its objects as if the run had never been.
TEST_F(MapObjectsTest, RestoredMapDropsLaterObjectsAndKeepsNumbering) {
  const auto first = host.AddObject(kDefaultLayer, {{{Point(0, 0), Point(1, 1)}, "line"}}, {{"name", "a"}});
  host.AddObject(kDefaultLayer, {{{Point(5, 5)}, "point"}});
  // Taken before any change below. The kept objects can share their points with the map, so the
  // later writes must go to copies or this record would change with them.
  const std::vector<SharedObject> kept = host.SharedObjects();

  // From here to the restore the run does one of each thing that must be undone: a new object, new
  // shapes for an old one and new attributes.
  host.AddLayer("copies");
  host.SetActiveLayer("copies");
  const auto layer = TM2ID::From("copies");
  TM2ID created{};
  ASSERT_EQ(Objects()->CreateObject(&layer, ShapesOf(first).Get(), &created), S_OK);
  const auto moved = ShapesOf(first);
  const auto added = Point(9, 9);
  ASSERT_EQ(ContourOf(moved.Get(), 0)->AddPoint(&added), S_OK);
  const auto id = TM2ID::From(first);
  ASSERT_EQ(Objects()->SetObjectShapes(&id, moved.Get()), S_OK);
  host.SetAttributes(first, {{"name", "b"}});

  // Objects go back, but layers added since stay: "copies" is not part of the kept state, and
  // CreateObject below still accepts it.
  host.RestoreObjects(kept);
  EXPECT_EQ(host.ObjectIDs(), (std::vector<std::string>{"1", "2"}));
  EXPECT_FALSE(host.HasObject(created.Text()));
  EXPECT_EQ(host.Object(first).Shapes.at(0).Points.size(), 2u);
  EXPECT_EQ(host.Object(first).Data, (Attributes{{"name", "a"}}));
  // The lists of written and created objects start afresh too; otherwise the run before the
  // restore would be counted with the next one.
  EXPECT_TRUE(host.WrittenObjects().empty());
  EXPECT_TRUE(host.CreatedObjects().empty());
  // The next object takes the number that the dropped one had, and is found by it.
  TM2ID again{};
  // Two objects remain, so the next number is 3 again. Reading "3" back by its identifier shows
  // that the lookup was rebuilt along with the count, with no trace of the dropped object.
  ASSERT_EQ(Objects()->CreateObject(&layer, ShapesOf("2").Get(), &again), S_OK);
  EXPECT_EQ(std::string(again.Text()), "3");
  EXPECT_EQ(host.Object("3").Layer, "copies");
}

// A kept map from elsewhere, in layers that this host lacks: they are added, and take new
// objects as any layer of the map does.
TEST_F(MapObjectsTest, RestoreAddsTheLayersThatTheHostLacks) {
  // Makes a shape of one point at (x, 0). The points sit behind a shared pointer to const, the
  // form in which kept objects hold them, so restoring can share them without a copy.
  const auto shape = [](double x) {
    return SharedShape{std::make_shared<const std::vector<TM2Point>>(std::vector{Point(x, 0)}), "point"};
  };
  // "roads" is named by two objects that are not neighbours, so a layer already added has to be
  // recognised when it comes up again. The default layer is in the list as one that the host
  // already has.
  host.RestoreObjects({{"1", "roads", {shape(1)}, nullptr},
                       {"2", "wells", {shape(2)}, nullptr},
                       {"3", "roads", {shape(3)}, nullptr},
                       {"4", std::string(kDefaultLayer), {shape(4)}, nullptr}});
  EXPECT_EQ(host.ObjectIDs(), (std::vector<std::string>{"1", "2", "3", "4"}));
  for (const std::string_view layer : {std::string_view("roads"), std::string_view("wells"), kDefaultLayer}) {
    SCOPED_TRACE(std::string(layer));
    EXPECT_TRUE(host.HasLayer(layer));
    const auto id = TM2ID::From(layer);
    TM2ID created{};
    // Creating an object is the real test of a restored layer: CreateObject refuses a layer that
    // the host does not know, so a name merely stored with the objects would not be enough.
    EXPECT_EQ(Objects()->CreateObject(&id, ShapesOf("1").Get(), &created), S_OK);
    EXPECT_EQ(host.Object(created.Text()).Layer, layer);
  }
}

// Restored objects must be numbered from "1" without gaps, since a new object's number follows
// from how many there are.
TEST_F(MapObjectsTest, RestoreRefusesObjectsNotNumberedInOrder) {
  host.AddObject(kDefaultLayer, {{{Point(0, 0)}, "point"}});
  host.AddObject(kDefaultLayer, {{{Point(1, 1)}, "point"}});
  std::vector<SharedObject> skipping = host.SharedObjects();
  // Leaves a list that begins with "2" where "1" is due.
  skipping.erase(skipping.begin());
  EXPECT_THROW(host.RestoreObjects(skipping), std::invalid_argument);
  // The refusal comes before anything is replaced: both objects are still there after the
  // exception.
  EXPECT_EQ(host.ObjectIDs(), (std::vector<std::string>{"1", "2"}));
  // An empty list is in order by definition and is the way to empty the map.
  host.RestoreObjects({});
  EXPECT_TRUE(host.ObjectIDs().empty());
}

// S_FALSE is a success code, so a caller that tests only for failure would walk on past the end;
// the loop has to run while the answer is S_OK.
TEST_F(MapObjectsTest, ContourWalkEndsWithSFalse) {
  const auto contour = NewContour({Point(1, 1), Point(2, 2)});
  TM2Point point{};
  EXPECT_EQ(contour->GetFirstPoint(&point), S_OK);
  EXPECT_EQ(double{point.X}, 1.0);
  EXPECT_EQ(contour->GetNextPoint(&point), S_OK);
  EXPECT_EQ(double{point.X}, 2.0);
  // The second point was the last. The walk's position belongs to the contour, which is why
  // GetFirstPoint has to be called to begin again.
  EXPECT_EQ(contour->GetNextPoint(&point), S_FALSE);
  EXPECT_EQ(contour->GetFirstPoint(&point), S_OK) << "a new walk starts over";
  EXPECT_EQ(double{point.X}, 1.0);

  // With no points the walk ends at its first call, so callers need no separate test for an empty
  // contour.
  EXPECT_EQ(NewContour({})->GetFirstPoint(&point), S_FALSE);
}

// The unknown object is reported ahead of other faults: the semantics value passed here is all
// zero, which WriteSemantics would refuse for a known object too, yet the text names the object.
TEST_F(MapObjectsTest, UnknownObjectsFailWithTheirText) {
  const auto unknown = TM2ID::From("404");
  TM2Semantics semantics{};
  InterfacePtr<IM2ShapeList> shapes;
  ASSERT_EQ(Objects()->CreateShapeList(shapes.Out()), S_OK);
  // Held as functions so that each call runs inside the loop, after the error has been cleared.
  const std::pair<const char*, std::function<HRESULT()>> calls[] = {
      {"GetObjectShapes",
       [&] { return Objects()->GetObjectShapes(&unknown, InterfacePtr<IM2ShapeList>().Out()); }},
      {"SetObjectShapes", [&] { return Objects()->SetObjectShapes(&unknown, shapes.Get()); }},
      {"ReadSemantics", [&] { return Objects()->ReadSemantics(&unknown, kM2True, &semantics); }},
      {"WriteSemantics", [&] { return Objects()->WriteSemantics(&unknown, kM2True, &semantics); }},
  };
  for (const auto& [name, call] : calls) {
    // All four calls give the same text, so without clearing it a call that sets no error would
    // pass on the text left by the one before.
    host.SetError("", "");
    EXPECT_EQ(call(), E_INVALIDARG) << name;
    EXPECT_EQ(host.Error(), (ErrorPair{"IM2MapObjects", "Object \"404\" does not exist"})) << name;
  }
}

TEST_F(MapObjectsTest, UnknownLayerAndForeignListFailCreateObject) {
  InterfacePtr<IM2ShapeList> shapes;
  ASSERT_EQ(Objects()->CreateShapeList(shapes.Out()), S_OK);
  const auto missing = TM2ID::From("nowhere");
  TM2ID created{};
  EXPECT_EQ(Objects()->CreateObject(&missing, shapes.Get(), &created), E_INVALIDARG);
  EXPECT_EQ(host.Error().Message, "Layer \"nowhere\" does not exist");

  // The same for the layer named for new objects when it is gone.
  host.SetActiveLayer("gone");
  // The project answers S_OK with the name of a layer that does not exist; the name is first
  // checked when an object is created in it.
  TM2ID active{};
  ASSERT_EQ(host.Service<IM2MapProject>()->GetActiveLayerID(&active), S_OK);
  EXPECT_EQ(Objects()->CreateObject(&active, shapes.Get(), &created), E_INVALIDARG);

  const auto layer = TM2ID::From(kDefaultLayer);
  CountingEditor notAList;  // any object that this host did not make
  // The cast passes an object of another class as a list. The host has to recognise its own lists
  // before it uses one, and say so in the error text.
  EXPECT_EQ(Objects()->CreateObject(&layer, reinterpret_cast<IM2ShapeList*>(&notAList), &created),
            E_INVALIDARG);
  EXPECT_EQ(host.Error().Message, "The shape list was not made by this host");
  // Covers all three refused calls: none left a half-made object behind.
  EXPECT_TRUE(host.ObjectIDs().empty());
}

// Every container here holds exactly one element, so 0 is the only valid index and -1 and 1 are
// the nearest wrong ones on either side.
TEST_F(MapObjectsTest, IndexOutOfRangeFailsWithTheIndex) {
  host.SetSelection({"1"});
  InterfacePtr<IM2IDsList> ids;
  ASSERT_EQ(host.Service<IM2MapView>()->GetSelection(ids.Out()), S_OK);
  const auto shapes = ShapesOf(host.AddObject(kDefaultLayer, {{{Point(0, 0)}, "s"}}));
  const auto contour = ContourOf(shapes.Get(), 0);
  TM2ID id{};
  TM2Point point{};
  const std::pair<const char*, std::function<HRESULT(std::int32_t)>> calls[] = {
      {"GetID", [&](std::int32_t i) { return ids->GetID(i, &id); }},
      {"GetContour", [&](std::int32_t i) { return shapes->GetContour(i, InterfacePtr<IM2Contour>().Out()); }},
      {"GetStyleID", [&](std::int32_t i) { return shapes->GetStyleID(i, &id); }},
      {"GetPoint", [&](std::int32_t i) { return contour->GetPoint(i, &point); }},
  };
  for (const auto& [name, call] : calls) {
    for (const std::int32_t index : {-1, 1}) {
      EXPECT_EQ(call(index), E_INVALIDARG) << name << " " << index;
      // The text repeats the index as it was passed, sign included: "(-1)" for the first and "(1)"
      // for the second.
      EXPECT_EQ(host.Error().Message, "List index out of bounds (" + std::to_string(index) + ")") << name;
    }
  }
}

// The pointers start as junk and not as null, so a null afterwards proves that the failing call
// wrote it. A caller that releases whatever it finds there then does no harm.
TEST_F(MapObjectsTest, FailedCallsLeaveOutInterfacesNull) {
  const auto unknown = TM2ID::From("x");
  auto* shapes = Junk<IM2ShapeList>();
  EXPECT_EQ(Objects()->GetObjectShapes(&unknown, &shapes), E_INVALIDARG);
  EXPECT_EQ(shapes, nullptr);

  // The object has no shapes at all, which makes even index 0 out of range.
  const auto list = ShapesOf(host.AddObject(kDefaultLayer, {}));
  auto* contour = Junk<IM2Contour>();
  EXPECT_EQ(list->GetContour(0, &contour), E_INVALIDARG);
  EXPECT_EQ(contour, nullptr);
}

// The value is a token for the attribute data as it was when read, not a reference to the object
// it came from.
TEST_F(MapObjectsTest, SemanticsValueIsASnapshotThatOutlivesLaterChanges) {
  const auto source = host.AddObject(kDefaultLayer, {}, {{"name", "river"}, {"width", "12"}});
  const auto target1 = host.AddObject(kDefaultLayer, {});
  const auto sourceID = TM2ID::From(source);
  TM2Semantics value{};
  ASSERT_EQ(Objects()->ReadSemantics(&sourceID, kM2True, &value), S_OK);

  // Other objects are made and the source's data changes; the value still stands for what
  // was read, and may be written to several objects.
  const auto target2 = host.AddObject(kDefaultLayer, {});
  // If the value led back to the source object, both targets would now receive "changed" and lose
  // "width".
  host.SetAttributes(source, {{"name", "changed"}});
  for (const auto& target : {target1, target2}) {
    const auto id = TM2ID::From(target);
    ASSERT_EQ(Objects()->WriteSemantics(&id, kM2True, &value), S_OK);
    EXPECT_EQ(host.Object(target).Data, (Attributes{{"name", "river"}, {"width", "12"}}));
  }
}

// A run reads every selected object's data each time: the host keeps one value for each data
// read, not one for each read.
TEST_F(MapObjectsTest, ReadingTheSameDataAgainGivesTheSameValue) {
  const auto first = TM2ID::From(host.AddObject(kDefaultLayer, {}, {{"a", "1"}}));
  const auto second = TM2ID::From(host.AddObject(kDefaultLayer, {}, {{"a", "2"}}));
  const auto read = [&](const TM2ID& id) {
    TM2Semantics value{};
    EXPECT_EQ(Objects()->ReadSemantics(&id, kM2True, &value), S_OK);
    // Compared as raw bytes, since the value carries nothing that a caller could read apart from
    // its identity.
    return testsupport::BytesOf(value);
  };
  const auto firstValue = read(first);
  const auto secondValue = read(second);
  // The second object was read in between, so keeping just the latest value would not pass here.
  EXPECT_EQ(read(first), firstValue);
  EXPECT_EQ(read(second), secondValue);
  EXPECT_NE(firstValue, secondValue);

  host.SetAttributes(first.Text(), {{"a", "3"}});
  EXPECT_NE(read(first), firstValue) << "new data, a new value";
}

// Tries three values that the host never gave out: all zero, one byte away from a given one, and
// one from another host.
TEST_F(MapObjectsTest, SemanticsValueNeverGivenOutIsRefused) {
  const auto id = TM2ID::From(host.AddObject(kDefaultLayer, {}, {{"a", "1"}}));
  TM2Semantics given{};
  ASSERT_EQ(Objects()->ReadSemantics(&id, kM2True, &given), S_OK);

  Host other;
  TM2Semantics foreign{};
  const auto otherID = TM2ID::From(other.AddObject(kDefaultLayer, {}));
  ASSERT_EQ(other.Service<IM2MapObjects>()->ReadSemantics(&otherID, kM2True, &foreign), S_OK);

  TM2Semantics zero{};
  TM2Semantics nextIndex = given;
  // Changes a single byte of a genuine value, so a check of just part of the value could let it
  // through.
  ++nextIndex.Bytes[4];
  for (auto* value : {&zero, &nextIndex, &foreign}) {
    host.SetError("", "");
    EXPECT_EQ(Objects()->WriteSemantics(&id, kM2True, value), E_INVALIDARG);
    EXPECT_EQ(host.Error().Message, "The semantics value was not given out by this host");
  }
  // The refused writes must leave the object's data alone, not clear it.
  EXPECT_EQ(host.Object(id.Text()).Data, (Attributes{{"a", "1"}}));
  EXPECT_TRUE(other.AllReleased());
}

// A square from (0, 0) to (10, 10), an object left of it in another layer, and one without
// points, which no rectangle finds.
class FindObjectsTest : public MapObjectsTest {
 protected:
  // The order of these calls matters: the square is made before the object in "other", and the
  // search over all layers is expected to list them in that order.
  void SetUp() override {
    host.AddLayer("other");
    square = host.AddObject(kDefaultLayer, {{{Point(0, 0), Point(10, 0), Point(10, 10), Point(0, 10)}, "s"}});
    host.AddObject(kDefaultLayer, {});
    left = host.AddObject("other", {{{Point(-20, 4), Point(-15, 6)}, "s"}});
  }

  // An empty layer name searches all layers. The count starts at -1, so a GetCount that wrote
  // nothing leaves the loop unrun instead of reading made-up entries.
  std::vector<std::string> Find(const TM2MapRect& rect, std::string_view layer = "") {
    const auto layerID = TM2ID::From(layer);
    InterfacePtr<IM2IDsList> ids;
    EXPECT_EQ(Objects()->FindObjectsInRect(&layerID, -1, &rect, 0, ids.Out()), S_OK);
    std::int32_t count = -1;
    EXPECT_EQ(ids->GetCount(&count), S_OK);
    std::vector<std::string> found;
    for (std::int32_t i = 0; i < count; ++i) {
      TM2ID id{};
      EXPECT_EQ(ids->GetID(i, &id), S_OK);
      found.emplace_back(id.Text());
    }
    return found;
  }

  std::string square, left;
};

TEST_F(FindObjectsTest, BoundingBoxMeetingTheRectangleCounts) {
  // The largest double below zero. A rectangle that ends here misses the square's edge at 0 by the
  // smallest possible step, so the search may use no tolerance.
  const double below = std::nextafter(0.0, -1.0);
  const struct {
    const char* what;
    // Given as least X, least Y, greatest X, greatest Y: {9, 4, 12, 6} spans X 9 to 12 and
    // overlaps the square from 9 to 10. Edges belong to both sides, so {10, 4, 12, 6}, which
    // shares just X = 10, still counts.
    TM2MapRect rect;
    bool found;
  } cases[] = {
      {"inside", {4, 4, 6, 6}, true},
      {"around", {-1, -1, 11, 11}, true},
      {"crossing an edge", {9, 4, 12, 6}, true},
      {"touching the right edge", {10, 4, 12, 6}, true},
      {"touching a corner", {-5, -5, 0, 0}, true},
      {"a single point on the edge", {10, 5, 10, 5}, true},
      {"just left", {-5, 4, below, 6}, false},
      {"just below", {4, -5, 6, below}, false},
      {"above", {4, 10.5, 6, 12}, false},
  };
  for (const auto& c : cases) {
    const auto found = Find(c.rect, kDefaultLayer);
    EXPECT_EQ(found, c.found ? std::vector<std::string>{square} : std::vector<std::string>{}) << c.what;
  }
}

TEST_F(FindObjectsTest, EmptyLayerSearchesAllLayersInCreationOrder) {
  const TM2MapRect wide{-100, -100, 100, 100};
  // The object without points was made between these two and is inside no rectangle, however wide.
  EXPECT_EQ(Find(wide), (std::vector<std::string>{square, left}));
  EXPECT_EQ(Find(wide, "other"), std::vector<std::string>{left});
  // Finding nothing is a success with an empty list, unlike the unknown layer below, which is an
  // error.
  EXPECT_EQ(Find({50, 50, 60, 60}), std::vector<std::string>{});

  const auto missing = TM2ID::From("missing");
  InterfacePtr<IM2IDsList> ids;
  EXPECT_EQ(Objects()->FindObjectsInRect(&missing, -1, &wide, 0, ids.Out()), E_INVALIDARG);
}

TEST_F(FindObjectsTest, ObjectMovedBySetObjectShapesIsFoundWhereItNowIs) {
  const auto moved = NewContour({Point(50, 50)});
  InterfacePtr<IM2ShapeList> shapes;
  ASSERT_EQ(Objects()->CreateShapeList(shapes.Out()), S_OK);
  const auto style = TM2ID::From("s");
  ASSERT_EQ(shapes->AddShape(moved.Get(), &style), S_OK);
  const auto id = TM2ID::From(square);
  ASSERT_EQ(Objects()->SetObjectShapes(&id, shapes.Get()), S_OK);
  // Both halves are needed: the old place must be empty and the new one must answer, or a stored
  // bounding box was not renewed. The new box is a single point, with no width or height.
  EXPECT_EQ(Find({4, 4, 6, 6}), std::vector<std::string>{});
  EXPECT_EQ(Find({49, 49, 51, 51}), std::vector<std::string>{square});
}

}  // namespace
}  // namespace refhost::testing
