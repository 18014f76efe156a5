// The runs of the real objops.dll's move and rotate windows and its map editor's click, under
// Wine, each beside two floors: the bare host calls that the run has to make (OperationFloors.h),
// in this process on the same reference host, and a bare window of our own that shows the
// progress of those calls the way a well-behaved run does and then the closing message. The
// library is loaded and its add-on made through its exports as the host does it, attached to a
// reference host with its journal off and owned by a real main window; the user opens a tool
// window with the command, types, presses "Выполнить" and answers the closing message
// (refhost/User.h). A run is timed from the press to the making of its closing message (what
// the message box then costs to show and to answer is the system's, and is printed apart), a
// click from the call of MouseDown to its return.
//
//   window_benchmark.exe [--max-points N] [--repetitions R] [--repetitions-at-most-points N R]
//                        [--only TEXT] [--system-heap]
//
// Prints a table with the median and the minimum of each. Before any case it checks on a small
// map with the journal on that each floor makes exactly the calls of its run.
#include <windows.h>
// after windows.h
#include <commctrl.h>
#include <objbase.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <new>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "ops/closing.h"
#include "platform/Forms.h"
#include "platform/Handle.h"
#include "platform/text.h"
#include "refhost/User.h"
#include "tests/benchmarks/HostHeap.h"
#include "tests/benchmarks/OperationFloors.h"
#include "tests/support/HostInterfaceIds.h"
#include "tests/support/ProductLibrary.h"
#include "tests/support/ToolWindowControls.h"

namespace {

using bench::Case;
using bench::Operation;
using Clock = std::chrono::steady_clock;
using platform::InterfacePtr;

using testsupport::kAddOnClass;

constexpr std::int32_t kMoveCommand = 1;
constexpr std::int32_t kRotateCommand = 2;
// The progress bar's pace, as a well-behaved run keeps it, by the product's tick clock (a
// reading of steady_clock for each object would cost some 200 ns under Wine).
constexpr auto kPaceMilliseconds = platform::TProgressBar::kPace.count();

double Seconds(Clock::duration duration) { return std::chrono::duration<double>(duration).count(); }

// --- the user's answer to a message box ---

// The message boxes that an action showed on this thread: when the first was made, and the
// texts of all, each answered with OK the moment it is activated. A CBT hook of this thread
// sees the box at once, where a user thread polling for it (refhost::BoxesShownBy) adds its
// polling and its joining, some milliseconds, to every run that is timed.
struct Boxes {
  std::vector<std::string> Texts;
  Clock::time_point FirstMade;
};
Boxes* answered = nullptr;

bool IsMessageBox(HWND window) {
  wchar_t kind[16] = {};
  GetClassNameW(window, kind, 16);
  return std::wstring_view(kind) == L"#32770";
}

LRESULT CALLBACK AnswerBox(int code, WPARAM wParam, LPARAM lParam) {
  if (answered) {
    const HWND box = reinterpret_cast<HWND>(wParam);
    if (code == HCBT_CREATEWND && answered->Texts.empty() && IsMessageBox(box))
      answered->FirstMade = Clock::now();
    if (code == HCBT_ACTIVATE && IsMessageBox(box)) {
      answered->Texts.push_back(refhost::WindowTextCp1251(GetDlgItem(box, 0xFFFF)));
      PostMessageW(box, WM_COMMAND, IDOK, 0);
    }
  }
  return CallNextHookEx(nullptr, code, wParam, lParam);
}

Boxes AnsweredBoxes(const std::function<void()>& action) {
  Boxes boxes;
  answered = &boxes;
  const HHOOK hook = SetWindowsHookExW(WH_CBT, &AnswerBox, nullptr, GetCurrentThreadId());
  if (!hook) throw std::runtime_error("no hook for the message boxes");
  try {
    action();
  } catch (...) {
    UnhookWindowsHookEx(hook);
    answered = nullptr;
    throw;
  }
  UnhookWindowsHookEx(hook);
  answered = nullptr;
  return boxes;
}

// A press of a window's button that ends in one closing message: how long it took to the
// message, and how long the message box took from then until it was answered.
struct Pressed {
  double ToMessage;
  double Box;
};

Pressed TimedPress(HWND button, const std::string& closingText, const char* what) {
  const auto start = Clock::now();
  const Boxes boxes = AnsweredBoxes([&] { SendMessageW(button, BM_CLICK, 0, 0); });
  const auto end = Clock::now();
  if (boxes.Texts.size() != 1 || boxes.Texts[0] != closingText)
    throw std::runtime_error(
        std::string(what) + " did not end with its closing message" +
        (boxes.Texts.empty() ? std::string() : ": " + platform::Cp1251ToUtf8(boxes.Texts[0])));
  return {Seconds(boxes.FirstMade - start), Seconds(end - boxes.FirstMade)};
}

// --- the library and the host's main window ---

// objops.dll beside this program, its add-on object made through DllGetClassObject.
class Library {
 public:
  Library() {
    module_.Reset(LoadLibraryW(testsupport::ProductLibraryPath().c_str()));
    if (!module_) throw std::runtime_error("objops.dll does not load");
    using GetClassObject = HRESULT(__stdcall*)(const GUID*, const GUID*, void**);
    const auto get = reinterpret_cast<GetClassObject>(
        reinterpret_cast<void*>(GetProcAddress(module_.Get(), "DllGetClassObject")));
    if (!get) throw std::runtime_error("objops.dll has no DllGetClassObject");
    InterfacePtr<IClassFactory> factory;
    bench::Check(get(&kAddOnClass, &IID_IClassFactory, reinterpret_cast<void**>(factory.Out())),
                 "DllGetClassObject");
    bench::Check(factory->CreateInstance(nullptr, IM2AddOn::Iid, reinterpret_cast<void**>(addOn_.Out())),
                 "CreateInstance");
  }
  ~Library() { addOn_.Reset(); }
  Library(const Library&) = delete;
  Library& operator=(const Library&) = delete;

