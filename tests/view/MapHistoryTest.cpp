// The map's history: a step kept for each run that wrote, undone in turn back to the map as
// read, and whether the map is the one last saved.
#include <gtest/gtest.h>

#include "demo/interactive/MapHistory.h"

namespace demo {
namespace {

using refhost::Point;

class MapHistoryTest : public ::testing::Test {
 protected:
  MapHistoryTest() {
    host.AddObject(refhost::kDefaultLayer, {{{Point(0, 0), Point(1, 1)}, "line"}});
    host.AddObject(refhost::kDefaultLayer, {{{Point(5, 5)}, "point"}});
  }

  // What a run of the add-on does through the host's services: adds a point to object 1,
  // makes a copy of it.
  void Run(double x, bool copy) {
    auto* objects = host.Service<IM2MapObjects>();
    const TM2ID id = TM2ID::From("1");
    platform::InterfacePtr<IM2ShapeList> shapes;
    ASSERT_EQ(objects->GetObjectShapes(&id, shapes.Out()), S_OK);
    platform::InterfacePtr<IM2Contour> contour;
    ASSERT_EQ(shapes->GetContour(0, contour.Out()), S_OK);
    const TM2Point point = Point(x, 0);
    ASSERT_EQ(contour->AddPoint(&point), S_OK);
    ASSERT_EQ(objects->SetObjectShapes(&id, shapes.Get()), S_OK);
    if (copy) {
      const TM2ID layer = TM2ID::From(refhost::kDefaultLayer);
      TM2ID created{};
      ASSERT_EQ(objects->CreateObject(&layer, shapes.Get(), &created), S_OK);
    }
  }

  // What a run that only makes copies does: reads object 1 and makes a copy of it as it is.
  void CopyFirst() {
    auto* objects = host.Service<IM2MapObjects>();
    const TM2ID id = TM2ID::From("1");
    platform::InterfacePtr<IM2ShapeList> shapes;
    ASSERT_EQ(objects->GetObjectShapes(&id, shapes.Out()), S_OK);
    const TM2ID layer = TM2ID::From(refhost::kDefaultLayer);
    TM2ID created{};
    ASSERT_EQ(objects->CreateObject(&layer, shapes.Get(), &created), S_OK);
  }

  std::size_t PointsOfFirst() { return host.Object("1").Shapes[0].Points.size(); }

  refhost::Host host;
};

TEST_F(MapHistoryTest, EachRunThatWroteIsOneStepBack) {
  MapHistory history(host);
  EXPECT_FALSE(history.NoticeWrites());
  EXPECT_FALSE(history.Modified());

  Run(10, true);
  EXPECT_TRUE(history.NoticeWrites());
  EXPECT_FALSE(history.NoticeWrites()) << "the same writes counted twice";
  Run(5, false);
  // Not noticed yet: undo notices it first, so the second run is the one undone.
  ASSERT_TRUE(history.Undo());
  EXPECT_EQ(PointsOfFirst(), 3u);
  EXPECT_EQ(host.ObjectIDs().size(), 3u);
  ASSERT_TRUE(history.Undo());
  EXPECT_EQ(PointsOfFirst(), 2u);
  EXPECT_EQ(host.ObjectIDs(), (std::vector<std::string>{"1", "2"}));
  EXPECT_FALSE(history.Modified()) << "back at the map as read";
  EXPECT_FALSE(history.Undo());
  EXPECT_EQ(history.Current().size(), 2u);
  EXPECT_TRUE(host.AllReleased()) << host.HeldReferencesText();
}

TEST_F(MapHistoryTest, ARunThatOnlyMadeCopiesIsOneStepBack) {
  MapHistory history(host);
  CopyFirst();
  CopyFirst();
  EXPECT_TRUE(history.NoticeWrites());
  EXPECT_EQ(history.Steps(), 1u);
  EXPECT_TRUE(history.Modified());
  ASSERT_TRUE(history.Undo());
  EXPECT_EQ(host.ObjectIDs(), (std::vector<std::string>{"1", "2"})) << "the copies are gone";
  EXPECT_FALSE(history.CanUndo());
  EXPECT_FALSE(history.Modified());
  EXPECT_TRUE(host.AllReleased()) << host.HeldReferencesText();
}

TEST_F(MapHistoryTest, ModifiedUnlessTheMapIsTheOneLastSaved) {
  MapHistory history(host);
  Run(1, false);
  history.NoticeWrites();
  EXPECT_TRUE(history.Modified());
  history.MarkSaved();
  EXPECT_FALSE(history.Modified());
  Run(1, false);
  history.NoticeWrites();
  EXPECT_TRUE(history.Modified());
  history.Undo();
  EXPECT_FALSE(history.Modified()) << "the map as saved, put back";
  history.Undo();
  EXPECT_TRUE(history.Modified()) << "the map as read, which was not saved";
}

TEST_F(MapHistoryTest, RedoPutsBackWhatUndoTookUntilTheNextChange) {
  MapHistory history(host);
  EXPECT_FALSE(history.Redo()) << "nothing undone yet";
  Run(10, true);
  history.NoticeWrites();
  Run(20, false);
  history.NoticeWrites();
  history.MarkSaved();
  ASSERT_TRUE(history.Undo());
  ASSERT_TRUE(history.Undo());
  EXPECT_EQ(host.ObjectIDs().size(), 2u);

  // Forth in the order taken back: the copy and the first new point, then the second.
  ASSERT_TRUE(history.Redo());
  EXPECT_EQ(PointsOfFirst(), 3u);
  EXPECT_EQ(host.ObjectIDs().size(), 3u);
  EXPECT_TRUE(history.Modified());
  ASSERT_TRUE(history.Redo());
  EXPECT_EQ(PointsOfFirst(), 4u);
  EXPECT_FALSE(history.Modified()) << "the map as saved, redone";
  EXPECT_FALSE(history.Redo());
  // Redone steps are steps back again.
  ASSERT_TRUE(history.Undo());
  EXPECT_EQ(PointsOfFirst(), 3u);
  EXPECT_TRUE(history.CanRedo());

  // A new run after the undo drops the map undone, even before the window has looked.
  Run(30, false);
  EXPECT_FALSE(history.Redo());
  EXPECT_FALSE(history.CanRedo());
  EXPECT_EQ(PointsOfFirst(), 4u) << "the new run's point, not the undone one";
  EXPECT_EQ(host.Object("1").Shapes[0].Points.back().X, 30);
  ASSERT_TRUE(history.Undo());
  EXPECT_EQ(PointsOfFirst(), 3u);
  EXPECT_TRUE(host.AllReleased()) << host.HeldReferencesText();
}

TEST_F(MapHistoryTest, ResetMakesTheHostsMapTheOneAsReadAndSaved) {
  MapHistory history(host);
  Run(10, true);
  history.NoticeWrites();
  history.Undo();
  Run(5, false);  // not noticed: the map read anew replaces it
  host.RestoreObjects({});
  host.AddObject(refhost::kDefaultLayer, {{{Point(7, 7)}, "point"}});
  history.Reset();
  EXPECT_FALSE(history.Modified());
  EXPECT_FALSE(history.CanUndo());
  EXPECT_FALSE(history.CanRedo());
  EXPECT_FALSE(history.NoticeWrites());
  ASSERT_EQ(history.Current().size(), 1u);
  EXPECT_FALSE(history.Undo());
  EXPECT_TRUE(host.AllReleased()) << host.HeldReferencesText();
}

}  // namespace
}  // namespace demo
