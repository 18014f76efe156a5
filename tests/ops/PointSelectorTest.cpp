// The point selector as the host's map view drives it: attached to the reference host's map
// view as the add-on's attach does it, called through IM2Editor, and judged by the calls it
// made, the contours it had drawn and the errors it reported.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <ostream>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "addon/DllForm.h"
#include "addon/M2CustomAddon.h"
#include "host/AClasses.h"
#include "host/M2Addon.h"
#include "ops/frm.h"
#include "ops/medit.h"
#include "ops/rotater.h"
#include "platform/ComServer.h"
#include "platform/text.h"
#include "refhost/RefHost.h"
#include "tests/support/Bytes.h"
#include "tests/support/ErrorServiceScope.h"

namespace {

using refhost::ErrorPair;
using refhost::Shape;
using testsupport::Bytes;
using testsupport::BytesOf;
using testsupport::PutText;
using testsupport::SameBytes;

constexpr GUID kTestAddOnGuid = {
    0x5B0C2E71, 0x44A9, 0x4C1D, {0x8E, 0x02, 0x6A, 0x1B, 0x93, 0x5C, 0x70, 0x2F}};

// The view maps device (x, y) to (1000 + x / 2, 2000 - y / 2): the click lands on (kAtX, kAtY).
constexpr refhost::ViewTransform kView{1000.0, 2000.0, 0.5};
// Device (20, 40) maps to x = 1000 + 20 / 2 = 1010 and y = 2000 - 40 / 2 = 1980. Device y grows
// downwards and map y upwards, hence the minus.
constexpr TPoint kClick{20, 40};
constexpr double kAtX = 1010.0;
constexpr double kAtY = 1980.0;
// Lands where no object of any test lies.
constexpr TPoint kEmptyClick{400, 400};

// The source name expected with each error that the selector reports to the host.
const std::string kEditorSource("Редактор карты"_cp1251);

// A point at (dx, dy) from the click.
TM2Point At(double dx, double dy, std::int32_t kind = kPointVertex1) {
  // The offsets are in map units, not device pixels, so the distance from the click can be read
  // straight off a test's numbers: At(3, 4) is 5 away.
  return refhost::Point(kAtX + dx, kAtY + dy, kind);
}

Shape Line(std::vector<TM2Point> points) { return {std::move(points), "Line"}; }

// Little-endian in both builds.
template <class Value>
void Put(Bytes& bytes, std::size_t offset, Value value) {
  // Copied byte by byte, because the records place doubles at offsets such as 4 and 12 that are
  // not aligned for them. The buffer has to be long enough for the value at that offset.
  std::memcpy(&bytes[offset], &value, sizeof value);
}

// A context macro record as the host reads it: ID at 0, Name at 4, MenuPath at 100, every
// other byte zero.
Bytes ContextRecord(std::int32_t id, std::string_view name, std::string_view menuPath) {
  // The full size of the record, so that comparing it also catches stray bytes behind the texts.
  Bytes bytes(172, 0);
  Put(bytes, 0, id);
  PutText(bytes, 4, name);
  PutText(bytes, 100, menuPath);
  return bytes;
}

// Tells whether an error was reported since the journal was last cleared.
bool Reported(const refhost::Host& host) {
  for (const auto& name : host.JournalNames())
    if (name == "IM2ErrorInfo.SetError") return true;
  return false;
}

// Attaches an add-on and a selector to a fresh reference host for each test, and at the end checks
// that the selector, the live COM objects and the host's references are all gone.
class PointSelectorTest : public ::testing::Test {
 protected:
  void SetUp() override {
    platform::InitializeComServer();
    InitializeAddOnFramework();
    addOn = std::make_unique<TM2CustomAddon>(kTestAddOnGuid, "SHIFT", "Test", 0);
    addOn->Attach(host.HostObject());
    host.SetTransform(kView);
    // As the add-on's attach does it: the map view's reference alone keeps the selector.
    PointSelector = new TPointSelector(*addOn);
    // A second pointer to the same object, because the global one turns null when the selector is
    // freed. Tests compare the two to see whether it is still alive.
    selector = PointSelector;
    // The creator's reference is released when SetUp returns. From then on the selector lives by
    // what the host holds, as the tests of its end require.
    const auto creatorReference = PointSelector->TakeCreatorReference();
    addOn->MapView.AttachEditor(creatorReference.Get());
    // Forgets the calls made while attaching, so that a test's journal holds its own calls only.
    host.ClearJournal();
  }