  IM2AddOn& AddOn() const { return *addOn_.Get(); }

 private:
  platform::TModuleHandle module_;  // declared first, freed last
  InterfacePtr<IM2AddOn> addOn_;
};

HWND MakeWindow(const wchar_t* className, const wchar_t* title, DWORD exStyle, DWORD style, int width,
                int height, HWND owner, WNDPROC procedure) {
  WNDCLASSEXW windowClass{};
  windowClass.cbSize = sizeof windowClass;
  windowClass.lpfnWndProc = procedure;
  windowClass.hInstance = GetModuleHandleW(nullptr);
  windowClass.hCursor = LoadCursorW(nullptr, reinterpret_cast<LPCWSTR>(IDC_ARROW));
  windowClass.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
  windowClass.lpszClassName = className;
  RegisterClassExW(&windowClass);  // fails harmlessly when registered already
  RECT frame{0, 0, width, height};
  AdjustWindowRectEx(&frame, style, FALSE, exStyle);
  const HWND window =
      CreateWindowExW(exStyle, className, title, style, 40, 40, frame.right - frame.left,
                      frame.bottom - frame.top, owner, nullptr, GetModuleHandleW(nullptr), nullptr);
  if (!window) throw std::runtime_error("a window cannot be made (no display?)");
  return window;
}

// Brings the window to the front and makes it the active one, as the user's click on it would.
void Activate(HWND window) {
  SetForegroundWindow(window);
  SetActiveWindow(window);
  refhost::PumpMessages();
}

// --- a map on the host, and the add-on attached to it ---

// A map of rings on a reference host of its own with the journal off (or the check map with it
// on), everything selected, the layer for copies active, the click's view, and the main window.
struct Map {
  Map(const Case& c, HWND mainWindow, bool journal = false) {
    host.SetJournalling(journal);
    ids = c.Points ? bench::AddRings(host, c.Objects(), c.PointsPerObject()) : bench::AddCheckMap(host);
    bench::AddCopiesLayer(host);
    host.SetTransform(bench::kClickView);
    host.SetSelection(ids);
    host.SetMainWindow(mainWindow);
  }
  refhost::Host host;
  std::vector<std::string> ids;
};

// The add-on attached to a map while this lives; then detached, and the map view's editor let go.
class Attachment {
 public:
  Attachment(IM2AddOn& addOn, refhost::Host& host) : addOn_(addOn), host_(host) {
    bench::Check(addOn_.Attach(host_.HostObject()), "Attach");
  }
  ~Attachment() {
    addOn_.Detach();
    host_.DetachAllEditors();
    refhost::PumpMessages();
  }
  Attachment(const Attachment&) = delete;
  Attachment& operator=(const Attachment&) = delete;

