// The host's method tables as the add-on's machine code sees them: identifiers
// (tests/support/HostInterfaceIds.h) and slot numbers are written out on their own, not taken
// from the interface declarations, and every call goes through the raw method table (slot N is
// entry N + 2).
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "HostTestSupport.h"
#include "host/M2Records.h"
#include "tests/support/HostInterfaceIds.h"

namespace refhost::testing {
namespace {

// Describes each interface by hand and calls its methods by position, so a method moved, added or
// removed in the declarations shows up here although C++ callers would still compile. RawQuery
// fetches an interface from the host object through entry 0 of its table, and CallSlot then calls
// a numbered slot. The slots in CalledSlots must reach real methods, proved by the names in the
// host's journal; the others must answer E_NOTIMPL and give their own number, proved by the host's
// list of unexpected calls. When the add-on begins to use another slot, its number belongs in
// CalledSlots and its call in the last test.
struct RawInterface {
  const char* Name;
  GUID Iid;
  int SlotCount;
  std::vector<int> CalledSlots;  // the slots the add-on calls; all others are placeholders
};

// Slots count from 1 and leave out the three methods of IUnknown, which fill entries 0 to 2; slot
// 1 is therefore entry 3. Both slots are called here, so this interface has no placeholders.
const RawInterface kErrorInfo{"IM2ErrorInfo", testsupport::kErrorInfoIid, 2, {1, 2}};
const RawInterface kAddOnManager{"IM2AddOnManager", testsupport::kAddOnManagerIid, 2, {1}};
// No slot is called: the add-on asks for this interface but uses none of its 23 methods, so all of
// them are checked as placeholders.
const RawInterface kGISDatabase{"IM2GISDatabase", testsupport::kGISDatabaseIid, 23, {}};
const RawInterface kMapProject{"IM2MapProject", testsupport::kMapProjectIid, 9, {6}};
const RawInterface kMapObjects{"IM2MapObjects", testsupport::kMapObjectsIid, 25, {1, 2, 3, 5, 7, 9, 18, 19}};
const RawInterface kMapView{"IM2MapView", testsupport::kMapViewIid, 44, {8, 17, 18, 20, 28, 31, 39}};
const RawInterface kGeometryLib{"IM2GeometryLib", testsupport::kGeometryLibIid, 6, {}};
const RawInterface kPreferences{"IM2Preferences", testsupport::kPreferencesIid, 3, {}};
const RawInterface kIDsList{"IM2IDsList", testsupport::kIDsListIid, 6, {1, 2}};
const RawInterface kShapeList{"IM2ShapeList", testsupport::kShapeListIid, 8, {2, 5, 6, 7}};
const RawInterface kContour{"IM2Contour", testsupport::kContourIid, 10, {2, 3, 4, 8, 9}};

// In the order in which the add-on asks the host object for them.
const RawInterface* const kAttachServices[] = {&kErrorInfo,  &kAddOnManager, &kGISDatabase, &kMapProject,
                                               &kMapObjects, &kMapView,      &kGeometryLib, &kPreferences};

// The method's signature is built from the types of the arguments as passed, with no conversion to
// what the method declares. Callers must therefore pass the exact types: a 32-bit int for an
// index, and a pointer already cast to the interface. Under the 32-bit stdcall convention the
// callee removes its arguments, so a wrong number of them would also upset the stack.
template <class... Args>
HRESULT CallSlot(IUnknown* object, int slot, Args... args) {
  using Method = HRESULT(STDMETHODCALLTYPE*)(void*, Args...);
  // A COM object begins with a pointer to its method table. The object itself goes first in the
  // call, as the hidden this argument.
  void** table = *reinterpret_cast<void***>(object);
  return reinterpret_cast<Method>(table[slot + 2])(object, args...);
}

class SlotTableTest : public HostTest {
 protected:
  // Asks as machine code would, through entry 0, which is QueryInterface. A failed query is
  // reported here and yields a null pointer, so callers that go on to use it have to check.
  InterfacePtr<IUnknown> RawQuery(const RawInterface& raw) {
    InterfacePtr<IUnknown> object;
    const GUID iid = raw.Iid;
    using QueryMethod = HRESULT(STDMETHODCALLTYPE*)(void*, const GUID*, void**);
    void** table = *reinterpret_cast<void***>(host.HostObject());
    const HRESULT result = reinterpret_cast<QueryMethod>(table[0])(host.HostObject(), &iid,
                                                                   reinterpret_cast<void**>(object.Out()));
    EXPECT_EQ(result, S_OK) << raw.Name;
    return object;
  }

