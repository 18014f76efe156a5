// How the reference host program judges a run of a move or rotate: which calls of the journal
// count, and that each kind of wrong result is reported and a right one is not.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "demo/MapChanges.h"
#include "host/M2Interfaces.h"
#include "platform/InterfacePtr.h"
#include "refhost/RefHost.h"

namespace demo {
namespace {

using refhost::MapObject;
using refhost::Point;
using refhost::Shape;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;

// The judge takes looks at the map; these tests give it objects made here.
std::vector<std::string> Judge(const std::vector<MapObject>& before, const std::vector<MapObject>& after,
                               const RunCalls& calls, const ExpectedRun& expected) {
  return JudgeRun(Shared(before), Shared(after), calls, expected);
}

// The tolerance is left as ExpectedRun sets it, and cases built on this accept exact coordinates
// but report an X that is one unit in the last place off. The target layer is filled in even for a
// run without copies.
ExpectedRun MoveBy(double dx, double dy, std::vector<std::string> selection, int copies = 0) {
  ExpectedRun expected;
  // The offsets are captured by value because the function is called by the judge long after
  // MoveBy has returned.
  expected.Transform = [dx, dy](const TM2MapPoint& p) { return TM2MapPoint{p.X + dx, p.Y + dy}; };
  expected.Selection = std::move(selection);
  expected.Copies = copies;
  expected.Layer = "copies";
  return expected;
}

// A square with a labelled point of kind 3 and a survey mark of kind 7.
MapObject Parcel(std::string id) {
  // The ring and the point of kind 3 follow a move, while the mark of kind 7 stays, so one object
  // covers both rules. The attribute value is JSON text, which is why its quotes are part of the
  // string.
  return {std::move(id),
          "parcels",
          {{{Point(0, 0), Point(10, 0), Point(10, 10), Point(0, 0)}, "area"},
           {{Point(5, 5, kPointAttached), Point(7, 7, 7)}, "point"}},
          {{"label", "\"a\""}}};
}

// Builds what a right move leaves: by (1, 1) the point of kind 3 goes from (5, 5) to (6, 6) and
// the mark stays at (7, 7). The object is taken by value, so the caller's original can still serve
// as the map before the run.
MapObject Moved(MapObject object, double dx, double dy) {
  for (Shape& shape : object.Shapes)
    for (TM2Point& point : shape.Points)
      if (point.Kind != 7) {
        point.X += dx;
        point.Y += dy;
      }
  return object;
}

// The run begins at entry 1, so the write to object 9 before it must not count. Within the run, a
// read sets the source for the creations after it, and calls that returned E_FAIL leave no trace
// in the result.
TEST(Judge, CallsOfTheRunFromTheJournal) {
  const std::vector<refhost::Call> journal = {
      {"IM2MapObjects", "SetObjectShapes", "object=\"9\", shapes=IM2ShapeList#1", "IM2MapObjects", S_OK},
      {"IM2MapObjects", "GetObjectShapes", "object=\"1\"", "IM2MapObjects", S_OK},
      {"IM2MapObjects", "SetObjectShapes", "object=\"1\", shapes=IM2ShapeList#2", "IM2MapObjects", S_OK},
      {"IM2MapObjects", "SetObjectShapes", "object=\"2\", shapes=IM2ShapeList#3", "IM2MapObjects", E_FAIL},
      {"IM2MapObjects", "GetObjectShapes", "object=\"2\"", "IM2MapObjects", S_OK},
      {"IM2MapObjects", "CreateObject", "layer=\"copies\", shapes=IM2ShapeList#4", "IM2MapObjects", S_OK},
      {"IM2MapObjects", "GetObjectShapes", "object=\"5\"", "IM2MapObjects", S_OK},
      {"IM2MapObjects", "CreateObject", "layer=\"copies\", shapes=IM2ShapeList#5", "IM2MapObjects", E_FAIL},
      {"IM2MapObjects", "CreateObject", "layer=\"copies\", shapes=IM2ShapeList#6", "IM2MapObjects", S_OK},
  };
  // The IDs are handed out in order to the CreateObject calls that succeeded. The failed call
  // between the two must not use one up, or "6" would be lost.
  const RunCalls calls = CallsOfRun(journal, 1, {"5", "6"});
  EXPECT_THAT(calls.Written, ElementsAre("1")) << "only the run's calls that succeeded";
  ASSERT_EQ(calls.Created.size(), 2u);
  EXPECT_EQ(calls.Created[0].ID, "5");
  EXPECT_EQ(calls.Created[0].Source, "2");
  EXPECT_EQ(calls.Created[1].ID, "6");
  EXPECT_EQ(calls.Created[1].Source, "5") << "a copy is made from the object read last";
}

TEST(Judge, RunsThatMoveNothingAreRight) {
  MapObject empty{"2", "parcels", {}, {}};
  MapObject emptyLine{"3", "parcels", {{{}, "line"}}, {}};
  const std::vector<MapObject> map = {Parcel("1"), empty, emptyLine};
  const RunCalls written{{"1", "2", "3"}, {}};
  EXPECT_THAT(Judge(map, map, written, MoveBy(0, 0, {"1", "2", "3"})), IsEmpty());
  EXPECT_THAT(
      Judge(map, {Moved(Parcel("1"), 2.5, -4), empty, emptyLine}, written, MoveBy(2.5, -4, {"1", "2", "3"})),
      IsEmpty());
}

TEST(Judge, CopiesEachFromTheOneBefore) {
  const std::vector<MapObject> before = {Parcel("1")};
  MapObject first = Moved(Parcel("2"), 1, 1);
  MapObject second = Moved(Parcel("3"), 2, 2);
  first.Layer = second.Layer = "copies";
  // Copy 3 names copy 2 as its source, not object 1. Each copy is therefore judged one step of (1,
  // 1) from the one before, which puts the second at (2, 2) from the original.
  const RunCalls calls{{}, {{"2", "1"}, {"3", "2"}}};
  ExpectedRun expected = MoveBy(1, 1, {"1"}, 2);
  expected.Semantics = true;
  EXPECT_THAT(Judge(before, {Parcel("1"), first, second}, calls, expected), IsEmpty());

  // The same map is judged again with attribute data not wanted. ElementsAre demands exactly these
  // two faults, so the places and the layer of the copies must still pass.
  expected.Semantics = false;
  EXPECT_THAT(Judge(before, {Parcel("1"), first, second}, calls, expected),
              ElementsAre(HasSubstr("copy 2 (of object 1) has attribute data, though none was to be copied"),
                          HasSubstr("copy 3 (of object 2) has attribute data")));
}

// Each case starts from a right result and spoils it in the map, the calls or the expectation,
// then looks for the message that names the fault.
TEST(Judge, EachWrongResultIsReported) {
  const std::vector<MapObject> before = {Parcel("1"), Parcel("2")};
  const auto moved = [](MapObject object) { return Moved(std::move(object), 1, 1); };
  // Shifts one X after a right move. The indices count from 0 while the messages count from 1: (0,
  // 1) is "shape 1, point 2". That vertex lands on X = 11, where neighbouring doubles are 2^-49
  // apart, which is the 1.776e-15 of the first case.
  const auto nudged = [&](int shape, int point, double by) {
    MapObject object = moved(Parcel("1"));
    object.Shapes[shape].Points[point].X += by;
    return object;
  };
  MapObject copyLayer = moved(Parcel("3"));
  MapObject markMoved = moved(Parcel("1"));
  // Moved leaves the mark at (7, 7), so this puts it at (8, 7), as if the run had carried it along
  // in X.
  markMoved.Shapes[1].Points[1].X += 1;
  MapObject dataLost = moved(Parcel("1"));
  dataLost.Data.clear();
  MapObject copy = moved(Parcel("3"));
  copy.Layer = "copies";
  MapObject otherLayer = Parcel("2");
  otherLayer.Layer = "roads";
  const struct {
    const char* What;
    std::vector<MapObject> After;
    RunCalls Calls;
    ExpectedRun Expected;
    const char* Fault;
  } cases[] = {
      {"a vertex off by one unit in the last place",
       {nudged(0, 1, 1.7763568394002505e-15), Parcel("2")},
       {{"1"}, {}},
       MoveBy(1, 1, {"1"}),
       "object 1, written 1 time(s): shape 1, point 2 (kind 1): (11.000000000000002, 1)"},
      {"the point of kind 3 left behind",
       {nudged(1, 0, -1), Parcel("2")},
       {{"1"}, {}},
       MoveBy(1, 1, {"1"}),
       "shape 2, point 1 (kind 3): (5, 6), expected (6, 6)"},
      {"the survey mark moved",
       {markMoved, Parcel("2")},
       {{"1"}, {}},
       MoveBy(1, 1, {"1"}),
       "shape 2, point 2 (kind 7): (8, 7), expected (7, 7)"},
      {"the attribute data of a written object lost",
       {dataLost, Parcel("2")},
       {{"1"}, {}},
       MoveBy(1, 1, {"1"}),
       "object 1: its attribute data changed"},
      {"an object changed without a write",
       {moved(Parcel("1")), moved(Parcel("2"))},
       {{"1"}, {}},
       MoveBy(1, 1, {"1"}),
       "object 2, not written: shape 1, point 1 (kind 1): (1, 1), expected (0, 0)"},
      {"an object written that was not selected",
       {moved(Parcel("1")), moved(Parcel("2"))},
       {{"1", "2"}, {}},
       MoveBy(1, 1, {"1"}),
       "object 2 was written, though it was not selected"},
      {"a selected object not written",
       {moved(Parcel("1")), Parcel("2")},
       {{"1"}, {}},
       MoveBy(1, 1, {"1", "2"}),
       "selected object 2 was written 0 time(s), not 1"},
      {"a copy in the layer of its source",
       {Parcel("1"), Parcel("2"), copyLayer},
       {{}, {{"3", "1"}}},
       MoveBy(1, 1, {"1"}, 1),
       "copy 3 (of object 1) is in the layer \"parcels\", not \"copies\""},
      {"a copy too few",
       {Parcel("1"), Parcel("2"), copyLayer},
       {{}, {{"3", "1"}}},
       MoveBy(1, 1, {"1"}, 2),
       "selected object 1 has 1 copies, not 2"},
      {"an object gone from the map",
       {moved(Parcel("1"))},
       {{"1"}, {}},
       MoveBy(1, 1, {"1"}),
       "object 2 is gone from the map"},
      {"an object moved to another layer",
       {moved(Parcel("1")), otherLayer},
       {{"1"}, {}},
       MoveBy(1, 1, {"1"}),
       "object 2 moved to the layer \"roads\""},
      {"a copy written after it was made",
       {Parcel("1"), Parcel("2"), copy},
       {{"3"}, {{"3", "1"}}},
       MoveBy(1, 1, {"1"}, 1),
       "copy 3 was written after it was made"},
      {"a new object without its call",
       {Parcel("1"), Parcel("2"), copyLayer},
       {{}, {}},
       MoveBy(1, 1, {"1"}, 1),
       "1 objects are new on the map, but 0 CreateObject calls succeeded"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.What);
    const std::vector<std::string> faults = Judge(before, c.After, c.Calls, c.Expected);
    // Contains, not ElementsAre, because one spoiled result can bring several faults. In "a copy
    // too few", for example, the one copy also lies in the wrong layer.
    EXPECT_THAT(faults, ::testing::Contains(HasSubstr(c.Fault))) << ::testing::PrintToString(faults);
  }
}

// A turn goes through sine and cosine, so its results are rounded and need a tolerance, which
// grows with the size of the coordinates. The X of the turned point is tried on both sides of the
// limit.
TEST(Judge, TurnsWithinTheirTolerance) {
  const double turn = std::acos(-1.0) / 2;
  ExpectedRun expected = MoveBy(0, 0, {"1"});
  expected.Transform = [turn](const TM2MapPoint& p) {
    return TM2MapPoint{p.X * std::cos(turn) - p.Y * std::sin(turn),
                       p.X * std::sin(turn) + p.Y * std::cos(turn)};
  };
  expected.Tolerance = 1e-9;
  // A quarter turn takes (300, 0) to (0, 300), apart from a tiny rounding rest in X. The mark of
  // kind 7 lies at the centre of the turn, where it stays in any case.
  const std::vector<MapObject> before = {{"1", "l", {{{Point(300, 0), Point(0, 0, 7)}, "line"}}, {}}};
  const auto turnedTo = [](double x) {
    return std::vector<MapObject>{{"1", "l", {{{Point(x, 300), Point(0, 0, 7)}, "line"}}, {}}};
  };
  EXPECT_THAT(Judge(before, turnedTo(2e-7), {{"1"}, {}}, expected), IsEmpty()) << "300 × 1e-9 is 3e-7";
  // The message is matched only up to the opening bracket of the expected point, because its X is
  // that rounding rest and not a plain 0.
  EXPECT_THAT(Judge(before, turnedTo(4e-7), {{"1"}, {}}, expected),
              ElementsAre(HasSubstr("point 1 (kind 1): (4e-07, 300), expected (")));
}

}  // namespace
}  // namespace demo

