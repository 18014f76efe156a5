// Reference accounting: every object the host hands out is counted, objects made on demand
// go at count 0, and a caller's miscounting is reported instead of corrupting memory.
#include <gtest/gtest.h>

#include <memory>

#include "HostTestSupport.h"
#include "tests/support/RefCount.h"

namespace refhost::testing {
namespace {

using Held = std::vector<std::pair<std::string, int>>;

using AccountingTest = HostTest;

TEST_F(AccountingTest, HeldReferencesNameEachObjectInCreationOrderUntilReleased) {
  auto view = Query<IM2MapView>();
  // Copying the pointer takes a second reference to the same object, which is why the view is
  // listed with 2.
  auto secondView = view;
  auto contour = NewContour({Point(0, 0)});
  InterfacePtr<IM2ShapeList> shapes;
  ASSERT_EQ(host.Service<IM2MapObjects>()->CreateShapeList(shapes.Out()), S_OK);
  InterfacePtr<IM2IDsList> ids;
  ASSERT_EQ(view->GetSelection(ids.Out()), S_OK);
  auto secondContour = NewContour({});
  // Objects made on demand carry a number counted for each type, while the view has only its name.
  // IM2MapObjects was used above but no reference to it was kept, so it is not listed.
  EXPECT_EQ(host.HeldReferences(), (Held{{"IM2MapView", 2},
                                         {"IM2Contour#1", 1},
                                         {"IM2ShapeList#1", 1},
                                         {"IM2IDsList#1", 1},
                                         {"IM2Contour#2", 1}}));
  EXPECT_FALSE(host.AllReleased());

  contour.Reset();
  ids.Reset();
  secondView.Reset();
  // Objects at count 0 leave the list, and the others keep their numbers: the second contour is
  // still #2.
  EXPECT_EQ(host.HeldReferences(), (Held{{"IM2MapView", 1}, {"IM2ShapeList#1", 1}, {"IM2Contour#2", 1}}));
}

TEST_F(AccountingTest, ShapeListKeepsItsContoursDataAfterTheContourObjectIsGone) {
  InterfacePtr<IM2ShapeList> shapes;
  ASSERT_EQ(host.Service<IM2MapObjects>()->CreateShapeList(shapes.Out()), S_OK);
  const auto style = TM2ID::From("s");
  // The temporary pointer gives up the contour at the end of this statement, so the list must have
  // its own copy of the points by then.
  ASSERT_EQ(shapes->AddShape(NewContour({Point(4, 2)}).Get(), &style), S_OK);
  EXPECT_EQ(host.HeldReferences(), (Held{{"IM2ShapeList#1", 1}})) << "the list holds no counted reference";

  TM2Point point{};
  ASSERT_EQ(ContourOf(shapes.Get(), 0)->GetPoint(0, &point), S_OK);
  EXPECT_EQ(double{point.X}, 4.0);
}

TEST(AccountingFaults, ReleaseBelowZeroAndCallsAfterTheLastReleaseAreReported) {
  Host host;
  // A raw pointer, because this test has to release more often than it is allowed to.
  IM2Contour* contour = nullptr;
  ASSERT_EQ(host.Service<IM2MapObjects>()->CreateContour(&contour), S_OK);
  EXPECT_RELEASE_LEAVES(contour, 0u);
  std::int32_t count = 0;
  // The object is already at count 0, yet the call must return an error and be recorded instead of
  // reaching freed memory.
  EXPECT_EQ(contour->GetPointCount(&count), E_UNEXPECTED);
  EXPECT_RELEASE_LEAVES(contour, 0u);
  EXPECT_RELEASE_LEAVES(host.Service<IM2MapView>(), 0u);

  EXPECT_TRUE(host.HeldReferences().empty());
  // Faults are listed in the order in which they happened, each with the object's name.
  EXPECT_EQ(host.ReferenceFaults(),
            (std::vector<std::string>{"IM2Contour#1.GetPointCount called after its last Release",
                                      "IM2Contour#1: Release without a reference left",
                                      "IM2MapView: Release without a reference left"}));
  // No reference is held any more, but the faults alone are enough to make this false.
  EXPECT_FALSE(host.AllReleased());
}

TEST(AccountingLifetime, ObjectsStayUsableAfterTheHostEndsUntilReleased) {
  // Kept in a unique_ptr so that the host can end in the middle of the test, while view and shapes
  // still hold references.
  auto host = std::make_unique<Host>();
  InterfacePtr<IM2MapView> view(host->Service<IM2MapView>());
  const auto id = host->AddObject(kDefaultLayer, {{{Point(1, 1)}, "s"}});
  InterfacePtr<IM2ShapeList> shapes;
  const auto object = TM2ID::From(id);
  ASSERT_EQ(host->Service<IM2MapObjects>()->GetObjectShapes(&object, shapes.Out()), S_OK);
  EXPECT_EQ(host->HeldReferences(), (Held{{"IM2MapView", 1}, {"IM2ShapeList#1", 1}}));
  host.reset();

  // A late release from the add-on's side, for instance at unload, finds its objects.
  std::int32_t count = 0;
  EXPECT_EQ(shapes->GetCount(&count), S_OK);
  EXPECT_EQ(count, 1);
  EXPECT_EQ(view->Redraw(), S_OK);
  shapes.Reset();
  view.Reset();
}

}  // namespace
}  // namespace refhost::testing
