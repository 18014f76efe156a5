/*
 * Lists the benchmark cases, fills a reference host with the maps they work on, and supplies the
 * typed values and closing text that go with a case. ClickFloor makes a click's host calls
 * directly through the services, with a plain search for the nearest vertex between them.
 * CallNames then takes the journal's names from a given position on, and FirstDifference tells
 * where a run's calls part from the floor's. Nothing is kept here between calls: the maps, the
 * layers and the journal live in the host that is passed in.
 */
#include "tests/benchmarks/OperationFloors.h"

#include <utility>

#include "ops/closing.h"

namespace bench {

namespace {

constexpr double kPi = 3.1415926535897932385;

// The map editor's search: the square's half width, and the farthest vertex it takes.
constexpr double kSearchHalfWidth = 10.0;
constexpr double kFarthestTaken = 100.0;

}  // namespace

std::string Case::OperationName() const {
  switch (Op) {
    case Operation::Move:
      return "move";
    case Operation::Rotate:
      return "rotate";
    case Operation::Chain:
      return "chain" + std::to_string(kChainCopies);
    case Operation::Click:
      return "click";
  }
  return "?";
}

// A move of few objects with 10000 points in all is named "move/few/10000".
std::string Case::Name() const {
  return OperationName() + (Many ? "/many/" : "/few/") + std::to_string(Points);
}

// Sizes grow tenfold from 10^4 to at most 10^7. A limit of 10^6 gives three sizes, each with few
// and many objects and four operations: 24 cases. A limit below 10^4 gives none.
std::vector<Case> Cases(std::int64_t maxPoints) {
  std::vector<Case> cases;
  for (std::int64_t points = 10'000; points <= maxPoints && points <= 10'000'000; points *= 10)
    for (const bool many : {false, true})
      for (const Operation op : {Operation::Move, Operation::Rotate, Operation::Click, Operation::Chain})
        cases.push_back({op, many, points});
  return cases;
}

std::vector<std::string> AddRings(refhost::Host& host, std::int64_t objects, std::int64_t pointsPerObject) {
  std::vector<std::string> ids;
  ids.reserve(static_cast<std::size_t>(objects));
  for (std::int64_t k = 0; k < objects; ++k) {
    // Rings share the origin as centre and differ in radius, from 50 to just under 90: three
    // objects get 50, 63.3 and 76.7.
    const double radius = 50.0 + 40.0 * static_cast<double>(k) / static_cast<double>(objects);
    std::vector<TM2Point> points(static_cast<std::size_t>(pointsPerObject));
    for (std::int64_t j = 0; j < pointsPerObject; ++j) {
      // Divides by the full count, so the last point stops short of the first and none is
      // repeated: four points lie at 0, 90, 180 and 270 degrees.
      const double angle = 2 * kPi * static_cast<double>(j) / static_cast<double>(pointsPerObject);
      points[static_cast<std::size_t>(j)] =
          refhost::Point(radius * std::cos(angle), radius * std::sin(angle));
    }
    std::vector<refhost::Shape> shapes;
    shapes.push_back({std::move(points), "area"});
    ids.push_back(host.AddObject(refhost::kDefaultLayer, std::move(shapes), {{"n", std::to_string(k)}}));
  }
  return ids;
}

// Three small rings, then an object with what they lack: points of several kinds, a second shape,
// and a shape of a single point. Its ID comes last.
std::vector<std::string> AddCheckMap(refhost::Host& host) {
  std::vector<std::string> ids = AddRings(host, 3, 4);
  std::vector<refhost::Shape> shapes;
  shapes.push_back({{refhost::Point(60, 0, kPointVertex1), refhost::Point(61, 0, kPointVertex2),
                     refhost::Point(61, 1, kPointAttached), refhost::Point(60, 1, 7)},
                    "area"});
  shapes.push_back({{refhost::Point(60.5, 0.5, kPointVertex1)}, "hole"});
  ids.push_back(host.AddObject(refhost::kDefaultLayer, std::move(shapes), {{"n", "\"two\""}}));
  return ids;
}

void AddCopiesLayer(refhost::Host& host) {
  host.AddLayer(kCopiesLayer);
  host.SetActiveLayer(kCopiesLayer);
}

// With back set, each value changes sign, so a forward and a backward run together cancel out.
// Every operation but Rotate gets the offsets.
Typed TypedFor(const Case& c, bool back) {
  if (c.Op == Operation::Rotate) return {"0", "0", back ? "-22 -30 0" : "22 30 0"};
  return {back ? "-0.5" : "0.5", back ? "0.5" : "-0.5", ""};
}

// A chain puts objects times copies in the first count and 0 in the second; the others put 0 first
// and their objects second.
std::string ClosingText(const Case& c) {
  const auto objects = static_cast<int>(c.Objects());
  return c.Op == Operation::Chain ? ClosingMessage(objects * Case::kChainCopies, 0)
                                  : ClosingMessage(0, objects);
}

InterfacePtr<IM2IDsList> Selection(const Services& services) {
  InterfacePtr<IM2IDsList> selection;
  Check(services.View->GetSelection(selection.Out()), "GetSelection");
  return selection;
}

// Returns false, with nothing drawn, if no vertex is near enough. A failed call goes to Check,
// except in the point loop, where it just ends the contour.
bool ClickFloor(const Services& services, TPoint device) {
  Check(services.View->Redraw(), "Redraw");
  TM2MapPoint at{};
  Check(services.View->DeviceToMap(device.X, device.Y, &at), "DeviceToMap");
  const TM2MapRect square{at.X - kSearchHalfWidth, at.Y - kSearchHalfWidth, at.X + kSearchHalfWidth,
                          at.Y + kSearchHalfWidth};
  const TM2ID everyLayer{};
  InterfacePtr<IM2IDsList> found;
  Check(services.Objects->FindObjectsInRect(&everyLayer, -1, &square, 0, found.Out()), "FindObjectsInRect");
  std::int32_t count = 0;
  Check(found->GetCount(&count), "GetCount");
  // The comparison is strict: a vertex at exactly 100 is not taken, and of two equally near the
  // first one found stays.
  double best = kFarthestTaken;
  InterfacePtr<IM2Contour> nearest;
  for (std::int32_t i = 0; i < count; ++i) {
    TM2ID id{};
    Check(found->GetID(i, &id), "GetID");
    InterfacePtr<IM2ShapeList> shapes;
    Check(services.Objects->GetObjectShapes(&id, shapes.Out()), "GetObjectShapes");
    InterfacePtr<IM2Contour> first;
    // Only an object's first contour is searched.
    Check(shapes->GetContour(0, first.Out()), "GetContour");
    TM2Point point{};
    for (HRESULT read = first->GetFirstPoint(&point); read == S_OK; read = first->GetNextPoint(&point)) {
      if (point.Kind != kPointVertex1 && point.Kind != kPointVertex2) continue;
      const double dx = point.X - at.X;
      const double dy = point.Y - at.Y;
      const double distance = std::sqrt(dx * dx + dy * dy);
      if (distance < best) {
        best = distance;
        // Held beyond the loop, because the contour is drawn after all objects are searched.
        nearest = first;
      }
    }
  }
  if (!nearest) return false;
  const TM2DrawStyle1 style1{0, 1.0, 0.001, 255};
  const TM2DrawStyle2 style2{5, 0.0, -1};
  Check(services.View->DrawContour(13, 7, &style1, &style2, nearest.Get()), "DrawContour");
  return true;
}

std::vector<std::string> CallNames(const refhost::Host& host, std::size_t from) {
  std::vector<std::string> names = host.JournalNames();
  // Limiting the position to the list's size makes one past the end give an empty list: of 5
  // names, from 3 leaves the last two.
  names.erase(names.begin(), names.begin() + static_cast<std::ptrdiff_t>(std::min(from, names.size())));
  return names;
}

// Goes on to the end of the longer list, so a missing call counts as a difference. Run A, B
// against floor A gives "call 2 of 2: the run makes B, the floor (nothing)". Equal lists give an
// empty text.
std::string FirstDifference(const std::vector<std::string>& run, const std::vector<std::string>& floor) {
  for (std::size_t i = 0; i < run.size() || i < floor.size(); ++i) {
    const std::string r = i < run.size() ? run[i] : "(nothing)";
    const std::string f = i < floor.size() ? floor[i] : "(nothing)";
    if (r != f)
      return "call " + std::to_string(i + 1) + " of " + std::to_string(run.size()) + ": the run makes " + r +
             ", the floor " + f;
  }
  return {};
}

}  // namespace bench