  void TearDown() override {
    // Checked before Detach, which destroys the windows and would hide one that a test had left
    // open.
    EXPECT_TRUE(addOn->Windows().empty()) << "a window was left open";
    addOn->Detach();
    // Detaching the add-on does not free the selector, since the host still refers to it. The
    // global pointer may be judged only after the host has let go.
    host.DetachAllEditors();
    EXPECT_EQ(PointSelector, nullptr) << "the host's last release leaves the selector alive";
    addOn.reset();
    FinalizeAddOnFramework();
    platform::FinalizeComServer();
    // Counted after the add-on object and the framework are gone, so anything still alive here has
    // leaked.
    EXPECT_EQ(platform::LiveObjectCount(), 0);
    EXPECT_TRUE(host.AllReleased()) << HeldText();
  }

  std::string HeldText() const { return host.HeldReferencesText(); }

  // Adds the objects in order (the order in which the host lists them) and returns their IDs.
  std::vector<std::string> AddObjects(const std::vector<std::vector<Shape>>& objects) {
    std::vector<std::string> ids;
    for (const auto& shapes : objects) ids.push_back(host.AddObject(refhost::kDefaultLayer, shapes));
    return ids;
  }

  // The first shape's points of the object, as the host keeps them.
  std::vector<TM2Point> FirstContourOf(const std::string& id) const {
    return host.Object(id).Shapes.at(0).Points;
  }

