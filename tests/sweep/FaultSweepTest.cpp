// Every host call of a scenario failed in turn. Each scenario runs once with a healthy host,
// which gives its K counted host calls; then, for every k from 1 to K, once with call k failing
// and once with call k and every later one failing. After each run: the answer and the one
// report (or the one error box) with the host's text, no host call after the failing one but
// for the error service, the map as far as the run got and not a step further, null out
// pointers, and at the end, after detach and release, no reference held on either side.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <functional>
#include <memory>
#include <optional>
#include <ostream>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "host/M2Interfaces.h"
#include "host/M2Records.h"
#include "platform/Handle.h"
#include "platform/InterfacePtr.h"
#include "platform/MessageBox.h"
#include "platform/text.h"
#include "refhost/RefHost.h"
#include "tests/support/ClosingMessage.h"
#include "tests/support/Junk.h"
#include "tests/sweep/AddOnUnderTest.h"

namespace sweep {
namespace {

using platform::InterfacePtr;
using refhost::MapObject;
using refhost::Point;

constexpr HRESULT kInjected = static_cast<HRESULT>(0x80040200u);
constexpr char kInjectedSource[] = "Map service";
constexpr char kInjectedMessage[] = "Injected failure";
// What a checked call makes of the injected failure: the host's error text.
constexpr char kHostText[] = "Injected failure. [Map service]";

const std::string kCaption(" Утилиты ГИС (операции собъектом)"_cp1251);
const std::string kEditorSource("Редактор карты"_cp1251);
const std::string kInterfaceNotSupported("Interface not supported");
constexpr std::string_view kErrorService = "IM2ErrorInfo";

// The move and the rotation that the tool windows are given: whole numbers, so that the
// texts read the same with any decimal separator.
constexpr double kDX = 3;
constexpr double kDY = -2;
constexpr double kCentreX = 1;
constexpr double kCentreY = 2;
constexpr double kAngle = 30.0 * 3.14159265358979323846 / 180.0;
constexpr int kCopies = 2;

using testsupport::ClosingMessage;

// The failure a run was given: the number of the counted call and what the healthy run named it.
struct Fault {
  int K;
  bool AndLater;
  std::string Call;  // "IM2MapView.Redraw"
};

std::string Describe(const std::optional<Fault>& fault) {
  if (!fault) return "the healthy run";
  return "call " + std::to_string(fault->K) + " (" + fault->Call + ") failing" +
         (fault->AndLater ? " and every later one" : "");
}

// --- the map ---

TM2Point Marked(double x, double y, std::int32_t kind, std::uint8_t seed) {
  TM2Point point = Point(x, y, kind);
  for (std::uint8_t& byte : point.Extra) byte = seed++;
  return point;
}

bool MovesWithGeometry(std::int32_t kind) { return kind == 1 || kind == 2 || kind == 3; }

using PointTransform = std::function<TM2MapPoint(double x, double y, int times)>;

TM2MapPoint Moved(double x, double y, int times) { return {x + times * kDX, y + times * kDY}; }

TM2MapPoint Turned(double x, double y, int times) {
  const double angle = times * kAngle;
  const double dx = x - kCentreX;
  const double dy = y - kCentreY;
  return {kCentreX + dx * std::cos(angle) - dy * std::sin(angle),
          kCentreY + dx * std::sin(angle) + dy * std::cos(angle)};
}

MapObject Transformed(MapObject object, const PointTransform& transform, int times) {
  for (refhost::Shape& shape : object.Shapes)
    for (TM2Point& point : shape.Points) {
      if (!MovesWithGeometry(point.Kind)) continue;
      const TM2MapPoint moved = transform(point.X, point.Y, times);
      point.X = moved.X;
      point.Y = moved.Y;
    }
  return object;
}

bool Near(double actual, double expected) {
  return std::isfinite(actual) && std::fabs(actual - expected) <= 1e-9 * std::max(1.0, std::fabs(expected));
}

// The same shapes, styles, kinds and Extra bytes; coordinates within the allowance for wider
// arithmetic, and finite.
::testing::AssertionResult SameGeometry(const MapObject& actual, const MapObject& expected) {
  if (actual.Shapes.size() != expected.Shapes.size())
    return ::testing::AssertionFailure() << actual.ID << ": " << actual.Shapes.size() << " shapes";
  for (std::size_t s = 0; s < actual.Shapes.size(); ++s) {
    const auto& a = actual.Shapes[s];
    const auto& e = expected.Shapes[s];
    if (a.Style != e.Style || a.Points.size() != e.Points.size())
      return ::testing::AssertionFailure() << actual.ID << ": shape " << s << " differs";
    for (std::size_t p = 0; p < a.Points.size(); ++p) {
      const TM2Point pa = a.Points[p];
      const TM2Point pe = e.Points[p];
      if (pa.Kind != pe.Kind || std::memcmp(pa.Extra, pe.Extra, sizeof pa.Extra) != 0 || !Near(pa.X, pe.X) ||
          !Near(pa.Y, pe.Y))
        return ::testing::AssertionFailure()
               << actual.ID << ": point " << p << " of shape " << s << " is (" << pa.X << ", " << pa.Y
               << "), not (" << pe.X << ", " << pe.Y << ")";
    }
  }
  return ::testing::AssertionSuccess();
}

// --- one run of a scenario ---

class SweepRun {
 public:
  explicit SweepRun(const AddOnUnderTest& library) : library_(library) {
#ifdef _WIN32
    mainWindow_.Reset(CreateWindowExW(0, L"STATIC", L"Host", WS_POPUP | WS_VISIBLE, 0, 0, 40, 40, nullptr,
                                      nullptr, nullptr, nullptr));
    host.SetMainWindow(mainWindow_.Get());
#endif
    host.AddLayer("copies");
    host.SetActiveLayer("copies");
    // Two selected objects, the second of two shapes; points of every kind; a third object
    // nearby that nothing may touch.
    const std::string a =
        host.AddObject(refhost::kDefaultLayer,
                       {{{Marked(10, -10, 1, 1), Marked(20, -10, 1, 9), Marked(20, -20, 2, 17),
                          Marked(10, -20, 3, 25), Marked(15, -15, 7, 33)},
                         "area"}},
                       {{"name", "\"A\""}});
    const std::string b =
        host.AddObject(refhost::kDefaultLayer,
                       {{{Marked(18, -5, 2, 41), Marked(30, -5, 1, 49), Marked(24, -2, 1, 57)}, "area"},
                        {{Marked(22, -4, 1, 65), Marked(26, -4, 1, 73)}, "hole"}},
                       {{"name", "\"B\""}, {"height", "7"}});
    other =
        host.AddObject(refhost::kDefaultLayer, {{{Marked(60, -60, 1, 81), Marked(61, -61, 1, 89)}, "line"}});
    selected = {a, b};
    host.SetSelection(selected);
    for (const std::string& id : host.ObjectIDs()) before.push_back(host.Object(id));
  }

