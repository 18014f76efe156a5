// The map window's view on a large map, under Wine: the map view (demo/interactive/
// MapViewWindow.h) in a real window of 1000 x 700 pixels, drawn by the program's painter, on a
// synthetic map of 250 objects and 2.2 million points (areas of 8800 points in three layers, some
// with a hole, every fifth a line, each with a label), and the reading and writing of that map
// as a GeoJSON file. A step is timed from the change of the view (or of the map or the
// selection) to the end of the view's repaint (UpdateWindow, then GdiFlush).
//
//   map_view_benchmark.exe [--repetitions R] [--only TEXT]
//
// Prints a table with the median and the minimum of each case.
#include <windows.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "demo/interactive/HitTest.h"
#include "demo/interactive/MapPainter.h"
#include "demo/interactive/MapViewWindow.h"
#include "demo/map/GeoJson.h"
#include "platform/Handle.h"
#include "refhost/RefHost.h"

namespace {

using Clock = std::chrono::steady_clock;

// The steps in main take object indices modulo this count, so the owner's vector must hold at
// least as many objects.
constexpr int kObjects = 250;
// Must stay well above 800, since a hole takes that many points away from the outer ring.
constexpr int kPointsPerObject = 8800;
constexpr int kWidth = 1000;
constexpr int kHeight = 700;
constexpr double kPi = 3.14159265358979323846;

double Milliseconds(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

// The map as GeoJSON: object k a ring about a centre on a 25 x 10 grid, its radius wavering so
// that neighbours overlap and the outline is as ragged as a coastline (the finer a wave, the
// lower); every fifth a line.
std::string SyntheticMap() {
  std::string text = "{\"type\":\"FeatureCollection\",\"features\":[\n";
  char number[64];
  for (int k = 0; k < kObjects; ++k) {
    // Integer division picks the row: object 37 has column 12 and row 1, so its centre is (120,
    // 10).
    const double cx = (k % 25) * 10.0;
    const double cy = (k / 25) * 10.0;
    // Lines are objects 4, 9, 14 and so on. A line takes precedence over a hole: 14 is a multiple
    // of 7 but stays a line, while 0, 7 and 21 get holes.
    const bool line = k % 5 == 4;
    const bool hole = !line && k % 7 == 0;
    if (k) text += ",";
    text += "{\"type\":\"Feature\",\"layer\":\"L" + std::to_string(k % 3) +
            "\",\"properties\":{\"label\":\"Object " + std::to_string(k) + "\"},\"geometry\":{\"type\":\"" +
            (line ? "LineString" : "Polygon") + "\",\"coordinates\":" + (line ? "[" : "[[");
    // The outer ring gives up the hole's 800 points, so an object has 8800 points with or without
    // one.
    const int ring = hole ? kPointsPerObject - 800 : kPointsPerObject;
    for (int i = 0; i < ring; ++i) {
      // Dividing by ring - 1 brings the last point round to the first again, which closes the ring
      // as GeoJSON asks of a polygon.
      const double a = 2 * kPi * i / (ring - 1);
      // The waves add at most 0.72, so the radius stays between 6.28 and 7.72 and the hole of
      // radius 2 lies inside. Adding k shifts the widest wave, so that the outlines differ between
      // objects.
      const double r = 7 + 0.6 * std::sin(37 * a + k) + 0.1 * std::sin(173 * a) + 0.02 * std::sin(911 * a);
      std::snprintf(number, sizeof number, "%s[%.6f,%.6f]", i ? "," : "", cx + r * std::cos(a),
                    cy + r * std::sin(a));
      text += number;
    }
    if (hole) {
      text += "],[";
      for (int i = 0; i < 800; ++i) {
        const double a = 2 * kPi * i / 799;
        std::snprintf(number, sizeof number, "%s[%.6f,%.6f]", i ? "," : "", cx + 2 * std::cos(a),
                      cy + 2 * std::sin(a));
        text += number;
      }
    }
    // A polygon's rings are nested one array deeper than a line's points, hence the extra bracket.
    text += line ? "]}}\n" : "]]}}\n";
  }
  return text + "]}\n";
}

// The view's owner: draws the scene as the map window does.
class Owner final : public demo::MapViewOwner {
 public:
  explicit Owner(const std::vector<refhost::SharedObject>& objects) { SetObjects(objects); }

  // Bounds, layers and looks are derived from the objects and must change with them, as PaintMap
  // gets them all together. Layers keep the order of first appearance, with looks made for their
  // number. Selected and LastRun are left alone, so the caller resets them.
  void SetObjects(const std::vector<refhost::SharedObject>& objects) {
    objects_ = objects;
    bounds_ = demo::BoundsOfObjects(objects_);
    layers_.clear();
    for (const auto& object : objects_)
      if (std::find(layers_.begin(), layers_.end(), object.Layer) == layers_.end())
        layers_.push_back(object.Layer);
    looks_ = demo::DefaultLooks(layers_.size());
  }
  const std::vector<refhost::SharedObject>& Objects() const { return objects_; }
  // Indices into Objects(). They are changed directly by the cases in main, and show only after a
  // repaint.
  std::set<std::size_t> Selected;
  std::set<std::size_t> LastRun;

  void ViewChanged() override {}
  void CursorAt(std::optional<TPoint>) override {}
  void LeftDown(TPoint, std::int32_t) override {}
  void MouseMoved(TPoint, std::int32_t, bool) override {}
  void LeftUp(TPoint, std::int32_t) override {}
  void RightClick(TPoint) override {}
  void Draw(HDC dc, const demo::ViewGeometry& view) override {
    demo::PaintMap(dc, view, {objects_, bounds_, layers_, looks_, Selected, LastRun, marked_, label_});
  }

 private:
  std::vector<refhost::SharedObject> objects_;
  demo::ObjectBounds bounds_;
  std::vector<std::string> layers_;
  std::vector<demo::LayerLook> looks_;
  std::vector<std::vector<TM2Point>> marked_;
  std::string label_ = "label";
};

struct Row {
  std::string Name;
  std::vector<double> Times;  // ms
};

// Takes a copy, so sorting leaves the row's times in order of measurement. An even count gives the
// mean of the middle two: 1, 2, 3, 4 gives 2.5. No times give 0.
double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v.empty() ? 0 : v.size() % 2 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
}

LRESULT CALLBACK FrameProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  return DefWindowProcW(window, message, wParam, lParam);
}