  refhost::Host host;
  std::unique_ptr<TM2CustomAddon> addOn;
  // Owns nothing: it must not be followed once the host has dropped its last reference.
  TPointSelector* selector = nullptr;  // alive while the host holds it
};

// --- the search ---

TEST_F(PointSelectorTest, ButtonOtherThanLeftMakesNoHostCallAtAll) {
  // The object lies 1 from the click, so a search started by mistake would find and mark it.
  AddObjects({{Line({At(0, 1)})}});
  // The low byte of 256 is 0, the number of the left button, so this value shows that the whole
  // number is compared.
  for (const std::int32_t button : {1, 2, -1, 256}) {
    EXPECT_EQ(host.MouseDown(button, 0, kClick), S_OK) << button;
  }
  EXPECT_TRUE(host.JournalNames().empty());
  EXPECT_TRUE(host.DrawnContours().empty());
}

struct SearchCase {
  const char* Name;
  std::vector<std::vector<Shape>> Objects;  // each object's shapes, in list order
  int Marked;                               // the object whose first contour is marked, or -1
  // 1 when the search found no object in the square, 0 when it found some, even if none of them
  // has a vertex near enough to mark.
  std::int32_t NotFound;
  friend void PrintTo(const SearchCase& c, std::ostream* out) { *out << c.Name; }
};

class PointSelectorSearch : public PointSelectorTest, public ::testing::WithParamInterface<SearchCase> {};

TEST_P(PointSelectorSearch, MarksTheFirstContourHoldingTheNearestVertex) {
  const SearchCase& c = GetParam();
  const auto ids = AddObjects(c.Objects);

  EXPECT_EQ(host.MouseDown(0, 0, kClick), S_OK);

  // The view is redrawn on each left click, whether or not anything is found.
  EXPECT_EQ(host.RedrawCount(), 1);
  EXPECT_EQ(selector->NotFound(), c.NotFound);
  const auto drawn = host.DrawnContours();
  if (c.Marked < 0) {
    EXPECT_TRUE(drawn.empty());
  } else {
    ASSERT_EQ(drawn.size(), 1u);
    // Compared byte for byte with the host's own copy, so the mark has to carry the points
    // unaltered.
    EXPECT_TRUE(SameBytes(drawn[0].Points, FirstContourOf(ids.at(static_cast<std::size_t>(c.Marked)))))
        << "another contour was marked";
  }
  EXPECT_FALSE(Reported(host));
}

// A kind that is no vertex. Its point lies exactly on the click in the case below, so counting it
// would change the winner.
constexpr std::int32_t kOtherKind = 7;

// The square reaches 10 map units each way from the click, while a vertex counts if it is less
// than 100 away. An object crossing the square can therefore win by a vertex outside it, such as
// the one 50 away beside one 60 away. In the tie, (3, 4) and (-5, 0) both lie 5 away and the first
// listed wins. With two shapes, the vertex 1 away in the second is ignored, so 9 loses to the
// other object's 5.
INSTANTIATE_TEST_SUITE_P(
    Cases, PointSelectorSearch,
    ::testing::Values(
        SearchCase{"EmptySquare", {{Line({At(50, 50), At(60, 60)})}}, -1, 1},
        // Both ends lie 100.0 away; the segment crosses the square, so the object is found.
        SearchCase{"VertexAtExactly100IsNotTaken",
                   {{Line({At(-100, 0), At(100, 0)})}, {Line({At(0, -100), At(0, 100)})}},
                   -1,
                   0},
        SearchCase{"VertexAt99_999IsTaken", {{Line({At(-100, 0), At(99.999, 0)})}}, 0, 0},
        SearchCase{"NearestObjectWinsWhereverListed", {{Line({At(0, 8)})}, {Line({At(0, 2)})}}, 1, 0},
        SearchCase{"TieGoesToTheObjectListedFirst", {{Line({At(3, 4)})}, {Line({At(-5, 0)})}}, 0, 0},
        SearchCase{
            "OnlyTheFirstShapeCounts", {{Line({At(0, 9)}), Line({At(0, 1)})}, {Line({At(0, 5)})}}, 1, 0},
        SearchCase{"VertexOutsideTheSquareNearerThan100", {{Line({At(-60, 0), At(50, 0)})}}, 0, 0},
        SearchCase{"Kind3AloneIsNoVertex", {{Line({At(0, 0, kPointAttached)})}}, -1, 0},
        SearchCase{"Kind2CountsOtherKindsDoNot",
                   {{Line({At(0, 0, kPointAttached), At(0, 0, kOtherKind), At(0, 0, 0), At(60, 0)})},
                    {Line({At(0, 5, kPointVertex2)})}},
                   1,
                   0}),
    [](const auto& info) { return std::string(info.param.Name); });

TEST_F(PointSelectorTest, MarkIsDrawnAfterTheRedrawWithTheExactCodesAndRecords) {
  const auto ids = AddObjects({{Line({At(1, 0), At(2, 0)})}});

  ASSERT_EQ(host.MouseDown(0, 8, kClick), S_OK);

  // The order is part of the check: a mark drawn before the redraw would be wiped out by it. The
  // contour has two points, so the second GetNextPoint is the call that finds the end.
  ASSERT_EQ(host.JournalNames(),
            (std::vector<std::string>{
                "IM2MapView.Redraw", "IM2MapView.DeviceToMap", "IM2MapObjects.FindObjectsInRect",
                "IM2IDsList.GetCount", "IM2IDsList.GetID", "IM2MapObjects.GetObjectShapes",
                "IM2ShapeList.GetContour", "IM2Contour.GetFirstPoint", "IM2Contour.GetNextPoint",
                "IM2Contour.GetNextPoint", "IM2MapView.DrawContour"}));
  const auto& journal = host.Journal();
  EXPECT_EQ(journal[1].Args, "x=20, y=40");
  // The click at (1010, 1980) widened by 10 on each side gives 1000 to 1020 and 1970 to 1990.
  EXPECT_EQ(journal[2].Args, "layer=\"\", mask=-1, rect=(1000, 1970, 1020, 1990), options=0");

  const auto drawn = host.DrawnContours();
  ASSERT_EQ(drawn.size(), 1u);
  EXPECT_EQ(drawn[0].Code1, 13);
  EXPECT_EQ(drawn[0].Code2, 7);
  // The record is packed: a 4-byte integer, two doubles at 4 and 12, and an integer at 20 make 24
  // bytes without padding.
  Bytes style1(24, 0);
  Put(style1, 0, std::int32_t{0});
  Put(style1, 4, 1.0);
  Put(style1, 12, 0.001);
  Put(style1, 20, std::int32_t{255});
  EXPECT_EQ(BytesOf(drawn[0].Style1), style1);
  Bytes style2(16, 0);  // bytes 4 to 11 zero
  Put(style2, 0, std::int32_t{5});
  Put(style2, 12, std::int32_t{-1});
  EXPECT_EQ(BytesOf(drawn[0].Style2), style2);
  EXPECT_TRUE(SameBytes(drawn[0].Points, FirstContourOf(ids[0])));
  EXPECT_EQ(drawn[0].RedrawsBefore, 1) << "drawn before the view was redrawn";
  // The mark is still visible, as no redraw came after it.
  EXPECT_EQ(host.ShownContours().size(), 1u);
}

TEST_F(PointSelectorTest, NextClickRedrawsAwayTheLastMark) {
  AddObjects({{Line({At(1, 0)})}});
  ASSERT_EQ(host.MouseDown(0, 0, kClick), S_OK);
  // This click maps to (1200, 1800), far from the object, so nothing new is drawn.
  ASSERT_EQ(host.MouseDown(0, 0, kEmptyClick), S_OK);
  EXPECT_EQ(selector->NotFound(), 1);
  EXPECT_EQ(host.RedrawCount(), 2);
  // DrawnContours keeps what was ever drawn, while ShownContours holds only what was drawn since
  // the last redraw. That is how the test sees the mark disappear.
  EXPECT_EQ(host.DrawnContours().size(), 1u);
  EXPECT_TRUE(host.ShownContours().empty());
}

TEST_F(PointSelectorTest, WalkOfAContourEndsAtTheFirstAnswerOtherThanSOk) {
  struct Case {
    const char* Method;
    HRESULT Result;
  };
  // S_FALSE and 2 are success codes, so a walk that only tested for failure would go on past them.
  const Case cases[] = {{"IM2Contour.GetFirstPoint", S_FALSE},
                        {"IM2Contour.GetFirstPoint", E_FAIL},
                        {"IM2Contour.GetNextPoint", S_FALSE},
                        {"IM2Contour.GetNextPoint", 2},
                        {"IM2Contour.GetNextPoint", E_FAIL}};
  // The first object's nearest vertex is its second point: cut off, the second object wins.
  const auto ids = AddObjects({{Line({At(0, 50), At(0, 1)})}, {Line({At(0, 5)})}});
  // If GetFirstPoint is cut off, the first object has no vertex at all. If GetNextPoint is, only
  // the vertex 50 away remains. Either way the second object's vertex at 5 wins, though the uncut
  // walk would have found one at 1.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Method);
    SCOPED_TRACE(c.Result);
    host.ClearJournal();
    host.FailCall(c.Method, 1, c.Result);
    // The drawn contours pile up over the cases, so each case compares with the count before its
    // click.
    const auto drawnBefore = host.DrawnContours().size();

    EXPECT_EQ(host.MouseDown(0, 0, kClick), S_OK);

    const auto drawn = host.DrawnContours();
    ASSERT_EQ(drawn.size(), drawnBefore + 1);
    EXPECT_TRUE(SameBytes(drawn.back().Points, FirstContourOf(ids[1])));
    EXPECT_FALSE(Reported(host));
  }
}

