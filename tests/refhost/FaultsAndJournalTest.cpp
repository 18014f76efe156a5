// Injected faults, the journal of calls, and the answer to bad input from the add-on.
#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "HostTestSupport.h"

namespace refhost::testing {
namespace {

// The cast is needed because the literal is unsigned and too large for a positive HRESULT. The
// value is the standard E_ABORT, distinct from E_FAIL, so a test that injects both can tell which
// rule answered.
constexpr HRESULT kAborted = static_cast<HRESULT>(0x80004004u);

using FaultTest = HostTest;

// The count of 2 starts where FailCall is called. For each method the sequence is one good call
// before the fault, then S_OK, E_OUTOFMEMORY and S_OK again.
TEST_F(FaultTest, KthCallCountedFromNowFailsOnceWithItsTexts) {
  host.SetSelection({"7"});
  InterfacePtr<IM2IDsList> ids;
  ASSERT_EQ(host.Service<IM2MapView>()->GetSelection(ids.Out()), S_OK);
  const auto contour = NewContour({Point(0, 0)});
  TM2ErrorText source{}, message{};
  TM2Point point{};
  std::int32_t count = 0;
  // The four methods belong to a list, a contour, the error service and the host object, so a
  // fault chosen by name is shown to reach different kinds of object. GetError is included because
  // it can fail by name, although faults set by call number pass it over.
  const std::pair<const char*, std::function<HRESULT()>> calls[] = {
      {"IM2IDsList.GetCount", [&] { return ids->GetCount(&count); }},
      {"IM2Contour.GetFirstPoint", [&] { return contour->GetFirstPoint(&point); }},
      {"IM2ErrorInfo.GetError", [&] { return host.ErrorInfo()->GetError(&source, &message); }},
      {"Host.QueryInterface", [&] { return Query<IM2MapView>() ? S_OK : E_NOINTERFACE; }},
  };
  for (const auto& [method, call] : calls) {
    ASSERT_EQ(call(), S_OK) << method;  // before the fault is set: not counted
    // Empty texts here let the check after the first call prove that a waiting fault leaves the
    // error alone until it fires.
    host.SetError("", "");
    host.FailCall(method, 2, E_OUTOFMEMORY, "Source", "Message");
    EXPECT_EQ(call(), S_OK) << method;
    EXPECT_EQ(host.Error(), (ErrorPair{"", ""})) << method;
    // Query gives back only a pointer, and the lambda turns an empty one into E_NOINTERFACE, which
    // would hide the injected code. The direct call shows the real result and also that the junk
    // in the out pointer is replaced by null.
    if (std::string_view(method) == "Host.QueryInterface") {
      void* object = Junk<void>();
      EXPECT_EQ(host.HostObject()->QueryInterface(IM2MapView::Iid, &object), E_OUTOFMEMORY);
      EXPECT_EQ(object, nullptr);
    } else {
      EXPECT_EQ(call(), E_OUTOFMEMORY) << method;
    }
    // The journal must be read before another call is made, since its last entry is taken to be
    // the failed call. The assertion guards back(), which is undefined on an empty vector.
    ASSERT_FALSE(host.Journal().empty()) << method;
    EXPECT_EQ(host.Journal().back().Result, E_OUTOFMEMORY) << method;
    EXPECT_EQ(host.Error(), (ErrorPair{"Source", "Message"})) << method;
    EXPECT_EQ(call(), S_OK) << method << ": the fault is spent";
  }
}

TEST_F(FaultTest, NumberedCallsCountEveryCallButTheErrorServicesAndFailFromTheNth) {
  auto* view = host.Service<IM2MapView>();
  TM2ErrorText source{}, message{};
  // GetError runs between the redraws on purpose. If it were counted, the second Redraw would be
  // call 3, and a fault set for call 2 would hit the error service instead.
  const auto calls = [&] {
    std::vector<HRESULT> results;
    for (int i = 0; i < 4; ++i) {
      results.push_back(view->Redraw());
      EXPECT_EQ(host.ErrorInfo()->GetError(&source, &message), S_OK) << "the error service never fails";
    }
    return results;
  };
  host.ResetCallCount();
  // This run without faults gives the baseline, and its four redraws are the first term of the sum
  // at the end of the test.
  EXPECT_EQ(calls(), (std::vector<HRESULT>{S_OK, S_OK, S_OK, S_OK}));
  EXPECT_EQ(host.CallCount(), 4) << "the error service's calls are not counted";

  // With AndLater false only call 2 of the four fails. With it true, calls 2, 3 and 4 fail,
  // because the rule stays in force once it is reached.
  const struct {
    bool AndLater;
    std::vector<HRESULT> Results;
  } cases[] = {{false, {S_OK, kAborted, S_OK, S_OK}}, {true, {S_OK, kAborted, kAborted, kAborted}}};
  for (const auto& c : cases) {
    host.ResetCallCount();
    host.SetError("", "");
    host.FailFromCall(2, c.AndLater, kAborted, "Source", "Message");
    EXPECT_EQ(calls(), c.Results) << c.AndLater;
    EXPECT_EQ(host.Error(), (ErrorPair{"Source", "Message"}));
    // A rule that covers later calls does not wear out, so without this the Redraw below would
    // fail in the second case.
    host.ClearFaults();
    EXPECT_EQ(view->Redraw(), S_OK) << "cleared";
  }
  // The baseline did 4 redraws. The first case did 3 of its four and one more after clearing, the
  // second did 1 and one more, so 10 in all.
  EXPECT_EQ(host.RedrawCount(), 4 + (3 + 1) + (1 + 1)) << "a failed call does nothing";
}

// A call that fails by one rule still counts for the other. The rules for calls 1 and 3 are set
// together, so the first Redraw uses up the first rule and is also call 1 of the second, which
// then fires on the third Redraw and not on the fourth.
TEST_F(FaultTest, SeveralRulesOnOneMethodEachCountFromTheirOwnStart) {
  auto* view = host.Service<IM2MapView>();
  host.FailCall("IM2MapView.Redraw", 1, E_FAIL);
  host.FailCall("IM2MapView.Redraw", 3, kAborted);
  EXPECT_EQ(view->Redraw(), E_FAIL);
  EXPECT_EQ(view->Redraw(), S_OK);
  EXPECT_EQ(view->Redraw(), kAborted);
  EXPECT_EQ(view->Redraw(), S_OK);
  EXPECT_EQ(host.RedrawCount(), 2) << "a failed call does nothing";
}

TEST_F(FaultTest, EveryCallFailsUntilTheFaultsAreCleared) {
  auto* objects = host.Service<IM2MapObjects>();
  host.FailEvery("IM2MapObjects.CreateContour", E_FAIL, "Map", "No memory for contours");
  for (int i = 0; i < 3; ++i) {
    // The pointer starts as junk on each turn, so null afterwards can only come from the failing
    // call itself.
    auto* contour = Junk<IM2Contour>();
    EXPECT_EQ(objects->CreateContour(&contour), E_FAIL);
    EXPECT_EQ(contour, nullptr);
  }
  EXPECT_EQ(host.Error().Message, "No memory for contours");
  host.ClearFaults();
  // NewContour checks for S_OK itself, and its temporary result is released at the end of the
  // statement, so nothing is left for TearDown to report.
  EXPECT_TRUE(NewContour({}));
}

TEST_F(FaultTest, FaultWithoutTextsLeavesTheErrorThatIsThere) {
  host.SetError("old source", "old message");
  host.FailEvery("IM2MapView.Refresh", E_FAIL);
  // The overload without texts changes only the result. A caller that reads the error service
  // after such a failure finds the older pair, as it would with a host method that fails silently.
  EXPECT_EQ(host.Service<IM2MapView>()->Refresh(), E_FAIL);
  EXPECT_EQ(host.Error(), (ErrorPair{"old source", "old message"}));
}

// Both codes are non-negative and so count as success under the COM convention. The injection does
// not turn them into failures or into S_OK, which lets a test try callers that compare with S_OK
// exactly.
TEST_F(FaultTest, InjectedSuccessCodeIsAnsweredAsItIs) {
  host.FailCall("IM2MapView.Redraw", 1, S_FALSE);
  host.FailCall("IM2MapView.Refresh", 1, 0x7FFF);
  EXPECT_EQ(host.Service<IM2MapView>()->Redraw(), S_FALSE);
  EXPECT_EQ(host.Service<IM2MapView>()->Refresh(), 0x7FFF);
}

using JournalTest = HostTest;

TEST_F(JournalTest, RecordsEachCallWithItsArgumentsObjectAndResult) {
  const auto id = host.AddObject(kDefaultLayer, {{{Point(1, 1)}, "s"}});
  auto* objects = host.Service<IM2MapObjects>();
  const TM2ID anyLayer{};
  const TM2MapRect rect{-0.5, -10, 10, 2.25};
  InterfacePtr<IM2IDsList> ids;
  // The zeroed layer identifier reads as empty text, which searches all layers. The rectangle
  // holds the point (1, 1), so the list has one identifier and index 3 below is out of range.
  ASSERT_EQ(objects->FindObjectsInRect(&anyLayer, -1, &rect, 0, ids.Out()), S_OK);
  TM2ID read{};
  EXPECT_EQ(ids->GetID(3, &read), E_INVALIDARG);
  const auto object = TM2ID::From(id);
  TM2Semantics semantics{};
  ASSERT_EQ(objects->ReadSemantics(&object, kM2True, &semantics), S_OK);

  const auto& journal = host.Journal();
  // Only interface calls are recorded: AddObject and Service leave no entry, so the three calls
  // above are the whole journal.
  ASSERT_EQ(journal.size(), 3u);
  EXPECT_EQ(journal[0].Name(), "IM2MapObjects.FindObjectsInRect");
  EXPECT_EQ(journal[0].Args, "layer=\"\", mask=-1, rect=(-0.5, -10, 10, 2.25), options=0");
  EXPECT_EQ(journal[0].Object, "IM2MapObjects");
  EXPECT_EQ(journal[1].Name(), "IM2IDsList.GetID");
  EXPECT_EQ(journal[1].Args, "index=3");
  // Lists carry a number after the interface name because several may exist at once, while a
  // service is named by its interface alone.
  EXPECT_EQ(journal[1].Object, "IM2IDsList#1");
  EXPECT_EQ(journal[1].Result, E_INVALIDARG);
  // The flag is written as its number, so kM2True appears as -1. The semantics value is an output
  // and is left out of the arguments, like the identifier read by GetID above.
  EXPECT_EQ(journal[2].Args, "object=\"1\", flag=-1");

  host.ClearJournal();
  EXPECT_TRUE(host.Journal().empty());
}

TEST_F(JournalTest, ErrorServiceCallsAreJournaledToo) {
  const auto source = TM2ErrorText::From("Список макросов"_cp1251);
  const auto message = TM2ErrorText::From("bad");
  TM2ErrorText out{};
  ASSERT_EQ(host.ErrorInfo()->SetError(&source, &message), S_OK);
  // One buffer serves for both outputs, since only the record of the call matters here and not the
  // texts read.
  ASSERT_EQ(host.ErrorInfo()->GetError(&out, &out), S_OK);
  ASSERT_EQ(host.JournalNames(),
            (std::vector<std::string>{"IM2ErrorInfo.SetError", "IM2ErrorInfo.GetError"}));
  // The Cyrillic text is expected in the very bytes that were passed in, so the journal neither
  // converts nor escapes it.
  EXPECT_EQ(host.Journal()[0].Args,
            "source=\"" + std::string("Список макросов"_cp1251) + "\", message=\"bad\"");
}

TEST_F(JournalTest, SwitchedOffItRecordsNothingButUnexpectedCallsAndFaultsStillWork) {
  host.SetJournalling(false);
  host.FailCall("IM2MapView.Redraw", 1, E_FAIL);
  EXPECT_EQ(host.Service<IM2MapView>()->Redraw(), E_FAIL);
  // The answer E_NOTIMPL and the entry in Unexpected do not depend on the journal, so a test that
  // switches it off for speed or size still learns of such calls.
  EXPECT_EQ(host.Service<IM2Preferences>()->Unused2(), E_NOTIMPL);
  EXPECT_TRUE(host.Journal().empty());
  EXPECT_EQ(host.Unexpected(), std::vector<std::string>{"IM2Preferences.Unused2"});
}

// With the journal off and no fault set, the point calls are answered without a record: they
// must answer, count and fail all the same, and a fault set later must still reach them.
TEST(JournalOff, PointCallsAnswerCountAndFailAsWithTheJournalOn) {
  // Everything observable from one run, gathered so that the two runs can be compared field by
  // field. Xs takes the point's X after every call, failed ones included, so a failed call that
  // changed the point in one run only would show.
  struct Seen {
    std::vector<HRESULT> Results;
    std::vector<double> Xs;
    int Counted;
    ErrorPair Error;
    std::vector<std::string> ReferenceFaults;
  };
  const auto calls = [](bool journal) {
    Host host;
    host.SetJournalling(journal);
    Seen seen;
    IM2Contour* contour = nullptr;
    EXPECT_EQ(host.Service<IM2MapObjects>()->CreateContour(&contour), S_OK);
    // Creating the contour is left out of the count, which then covers the fourteen calls up to
    // ClearFaults.
    host.ResetCallCount();
    TM2Point point = Point(1, 2, 7);
    auto keep = [&](HRESULT result) {
      seen.Results.push_back(result);
      seen.Xs.push_back(double{point.X});
    };
    keep(contour->AddPoint(&point));
    point = Point(3, 4);
    keep(contour->AddPoint(&point));
    keep(contour->AddPoint(nullptr));
    keep(contour->GetPoint(1, &point));
    keep(contour->GetPoint(2, &point));
    keep(contour->GetPoint(-1, &point));
    keep(contour->GetPoint(0, nullptr));
    // The walk gives X = 1, then 3, then S_FALSE at the end. Reading the first point overwrites
    // the 3 left by the earlier calls, so the 3 checked later at index 8 really comes from
    // GetNextPoint.
    keep(contour->GetFirstPoint(&point));
    keep(contour->GetNextPoint(&point));
    keep(contour->GetNextPoint(&point));
    keep(contour->GetNextPoint(nullptr));
    host.FailCall("IM2Contour.GetPoint", 1, E_FAIL, "Map", "Failed");
    keep(contour->GetPoint(0, &point));
    keep(contour->GetPoint(0, &point));  // the fault is spent
    // Number 1 means the next call from here, although thirteen have been counted since the reset
    // and the count is not reset again.
    host.FailFromCall(1, false, kAborted, "", "");
    keep(contour->AddPoint(&point));
    host.ClearFaults();
    seen.Counted = host.CallCount();
    seen.Error = host.Error();
    // This drops the only reference. The host must still answer the three calls that follow, with
    // E_UNEXPECTED and a reference fault for each, so the pointer is kept raw to control the
    // moment of release.
    EXPECT_EQ(contour->Release(), 0u);
    keep(contour->GetPoint(0, &point));
    keep(contour->GetNextPoint(&point));
    keep(contour->AddPoint(&point));
    seen.ReferenceFaults = host.ReferenceFaults();
    return seen;
  };
  const Seen journalled = calls(true);
  const Seen quiet = calls(false);
  EXPECT_EQ(quiet.Results, journalled.Results);
  EXPECT_EQ(quiet.Xs, journalled.Xs);
  EXPECT_EQ(quiet.Counted, journalled.Counted);
  EXPECT_EQ(quiet.Error, journalled.Error);
  EXPECT_EQ(quiet.ReferenceFaults, journalled.ReferenceFaults);
  // Equal runs could both be wrong in the same way, so the journalled one is also held against
  // fixed values. The last three results are the calls after Release.
  EXPECT_EQ(journalled.Results, (std::vector<HRESULT>{S_OK, S_OK, E_POINTER, S_OK, E_INVALIDARG, E_INVALIDARG,
                                                      E_POINTER, S_OK, S_OK, S_FALSE, E_POINTER, E_FAIL, S_OK,
                                                      kAborted, E_UNEXPECTED, E_UNEXPECTED, E_UNEXPECTED}));
  EXPECT_EQ(journalled.Xs[3], 3.0);
  EXPECT_EQ(journalled.Xs[8], 3.0) << "the walk's second point";
  EXPECT_EQ(journalled.Counted, 14) << "every call but the error service's";
  EXPECT_EQ(journalled.ReferenceFaults.size(), 3u);
}

TEST_F(JournalTest, SuccessfulShapeWritesAndCreationsAreCountedPerObjectWithTheJournalOff) {
  host.SetJournalling(false);
  auto* objects = host.Service<IM2MapObjects>();
  host.AddObject(kDefaultLayer, {});
  host.AddObject(kDefaultLayer, {});
  const auto shapes = ShapesOf("1");
  const auto layer = TM2ID::From(kDefaultLayer);
  const auto noLayer = TM2ID::From("none");
  TM2ID made{};
  // Object 9 does not exist, so its write fails and is not counted. The counts follow the order of
  // first writing: 2 comes before 1, and its second write raises its count to 2.
  for (const char* id : {"2", "1", "2", "9"}) {
    const auto object = TM2ID::From(id);
    EXPECT_EQ(objects->SetObjectShapes(&object, shapes.Get()), id == std::string("9") ? E_INVALIDARG : S_OK);
  }
  // The injected failure on object 1 must not raise its count either, so one successful write
  // remains for it in the check below.
  host.FailCall("IM2MapObjects.SetObjectShapes", 1, E_FAIL);
  const auto first = TM2ID::From("1");
  EXPECT_EQ(objects->SetObjectShapes(&first, shapes.Get()), E_FAIL);
  EXPECT_EQ(objects->CreateObject(&noLayer, shapes.Get(), &made), E_INVALIDARG);
  EXPECT_EQ(objects->CreateObject(&layer, shapes.Get(), &made), S_OK);
  EXPECT_EQ(host.WrittenObjects(), (std::vector<std::pair<std::string, int>>{{"2", 2}, {"1", 1}}));
  EXPECT_EQ(host.CreatedObjects(), (std::vector<std::pair<std::string, int>>{{"3", 1}}));
  EXPECT_TRUE(host.Journal().empty());
  host.ClearWrites();
  EXPECT_EQ(objects->SetObjectShapes(&first, shapes.Get()), S_OK);
  EXPECT_EQ(host.WrittenObjects(), (std::vector<std::pair<std::string, int>>{{"1", 1}}));
  EXPECT_TRUE(host.CreatedObjects().empty());
}

TEST_F(JournalTest, NullArgumentsAreRefusedWithEPointerAndJournaled) {
  auto* objects = host.Service<IM2MapObjects>();
  auto* view = host.Service<IM2MapView>();
  const auto id = TM2ID::From(host.AddObject(kDefaultLayer, {}));
  const auto contour = NewContour({});
  const auto shapes = ShapesOf(id.Text());
  const TM2MapRect rect{};
  const TM2DrawStyle1 style1{};
  const TM2DrawStyle2 style2{};
  TM2Semantics semantics{};
  // The setup calls above are journaled too. Clearing them makes the first check for a non-empty
  // journal depend on the refused call.
  host.ClearJournal();
  // The null check comes before other checks. CreateObject and FindObjectsInRect get an object's
  // identifier in the layer's place, and GetNextPoint walks an empty contour, yet the answer is
  // E_POINTER and not E_INVALIDARG or S_FALSE.
  const std::pair<const char*, std::function<HRESULT()>> calls[] = {
      {"IM2MapObjects.CreateContour", [&] { return objects->CreateContour(nullptr); }},
      {"IM2MapObjects.CreateObject", [&] { return objects->CreateObject(&id, nullptr, nullptr); }},
      {"IM2MapObjects.GetObjectShapes", [&] { return objects->GetObjectShapes(nullptr, nullptr); }},
      {"IM2MapObjects.SetObjectShapes", [&] { return objects->SetObjectShapes(&id, nullptr); }},
      {"IM2MapObjects.FindObjectsInRect",
       [&] { return objects->FindObjectsInRect(&id, -1, &rect, 0, nullptr); }},
      {"IM2MapObjects.ReadSemantics", [&] { return objects->ReadSemantics(&id, kM2True, nullptr); }},
      {"IM2MapObjects.WriteSemantics", [&] { return objects->WriteSemantics(nullptr, kM2True, &semantics); }},
      {"IM2MapView.GetSelection", [&] { return view->GetSelection(nullptr); }},
      {"IM2MapView.DrawContour", [&] { return view->DrawContour(13, 7, &style1, &style2, nullptr); }},
      {"IM2MapView.DrawContour", [&] { return view->DrawContour(13, 7, nullptr, &style2, contour.Get()); }},
      {"IM2MapProject.GetActiveLayerID",
       [&] { return host.Service<IM2MapProject>()->GetActiveLayerID(nullptr); }},
      {"IM2AddOnManager.GetMainWindow",
       [&] { return host.Service<IM2AddOnManager>()->GetMainWindow(nullptr); }},
      {"IM2ShapeList.AddShape", [&] { return shapes->AddShape(contour.Get(), nullptr); }},
      {"IM2ShapeList.GetCount", [&] { return shapes->GetCount(nullptr); }},
      {"IM2Contour.AddPoint", [&] { return contour->AddPoint(nullptr); }},
      {"IM2Contour.GetNextPoint", [&] { return contour->GetNextPoint(nullptr); }},
  };
  for (const auto& [method, call] : calls) {
    EXPECT_EQ(call(), E_POINTER) << method;
    ASSERT_FALSE(host.Journal().empty()) << method;
    // The name is compared as well as the result, because the entry before it also ends in
    // E_POINTER and would pass for this one if the call were not recorded.
    EXPECT_EQ(host.Journal().back().Name(), method);
    EXPECT_EQ(host.Journal().back().Result, E_POINTER) << method;
  }
  EXPECT_TRUE(host.DrawnContours().empty());
}

}  // namespace
}  // namespace refhost::testing