 private:
  IM2AddOn& addOn_;
  refhost::Host& host_;
};

// --- the add-on's tool window, used through its controls ---

BOOL CALLBACK CollectOwned(HWND window, LPARAM found) {
  auto& search = *reinterpret_cast<std::pair<HWND, std::vector<HWND>>*>(found);
  if (GetWindow(window, GW_OWNER) == search.first && IsWindowVisible(window)) search.second.push_back(window);
  return TRUE;
}

std::vector<HWND> OwnedWindows(HWND owner) {
  std::pair<HWND, std::vector<HWND>> search{owner, {}};
  EnumWindows(&CollectOwned, reinterpret_cast<LPARAM>(&search));
  return search.second;
}

class ToolWindow {
 public:
  // Opens the command's window as the host's menu does, and finds it among the main window's.
  ToolWindow(IM2AddOn& addOn, std::int32_t command, HWND mainWindow) {
    const std::vector<HWND> before = OwnedWindows(mainWindow);
    bench::Check(addOn.ExecuteMacro(command, 0), "ExecuteMacro");
    refhost::PumpMessages();
    for (const HWND window : OwnedWindows(mainWindow))
      if (std::find(before.begin(), before.end(), window) == before.end()) window_ = window;
    if (!window_) throw std::runtime_error("the command opened no window");
  }
  // Presses "Отменить".
  ~ToolWindow() {
    if (const HWND cancel = refhost::ChildWithText(window_, L"Button", "Отменить"_cp1251))
      SendMessageW(cancel, BM_CLICK, 0, 0);
    refhost::PumpMessages();
  }
  ToolWindow(const ToolWindow&) = delete;
  ToolWindow& operator=(const ToolWindow&) = delete;

  // What the user types, and for a chain the ten copies with their attribute data.
  void FillIn(const Case& c, bool back) {
    const bench::Typed typed = bench::TypedFor(c, back);
    Type("X", typed.X);
    Type("Y", typed.Y);
    if (c.Op == Operation::Rotate) Type("Угол"_cp1251, typed.Angle);
    if (c.Op == Operation::Chain) {
      testsupport::CheckBox(window_, "Создать копию"_cp1251);
      SendMessageW(testsupport::ControlRightOf(window_, "Повторить"_cp1251, UPDOWN_CLASSW), UDM_SETPOS32, 0,
                   Case::kChainCopies);
      testsupport::CheckBox(window_, "Копировать семантику"_cp1251);
    }
  }

  // From the press of "Выполнить" to its closing message, which must be the case's.
  Pressed Press(const Case& c) { return TimedPress(ActivatedRunButton(), bench::ClosingText(c), "the run"); }

  // Presses "Выполнить" and answers whatever it shows.
  void PressUntimed() {
    const HWND button = ActivatedRunButton();
    AnsweredBoxes([&] { SendMessageW(button, BM_CLICK, 0, 0); });
  }

 private:
  // "Выполнить", with the window made the active one as the user's click on it would.
  HWND ActivatedRunButton() {
    const HWND button = testsupport::ControlWithText(window_, L"Button", "Выполнить"_cp1251);
    Activate(window_);
    return button;
  }

  void Type(std::string_view label, std::string_view text) {
    SetWindowTextW(testsupport::ControlRightOf(window_, label, L"Edit"),
                   platform::Cp1251ToWide(text).c_str());
  }