TEST_F(PointSelectorTest, DistanceIsSummedAndRootedInExtendedPrecision) {
  // Squares of these differences underflow or overflow a double, not the extended format.
  EXPECT_EQ(TPointSelector::Distance({0, 0}, {3, 4}), 5.0);
  // The square of 1e-200 is 1e-400, below the smallest double, and that of 1e200 is 1e400, above
  // the largest. Squared as doubles, they would give 0 and infinity.
  EXPECT_DOUBLE_EQ(TPointSelector::Distance({0, 0}, {1e-200, 1e-200}), 1.4142135623730951e-200);
  EXPECT_DOUBLE_EQ(TPointSelector::Distance({-1e200, 0}, {0, 1e200}), 1.4142135623730951e200);
}

// --- failures ---

TEST_F(PointSelectorTest, FailingRedrawOrDeviceToMapAnswersEFailWithTheHostsText) {
  AddObjects({{Line({At(1, 0)})}});
  // Both calls come before the search, and unlike the failures in the search, theirs reach the
  // host as an error.
  for (const char* method : {"IM2MapView.Redraw", "IM2MapView.DeviceToMap"}) {
    SCOPED_TRACE(method);
    host.ClearJournal();
    // The host gives its source and its text. The selector reports them joined, as the text, a
    // full stop and the source in brackets, under its own source name.
    host.FailCall(method, 1, E_FAIL, "Вид карты"_cp1251, "Вид закрыт"_cp1251);

    EXPECT_EQ(host.MouseDown(0, 0, kClick), E_FAIL);

    const std::string message("Вид закрыт. [Вид карты]"_cp1251);
    EXPECT_EQ(host.Error(), (ErrorPair{kEditorSource, message}));
    for (const auto& name : host.JournalNames()) EXPECT_NE(name, "IM2MapObjects.FindObjectsInRect");
    EXPECT_TRUE(host.DrawnContours().empty());
  }
}

