// The host object, the error service, the add-on manager and the map view: what is answered,
// what is kept, and the editors that the view holds and calls.
#include <gtest/gtest.h>

#include <cstring>

#include "HostTestSupport.h"
#include "host/M2Addon.h"
#include "tests/support/ErrorServiceScope.h"

namespace refhost::testing {
namespace {

using HostObjectTest = HostTest;

TEST_F(HostObjectTest, AnswersIUnknownAndTheServicesOnly) {
  InterfacePtr<IUnknown> self;
  EXPECT_EQ(host.HostObject()->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(self.Out())), S_OK);
  // By the COM identity rule an object answers IUnknown with the same pointer each time, and here
  // that pointer is the host object itself.
  EXPECT_EQ(self.Get(), host.HostObject());

  // These are real interfaces, but they belong to editors, lists, the add-on and class factories.
  // The host object must refuse them and still clear the out pointer, as COM requires of a failed
  // query.
  for (const IID& other : {IM2Editor::Iid, IM2IDsList::Iid, IM2AddOn::Iid, IID_IClassFactory}) {
    void* object = Junk<void>();
    EXPECT_EQ(host.HostObject()->QueryInterface(other, &object), E_NOINTERFACE);
    EXPECT_EQ(object, nullptr);
  }
  EXPECT_EQ(host.HostObject()->QueryInterface(IM2MapView::Iid, nullptr), E_POINTER);
}

TEST_F(HostObjectTest, WithheldServiceIsNotAnsweredAndTheOthersStillAre) {
  host.Withhold(IM2Preferences::Iid);
  void* preferences = Junk<void>();
  EXPECT_EQ(host.HostObject()->QueryInterface(IM2Preferences::Iid, &preferences), E_NOINTERFACE);
  EXPECT_EQ(preferences, nullptr);
  EXPECT_TRUE(Query<IM2GeometryLib>());
  ASSERT_FALSE(host.Journal().empty());
  // The refused query is the first entry and the successful one the last, so a withheld service
  // still leaves a trace of having been asked for.
  EXPECT_EQ(host.Journal().back().Result, S_OK);
  EXPECT_EQ(host.Journal().front().Result, E_NOINTERFACE);
}

TEST_F(HostObjectTest, ErrorServiceKeepsThePairAsWrittenUpTo255Characters) {
  const auto errors = Query<IM2ErrorInfo>();
  // A text of exactly 255 characters is the longest that must come back whole.
  const std::string longest(255, 'x');
  const auto source = TM2ErrorText::From("Редактор карты"_cp1251);
  const auto message = TM2ErrorText::From(longest);
  EXPECT_EQ(errors->SetError(&source, &message), S_OK);
  EXPECT_EQ(host.Error(), (ErrorPair{std::string("Редактор карты"_cp1251), longest}));

  TM2ErrorText sourceRead{}, messageRead{};
  host.SetError("host", "set by the host");
  EXPECT_EQ(errors->GetError(&sourceRead, &messageRead), S_OK);
  EXPECT_EQ(sourceRead.Text(), "host");
  EXPECT_EQ(messageRead.Text(), "set by the host");

  // Each call has one good pointer and one null. SetError must refuse before it stores anything,
  // or half of the pair would be replaced.
  EXPECT_EQ(errors->SetError(nullptr, &message), E_POINTER);
  EXPECT_EQ(errors->GetError(&sourceRead, nullptr), E_POINTER);
  EXPECT_EQ(host.Error().Source, "host") << "a refused call changed the error";
}

TEST_F(HostObjectTest, ErrorServiceScopeLendsTheServiceToTheAddOn) {
  {
    // While the scope lives, the add-on's global ErrorService points at this host and holds one
    // counted reference. The inner block ends it before TearDown, which would otherwise report
    // that reference.
    testsupport::ErrorServiceScope scope(host);
    ASSERT_EQ(ErrorService.Get(), host.ErrorInfo());
    host.SetError("S", "M");
    // The add-on's text is built from the message, a full stop and the source in brackets.
    EXPECT_EQ(GetHostErrorText(), "M. [S]");
    EXPECT_EQ(host.HeldReferences(), (std::vector<std::pair<std::string, int>>{{"IM2ErrorInfo", 1}}));
  }
  EXPECT_FALSE(ErrorService);
}

TEST_F(HostObjectTest, MainWindowAndActiveLayerAreAnsweredAsSet) {
  HWND window = Junk<HWND__>();
  ASSERT_EQ(host.Service<IM2AddOnManager>()->GetMainWindow(&window), S_OK);
  // With no window set the call succeeds and answers null, so callers can't take S_OK as proof of
  // a window.
  EXPECT_EQ(window, nullptr);
  // An arbitrary number serves as the handle. It is only stored and compared, so no real window is
  // needed.
  const auto set = reinterpret_cast<HWND>(static_cast<std::uintptr_t>(0x10020));
  host.SetMainWindow(set);
  ASSERT_EQ(host.Service<IM2AddOnManager>()->GetMainWindow(&window), S_OK);
  EXPECT_EQ(window, set);

  host.AddLayer("new");
  host.SetActiveLayer("new");
  TM2ID layer{};
  ASSERT_EQ(host.Service<IM2MapProject>()->GetActiveLayerID(&layer), S_OK);
  EXPECT_EQ(layer.Text(), "new");
}

class MapViewTest : public HostTest {
 protected:
  // The pointer is borrowed: tests call through it without releasing it, and the reference check
  // at the end of each test does not count it.
  IM2MapView* View() { return host.Service<IM2MapView>(); }
};

TEST_F(MapViewTest, SelectionListIsTheSelectionAtTheTimeOfTheCall) {
  host.SetSelection({"3", "1"});
  InterfacePtr<IM2IDsList> ids;
  ASSERT_EQ(View()->GetSelection(ids.Out()), S_OK);
  // Emptying the selection while the list is held shows that the list is a copy. The identifiers
  // need no objects in the map, as none are added here.
  host.SetSelection({});
  std::int32_t count = 0;
  ASSERT_EQ(ids->GetCount(&count), S_OK);
  ASSERT_EQ(count, 2);
  TM2ID id{};
  ASSERT_EQ(ids->GetID(1, &id), S_OK);
  EXPECT_EQ(id.Text(), "1");
}

TEST_F(MapViewTest, DeviceToMapFollowsTheTransformWithMapYUp) {
  // X is 100 + 20 * 0.5 = 110. Y is 500 - 40 * 0.5 = 480, subtracted because device rows run
  // downwards while map Y runs upwards.
  host.SetTransform({100.0, 500.0, 0.5});
  TM2MapPoint point{};
  ASSERT_EQ(View()->DeviceToMap(20, 40, &point), S_OK);
  EXPECT_EQ(double{point.X}, 110.0);
  EXPECT_EQ(double{point.Y}, 480.0);
  EXPECT_EQ(View()->DeviceToMap(0, 0, nullptr), E_POINTER);
}

TEST_F(MapViewTest, DrawnContourIsKeptByteForByteUntilTheNextRedraw) {
  const auto contour = NewContour({Point(1, 2), Point(3, 4, 2)});
  TM2DrawStyle1 style1{0, 1.0, 0.001, 255};
  TM2DrawStyle2 style2;
  std::memset(&style2, 0xCC, sizeof style2);  // bytes 4 to 11 are whatever the caller had
  style2.Field0 = 5;
  style2.Field12 = -1;
  ASSERT_EQ(View()->DrawContour(13, 7, &style1, &style2, contour.Get()), S_OK);
  // The contour is changed after it was drawn, so the two points found below prove that the host
  // copied them during DrawContour.
  const auto later = Point(9, 9);
  ASSERT_EQ(contour->AddPoint(&later), S_OK);

  const auto drawn = host.DrawnContours();
  ASSERT_EQ(drawn.size(), 1u);
  EXPECT_EQ(drawn[0].Code1, 13);
  EXPECT_EQ(drawn[0].Code2, 7);
  // Comparing raw bytes also covers the parts of the styles that no named field sets, here the
  // bytes filled with 0xCC.
  EXPECT_EQ(std::memcmp(&drawn[0].Style1, &style1, sizeof style1), 0);
  EXPECT_EQ(std::memcmp(&drawn[0].Style2, &style2, sizeof style2), 0);
  ASSERT_EQ(drawn[0].Points.size(), 2u) << "the drawing is of the contour at the time of the call";
  EXPECT_EQ(std::int32_t{drawn[0].Points[1].Kind}, 2);
  EXPECT_EQ(host.ShownContours().size(), 1u);

  ASSERT_EQ(View()->Redraw(), S_OK);
  ASSERT_EQ(View()->Refresh(), S_OK);
  EXPECT_EQ(host.RedrawCount(), 1);
  EXPECT_EQ(host.RefreshCount(), 1);
  // Two records are kept: what is shown now, which is emptied, and the history of drawings, which
  // still has its one entry.
  EXPECT_TRUE(host.ShownContours().empty());
  EXPECT_EQ(host.DrawnContours().size(), 1u);
}

TEST_F(MapViewTest, AttachedEditorIsHeldAndCalledUntilDetached) {
  // Both editors live on the stack with a count of zero, so each count equals the references held
  // by the host, and each must be back at zero before the test ends.
  CountingEditor first, second;
  ASSERT_EQ(View()->AttachEditor(&first), S_OK);
  ASSERT_EQ(View()->AttachEditor(&second), S_OK);
  EXPECT_EQ(first.References, 1);
  EXPECT_EQ(host.HeldAddOnReferences(),
            (std::vector<std::pair<std::string, int>>{{"IM2Editor", 1}, {"IM2Editor", 1}}));

  // Calls go to the editor attached last.
  std::int32_t flags = 0;
  // The value differs from the default 4 that the first editor still has, so the answer shows
  // which of them was asked.
  second.Flags = 528;
  EXPECT_EQ(host.GetFlags(flags), S_OK);
  EXPECT_EQ(flags, 528);
  EXPECT_EQ(host.MouseDown(0, 2, {10, 20}), S_OK);
  EXPECT_EQ(host.MouseMove(2, {11, 21}), S_OK);
  EXPECT_EQ(host.MouseUp(0, 0, {12, 22}), S_OK);
  InterfacePtr<IM2ContextMacroAttrsList> list;
  EXPECT_EQ(host.GetContextMacros({5, 6}, list), S_OK);
  EXPECT_EQ(host.ExecuteContextMacro(1, 0), S_OK);
  EXPECT_EQ(second.Calls,
            (std::vector<std::string>{"MouseDown 0 2 10 20", "MouseMove 2 11 21", "MouseUp 0 0 12 22",
                                      "GetContextMacros 5 6", "ExecuteContextMacro 1 0"}));
  EXPECT_TRUE(first.Calls.empty());

  ASSERT_EQ(View()->DetachEditor(&second), S_OK);
  EXPECT_EQ(second.References, 0);
  // Detaching the last editor hands the calls back to the one attached before it.
  EXPECT_EQ(host.Editor(), &first);
  EXPECT_EQ(View()->DetachEditor(&second), E_INVALIDARG);
  EXPECT_EQ(host.Error().Message, "The editor is not attached");

  host.DetachAllEditors();
  EXPECT_EQ(first.References, 0);
  // With no editor left the host reports E_UNEXPECTED instead of silently dropping the mouse call.
  EXPECT_EQ(host.MouseDown(0, 0, {0, 0}), E_UNEXPECTED);
  EXPECT_EQ(host.MouseUp(0, 0, {0, 0}), E_UNEXPECTED);
  EXPECT_EQ(View()->AttachEditor(nullptr), E_POINTER);
}

TEST(MapViewLifetime, HostDropsItsEditorReferencesWhenItEnds) {
  // The editor is declared outside the block so that it outlives the host, whose destructor must
  // still be able to call Release on it.
  CountingEditor editor;
  {
    Host host;
    ASSERT_EQ(host.Service<IM2MapView>()->AttachEditor(&editor), S_OK);
    EXPECT_TRUE(host.AllReleased()) << "the host's own references are not the add-on's";
  }
  EXPECT_EQ(editor.References, 0);
}

}  // namespace
}  // namespace refhost::testing