  HWND window_ = nullptr;
};

// --- the floors ---

double TimedFloor(refhost::Host& host, const Case& c, bool back) {
  const bench::Services services(host);
  const auto selection = bench::Selection(services);
  const auto start = Clock::now();
  const bench::RunCounts counts = bench::CaseFloor(services, selection.Get(), c, back);
  const double took = Seconds(Clock::now() - start);
  if (counts.Created + counts.Changed == 0) throw std::runtime_error("the floor wrote nothing");
  return took;
}

// A bare window of our own, of the tool window's size, with its progress bar (msctls_progress32,
// smooth, 0 to 100) at the same place, and a button whose press runs the floor of a case while
// the bar shows its progress as a well-behaved run does: before each object the position
// (i × 100) div M, sent at most every 35 ms by the tick count, the position where it stopped
// always sent at the end; then the closing message. What it costs beside the host calls is the window floor.
class BareWindow {
 public:
  BareWindow(HWND mainWindow, const Case& c) : case_(c) {
    const bool rotate = c.Op == Operation::Rotate;
    const int width = rotate ? 276 : 294;
    const int height = rotate ? 199 : 177;
    window_.Reset(MakeWindow(L"M2BenchmarkBareWindow", L"Bare window", WS_EX_TOOLWINDOW,
                             WS_CAPTION | WS_SYSMENU, width, height, mainWindow, &Procedure));
    SetWindowLongPtrW(window_.Get(), GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
    bar_ = CreateWindowExW(0, PROGRESS_CLASSW, L"", WS_CHILD | WS_VISIBLE | PBS_SMOOTH, 0, height - 9, width,
                           9, window_.Get(), nullptr, GetModuleHandleW(nullptr), nullptr);
    button_ = CreateWindowExW(0, L"Button", L"Run", WS_CHILD | WS_VISIBLE | BS_DEFPUSHBUTTON, 124, 140, 75,
                              25, window_.Get(), nullptr, GetModuleHandleW(nullptr), nullptr);
    SendMessageW(bar_, PBM_SETRANGE32, 0, 100);
    SendMessageW(bar_, PBM_SETPOS, 0, 0);
    shownAt_ = platform::TickMilliseconds();
    ShowWindow(window_.Get(), SW_SHOWNORMAL);
    refhost::PumpMessages();
  }
  BareWindow(const BareWindow&) = delete;
  BareWindow& operator=(const BareWindow&) = delete;

  // Presses the button on the map: of what the press cost to the closing message, what the
  // window did (all but the host calls of the floor).
  double Press(refhost::Host& host, bool back) {
    host_ = &host;
    back_ = back;
    hostSeconds_ = 0;
    Activate(window_.Get());
    Pressed pressed{};
    try {
      pressed = TimedPress(button_, bench::ClosingText(case_), "the bare window's run");
    } catch (const std::runtime_error&) {
      if (!error_.empty()) throw std::runtime_error(error_);
      throw;
    }
    return pressed.ToMessage - hostSeconds_;
  }

 private:
  static LRESULT CALLBACK Procedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    auto* self = reinterpret_cast<BareWindow*>(GetWindowLongPtrW(window, GWLP_USERDATA));
    if (self && message == WM_COMMAND && reinterpret_cast<HWND>(lParam) == self->button_ &&
        HIWORD(wParam) == BN_CLICKED) {
      self->Run();
      return 0;
    }
    return DefWindowProcW(window, message, wParam, lParam);
  }

  void Run() {
    error_.clear();
    segment_ = Clock::now();
    bench::RunCounts counts;
    try {
      const bench::Services services(*host_);
      const auto selection = bench::Selection(services);
      counts = bench::CaseFloor(services, selection.Get(), case_, back_,
                                [&](std::int32_t index, std::int32_t count) { Paced(index, count); });
    } catch (const std::exception& error) {
      error_ = error.what();
    }
    hostSeconds_ += Seconds(Clock::now() - segment_);
    if (position_ != shown_) Show();
    const std::wstring text = platform::Cp1251ToWide(ClosingMessage(counts.Created, counts.Changed));
    MessageBoxW(GetActiveWindow(), text.c_str(), L"objops", MB_OK);
  }

  void Paced(std::int32_t index, std::int32_t count) {
    position_ = static_cast<int>(std::int64_t{index} * 100 / count);
    if (position_ == shown_) return;
    if (platform::TicksSince(shownAt_, platform::TickMilliseconds()) < kPaceMilliseconds) return;
    hostSeconds_ += Seconds(Clock::now() - segment_);
    Show();
    segment_ = Clock::now();
  }

  void Show() {
    SendMessageW(bar_, PBM_SETPOS, static_cast<WPARAM>(position_), 0);
    shown_ = position_;
    shownAt_ = platform::TickMilliseconds();
  }

