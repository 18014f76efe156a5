// The runs of the move and rotate windows and the map editor's click, natively over the
// reference host with its journal off, each beside its floor: the bare host calls that the run
// has to make (OperationFloors.h). Four operations (a move and a turn in place, a chain of ten
// copies, the click) at 10^4 to 10^7 points, in 10 objects or in objects of 100 points. Each
// case reports ns_per_point, and the run its ratio to the floor (x_floor); a table of both
// ends the output.
//
//   operations_benchmark [--max-points=N] [Google Benchmark's options]
//
// Before any case, the program checks on a small map with the journal on that each floor
// makes exactly the calls of its run, in the same order.
#include <benchmark/benchmark.h>
#include <malloc.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "addon/M2CustomAddon.h"
#include "ops/addn.h"
#include "ops/frm.h"
#include "ops/rotater.h"
#include "platform/ComServer.h"
#include "platform/NumberText.h"
#include "refhost/User.h"
#include "tests/benchmarks/OperationFloors.h"
#include "tests/support/HostInterfaceIds.h"

namespace {

using bench::Case;
using bench::Operation;
using Clock = std::chrono::steady_clock;

using testsupport::kAddOnClass;

constexpr std::int32_t kMoveCommand = 1;
constexpr std::int32_t kRotateCommand = 2;

double Seconds(Clock::duration duration) { return std::chrono::duration<double>(duration).count(); }

// The library as its load leaves it: the COM classes, the framework and the one add-on object.
class AddOnLibrary {
 public:
  AddOnLibrary() {
    platform::SetDecimalSeparator('.');
    platform::InitializeComServer();
    InitializeAddOnFramework();
    CreateFAd();
  }
  ~AddOnLibrary() {
    DestroyFAd();
    FinalizeAddOnFramework();
    platform::FinalizeComServer();
    ErrorService.Reset();
    platform::ResetDecimalSeparator();
  }
  AddOnLibrary(const AddOnLibrary&) = delete;
  AddOnLibrary& operator=(const AddOnLibrary&) = delete;
};

// A map of rings on a host of its own with the journal off (or the check map with it on),
// everything selected, the layer for copies active and the click's view.
struct Map {
  Map(std::int64_t objects, std::int64_t pointsPerObject, bool journal = false) {
    host.SetJournalling(journal);
    ids = objects ? bench::AddRings(host, objects, pointsPerObject) : bench::AddCheckMap(host);
    bench::AddCopiesLayer(host);
    host.SetTransform(bench::kClickView);
    host.SetSelection(ids);
  }

  refhost::Host host;
  std::vector<std::string> ids;
};

// A map with the add-on object, made by its class factory, attached as the host attaches it.
// The add-on is attached to one host at a time.
class AttachedMap : public Map {
 public:
  AttachedMap(std::int64_t objects, std::int64_t pointsPerObject, bool journal = false)
      : Map(objects, pointsPerObject, journal) {
    platform::TComObjectFactory* factory = platform::FindFactory(kAddOnClass);
    if (!factory) throw std::runtime_error("the add-on's class is not registered");
    bench::Check(factory->CreateInstance(nullptr, IM2AddOn::Iid, reinterpret_cast<void**>(addOn.Out())),
                 "CreateInstance");
    bench::Check(addOn->Attach(host.HostObject()), "Attach");
  }
  ~AttachedMap() {
    addOn->Detach();
    addOn.Reset();
    host.DetachAllEditors();
  }
  AttachedMap(const AttachedMap&) = delete;
  AttachedMap& operator=(const AttachedMap&) = delete;

  // The window of the command over the selection, as the host's menu opens it.
  TMainForm& Open(std::int32_t command) {
    bench::Check(addOn->ExecuteMacro(command, 0), "ExecuteMacro");
    if (!FAd || FAd->Windows().empty()) throw std::runtime_error("the command opened no window");
    return dynamic_cast<TMainForm&>(*FAd->Windows().back());
  }