  HWND MainWindow() const { return mainWindow_.Get(); }

  void Create() { addOn = library_.Create(); }

  // The add-on object, made and attached while the host is healthy.
  void Attach() {
    Create();
    ASSERT_TRUE(addOn);
    ASSERT_EQ(addOn->Attach(host.HostObject()), S_OK);
  }

  // A tool window of the command, opened and filled in while the host is healthy.
  void Open(std::int32_t command) {
    Attach();
    ASSERT_EQ(addOn->ExecuteMacro(command, 0), S_OK);
    window = library_.LastToolWindow(MainWindow());
  }

  const MapObject& Before(const std::string& id) const {
    for (const MapObject& object : before)
      if (object.ID == id) return object;
    throw std::out_of_range(id);
  }

  // The journal's calls whose answer was S_OK, by name.
  int Succeeded(std::string_view call) const {
    int count = 0;
    for (const refhost::Call& c : journal) count += c.Name() == call && c.Result == S_OK;
    return count;
  }
  std::vector<refhost::Call> Reports() const {
    std::vector<refhost::Call> reports;
    for (const refhost::Call& c : journal)
      if (c.Name() == "IM2ErrorInfo.SetError") reports.push_back(c);
    return reports;
  }

  // Detach and release: nothing of either side may still be held.
  void Finish() {
    if (addOn) {
      EXPECT_EQ(addOn->Detach(), S_OK);
      addOn.Reset();
    }
    window.reset();
    host.DetachAllEditors();  // the host closes its map view
    EXPECT_TRUE(host.AllReleased()) << host.HeldReferencesText();
    EXPECT_TRUE(host.HeldAddOnReferences().empty());
    EXPECT_EQ(library_.CanUnloadNow(), S_OK);
  }