struct FaultCase {
  const char* Name;
  const char* Method;
  int Call;  // the failing call, counted from 1
  HRESULT Result;
  // Tells how far the search came: 1 if it ended before the found objects were counted, 0 if it
  // ended later.
  std::int32_t NotFound;  // after a search that found nothing
  friend void PrintTo(const FaultCase& c, std::ostream* out) { *out << c.Name; }
};

class PointSelectorSearchFault : public PointSelectorTest, public ::testing::WithParamInterface<FaultCase> {};

// The mark is an extra: whatever fails in the search or the drawing, the click answers S_OK,
// nothing is marked and nothing is reported.
TEST_P(PointSelectorSearchFault, StopsTheSearchQuietly) {
  const FaultCase& c = GetParam();
  AddObjects({{Line({At(0, 1)})}, {Line({At(0, 2)})}});
  // Leaves NotFound at 1 before the failing click, so a case that expects 0 proves that the search
  // itself set it.
  ASSERT_EQ(host.MouseDown(0, 0, kEmptyClick), S_OK);
  ASSERT_EQ(selector->NotFound(), 1);
  host.ClearJournal();
  host.FailCall(c.Method, c.Call, c.Result);

  EXPECT_EQ(host.MouseDown(0, 0, kClick), S_OK);

  EXPECT_TRUE(host.DrawnContours().empty());
  EXPECT_FALSE(Reported(host));
  EXPECT_EQ(selector->NotFound(), c.NotFound);
  // One redraw for the empty click and one for this: the view is refreshed even though the search
  // fails.
  EXPECT_EQ(host.RedrawCount(), 2);
}

// A result of S_OK here means that the call succeeds but hands out no object, which has to end the
// search just as a failure does. When the second GetID fails, the first object's vertex at
// distance 1 is already known, yet it is not marked.
INSTANTIATE_TEST_SUITE_P(
    Cases, PointSelectorSearchFault,
    ::testing::Values(FaultCase{"FindObjectsInRectFails", "IM2MapObjects.FindObjectsInRect", 1, E_FAIL, 1},
                      FaultCase{"FindObjectsInRectGivesNoList", "IM2MapObjects.FindObjectsInRect", 1, S_OK,
                                1},
                      // After the first object was examined: its vertex is not marked either.
                      FaultCase{"SecondGetIDFails", "IM2IDsList.GetID", 2, E_FAIL, 0},
                      FaultCase{"GetObjectShapesFails", "IM2MapObjects.GetObjectShapes", 1, E_FAIL, 0},
                      FaultCase{"GetObjectShapesGivesNoList", "IM2MapObjects.GetObjectShapes", 1, S_OK, 0},
                      FaultCase{"GetContourFails", "IM2ShapeList.GetContour", 1, E_INVALIDARG, 0},
                      FaultCase{"GetContourGivesNoContour", "IM2ShapeList.GetContour", 1, S_OK, 0},
                      FaultCase{"DrawContourFails", "IM2MapView.DrawContour", 1, E_FAIL, 0}),
    [](const auto& info) { return std::string(info.param.Name); });

TEST_F(PointSelectorTest, FailedCountOfTheFoundObjectsCountsAsNoObject) {
  AddObjects({{Line({At(0, 1)})}});
  // A normal click first, so that NotFound is 0 and its change to 1 below comes from the failed
  // count.
  ASSERT_EQ(host.MouseDown(0, 0, kClick), S_OK);
  ASSERT_EQ(selector->NotFound(), 0);
  host.FailCall("IM2IDsList.GetCount", 1, E_FAIL);

  EXPECT_EQ(host.MouseDown(0, 0, kClick), S_OK);

  EXPECT_EQ(selector->NotFound(), 1);
  EXPECT_EQ(host.DrawnContours().size(), 1u) << "only the first click marks";
  EXPECT_FALSE(Reported(host));
}