// Empties the message queue without waiting for more. Run between timings, it keeps leftover
// messages out of the next one.
void Pump() {
  MSG message;
  while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
    TranslateMessage(&message);
    DispatchMessageW(&message);
  }
}

// The objects with a few of them replaced by shifted copies, as a run in place leaves them.
std::vector<refhost::SharedObject> AfterRun(const std::vector<refhost::SharedObject>& objects, int round) {
  // Copies the objects but not their points, which stay shared with the original until replaced
  // below.
  std::vector<refhost::SharedObject> changed = objects;
  for (int k = 0; k < 5; ++k) {
    // Round 0 changes objects 0, 37, 74, 111 and 148, round 1 changes 11, 48, 85, 122 and 159:
    // five different ones each time.
    refhost::SharedObject& object = changed[static_cast<std::size_t>((k * 37 + round * 11) % kObjects)];
    for (refhost::SharedShape& shape : object.Shapes) {
      // The points are shared with the original map, so they are shifted in a new vector; shifting
      // in place would alter the original as well.
      auto points = std::make_shared<std::vector<TM2Point>>(*shape.Points);
      for (TM2Point& p : *points) p.X += round % 2 ? -0.5 : 0.5;
      shape.Points = std::move(points);
    }
  }
  return changed;
}

}  // namespace