  refhost::Host host;
  InterfacePtr<IM2AddOn> addOn;
  std::unique_ptr<ToolWindow> window;
  std::vector<std::string> selected;
  std::string other;
  std::vector<MapObject> before;

  // What the swept part did.
  std::vector<refhost::Call> journal;
  HRESULT result = S_OK;
  std::vector<refhost::TBox> boxes;
  void* out = nullptr;

 private:
  const AddOnUnderTest& library_;
  platform::TWindowHandle mainWindow_;
};

// --- what must hold after a failure ---

// The report that a method the host called makes of a failure: one SetError with the source
// and the message, and the host's error service holding them.
void ExpectOneReport(const SweepRun& run, const std::string& source, const std::string& message) {
  const auto reports = run.Reports();
  ASSERT_EQ(reports.size(), 1u);
  EXPECT_EQ(run.host.Error(), (refhost::ErrorPair{source, message}));
}

void ExpectNoReport(const SweepRun& run) {
  EXPECT_TRUE(run.Reports().empty());
  EXPECT_NE(run.host.Error().Source, kCaption);
  EXPECT_NE(run.host.Error().Source, kEditorSource);
}

// After the failing call only the error service is called: its text is read, the report made.
void ExpectNothingCalledAfter(const SweepRun& run, const Fault& fault) {
  int counted = 0;
  bool failed = false;
  for (const refhost::Call& call : run.journal) {
    if (call.Interface == kErrorService) continue;
    if (failed) {
      ADD_FAILURE() << call.Name() << " was called after the failing " << fault.Call;
      return;
    }
    failed = ++counted == fault.K;
  }
  EXPECT_TRUE(failed) << "the run made fewer calls than before";
}

// A run of a tool window that failed: one error box with the host's text and no closing
// message; then the window still works with the host healthy again.
void ExpectErrorBoxThenAWorkingWindow(SweepRun& run, int created, int changed) {
  ASSERT_EQ(run.boxes.size(), 1u);
  EXPECT_EQ(run.boxes[0].Text, platform::MessageWithFullStop(kHostText));
  EXPECT_TRUE(run.Reports().empty()) << "a window shows its errors; it does not report them";
  run.host.ClearFaults();
  const auto again = run.window->Execute();
  ASSERT_EQ(again.size(), 1u);
  EXPECT_EQ(again[0].Text, ClosingMessage(created, changed));
}

// In place: the first objects of the selection as the run wrote them, the others untouched.
void ExpectWrittenInPlace(const SweepRun& run, const PointTransform& transform) {
  const int written = run.Succeeded("IM2MapObjects.SetObjectShapes");
  for (std::size_t i = 0; i < run.selected.size(); ++i) {
    const MapObject& source = run.Before(run.selected[i]);
    const MapObject expected = static_cast<int>(i) < written ? Transformed(source, transform, 1) : source;
    EXPECT_TRUE(SameGeometry(run.host.Object(run.selected[i]), expected)) << "object " << i;
    EXPECT_EQ(run.host.Object(run.selected[i]).Data, source.Data);
  }
  EXPECT_TRUE(SameGeometry(run.host.Object(run.other), run.Before(run.other)));
  EXPECT_EQ(run.host.ObjectIDs().size(), run.before.size()) << "nothing is made in place";
}

// As copies: the chains in order, each copy whole, in the layer for new objects, with the
// source's attribute data; the sources untouched. Only a copy whose attribute data failed to
// be written lacks them.
void ExpectCopies(const SweepRun& run, const PointTransform& transform, const std::optional<Fault>& fault) {
  const auto ids = run.host.ObjectIDs();
  ASSERT_GE(ids.size(), run.before.size());
  const std::size_t made = ids.size() - run.before.size();
  EXPECT_EQ(static_cast<int>(made), run.Succeeded("IM2MapObjects.CreateObject"));
  ASSERT_LE(made, run.selected.size() * kCopies);
  for (std::size_t j = 0; j < made; ++j) {
    const MapObject& source = run.Before(run.selected[j / kCopies]);
    const MapObject copy = run.host.Object(ids[run.before.size() + j]);
    EXPECT_TRUE(SameGeometry(copy, Transformed(source, transform, static_cast<int>(j % kCopies) + 1)))
        << "copy " << j;
    EXPECT_EQ(copy.Layer, "copies");
    const bool dataFailed = fault && fault->Call == "IM2MapObjects.WriteSemantics" && j + 1 == made;
    EXPECT_EQ(copy.Data, dataFailed ? refhost::Attributes{} : source.Data) << "copy " << j;
  }
  for (const MapObject& object : run.before)
    EXPECT_TRUE(SameGeometry(run.host.Object(object.ID), object)) << "a source changed";
}

// --- the scenarios ---

struct Scenario {
  const char* Name;
  std::function<void(SweepRun&)> Prepare;  // with the host healthy
  std::function<void(SweepRun&)> Act;      // the swept part
  std::function<void(SweepRun&, const std::optional<Fault>&)> Check;
};

void PrintTo(const Scenario& scenario, std::ostream* out) { *out << scenario.Name; }

// The calls of the point selector's search whose result is not checked, and which it goes on
// after: a failure of these passes quietly.
const std::set<std::string> kUncheckedSearchCalls = {"IM2IDsList.GetCount", "IM2IDsList.GetID",
                                                     "IM2ShapeList.GetContour", "IM2Contour.GetFirstPoint",
                                                     "IM2Contour.GetNextPoint"};

void ToolWindowScenario(std::vector<Scenario>& scenarios, const char* name, std::int32_t command, bool copies,
                        PointTransform transform) {
  const bool rotate = command == 2;
  scenarios.push_back({name,
                       [=](SweepRun& run) {
                         run.Open(command);
                         if (!run.window) return;
                         run.window->Type("X", rotate ? "1" : "3");
                         run.window->Type("Y", rotate ? "2" : "-2");
                         if (rotate) run.window->Type("Угол"_cp1251, "30 0 0");
                         if (copies) run.window->SetCopies(kCopies, true);
                       },
                       [](SweepRun& run) { run.boxes = run.window->Execute(); },
                       [=](SweepRun& run, const std::optional<Fault>& fault) {
                         const int objects = static_cast<int>(run.selected.size());
                         const int created = copies ? objects * kCopies : 0;
                         const int changed = copies ? 0 : objects;
                         if (copies)
                           ExpectCopies(run, transform, fault);
                         else
                           ExpectWrittenInPlace(run, transform);
                         if (!fault) {
                           ASSERT_EQ(run.boxes.size(), 1u);
                           EXPECT_EQ(run.boxes[0].Text, ClosingMessage(created, changed));
                           return;
                         }
                         ExpectNothingCalledAfter(run, *fault);
                         ExpectErrorBoxThenAWorkingWindow(run, created, changed);
                       }});
}

std::vector<Scenario> Scenarios() {
  std::vector<Scenario> scenarios;
  scenarios.push_back({"Attach", [](SweepRun& run) { run.Create(); },
                       [](SweepRun& run) { run.result = run.addOn->Attach(run.host.HostObject()); },
                       [](SweepRun& run, const std::optional<Fault>& fault) {
                         if (!fault) {
                           EXPECT_EQ(run.result, S_OK);
                           EXPECT_EQ(run.host.EditorCount(), 1u);
                           return;
                         }
                         EXPECT_EQ(run.result, E_FAIL);
                         ExpectNothingCalledAfter(run, *fault);
                         EXPECT_EQ(run.host.EditorCount(), 0u) << "no point selector is left attached";
                         if (fault->K == 1)
                           ExpectNoReport(run);  // the error service itself was not given
                         else
                           ExpectOneReport(
                               run, kCaption,
                               fault->Call == "Host.QueryInterface" ? kInterfaceNotSupported : kHostText);
                         run.host.ClearFaults();
                         EXPECT_EQ(run.addOn->Attach(run.host.HostObject()), S_OK);
                         EXPECT_EQ(run.host.EditorCount(), 1u) << "a new point selector is attached";
                       }});
  scenarios.push_back({"GetMacrosAndTheList", [](SweepRun& run) { run.Attach(); },
                       [](SweepRun& run) {
                         run.out = testsupport::Junk();
                         run.result = run.addOn->GetMacros(reinterpret_cast<IM2MacroAttrsList**>(&run.out));
                         auto list =
                             InterfacePtr<IM2MacroAttrsList>::Adopt(static_cast<IM2MacroAttrsList*>(run.out));
                         std::int32_t count = 0;
                         if (list) {
                           EXPECT_EQ(list->GetCount(&count), S_OK);
                         }
                         ASSERT_EQ(count, 2);
                         for (std::int32_t i = 0; i < count; ++i) {
                           TM2MacroAttrs record{};
                           EXPECT_EQ(list->GetItem(i, &record), S_OK);
                           EXPECT_EQ(record.ID, i + 1);
                         }
                       },
                       [](SweepRun& run, const std::optional<Fault>&) { EXPECT_EQ(run.result, S_OK); }});
  ToolWindowScenario(scenarios, "MoveInPlace", 1, false, Moved);
  ToolWindowScenario(scenarios, "MoveAsCopiesWithSemantics", 1, true, Moved);
  ToolWindowScenario(scenarios, "RotateInPlace", 2, false, Turned);
  ToolWindowScenario(scenarios, "RotateAsCopiesWithSemantics", 2, true, Turned);
  scenarios.push_back(
      {"ClickOfTheMapEditor", [](SweepRun& run) { run.Attach(); },
       [](SweepRun& run) {
         run.result = run.host.MouseDown(0, 0, TPoint{11, 11});
       },
       [](SweepRun& run, const std::optional<Fault>& fault) {
         const auto drawn = run.host.DrawnContours();
         const auto firstShape = [&](const std::string& id) {
           return run.host.Object(id).Shapes.at(0).Points;
         };
         if (!fault) {
           EXPECT_EQ(run.result, S_OK);
           ASSERT_EQ(drawn.size(), 1u);
           const auto nearest = firstShape(run.selected[0]);
           ASSERT_EQ(drawn[0].Points.size(), nearest.size());
           EXPECT_EQ(std::memcmp(drawn[0].Points.data(), nearest.data(), nearest.size() * sizeof(TM2Point)),
                     0)
               << "the contour of the nearest vertex is marked";
           return;
         }
         if (fault->Call == "IM2MapView.Redraw" || fault->Call == "IM2MapView.DeviceToMap") {
           EXPECT_EQ(run.result, E_FAIL);
           ExpectNothingCalledAfter(run, *fault);
           ExpectOneReport(run, kEditorSource, kHostText);
           EXPECT_TRUE(drawn.empty());
           return;
         }
         // A failure in the search or the marking is swallowed.
         EXPECT_EQ(run.result, S_OK);
         ExpectNoReport(run);
         const bool walk =
             fault->Call == "IM2Contour.GetFirstPoint" || fault->Call == "IM2Contour.GetNextPoint";
         if (!kUncheckedSearchCalls.count(fault->Call)) ExpectNothingCalledAfter(run, *fault);
         if (!walk) {
           EXPECT_TRUE(drawn.empty()) << "nothing is marked";
           return;
         }
         // An ended walk leaves the search to the points it read: what it marks is a first
         // shape.
         ASSERT_LE(drawn.size(), 1u);
         if (drawn.empty()) return;
         bool known = false;
         for (const std::string& id : run.host.ObjectIDs())
           known = known || std::memcmp(drawn[0].Points.data(), firstShape(id).data(),
                                        std::min(drawn[0].Points.size(), firstShape(id).size()) *
                                            sizeof(TM2Point)) == 0;
         EXPECT_TRUE(known) << "the marked contour is no object's first shape";
       }});
  scenarios.push_back({"GetContextMacros", [](SweepRun& run) { run.Attach(); },
                       [](SweepRun& run) {
                         run.out = testsupport::Junk();
                         ASSERT_NE(run.host.Editor(), nullptr);
                         run.result = run.host.Editor()->GetContextMacros(
                             reinterpret_cast<IM2ContextMacroAttrsList**>(&run.out), TPoint{1, 1});
                       },
                       [](SweepRun& run, const std::optional<Fault>& fault) {
                         auto list = InterfacePtr<IM2ContextMacroAttrsList>::Adopt(
                             static_cast<IM2ContextMacroAttrsList*>(run.out));
                         if (!fault) {
                           EXPECT_EQ(run.result, S_OK);
                           std::int32_t count = 0;
                           ASSERT_TRUE(list);
                           EXPECT_EQ(list->GetCount(&count), S_OK);
                           EXPECT_EQ(count, 3);
                           return;
                         }
                         list.Detach();  // junk or null, never the add-on's
                         EXPECT_EQ(run.result, E_FAIL);
                         EXPECT_EQ(run.out, nullptr);
                         ExpectNothingCalledAfter(run, *fault);
                         ExpectOneReport(run, kEditorSource, kHostText);
                       }});
  scenarios.push_back({"Detach", [](SweepRun& run) { run.Open(1); },
                       [](SweepRun& run) { run.result = run.addOn->Detach(); },
                       [](SweepRun& run, const std::optional<Fault>&) { EXPECT_EQ(run.result, S_OK); }});
  return scenarios;
}

// --- the sweep ---

class FaultSweep : public ::testing::TestWithParam<Scenario> {
 protected:
  // One run; the names of the counted calls it made.
  std::vector<std::string> RunOnce(const std::optional<Fault>& fault) {
    SCOPED_TRACE(Describe(fault));
    SweepRun run(library_);
    const Scenario& scenario = GetParam();
    scenario.Prepare(run);
    std::vector<std::string> counted;
    if (::testing::Test::HasFatalFailure()) return counted;
    run.host.ClearJournal();
    run.host.ResetCallCount();
    if (fault) run.host.FailFromCall(fault->K, fault->AndLater, kInjected, kInjectedSource, kInjectedMessage);
    scenario.Act(run);
    run.host.ClearFaults();
    run.journal = run.host.Journal();
    for (const refhost::Call& call : run.journal)
      if (call.Interface != kErrorService) counted.push_back(call.Name());
    scenario.Check(run, fault);
    run.host.ClearFaults();
    run.Finish();
    return counted;
  }

  AddOnUnderTest library_;
};

TEST_P(FaultSweep, EveryHostCallFailedInTurn) {
  const std::vector<std::string> calls = RunOnce(std::nullopt);
  ASSERT_FALSE(HasFailure()) << "the healthy run fails";
  for (int k = 1; k <= static_cast<int>(calls.size()); ++k)
    for (const bool andLater : {false, true}) {
      RunOnce(Fault{k, andLater, calls[k - 1]});
      if (HasFailure()) return;  // the first failing run tells the story
    }
  RecordProperty("HostCalls", static_cast<int>(calls.size()));
  std::printf("[ SWEEP    ] %s: K = %d, %d runs\n", GetParam().Name, static_cast<int>(calls.size()),
              1 + 2 * static_cast<int>(calls.size()));
}

INSTANTIATE_TEST_SUITE_P(Scenarios, FaultSweep, ::testing::ValuesIn(Scenarios()),
                         [](const ::testing::TestParamInfo<Scenario>& info) {
                           return std::string(info.param.Name);
                         });

}  // namespace
}  // namespace sweep