// The host's map objects service, except that one object comes without any shape. The
// reference host never finds an object without points; another host might.
class ShapelessObjectService : public TInterface<IM2MapObjects> {
 public:
  ShapelessObjectService(IM2MapObjects* host, std::string shapeless)
      : host_(host), shapeless_(std::move(shapeless)) {}

  /*  5 */ HRESULT STDMETHODCALLTYPE GetObjectShapes(const TM2ID* object, IM2ShapeList** shapes) override {
    // The list comes from the real host and is merely empty, so the selector's call on it appears
    // in the host's journal and fails there as it would with any empty list.
    if (object->Text() == shapeless_) return host_->CreateShapeList(shapes);
    return host_->GetObjectShapes(object, shapes);
  }
  /*  9 */ HRESULT STDMETHODCALLTYPE FindObjectsInRect(const TM2ID* layer, std::int32_t mask,
                                                       const TM2MapRect* rect, std::int32_t options,
                                                       IM2IDsList** objects) override {
    // Passed on unchanged, so the search still finds both objects, the shapeless one included.
    return host_->FindObjectsInRect(layer, mask, rect, options, objects);
  }

  // Not used by the search.
  /*  1 */ HRESULT STDMETHODCALLTYPE CreateContour(IM2Contour**) override { return E_NOTIMPL; }
  /*  2 */ HRESULT STDMETHODCALLTYPE CreateShapeList(IM2ShapeList**) override { return E_NOTIMPL; }
  /*  3 */ HRESULT STDMETHODCALLTYPE CreateObject(const TM2ID*, IM2ShapeList*, TM2ID*) override {
    return E_NOTIMPL;
  }
  /*  4 */ HRESULT STDMETHODCALLTYPE Unused4() override { return E_NOTIMPL; }
  /*  6 */ HRESULT STDMETHODCALLTYPE Unused6() override { return E_NOTIMPL; }
  /*  7 */ HRESULT STDMETHODCALLTYPE SetObjectShapes(const TM2ID*, IM2ShapeList*) override {
    return E_NOTIMPL;
  }
  /*  8 */ HRESULT STDMETHODCALLTYPE Unused8() override { return E_NOTIMPL; }
  /* 10 */ HRESULT STDMETHODCALLTYPE Unused10() override { return E_NOTIMPL; }
  /* 11 */ HRESULT STDMETHODCALLTYPE Unused11() override { return E_NOTIMPL; }
  /* 12 */ HRESULT STDMETHODCALLTYPE Unused12() override { return E_NOTIMPL; }
  /* 13 */ HRESULT STDMETHODCALLTYPE Unused13() override { return E_NOTIMPL; }
  /* 14 */ HRESULT STDMETHODCALLTYPE Unused14() override { return E_NOTIMPL; }
  /* 15 */ HRESULT STDMETHODCALLTYPE Unused15() override { return E_NOTIMPL; }
  /* 16 */ HRESULT STDMETHODCALLTYPE Unused16() override { return E_NOTIMPL; }
  /* 17 */ HRESULT STDMETHODCALLTYPE Unused17() override { return E_NOTIMPL; }
  /* 18 */ HRESULT STDMETHODCALLTYPE ReadSemantics(const TM2ID*, M2Bool, TM2Semantics*) override {
    return E_NOTIMPL;
  }
  /* 19 */ HRESULT STDMETHODCALLTYPE WriteSemantics(const TM2ID*, M2Bool, TM2Semantics*) override {
    return E_NOTIMPL;
  }
  /* 20 */ HRESULT STDMETHODCALLTYPE Unused20() override { return E_NOTIMPL; }
  /* 21 */ HRESULT STDMETHODCALLTYPE Unused21() override { return E_NOTIMPL; }
  /* 22 */ HRESULT STDMETHODCALLTYPE Unused22() override { return E_NOTIMPL; }
  /* 23 */ HRESULT STDMETHODCALLTYPE Unused23() override { return E_NOTIMPL; }
  /* 24 */ HRESULT STDMETHODCALLTYPE Unused24() override { return E_NOTIMPL; }
  /* 25 */ HRESULT STDMETHODCALLTYPE Unused25() override { return E_NOTIMPL; }