int main(int argc, char** argv) {
  int repetitions = 9;
  std::string only;
  for (int i = 1; i < argc; ++i) {
    const std::string option = argv[i];
    // An option without its value falls through to the usage text. The count is at least 1 even
    // for text that is no number, so each row has a time for the minimum in the table.
    if (option == "--repetitions" && i + 1 < argc)
      repetitions = std::max(1, std::atoi(argv[++i]));
    else if (option == "--only" && i + 1 < argc)
      only = argv[++i];
    else {
      std::fprintf(stderr, "usage: map_view_benchmark.exe [--repetitions R] [--only TEXT]\n");
      return 2;
    }
  }
  try {
    const std::filesystem::path file = std::filesystem::temp_directory_path() / "map_view_benchmark.geojson";
    {
      // The inner scope closes the file, so that it is complete before it is read and measured.
      // Binary mode keeps each line end a single byte.
      std::ofstream out(file, std::ios::binary);
      out << SyntheticMap();
    }
    refhost::Host host;
    std::vector<Row> rows;
    // Matches any part of a name: "pan" runs both pan cases, and an empty text, the default, runs
    // every case.
    const auto wanted = [&](const char* name) {
      return name && std::string(name).find(only) != std::string::npos;
    };

    const auto readFile = [&](refhost::Host& into) {
      std::ifstream in(file, std::ios::binary);
      std::stringstream text;
      text << in.rdbuf();
      refmap::ReadGeoJson(text.str(), into);
    };
    readFile(host);
    // Taken now, because the file is removed before the table is printed.
    const std::size_t bytes = std::filesystem::file_size(file);

    WNDCLASSW frameClass{};
    frameClass.lpfnWndProc = &FrameProcedure;
    frameClass.hInstance = GetModuleHandleW(nullptr);
    frameClass.lpszClassName = L"M2MapViewBenchmark";
    RegisterClassW(&frameClass);
    const platform::TWindowHandle frame(CreateWindowExW(0, L"M2MapViewBenchmark", L"map view",
                                                        WS_POPUP | WS_VISIBLE, 0, 0, kWidth, kHeight, nullptr,
                                                        nullptr, GetModuleHandleW(nullptr), nullptr));
    // Declared after the frame and before the view: destruction runs in reverse, so the view goes
    // before the owner and the frame it was given.
    Owner owner(host.SharedObjects());
    demo::MapViewWindow view(frame.Get(), owner);
    MoveWindow(view.Handle(), 0, 0, kWidth, kHeight, TRUE);
    Pump();
    view.View().Fit(refmap::FrameOf(owner.Objects()));
    // UpdateWindow has the paint message handled before it returns instead of leaving it to the
    // queue. GDI may batch drawing calls, and GdiFlush completes them inside the timed step.
    const auto repaint = [&] {
      view.Redraw();
      UpdateWindow(view.Handle());
      GdiFlush();
    };
    repaint();
    Pump();

    // Only step is timed; prepare and the pumping of messages stay outside the clock. Both get the
    // round's number, by which steps alternate or pick objects.
    const auto measure = [&](const char* name, const std::function<void(int)>& prepare,
                             const std::function<void(int)>& step) {
      if (!wanted(name)) return;
      Row& row = rows.emplace_back(Row{name, {}});
      for (int r = 0; r < repetitions; ++r) {
        prepare(r);
        const auto start = Clock::now();
        step(r);
        row.Times.push_back(Milliseconds(Clock::now() - start));
        Pump();
      }
      // Progress goes to stderr, so that stdout holds just the results.
      std::fprintf(stderr, "%-28s %d repetitions\n", name, repetitions);
    };
    const auto none = [](int) {};
    const auto fit = [&] { view.View().Fit(refmap::FrameOf(owner.Objects())); };
    const auto centre = demo::DevicePoint{kWidth / 2.0, kHeight / 2.0};
    // Even rounds scale by 1.25 and odd ones by 0.8, so each pair returns to the same view. An odd
    // number of repetitions, such as the default 9, leaves the view one step in for the next case,
    // until fit is called.
    const auto zoom = [&](int r) {
      view.View().ZoomAbout(centre, r % 2 ? 1 / 1.25 : 1.25);
      repaint();
    };
    // Moves by 125 pixels one way and back again, so the view does not wander off the map.
    const auto pan = [&](int r) {
      view.View().PanBy(r % 2 ? -kWidth / 8.0 : kWidth / 8.0, 0);
      repaint();
    };
    const auto selectAll = [&] {
      for (std::size_t i = 0; i < owner.Objects().size(); ++i) owner.Selected.insert(i);
    };

    fit();
    repaint();
    measure("zoom step", none, zoom);
    measure("pan step", none, pan);
    selectAll();
    repaint();
    measure("zoom step, all selected", none, zoom);
    measure("pan step, all selected", none, pan);
    owner.Selected.clear();
    fit();
    repaint();
    // Kept because the next case replaces the owner's objects. Every round starts from this copy,
    // so the shifts do not add up.
    const std::vector<refhost::SharedObject> original = owner.Objects();
    // The time includes making the changed objects and deriving bounds and layers anew, besides
    // the repaint.
    measure("redraw after a run", none, [&](int r) {
      owner.SetObjects(AfterRun(original, r));
      owner.LastRun = {static_cast<std::size_t>(r % kObjects)};
      repaint();
    });
    owner.LastRun.clear();
    owner.SetObjects(original);
    repaint();
    // Round 1 selects objects 17 and 29; in round 0 both indices are 0, so one object is selected.
    measure("selection change", none, [&](int r) {
      owner.Selected = {static_cast<std::size_t>(r * 17 % kObjects),
                        static_cast<std::size_t>(r * 29 % kObjects)};
      repaint();
    });
    // Clearing and repainting in the untimed part makes every round go from no selection to all.
    measure(
        "selection of all", [&](int) { owner.Selected.clear(), repaint(); },
        [&](int) {
          selectAll();
          repaint();
        });
    owner.Selected.clear();
    // The fresh host is destroyed within the step, so its release is timed along with the reading.
    measure("open the file", none, [&](int) {
      refhost::Host fresh;
      readFile(fresh);
    });
    const std::filesystem::path saved =
        std::filesystem::temp_directory_path() / "map_view_benchmark_saved.geojson";
    measure("save the file", none, [&](int) {
      std::ofstream out(saved, std::ios::binary);
      refmap::WriteGeoJson(host, out);
      out.flush();
    });
    // Where --only skipped the save there is no such file, and remove then just returns false.
    std::filesystem::remove(saved);
    std::filesystem::remove(file);

    std::size_t points = 0;
    for (const auto& object : original)
      for (const auto& shape : object.Shapes) points += shape.Points->size();
    std::printf("%d objects, %zu points, a file of %.1f MB, the view %d x %d pixels\n", kObjects, points,
                bytes / 1e6, kWidth, kHeight);
    std::printf("%-28s %10s %10s\n", "case", "median ms", "min ms");
    for (const Row& row : rows)
      std::printf("%-28s %10.1f %10.1f\n", row.Name.c_str(), Median(row.Times),
                  *std::min_element(row.Times.begin(), row.Times.end()));
  } catch (const std::exception& error) {
    std::fprintf(stderr, "map_view_benchmark: %s\n", error.what());
    return 1;
  }
  return 0;
}
