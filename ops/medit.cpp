#include "ops/medit.h"

#include <cmath>

#include "addon/M2CustomAddon.h"
#include "ops/commands.h"
#include "platform/exceptions.h"

TPointSelector* PointSelector = nullptr;

namespace {

// What GetFlags tells the host about this editor when the host asks, bits 0x200 and 0x010.
// The host gives the bits their meaning; the value is fixed for the point selector.
constexpr std::int32_t kPointSelectorFlags = 0x0200 | 0x0010;  // 528
// The button code of MouseDown for the left mouse button.
constexpr std::int32_t kLeftButton = 0;

constexpr double kSearchHalfWidth = 10.0;
// A vertex this far from the pointer or farther is never taken.
constexpr double kFarthestTaken = 10 * kSearchHalfWidth;

// FindObjectsInRect: every layer (the empty identifier), every object kind, no options.
constexpr std::int32_t kAllObjectsMask = -1;
constexpr std::int32_t kNoOptions = 0;

// DrawContour's two codes for the mark of the nearest contour, passed as the host takes them:
// it chooses how to draw the contour over the view from them and from the two style records,
// and keeps the drawing until the next Redraw.
constexpr std::int32_t kMarkDrawCode1 = 13;
constexpr std::int32_t kMarkDrawCode2 = 7;
const TM2DrawStyle1 kMarkStyle1{0, 1.0, 0.001, 255};

// Bytes 4 to 11 carry nothing that the selector means: they are sent as zeros rather than
// as whatever the stack held.
TM2DrawStyle2 MarkStyle2() { return {5, 0.0, -1}; }

// The search calls some host lists and contours directly, without a result check: one that
// the host did not hand over stops the search instead of being called through.
template <class I>
I* Obtained(I* intf) {
  if (!intf) throw EInterfaceMissing(I::Name);
  return intf;
}

// Visits the points of a contour in order while the host answers exactly S_OK.
template <class Visit>
void ForEachPoint(IM2Contour* contour, Visit&& visit) {
  TM2Point point{};
  for (HRESULT read = contour->GetFirstPoint(&point); read == S_OK; read = contour->GetNextPoint(&point))
    visit(point);
}

// The marking is an extra: whatever goes wrong in it leaves the map unmarked, unreported.
template <class Body>
void IgnoringFailures(Body&& body) noexcept {
  try {
    body();
  } catch (...) {
  }
}

}  // namespace

TPointSelector::TPointSelector(TM2CustomAddon& addOn) : AddOn_(&addOn) {}

TPointSelector::~TPointSelector() {
  if (PointSelector == this) PointSelector = nullptr;
}

TM2CustomAddon& TPointSelector::AddOn() const {
  if (!AddOn_) throw platform::Exception("The point selector's add-on has been unloaded");
  return *AddOn_;
}

std::int32_t TPointSelector::GetFlags() { return kPointSelectorFlags; }

void TPointSelector::MouseDown(std::int32_t button, std::int32_t, TPoint point) {
  if (button != kLeftButton) return;
  AddOn().MapView.Redraw();
  const TM2MapPoint mapPoint = AddOn().MapView.DeviceToMap(point.X, point.Y);
  IgnoringFailures([&] { MarkNearestContour(mapPoint); });
}

void TPointSelector::MarkNearestContour(const TM2MapPoint& mapPoint) {
  const InterfacePtr<IM2Contour> contour = FindNearestVertex(mapPoint);
  if (NotFound_ == 0 && contour)
    AddOn().MapView.DrawContour(kMarkDrawCode1, kMarkDrawCode2, kMarkStyle1, MarkStyle2(), contour.Get());
}

InterfacePtr<IM2Contour> TPointSelector::FindNearestVertex(const TM2MapPoint& mapPoint) {
  const TM2MapRect square{mapPoint.X - kSearchHalfWidth, mapPoint.Y - kSearchHalfWidth,
                          mapPoint.X + kSearchHalfWidth, mapPoint.Y + kSearchHalfWidth};
  const TM2IDsList found = AddOn().MapObjects.FindObjectsInRect(TM2ID{}, kAllObjectsMask, square, kNoOptions);
  IM2IDsList* const ids = Obtained(found.Intf());

  // Not checked: a read that fails and writes nothing leaves the count 0, no object found.
  std::int32_t count = 0;
  ids->GetCount(&count);

  double best = kFarthestTaken;
  InterfacePtr<IM2Contour> bestContour;
  if (count == 0) {
    NotFound_ = 1;
    return bestContour;
  }
  NotFound_ = 0;
  for (std::int32_t i = 0; i < count; ++i) {
    // Not checked either: a read that fails and writes nothing leaves the identifier empty,
    // and GetObjectShapes, which is checked, then fails and ends the search.
    TM2ID written{};
    ids->GetID(i, &written);
    const TM2ShapeList shapes = AddOn().MapObjects.GetObjectShapes(CopyID(written));
    InterfacePtr<IM2Contour> current;
    Obtained(shapes.Intf())->GetContour(0, current.Out());  // the first shape only
    ForEachPoint(Obtained(current.Get()), [&](const TM2Point& point) {
      if (point.Kind != kPointVertex1 && point.Kind != kPointVertex2) return;
      const double distance = Distance({point.X, point.Y}, mapPoint);
      if (distance < best) {  // strictly: of equal vertices the first one met is kept
        best = distance;
        bestContour = current;
      }
    });
  }
  return bestContour;
}

double TPointSelector::Distance(const TM2MapPoint& a, const TM2MapPoint& b) {
  const long double dx = static_cast<long double>(a.X) - b.X;
  const long double dy = static_cast<long double>(a.Y) - b.Y;
  return static_cast<double>(std::sqrt(dx * dx + dy * dy));
}

InterfacePtr<IM2ContextMacroAttrsList> TPointSelector::GetContextMacros(TPoint point) {
  InterfacePtr<IM2ContextMacroAttrsList> list = TM2CustomEditor::GetContextMacros(point);
  const TM2ContextMacroAttrsList items(list);
  for (const TM2ContextMacroAttrs& record : ContextMacroRecords()) items.Add(record);
  AddOn().MapView.Redraw();
  return list;
}

void TPointSelector::ExecuteContextMacro(std::int32_t id, std::int32_t) {
  AddOn();  // a window opened without the add-on would belong to nobody
  ExecuteCommand(id);
}