  platform::InterfacePtr<IM2AddOn> addOn;
};

// The map of the cases in place and the click of one size and shape, kept from one case to the
// next. The add-on is attached to one host at a time: a chain's maps need it dropped.
std::unique_ptr<AttachedMap> keptMap;
std::pair<std::int64_t, std::int64_t> keptShape{-1, -1};

AttachedMap& MapFor(const Case& c) {
  const std::pair<std::int64_t, std::int64_t> wanted{c.Objects(), c.PointsPerObject()};
  if (!keptMap || keptShape != wanted) {
    keptMap.reset();
    keptMap = std::make_unique<AttachedMap>(wanted.first, wanted.second);
    keptShape = wanted;
    // Moved there and back once, untimed: the first write of a new map replaces the points it
    // was made with, and takes fresh memory from the system, which no later run does.
    const bench::Services services(keptMap->host);
    const auto selection = bench::Selection(services);
    for (const double dx : {bench::kShift, -bench::kShift})
      bench::RunFloor(services, selection.Get(), {}, bench::Shift{dx, 0});
  }
  return *keptMap;
}

void DropKeptMap() { keptMap.reset(); }

// Fills in the window for one run: what the user types, and for a chain the ten copies with
// their attribute data.
void FillIn(TMainForm& window, const Case& c, bool back) {
  const bench::Typed typed = bench::TypedFor(c, back);
  window.eX.SetText(typed.X);
  window.eY.SetText(typed.Y);
  if (c.Op == Operation::Rotate) dynamic_cast<TfRotater&>(window).eAngle.SetText(typed.Angle);
  if (c.Op == Operation::Chain) {
    if (!window.CheckBox1.Checked()) window.CheckBox1.Click();
    window.UpDown1.SetPosition(Case::kChainCopies);
    if (!window.cbSemCopy.Checked()) window.cbSemCopy.Click();
  }
}

// From the press of "Выполнить" to the answered closing message.
double Press(TMainForm& window, const Case& c) {
  const auto start = Clock::now();
  const std::vector<refhost::TBox> boxes = refhost::BoxesShownBy([&] { window.Button2.Click(); });
  const double took = Seconds(Clock::now() - start);
  if (boxes.size() != 1 || boxes[0].Text != bench::ClosingText(c))
    throw std::runtime_error("the run did not end with its closing message");
  return took;
}

double Click(refhost::Host& host) {
  const auto start = Clock::now();
  const HRESULT result = host.MouseDown(0, 0, bench::kClickPoint);
  const double took = Seconds(Clock::now() - start);
  bench::Check(result, "MouseDown");
  return took;
}

double TimedFloor(const bench::Services& services, IM2IDsList* selection, const Case& c, bool back) {
  const auto start = Clock::now();
  const bench::RunCounts counts = bench::CaseFloor(services, selection, c, back);
  const double took = Seconds(Clock::now() - start);
  if (counts.Created + counts.Changed == 0) throw std::runtime_error("the floor wrote nothing");
  return took;
}

// Every iteration's time of each benchmark, by name, across its calls and repetitions.
std::map<std::string, std::vector<double>>& Times() {
  static std::map<std::string, std::vector<double>> times;
  return times;
}

double Median(std::vector<double> values) {
  if (values.empty()) return 0;
  std::sort(values.begin(), values.end());
  const std::size_t middle = values.size() / 2;
  return values.size() % 2 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

// One call of a benchmark: `once(back)` gives the time of one iteration.
void Iterate(benchmark::State& state, const Case& c, const std::string& name,
             const std::function<double(bool)>& once) {
  double sum = 0;
  // Where the last call left the sign, so that runs in place keep the map where it is.
  static std::map<std::string, bool> backs;
  bool& back = backs[name];
  try {
    for (auto _ : state) {
      const double took = once(back);
      back = !back;
      state.SetIterationTime(took);
      Times()[name].push_back(took);
      sum += took;
    }
  } catch (const std::exception& error) {
    state.SkipWithError(error.what());
    return;
  }
  const double mean = sum / static_cast<double>(std::max<benchmark::IterationCount>(state.iterations(), 1));
  state.counters["ns_per_point"] = mean * 1e9 / static_cast<double>(c.Points);
  state.counters["objects"] = static_cast<double>(c.Objects());
  const auto floor = Times().find(c.Name() + "/floor");
  if (name != c.Name() + "/floor" && floor != Times().end())
    state.counters["x_floor"] = mean / Median(floor->second);
}

void RunBenchmark(benchmark::State& state, const Case& c) {
  const std::string name = c.Name() + "/run";
  if (c.Op == Operation::Click) {
    AttachedMap& map = MapFor(c);
    bench::ClickFloor(bench::Services(map.host), bench::kClickPoint);  // the host's boxes worked out first
    Iterate(state, c, name, [&](bool) { return Click(map.host); });
  } else if (c.Op == Operation::Chain) {
    DropKeptMap();
    Iterate(state, c, name, [&](bool back) {
      AttachedMap map(c.Objects(), c.PointsPerObject());
      TMainForm& window = map.Open(kMoveCommand);
      FillIn(window, c, back);
      return Press(window, c);
    });
  } else {
    AttachedMap& map = MapFor(c);
    TMainForm& window = map.Open(c.Op == Operation::Rotate ? kRotateCommand : kMoveCommand);
    Iterate(state, c, name, [&](bool back) {
      FillIn(window, c, back);
      return Press(window, c);
    });
    FAd->CloseWindows();
  }
}

void FloorBenchmark(benchmark::State& state, const Case& c) {
  const std::string name = c.Name() + "/floor";
  if (c.Op == Operation::Click) {
    AttachedMap& map = MapFor(c);
    const bench::Services services(map.host);
    bench::ClickFloor(services, bench::kClickPoint);
    Iterate(state, c, name, [&](bool) {
      const auto start = Clock::now();
      const bool drawn = bench::ClickFloor(services, bench::kClickPoint);
      const double took = Seconds(Clock::now() - start);
      if (!drawn) throw std::runtime_error("the click found no vertex");
      return took;
    });
  } else if (c.Op == Operation::Chain) {
    DropKeptMap();
    Iterate(state, c, name, [&](bool back) {
      Map map(c.Objects(), c.PointsPerObject());
      const bench::Services services(map.host);
      return TimedFloor(services, bench::Selection(services).Get(), c, back);
    });
  } else {
    AttachedMap& map = MapFor(c);
    const bench::Services services(map.host);
    const auto selection = bench::Selection(services);
    Iterate(state, c, name, [&](bool back) { return TimedFloor(services, selection.Get(), c, back); });
  }
}

// On a small map with the journal on: the calls of each run, from the press (or the click) to
// its end, and those of its floor on a map of its own made alike.
bool FloorsMakeTheRunsCalls() {
  bool same = true;
  for (const Operation op : {Operation::Move, Operation::Rotate, Operation::Click, Operation::Chain}) {
    const Case c{op, false, 0};
    AttachedMap run(0, 0, true);
    Map floor(0, 0, true);
    std::vector<std::string> runCalls;
    if (op == Operation::Click) {
      run.host.ClearJournal();
      bench::Check(run.host.MouseDown(0, 0, bench::kClickPoint), "MouseDown");
      runCalls = bench::CallNames(run.host);
      floor.host.ClearJournal();
      if (!bench::ClickFloor(bench::Services(floor.host), bench::kClickPoint)) {
        std::printf("the click's floor drew no contour\n");
        same = false;
      }
    } else {
      TMainForm& window = run.Open(op == Operation::Rotate ? kRotateCommand : kMoveCommand);
      FillIn(window, c, false);
      run.host.ClearJournal();
      refhost::BoxesShownBy([&] { window.Button2.Click(); });
      runCalls = bench::CallNames(run.host);
      const bench::Services services(floor.host);
      const auto selection = bench::Selection(services);
      floor.host.ClearJournal();
      bench::CaseFloor(services, selection.Get(), c, false);
    }
    const std::string difference = bench::FirstDifference(runCalls, bench::CallNames(floor.host));
    std::printf("%-8s the floor makes the run's %zu host calls: %s\n", c.OperationName().c_str(),
                runCalls.size(), difference.empty() ? "yes" : difference.c_str());
    same = same && difference.empty();
  }
  return same;
}

void PrintTable(const std::vector<Case>& cases) {
  std::printf("\n%-22s %9s %10s %11s %11s %9s %12s %12s\n", "case", "objects", "points", "floor ms", "run ms",
              "run/floor", "floor ns/pt", "run ns/pt");
  for (const Case& c : cases) {
    const auto floor = Times().find(c.Name() + "/floor");
    const auto run = Times().find(c.Name() + "/run");
    if (floor == Times().end() || run == Times().end()) continue;
    const double f = Median(floor->second);
    const double r = Median(run->second);
    const auto points = static_cast<double>(c.Points);
    std::printf("%-22s %9lld %10lld %11.3f %11.3f %9.2f %12.2f %12.2f\n", c.Name().c_str(),
                static_cast<long long>(c.Objects()), static_cast<long long>(c.Points), f * 1e3, r * 1e3,
                r / f, f * 1e9 / points, r * 1e9 / points);
  }
  std::printf(
      "(medians of every iteration; a chain reads a tenth of the points and writes them ten times)\n");
}

// Takes --max-points=N off the arguments.
std::int64_t TakeMaxPoints(int& argc, char** argv) {
  std::int64_t maxPoints = 10'000'000;
  int kept = 1;
  for (int i = 1; i < argc; ++i) {
    if (std::strncmp(argv[i], "--max-points=", 13) == 0)
      maxPoints = std::atoll(argv[i] + 13);
    else
      argv[kept++] = argv[i];
  }
  argc = kept;
  return maxPoints;
}

}  // namespace

int main(int argc, char** argv) {
  // The C library keeps what is freed and serves blocks of up to 32 MB from its heap. Left to
  // itself, glibc gives freed memory back to the system and moves these thresholds as the
  // program goes, and whichever of a run and its floor comes first after a new map pays for
  // faulting the pages in again.
  mallopt(M_MMAP_THRESHOLD, 32 * 1024 * 1024);
  mallopt(M_TRIM_THRESHOLD, 1024 * 1024 * 1024);
  const std::int64_t maxPoints = TakeMaxPoints(argc, argv);
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  const AddOnLibrary library;
  if (!FloorsMakeTheRunsCalls()) return 1;
  const std::vector<Case> cases = bench::Cases(maxPoints);
  for (const Case& c : cases) {
    benchmark::RegisterBenchmark((c.Name() + "/floor").c_str(), FloorBenchmark, c)
        ->UseManualTime()
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark((c.Name() + "/run").c_str(), RunBenchmark, c)
        ->UseManualTime()
        ->Unit(benchmark::kMillisecond);
  }
  benchmark::RunSpecifiedBenchmarks();
  DropKeptMap();
  PrintTable(cases);
  benchmark::Shutdown();
  return 0;
}