 private:
  InterfacePtr<IM2MapObjects> host_;
  std::string shapeless_;
};

TEST_F(PointSelectorTest, ObjectWithoutShapesStopsTheSearchQuietly) {
  // The second object is the nearer one, at 1 from the click. It would be marked if the search
  // went on past the first, which the service below presents without shapes.
  const auto ids = AddObjects({{Line({At(0, 5)})}, {Line({At(0, 1)})}});
  // Replaces the add-on's service after the selector was attached. The selector has to go through
  // the add-on on each search for this to take effect.
  addOn->MapObjects = TM2MapObjects(
      InterfacePtr<IM2MapObjects>(new ShapelessObjectService(host.Service<IM2MapObjects>(), ids[0])));

  EXPECT_EQ(host.MouseDown(0, 0, kClick), S_OK);

  // The host refuses the first shape of an empty list; the object after it is not examined.
  const auto& journal = host.Journal();
  // An empty journal has no last entry to look at, so the test stops here.
  ASSERT_FALSE(journal.empty());
  EXPECT_EQ(journal.back().Name(), "IM2ShapeList.GetContour");
  // Failure codes are negative as HRESULT values.
  EXPECT_LT(journal.back().Result, 0);
  EXPECT_TRUE(host.DrawnContours().empty());
  // Objects were found before the search stopped, so this is not the answer for an empty square.
  EXPECT_EQ(selector->NotFound(), 0);
}

// --- the context menu ---

TEST_F(PointSelectorTest, ContextMenuHasMoveRotateAndASeparatorAndRedraws) {
  // The separator is an entry with ID 0, no name and the menu path "-".
  const Bytes expected[] = {ContextRecord(1, "Move", "Переместить..."_cp1251),
                            ContextRecord(2, "Rotate", "Повернуть..."_cp1251), ContextRecord(0, "", "-")};
  int call = 0;
  // The menu does not depend on the place. The second point has a negative x and a y too large for
  // 16 bits.
  for (const TPoint point : {kClick, TPoint{-3, 70000}}) {
    SCOPED_TRACE(point.X);
    InterfacePtr<IM2ContextMacroAttrsList> list;
    ASSERT_EQ(host.GetContextMacros(point, list), S_OK);
    ASSERT_TRUE(list);
    std::int32_t count = -1;
    ASSERT_EQ(list->GetCount(&count), S_OK);
    ASSERT_EQ(count, 3);
    for (std::int32_t i = 0; i < count; ++i) {
      TM2ContextMacroAttrs record;
      // Filled with a value other than zero, so that a byte the list leaves unwritten shows in the
      // comparison.
      std::memset(&record, 0xCD, sizeof record);
      ASSERT_EQ(list->GetItem(i, &record), S_OK);
      EXPECT_EQ(BytesOf(record), expected[i]) << "record " << i;
    }
    EXPECT_EQ(host.RedrawCount(), ++call);
  }
  // Two menus make two redraws and nothing else: no search and no conversion of the point.
  EXPECT_EQ(host.JournalNames(), (std::vector<std::string>{"IM2MapView.Redraw", "IM2MapView.Redraw"}));
}

TEST_F(PointSelectorTest, ContextMenuWithFailingRedrawAnswersEFailAndNoList) {
  host.FailCall("IM2MapView.Redraw", 1, E_FAIL, "Вид карты"_cp1251, "Вид закрыт"_cp1251);
  InterfacePtr<IM2ContextMacroAttrsList> list;

  EXPECT_EQ(host.GetContextMacros(kClick, list), E_FAIL);

  // The output stays empty on failure, so a caller has nothing to release.
  EXPECT_FALSE(list);
  EXPECT_EQ(host.Error(), (ErrorPair{kEditorSource, std::string("Вид закрыт. [Вид карты]"_cp1251)}));
}