  // Calls every placeholder slot and expects each to say which slot it is.
  void ExpectPlaceholders(const RawInterface& raw, IUnknown* object) {
    // Stops before the table of a null object is read, which would end the whole test program
    // instead of one test.
    ASSERT_NE(object, nullptr) << raw.Name;
    for (int slot = 1; slot <= raw.SlotCount; ++slot) {
      // Real methods are left out because the call below passes no arguments, and they would read
      // parameters that were never given.
      if (std::count(raw.CalledSlots.begin(), raw.CalledSlots.end(), slot)) continue;
      EXPECT_EQ(CallSlot(object, slot), E_NOTIMPL) << raw.Name << " slot " << slot;
      // Must stop the test when it fails, since back() on an empty list is undefined.
      ASSERT_FALSE(host.Unexpected().empty());
      // Slot 4 of IM2MapObjects, for example, has to report "IM2MapObjects.Unused4". A table that
      // is one entry too long or too short gives a different number from that slot on.
      EXPECT_EQ(host.Unexpected().back(), std::string(raw.Name) + ".Unused" + std::to_string(slot));
    }
  }
};

TEST_F(SlotTableTest, HostObjectAnswersTheAttachIdentifiersInTheirOrder) {
  for (const auto* raw : kAttachServices) EXPECT_TRUE(RawQuery(*raw)) << raw->Name;
  std::vector<std::string> asked;
  // The whole journal is compared, in order, so an extra, missing or swapped query fails the test.
  for (const auto& call : host.Journal()) asked.push_back(call.Name() + " " + call.Args);
  EXPECT_EQ(asked, (std::vector<std::string>{
                       "Host.QueryInterface iid=IM2ErrorInfo", "Host.QueryInterface iid=IM2AddOnManager",
                       "Host.QueryInterface iid=IM2GISDatabase", "Host.QueryInterface iid=IM2MapProject",
                       "Host.QueryInterface iid=IM2MapObjects", "Host.QueryInterface iid=IM2MapView",
                       "Host.QueryInterface iid=IM2GeometryLib", "Host.QueryInterface iid=IM2Preferences"}));
}

TEST_F(SlotTableTest, EveryOtherSlotIsAPlaceholderThatAnswersNotImplemented) {
  // The temporary pointer lives until the end of the full expression, so the interface stays held
  // while its slots are called.
  for (const auto* raw : kAttachServices) ExpectPlaceholders(*raw, RawQuery(*raw).Get());

  const auto objects = RawQuery(kMapObjects);
  const auto view = RawQuery(kMapView);
  // These three are not services of the host object but results of its methods, so they are
  // fetched through slots: 8 of the view, 2 and 1 of the map objects. ASSERT stops the test when
  // one cannot be had.
  InterfacePtr<IUnknown> ids, shapes, contour;
  ASSERT_EQ(CallSlot(view.Get(), 8, ids.Out()), S_OK);
  ASSERT_EQ(CallSlot(objects.Get(), 2, shapes.Out()), S_OK);
  ASSERT_EQ(CallSlot(objects.Get(), 1, contour.Out()), S_OK);
  ExpectPlaceholders(kIDsList, ids.Get());
  ExpectPlaceholders(kShapeList, shapes.Get());
  ExpectPlaceholders(kContour, contour.Get());
}

// Calls each slot listed in CalledSlots once, with arguments that give a recognisable result where
// there is one, and then compares the journal.
TEST_F(SlotTableTest, EveryCalledSlotReachesItsMethod) {
  const auto errors = RawQuery(kErrorInfo);
  const auto manager = RawQuery(kAddOnManager);
  const auto project = RawQuery(kMapProject);
  const auto objects = RawQuery(kMapObjects);
  const auto view = RawQuery(kMapView);
  // The five queries above were journaled; clearing them leaves the slot calls alone for the
  // comparison at the end.
  host.ClearJournal();

  const auto source = TM2ErrorText::From("S");
  const auto message = TM2ErrorText::From("M");
  TM2ErrorText sourceRead{}, messageRead{};
  EXPECT_EQ(CallSlot(errors.Get(), 1, &source, &message), S_OK);
  EXPECT_EQ(CallSlot(errors.Get(), 2, &sourceRead, &messageRead), S_OK);
  EXPECT_EQ(messageRead.Text(), "M");

  // Any value other than null serves: the handle is only passed through and compared, never used
  // as a window.
  host.SetMainWindow(reinterpret_cast<HWND>(static_cast<std::uintptr_t>(0x1234)));
  HWND window = nullptr;
  EXPECT_EQ(CallSlot(manager.Get(), 1, &window), S_OK);
  EXPECT_EQ(reinterpret_cast<std::uintptr_t>(window), 0x1234u);

  TM2ID layer{};
  EXPECT_EQ(CallSlot(project.Get(), 6, &layer), S_OK);
  EXPECT_EQ(layer.Text(), kDefaultLayer);

  InterfacePtr<IUnknown> contour, shapes, readBack, objectShapes, found, selection;
  TM2Point point = Point(1.5, -2.5, 7);
  // Marks a byte outside the coordinates, so that reading the point back shows the whole record
  // passing through slots 4 and 8.
  point.Extra[0] = 0xAB;
  TM2Point read{};
  std::int32_t count = -1;
  EXPECT_EQ(CallSlot(objects.Get(), 1, contour.Out()), S_OK);
  EXPECT_EQ(CallSlot(contour.Get(), 4, &point), S_OK);
  EXPECT_EQ(CallSlot(contour.Get(), 9, &count), S_OK);
  EXPECT_EQ(count, 1);
  EXPECT_EQ(CallSlot(contour.Get(), 8, 0, &read), S_OK);
  EXPECT_EQ(read.Extra[0], 0xAB);
  EXPECT_EQ(CallSlot(contour.Get(), 2, &read), S_OK);
  // The contour has one point, which slot 2 has just given, so the walk is over and the answer is
  // S_FALSE.
  EXPECT_EQ(CallSlot(contour.Get(), 3, &read), S_FALSE);

  const auto style = TM2ID::From("style");
  TM2ID styleRead{};
  EXPECT_EQ(CallSlot(objects.Get(), 2, shapes.Out()), S_OK);
  EXPECT_EQ(CallSlot(shapes.Get(), 2, contour.Get(), &style), S_OK);
  EXPECT_EQ(CallSlot(shapes.Get(), 5, &count), S_OK);
  EXPECT_EQ(count, 1);
  EXPECT_EQ(CallSlot(shapes.Get(), 6, 0, readBack.Out()), S_OK);
  EXPECT_EQ(CallSlot(shapes.Get(), 7, 0, &styleRead), S_OK);
  EXPECT_EQ(styleRead.Text(), "style");

  TM2ID created{};
  // Later calls depend on this one: the identifier it writes is used to read, write and find the
  // object.
  EXPECT_EQ(CallSlot(objects.Get(), 3, &layer, shapes.Get(), &created), S_OK);
  EXPECT_EQ(CallSlot(objects.Get(), 5, &created, objectShapes.Out()), S_OK);
  EXPECT_EQ(CallSlot(objects.Get(), 7, &created, objectShapes.Get()), S_OK);
  const TM2ID anyLayer{};
  // Spans X 0 to 2 and Y -3 to 0, so it holds the object's only point, (1.5, -2.5), and the search
  // finds exactly one object.
  const TM2MapRect rect{0, -3, 2, 0};
  EXPECT_EQ(CallSlot(objects.Get(), 9, &anyLayer, -1, &rect, 0, found.Out()), S_OK);
  TM2ID foundID{};
  EXPECT_EQ(CallSlot(found.Get(), 2, &count), S_OK);
  EXPECT_EQ(count, 1);
  EXPECT_EQ(CallSlot(found.Get(), 1, 0, &foundID), S_OK);
  EXPECT_EQ(foundID.Text(), created.Text());
  TM2Semantics semantics{};
  EXPECT_EQ(CallSlot(objects.Get(), 18, &created, kM2True, &semantics), S_OK);
  // Writes back the value that slot 18 has just given; any other would be refused, so the read has
  // to come first.
  EXPECT_EQ(CallSlot(objects.Get(), 19, &created, kM2True, &semantics), S_OK);

  CountingEditor editor;
  TM2MapPoint mapPoint{};
  const TM2DrawStyle1 style1{0, 1.0, 0.001, 255};
  const TM2DrawStyle2 style2{5, 0.0, -1};
  EXPECT_EQ(CallSlot(view.Get(), 8, selection.Out()), S_OK);
  // The cast is needed because CallSlot passes the type it is given: the host expects the address
  // of the interface, not of the class.
  EXPECT_EQ(CallSlot(view.Get(), 17, static_cast<IUnknown*>(&editor)), S_OK);
  EXPECT_EQ(CallSlot(view.Get(), 18, static_cast<IUnknown*>(&editor)), S_OK);
  EXPECT_EQ(CallSlot(view.Get(), 20), S_OK);
  EXPECT_EQ(CallSlot(view.Get(), 28), S_OK);
  EXPECT_EQ(CallSlot(view.Get(), 31, 10, 20, &mapPoint), S_OK);
  EXPECT_EQ(double{mapPoint.X}, 10.0);
  EXPECT_EQ(CallSlot(view.Get(), 39, 13, 7, &style1, &style2, contour.Get()), S_OK);

  // Thirty names, one for each entry of the CalledSlots lists, in the order of the calls above. A
  // slot that is off by one may still answer S_OK, but it would leave another name here.
  EXPECT_EQ(host.JournalNames(), (std::vector<std::string>{"IM2ErrorInfo.SetError",
                                                           "IM2ErrorInfo.GetError",
                                                           "IM2AddOnManager.GetMainWindow",
                                                           "IM2MapProject.GetActiveLayerID",
                                                           "IM2MapObjects.CreateContour",
                                                           "IM2Contour.AddPoint",
                                                           "IM2Contour.GetPointCount",
                                                           "IM2Contour.GetPoint",
                                                           "IM2Contour.GetFirstPoint",
                                                           "IM2Contour.GetNextPoint",
                                                           "IM2MapObjects.CreateShapeList",
                                                           "IM2ShapeList.AddShape",
                                                           "IM2ShapeList.GetCount",
                                                           "IM2ShapeList.GetContour",
                                                           "IM2ShapeList.GetStyleID",
                                                           "IM2MapObjects.CreateObject",
                                                           "IM2MapObjects.GetObjectShapes",
                                                           "IM2MapObjects.SetObjectShapes",
                                                           "IM2MapObjects.FindObjectsInRect",
                                                           "IM2IDsList.GetCount",
                                                           "IM2IDsList.GetID",
                                                           "IM2MapObjects.ReadSemantics",
                                                           "IM2MapObjects.WriteSemantics",
                                                           "IM2MapView.GetSelection",
                                                           "IM2MapView.AttachEditor",
                                                           "IM2MapView.DetachEditor",
                                                           "IM2MapView.Refresh",
                                                           "IM2MapView.Redraw",
                                                           "IM2MapView.DeviceToMap",
                                                           "IM2MapView.DrawContour"}));
  EXPECT_TRUE(host.Unexpected().empty());
  // The detach gave back whatever the attach had taken; a reference still held would outlive the
  // editor, which stands on the stack.
  EXPECT_EQ(editor.References, 0);
}

}  // namespace
}  // namespace refhost::testing