namespace demo {
namespace {

// A run's host calls as the add-on makes them, on a host with its journal: in place, or in
// chains of copies, each copy made after reading the one before.
std::vector<std::string> MakeRunCalls(refhost::Host& host, const std::vector<std::string>& selection,
                                      int copies) {
  auto* objects = host.Service<IM2MapObjects>();
  platform::InterfacePtr<IM2ShapeList> shapes;
  // One list, to which nothing is added, serves for every write and creation. The callers compare
  // which calls were made and not what the map then holds.
  EXPECT_EQ(objects->CreateShapeList(shapes.Out()), S_OK);
  std::vector<std::string> made;
  for (const std::string& selected : selection) {
    TM2ID current = TM2ID::From(selected);
    // In place (copies 0) still needs one pass for its read and write. With 3 copies the body runs
    // three times for each selected object.
    for (int pass = 0; pass < std::max(copies, 1); ++pass) {
      // The shapes read are not used. The call is made so that the journal holds a GetObjectShapes
      // before each creation, from which CallsOfRun takes the copy's source.
      platform::InterfacePtr<IM2ShapeList> read;
      EXPECT_EQ(objects->GetObjectShapes(&current, read.Out()), S_OK);
      if (copies == 0) {
        EXPECT_EQ(objects->SetObjectShapes(&current, shapes.Get()), S_OK);
        continue;
      }
      const TM2ID layer = TM2ID::From("copies");
      TM2ID copy{};
      EXPECT_EQ(objects->CreateObject(&layer, shapes.Get(), &copy), S_OK);
      made.emplace_back(copy.Text());
      // The next pass reads the copy just made, which gives the chain 1, copy, copy of the copy.
      // Without this every copy would have the selected object as its source.
      current = copy;
    }
  }
  return made;
}

// The map as it was before a run is a look that shares the host's points: the add-on's writes,
// through a contour that shares them too, must leave the look as it was.
TEST(Judge, ALookAtTheMapStaysAsItWasWhileTheAddOnWritesTheMap) {
  refhost::Host host;
  host.AddLayer("parcels");
  const std::string id = host.AddObject("parcels", {{{Point(1, 2), Point(3, 4)}, "line"}});
  // Taken before the writes below, and compared with the map after them.
  const std::vector<refhost::SharedObject> before = host.SharedObjects();
  {
    auto* objects = host.Service<IM2MapObjects>();
    const TM2ID object = TM2ID::From(id);
    platform::InterfacePtr<IM2ShapeList> shapes;
    ASSERT_EQ(objects->GetObjectShapes(&object, shapes.Out()), S_OK);
    platform::InterfacePtr<IM2Contour> contour;
    ASSERT_EQ(shapes->GetContour(0, contour.Out()), S_OK);
    const TM2Point added = Point(5, 6);
    ASSERT_EQ(contour->AddPoint(&added), S_OK);
    ASSERT_EQ(objects->SetObjectShapes(&object, shapes.Get()), S_OK);
    // A point added after the write belongs to the contour alone. The object must keep 3 points,
    // the 2 it had and the 1 written, and not grow to 4. The block then ends, so that the
    // interfaces are released before the host's references are counted.
    ASSERT_EQ(contour->AddPoint(&added), S_OK);
  }
  ASSERT_EQ(host.Object(id).Shapes.at(0).Points.size(), 3u);
  ASSERT_EQ(before.at(0).Shapes.size(), 1u);
  EXPECT_TRUE(SamePoints(*before[0].Shapes[0].Points, {Point(1, 2), Point(3, 4)}));
  EXPECT_EQ(host.SharedObjects().at(0).Shapes.at(0).Points->size(), 3u);
  EXPECT_TRUE(host.AllReleased()) << host.HeldReferencesText();
}

// The same run is told in two ways, from the journal and from the host's counts, and both must
// name the same writes, copies and sources in the same order.
TEST(Judge, TheHostsCountsGiveWhatTheJournalGivesForARun) {
  for (const int copies : {0, 1, 3}) {
    SCOPED_TRACE(copies);
    refhost::Host host;
    host.AddLayer("copies");
    host.AddLayer("parcels");
    const std::vector<std::string> selection = {host.AddObject("parcels", {{{Point(0, 0)}, "area"}}),
                                                host.AddObject("parcels", {{{Point(5, 5)}, "area"}})};
    host.AddObject("parcels", {{{Point(9, 9)}, "area"}});
    // The journal's start and the cleared counts are both fixed after the map is set up and before
    // the run, so that neither account includes the setup.
    const std::size_t from = host.Journal().size();
    host.ClearWrites();
    const std::vector<std::string> made = MakeRunCalls(host, selection, copies);

    const RunCalls journal = CallsOfRun(host.Journal(), from, made);
    const RunCalls counts = CallsFromCounts(host, selection, copies);
    EXPECT_EQ(counts.Written, journal.Written);
    // The sizes must agree before the loop, which indexes both lists.
    ASSERT_EQ(counts.Created.size(), journal.Created.size());
    for (std::size_t i = 0; i < counts.Created.size(); ++i) {
      EXPECT_EQ(counts.Created[i].ID, journal.Created[i].ID) << i;
      EXPECT_EQ(counts.Created[i].Source, journal.Created[i].Source) << i;
    }
    // Guards against two accounts that agree because both are empty: in place gives 2 writes and
    // no copies, while 3 copies of 2 objects give no writes and 6 copies.
    EXPECT_EQ(journal.Written.size(), copies == 0 ? selection.size() : 0u);
    EXPECT_EQ(journal.Created.size(), selection.size() * copies);
    EXPECT_TRUE(host.AllReleased()) << host.HeldReferencesText();
  }
}

}  // namespace
}  // namespace demo
