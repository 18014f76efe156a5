// What the benchmarks of the add-on's runs set each run against: the host calls that the run
// has to make, made bare, with no window and nothing else. The same interfaces of the same
// reference host, in the same order, with the same arithmetic per point. Also the maps and the
// cases that the native and the Win32 benchmark programs share.
#pragma once

#include <cmath>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

#include "host/M2Interfaces.h"
#include "host/M2Records.h"
#include "platform/InterfacePtr.h"
#include "refhost/RefHost.h"

namespace bench {

using platform::InterfacePtr;

// --- the cases ---

enum class Operation { Move, Rotate, Chain, Click };

// One operation on a map of `Points` points in all, in few objects (10) or in many (of 100
// points each). A chain of copies reads a tenth of the points and writes them ten times:
// `Points` is what it writes.
struct Case {
  Operation Op;
  bool Many;
  std::int64_t Points;

  static constexpr int kChainCopies = 10;
  static constexpr std::int64_t kFewObjects = 10;
  static constexpr std::int64_t kPointsPerObjectWhenMany = 100;

  std::int64_t SourcePoints() const { return Op == Operation::Chain ? Points / kChainCopies : Points; }
  std::int64_t Objects() const { return Many ? SourcePoints() / kPointsPerObjectWhenMany : kFewObjects; }
  std::int64_t PointsPerObject() const { return SourcePoints() / Objects(); }
  // "move", "rotate", "chain10", "click".
  std::string OperationName() const;
  // "move/few/10000".
  std::string Name() const;
};

// Every case up to maxPoints (10^4 to 10^7 by powers of ten), by size, few objects before
// many, then by operation (move, rotate, click, chain): the cases that leave the map as it was
// run one after another on one map.
std::vector<Case> Cases(std::int64_t maxPoints);

// --- the maps ---

// `objects` objects of one contour each ("area"), of `pointsPerObject` points of kind 1 on a
// circle about the origin, of radius 50 to 90 map units: the box of every object holds the
// origin, and the map editor's click there finds every object and takes a vertex of the first.
// Each object has one attribute. Returns the objects' IDs in order.
std::vector<std::string> AddRings(refhost::Host& host, std::int64_t objects, std::int64_t pointsPerObject);

// The map of the checks that a floor makes the run's calls: three rings of four points and an
// object of two shapes with points of every kind that moves and of one that does not.
std::vector<std::string> AddCheckMap(refhost::Host& host);

// The layer that the chains' copies go to, added and made the active layer.
inline constexpr const char* kCopiesLayer = "copies";
void AddCopiesLayer(refhost::Host& host);

// The view of the click benchmarks: device point (480, 350) is the map's origin. The click is
// at (30, 0), inside every ring and at a different distance from each of a ring's points.
inline constexpr refhost::ViewTransform kClickView{-480.0, 350.0, 1.0};
inline constexpr TPoint kClickPoint{510, 350};

// What the user types into the window of a case: the offsets of a move or a chain, (0.5, -0.5),
// or the centre (0, 0) and the angle 22°30' of a turn; `back` turns the signs round, so that runs
// in place that alternate it leave the map where it was. The angle is empty for a move.
struct Typed {
  std::string X;
  std::string Y;
  std::string Angle;
};
Typed TypedFor(const Case& c, bool back);
inline constexpr double kShift = 0.5;

// The closing message of a case's run (Windows-1251), as the add-on forms it (ops/closing.h), by
// which a run's end is known: every object changed, or ten copies made of each.
std::string ClosingText(const Case& c);

// --- the bare calls ---

// A failing call raises, naming it.
inline void Check(HRESULT result, const char* call) {
  if (result < 0) throw std::runtime_error(std::string("the host failed ") + call);
}

// The host services that the runs call, as the add-on holds them from its attach.
struct Services {
  explicit Services(refhost::Host& host)
      : Project(host.Service<IM2MapProject>()),
        Objects(host.Service<IM2MapObjects>()),
        View(host.Service<IM2MapView>()) {}
  IM2MapProject* Project;
  IM2MapObjects* Objects;
  IM2MapView* View;
};

// The selection as a window takes it when it is shown.
InterfacePtr<IM2IDsList> Selection(const Services& services);

// The two transforms: a shift, and a turn about a centre through the point's polar form
// (atan2, sqrt, cos, sin), as the rotate window turns a point.
struct Shift {
  double DX;
  double DY;
  TM2MapPoint operator()(double x, double y) const { return {x + DX, y + DY}; }
};
struct Turn {
  double CX;
  double CY;
  double Angle;
  TM2MapPoint operator()(double x, double y) const {
    const double dx = x - CX;
    const double dy = y - CY;
    const double direction = std::atan2(dy, dx);
    const double distance = std::sqrt(dx * dx + dy * dy);
    return {distance * std::cos(Angle + direction) + CX, distance * std::sin(Angle + direction) + CY};
  }
};

struct RunChoices {
  int Passes = 1;
  bool Copying = false;
  bool Semantics = false;
};
struct RunCounts {
  std::int32_t Created = 0;
  std::int32_t Changed = 0;
};

// No progress shown.
struct NoProgress {
  void operator()(std::int32_t, std::int32_t) const {}
};

// A new contour with the points of `from`, kinds 1, 2 and 3 transformed.
template <class Transform>
InterfacePtr<IM2Contour> TransformedContour(const Services& services, IM2Contour* from,
                                            const Transform& transform) {
  InterfacePtr<IM2Contour> to;
  Check(services.Objects->CreateContour(to.Out()), "CreateContour");
  std::int32_t points = 0;
  Check(from->GetPointCount(&points), "GetPointCount");
  for (std::int32_t p = 0; p < points; ++p) {
    TM2Point point;
    Check(from->GetPoint(p, &point), "GetPoint");
    if (point.Kind == kPointVertex1 || point.Kind == kPointVertex2 || point.Kind == kPointAttached) {
      const TM2MapPoint moved = transform(point.X, point.Y);
      if (!std::isfinite(moved.X) || !std::isfinite(moved.Y)) throw std::runtime_error("not finite");
      point.X = moved.X;
      point.Y = moved.Y;
    }
    Check(to->AddPoint(&point), "AddPoint");
  }
  return to;
}

// What a run of the move window (Shift) or the rotate window (Turn) asks of the host from the
// press of "Выполнить" on, over the selection that the window took when it was shown: the
// active layer, the count; per object the count again (for the progress, which `progress`
// is given before each object as (index, count)), its ID and its attribute data; per pass
// its shapes, a new list, each contour transformed into a new one with its style; then the
// object written in place (its ID asked again) or a copy made (and given the attribute data).
template <class Transform, class Progress = NoProgress>
RunCounts RunFloor(const Services& services, IM2IDsList* selection, const RunChoices& choices,
                   const Transform& transform, Progress&& progress = {}) {
  TM2ID layer{};
  Check(services.Project->GetActiveLayerID(&layer), "GetActiveLayerID");
  std::int32_t count = 0;
  Check(selection->GetCount(&count), "GetCount");
  RunCounts counts;
  for (std::int32_t i = 0; i < count; ++i) {
    std::int32_t now = 0;
    Check(selection->GetCount(&now), "GetCount");
    progress(i, now);
    TM2ID current{};
    Check(selection->GetID(i, &current), "GetID");
    TM2Semantics semantics{};
    Check(services.Objects->ReadSemantics(&current, kM2True, &semantics), "ReadSemantics");
    for (int pass = 0; pass < choices.Passes; ++pass) {
      InterfacePtr<IM2ShapeList> source;
      Check(services.Objects->GetObjectShapes(&current, source.Out()), "GetObjectShapes");
      InterfacePtr<IM2ShapeList> target;
      Check(services.Objects->CreateShapeList(target.Out()), "CreateShapeList");
      std::int32_t shapes = 0;
      Check(source->GetCount(&shapes), "GetCount");
      for (std::int32_t s = 0; s < shapes; ++s) {
        InterfacePtr<IM2Contour> to;
        {
          InterfacePtr<IM2Contour> from;
          Check(source->GetContour(s, from.Out()), "GetContour");
          to = TransformedContour(services, from.Get(), transform);
        }
        TM2ID style{};
        Check(source->GetStyleID(s, &style), "GetStyleID");
        Check(target->AddShape(to.Get(), &style), "AddShape");
      }
      if (choices.Copying) {
        TM2ID copy{};
        Check(services.Objects->CreateObject(&layer, target.Get(), &copy), "CreateObject");
        if (choices.Semantics)
          Check(services.Objects->WriteSemantics(&copy, kM2True, &semantics), "WriteSemantics");
        current = copy;
        ++counts.Created;
      } else {
        TM2ID id{};
        Check(selection->GetID(i, &id), "GetID");
        Check(services.Objects->SetObjectShapes(&id, target.Get()), "SetObjectShapes");
        ++counts.Changed;
      }
    }
  }
  return counts;
}

// The floor of a case's run (but a click's), with what TypedFor(c, back) types.
template <class Progress = NoProgress>
RunCounts CaseFloor(const Services& services, IM2IDsList* selection, const Case& c, bool back,
                    Progress&& progress = {}) {
  if (c.Op == Operation::Rotate) {
    constexpr double kPi = 3.1415926535897932385;
    // Degrees and minutes summed, then turned into radians, as the rotate window reads them.
    const double degrees = back ? -22 + -30 / 60.0 : 22 + 30 / 60.0;
    return RunFloor(services, selection, {}, Turn{0, 0, kPi * degrees / 180}, progress);
  }
  const Shift shift{back ? -kShift : kShift, back ? kShift : -kShift};
  const RunChoices choices =
      c.Op == Operation::Chain ? RunChoices{Case::kChainCopies, true, true} : RunChoices{};
  return RunFloor(services, selection, choices, shift, progress);
}

// What the map editor's click at `device` asks of the host: a redraw, the map point, the
// objects in the square of ±10 map units around it, and for each the points of its first
// shape, walked, the distance of each vertex taken; then the contour of the nearest vertex
// (nearer than 100) drawn. True when one was drawn.
bool ClickFloor(const Services& services, TPoint device);

// The calls of the journal by name, "IM2MapObjects.GetObjectShapes", from the entry `from` on.
std::vector<std::string> CallNames(const refhost::Host& host, std::size_t from = 0);
// Empty when both lists are the same, else the first place where they differ, in words.
std::string FirstDifference(const std::vector<std::string>& run, const std::vector<std::string>& floor);

}  // namespace bench