  Case case_;
  platform::TWindowHandle window_;
  HWND bar_ = nullptr;
  HWND button_ = nullptr;
  refhost::Host* host_ = nullptr;
  bool back_ = false;
  int position_ = 0;
  int shown_ = 0;
  std::uint32_t shownAt_ = 0;
  Clock::time_point segment_;
  double hostSeconds_ = 0;
  std::string error_;
};

// --- the cases ---

struct Row {
  Case C;
  std::vector<double> Run;
  std::vector<double> Floor;
  std::vector<double> Window;  // empty for the click
  std::vector<double> Box;     // the run's closing message, from its making to its answer
  std::string Error;
};

double Median(std::vector<double> values) {
  if (values.empty()) return 0;
  std::sort(values.begin(), values.end());
  const std::size_t middle = values.size() / 2;
  return values.size() % 2 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

// The median of each repetition's ratio: a repetition measures its run and its floors back to
// back, so a burst of the machine's noise sways both sides of its ratio alike.
double MedianRatio(const std::vector<double>& runs, const std::vector<double>& floors,
                   const std::vector<double>& windows = {}) {
  std::vector<double> ratios;
  for (std::size_t i = 0; i < runs.size() && i < floors.size(); ++i)
    ratios.push_back(runs[i] / (floors[i] + (i < windows.size() ? windows[i] : 0.0)));
  return Median(ratios);
}

double Minimum(const std::vector<double>& values) {
  return values.empty() ? 0 : *std::min_element(values.begin(), values.end());
}

class Benchmark {
 public:
  Benchmark(IM2AddOn& addOn, HWND mainWindow) : addOn_(addOn), mainWindow_(mainWindow) {}

  void Measure(Row& row, int repetitions) {
    const Case& c = row.C;
    if (c.Op == Operation::Chain) {
      kept_.reset();  // one host attached at a time, and the memory for the copies
      for (int r = 0; r < repetitions; ++r) {
        const bool back = r % 2 == 1;
        {
          Map map(c, mainWindow_);
          const Attachment attached(addOn_, map.host);
          ToolWindow window(addOn_, kMoveCommand, mainWindow_);
          window.FillIn(c, back);
          const Pressed pressed = window.Press(c);
          row.Run.push_back(pressed.ToMessage);
          row.Box.push_back(pressed.Box);
        }
        {
          Map map(c, mainWindow_);
          row.Floor.push_back(TimedFloor(map.host, c, back));
        }
        {
          Map map(c, mainWindow_);
          BareWindow bare(mainWindow_, c);
          row.Window.push_back(bare.Press(map.host, back));
        }
      }
      return;
    }
    Kept& kept = KeptFor(c);
    if (c.Op == Operation::Click) {
      const bench::Services services(kept.map.host);
      bench::ClickFloor(services, bench::kClickPoint);  // the host's boxes worked out first
      for (int r = 0; r < repetitions; ++r) {
        auto start = Clock::now();
        const HRESULT result = kept.map.host.MouseDown(0, 0, bench::kClickPoint);
        row.Run.push_back(Seconds(Clock::now() - start));
        bench::Check(result, "MouseDown");
        start = Clock::now();
        const bool drawn = bench::ClickFloor(services, bench::kClickPoint);
        row.Floor.push_back(Seconds(Clock::now() - start));
        if (!drawn) throw std::runtime_error("the click found no vertex");
      }
      return;
    }
    ToolWindow window(addOn_, c.Op == Operation::Rotate ? kRotateCommand : kMoveCommand, mainWindow_);
    BareWindow bare(mainWindow_, c);
    for (int r = 0; r < repetitions; ++r) {
      // The floor moves the map back where the run moved it, and the next repetition turns the
      // signs round: the map stays where it is.
      const bool back = r % 2 == 1;
      window.FillIn(c, back);
      const Pressed pressed = window.Press(c);
      row.Run.push_back(pressed.ToMessage);
      row.Box.push_back(pressed.Box);
      row.Floor.push_back(TimedFloor(kept.map.host, c, !back));
      row.Window.push_back(bare.Press(kept.map.host, back));
    }
  }

  void Release() { kept_.reset(); }

 private:
  // The map of the cases in place and the click of one size and shape, with the add-on attached.
  struct Kept {
    Kept(const Case& c, IM2AddOn& addOn, HWND mainWindow)
        : objects(c.Objects()),
          pointsPerObject(c.PointsPerObject()),
          map(c, mainWindow),
          attached(addOn, map.host) {}
    std::int64_t objects;
    std::int64_t pointsPerObject;
    Map map;
    Attachment attached;
  };

  Kept& KeptFor(const Case& c) {
    if (!kept_ || kept_->objects != c.Objects() || kept_->pointsPerObject != c.PointsPerObject()) {
      kept_.reset();
      kept_ = std::make_unique<Kept>(c, addOn_, mainWindow_);
      // Moved there and back once, untimed: the first write of a new map replaces the points it
      // was made with, and takes fresh memory from the system, which no later run does.
      const bench::Services services(kept_->map.host);
      const auto selection = bench::Selection(services);
      for (const double dx : {bench::kShift, -bench::kShift})
        bench::RunFloor(services, selection.Get(), {}, bench::Shift{dx, 0});
    }
    return *kept_;
  }

  IM2AddOn& addOn_;
  HWND mainWindow_;
  std::unique_ptr<Kept> kept_;
};

// On the check map with the journal on: the calls of each run from the press (or the click) to
// its end, and those of its floor on a map of its own made alike.
bool FloorsMakeTheRunsCalls(IM2AddOn& addOn, HWND mainWindow) {
  bool same = true;
  for (const Operation op : {Operation::Move, Operation::Rotate, Operation::Click, Operation::Chain}) {
    const Case c{op, false, 0};
    Map run(c, mainWindow, true);
    Map floor(c, mainWindow, true);
    std::vector<std::string> runCalls;
    {
      const Attachment attached(addOn, run.host);
      if (op == Operation::Click) {
        run.host.ClearJournal();
        bench::Check(run.host.MouseDown(0, 0, bench::kClickPoint), "MouseDown");
        runCalls = bench::CallNames(run.host);
      } else {
        ToolWindow window(addOn, op == Operation::Rotate ? kRotateCommand : kMoveCommand, mainWindow);
        window.FillIn(c, false);
        run.host.ClearJournal();
        window.PressUntimed();
        runCalls = bench::CallNames(run.host);
      }
    }
    const bench::Services services(floor.host);
    const auto selection = bench::Selection(services);
    floor.host.ClearJournal();
    if (op == Operation::Click)
      bench::ClickFloor(services, bench::kClickPoint);
    else
      bench::CaseFloor(services, selection.Get(), c, false);
    const std::string difference = bench::FirstDifference(runCalls, bench::CallNames(floor.host));
    std::printf("%-8s the floor makes the run's %u host calls: %s\n", c.OperationName().c_str(),
                static_cast<unsigned>(runCalls.size()), difference.empty() ? "yes" : difference.c_str());
    same = same && difference.empty();
  }
  std::fflush(stdout);
  return same;
}

void PrintTable(const std::vector<Row>& rows) {
  std::printf("\n%-20s %8s %9s %10s %10s %10s %10s %11s %9s %13s %10s %11s %8s\n", "case", "objects",
              "points", "run ms", "run min", "floor ms", "floor min", "window ms", "run/floor",
              "run/(fl+win)", "run ns/pt", "floor ns/pt", "box ms");
  for (const Row& row : rows) {
    if (!row.Error.empty()) {
      std::printf("%-20s %8lld %9lld  %s\n", row.C.Name().c_str(), static_cast<long long>(row.C.Objects()),
                  static_cast<long long>(row.C.Points), row.Error.c_str());
      continue;
    }
    const double run = Median(row.Run);
    const double floor = Median(row.Floor);
    const double window = Median(row.Window);
    const auto points = static_cast<double>(row.C.Points);
    char windowText[16] = "-";
    char bothText[16] = "-";
    char boxText[16] = "-";
    if (!row.Window.empty()) {
      std::snprintf(windowText, sizeof windowText, "%.3f", window * 1e3);
      std::snprintf(bothText, sizeof bothText, "%.2f", MedianRatio(row.Run, row.Floor, row.Window));
      std::snprintf(boxText, sizeof boxText, "%.1f", Median(row.Box) * 1e3);
    }
    std::printf("%-20s %8lld %9lld %10.3f %10.3f %10.3f %10.3f %11s %9.2f %13s %10.1f %11.1f %8s\n",
                row.C.Name().c_str(), static_cast<long long>(row.C.Objects()),
                static_cast<long long>(row.C.Points), run * 1e3, Minimum(row.Run) * 1e3, floor * 1e3,
                Minimum(row.Floor) * 1e3, windowText, MedianRatio(row.Run, row.Floor), bothText,
                run * 1e9 / points, floor * 1e9 / points, boxText);
  }
  std::printf(
      "(medians and minima of the repetitions, and the medians of each repetition's ratios; a run and a bare "
      "window's press are timed to the making "
      "of their closing message; window ms: what the bare window cost beside the host calls; box ms: "
      "the run's message box from its making to its answer; a chain reads a tenth of the points and "
      "writes them ten times)\n");
}

struct Options {
  std::int64_t MaxPoints = 10'000'000;
  int Repetitions = 9;
  // Fewer repetitions above this many points.
  std::int64_t LargePoints = 1'000'000;
  int LargeRepetitions = 5;
  // Only the cases whose names hold this text, when given.
  std::string Only;
  bool SystemHeap = false;
};

bool ReadOptions(int argc, char** argv, Options& options) {
  for (int i = 1; i < argc; ++i) {
    const std::string option = argv[i];
    if (option == "--max-points" && i + 1 < argc)
      options.MaxPoints = std::atoll(argv[++i]);
    else if (option == "--repetitions" && i + 1 < argc)
      options.Repetitions = std::atoi(argv[++i]);
    else if (option == "--repetitions-at-most-points" && i + 2 < argc) {
      options.LargePoints = std::atoll(argv[++i]);
      options.LargeRepetitions = std::atoi(argv[++i]);
    } else if (option == "--only" && i + 1 < argc)
      options.Only = argv[++i];
    else if (option == "--system-heap")
      options.SystemHeap = true;
    else
      return false;
  }
  return options.Repetitions > 0 && options.LargeRepetitions > 0;
}

}  // namespace

int main(int argc, char** argv) {
  Options options;
  if (!ReadOptions(argc, argv, options)) {
    std::fprintf(
        stderr,
        "usage: window_benchmark.exe [--max-points N] [--repetitions R] [--repetitions-at-most-points N R]\n"
        "                            [--only TEXT] [--system-heap]\n"
        "  R repetitions of each case (default 9), and above N points (default 10^6) R' (default 5);\n"
        "  only the cases whose names hold TEXT (\"move/many\", \"/1000000\"); the reference host's\n"
        "  memory from the C library's heap instead of the program's pools (HostHeap.h)\n");
    return 2;
  }
  if (options.SystemHeap) hostheap::UseSystemHeap();
  std::printf("the reference host's memory: %s\n",
              hostheap::UsingSystemHeap() ? "the C library's heap" : "the program's pools (HostHeap.h)");
  if (FAILED(CoInitialize(nullptr))) return 3;
  int status = 0;
  try {
    INITCOMMONCONTROLSEX classes{sizeof classes,
                                 ICC_PROGRESS_CLASS | ICC_UPDOWN_CLASS | ICC_STANDARD_CLASSES};
    InitCommonControlsEx(&classes);
    const Library library;
    const platform::TWindowHandle mainWindow(MakeWindow(L"M2BenchmarkHost", L"Albea GIS", 0,
                                                        WS_OVERLAPPEDWINDOW | WS_VISIBLE, 960, 700, nullptr,
                                                        &DefWindowProcW));
    refhost::PumpMessages();
    if (!FloorsMakeTheRunsCalls(library.AddOn(), mainWindow.Get())) return 1;
    std::vector<Row> rows;
    {
      Benchmark benchmark(library.AddOn(), mainWindow.Get());
      for (const Case& c : bench::Cases(options.MaxPoints)) {
        if (c.Name().find(options.Only) == std::string::npos) continue;
        Row& row = rows.emplace_back(Row{c, {}, {}, {}, {}, {}});
        const int repetitions =
            c.Points > options.LargePoints ? options.LargeRepetitions : options.Repetitions;
        const auto start = Clock::now();
        try {
          benchmark.Measure(row, repetitions);
        } catch (const std::bad_alloc&) {
          row.Error = "out of memory";
          benchmark.Release();
        } catch (const std::exception& error) {
          row.Error = error.what();
          benchmark.Release();
          status = 1;
        }
        std::fprintf(stderr, "%-20s %d repetitions in %.1f s%s%s\n", c.Name().c_str(), repetitions,
                     Seconds(Clock::now() - start), row.Error.empty() ? "" : ": ", row.Error.c_str());
      }
    }
    PrintTable(rows);
  } catch (const std::exception& error) {
    std::fprintf(stderr, "window_benchmark: %s\n", error.what());
    status = 1;
  }
  CoUninitialize();
  return status;
}