TEST_F(PointSelectorTest, ContextCommandsOneAndTwoOpenTheMoveAndRotateWindows) {
  struct Case {
    std::int32_t ID;
    int Move;
    int Rotate;
  };
  // An ID without a command, such as 0 of the separator, opens nothing and still answers S_OK.
  for (const Case c : {Case{1, 1, 0}, Case{2, 0, 1}, Case{0, 0, 0}, Case{3, 0, 0}, Case{-1, 0, 0}}) {
    SCOPED_TRACE(c.ID);
    EXPECT_EQ(host.ExecuteContextMacro(c.ID, 77), S_OK);
    int move = 0;
    int rotate = 0;
    for (platform::TForm* window : addOn->Windows()) {
      // The rotate window is derived from TMainForm, so it has to be tested for first. The other
      // way round it would be counted as a move window.
      if (dynamic_cast<TfRotater*>(window))
        ++rotate;
      else if (dynamic_cast<TMainForm*>(window))
        ++move;
    }
    EXPECT_EQ(move, c.Move);
    EXPECT_EQ(rotate, c.Rotate);
    // Catches a window that is neither of the two kinds, which the counters above would miss.
    EXPECT_EQ(addOn->Windows().size(), static_cast<std::size_t>(c.Move + c.Rotate));
    // The next case counts from zero, and TearDown accepts no open window.
    addOn->CloseWindows();
  }
  // Each command opens a window of its own.
  EXPECT_EQ(host.ExecuteContextMacro(1, 0), S_OK);
  EXPECT_EQ(host.ExecuteContextMacro(1, 0), S_OK);
  EXPECT_EQ(addOn->Windows().size(), 2u);
  addOn->CloseWindows();
}

TEST_F(PointSelectorTest, FlagsAre528) {
  std::int32_t flags = 0;
  EXPECT_EQ(host.GetFlags(flags), S_OK);
  EXPECT_EQ(flags, 528);
}

// --- after detach, and the end ---

TEST_F(PointSelectorTest, AfterDetachClickAndContextMenuAnswerEFailNamingTheMissingView) {
  AddObjects({{Line({At(0, 1)})}});
  // The host keeps the selector attached, so clicks still reach it although the add-on has given
  // up the host's interfaces.
  addOn->Detach();
  host.ClearJournal();
  const ErrorPair missingView{kEditorSource, "Host interface IM2MapView is not available"};

  // Detach released the error service too: the host gets no text, only the answer.
  EXPECT_EQ(host.MouseDown(0, 0, kClick), E_FAIL);
  EXPECT_TRUE(host.JournalNames().empty());

  // Brings the error service back for the rest of the test, so that the text behind E_FAIL can be
  // read as well.
  testsupport::ErrorServiceScope errorService(host);
  EXPECT_EQ(host.MouseDown(0, 0, kClick), E_FAIL);
  EXPECT_EQ(host.Error(), missingView);
  // Cleared, so that the next comparison sees the menu's own error and not the one left by the
  // click.
  host.SetError("", "");
  InterfacePtr<IM2ContextMacroAttrsList> list;
  EXPECT_EQ(host.GetContextMacros(kClick, list), E_FAIL);
  EXPECT_FALSE(list);
  EXPECT_EQ(host.Error(), missingView);
  // Another button is turned away before the view is needed, so the missing view does not matter.
  EXPECT_EQ(host.MouseDown(1, 0, kClick), S_OK);

  // One report from the click and one from the menu, both made with the service back. The first
  // click could not report, and the other button had nothing to report.
  EXPECT_EQ(host.JournalNames(), (std::vector<std::string>{"IM2ErrorInfo.SetError", "IM2ErrorInfo.SetError"}))
      << "a service call after detach";
  EXPECT_TRUE(host.DrawnContours().empty());
}

TEST_F(PointSelectorTest, HostsLastReleaseFreesTheSelectorAndEmptiesPointSelector) {
  // A second reference beside the host's own, which keeps the selector alive after the host
  // detaches its editors.
  InterfacePtr<IM2Editor> another(host.Editor());
  host.DetachAllEditors();
  EXPECT_EQ(PointSelector, selector) << "freed while a reference is held";
  std::int32_t flags = 0;
  // The object still answers calls through the remaining reference.
  EXPECT_EQ(another->GetFlags(&flags), S_OK);
  // This is the last reference. Releasing it frees the selector, which sets the global pointer to
  // null.
  another.Reset();
  EXPECT_EQ(PointSelector, nullptr);
}

}  // namespace
