#include "demo/ScriptedSession.h"

#include <algorithm>
#include <chrono>
#include <cmath>

#include "demo/MapChanges.h"
#include "demo/ToolWindowUser.h"
#include "demo/map/GeoJson.h"
#include "demo/map/Picture.h"
#include "platform/NumberText.h"
#include "platform/text.h"

namespace demo {

namespace {

constexpr std::int32_t kLeftButton = 0;

// A number of the script as the user types it: with the decimal separator of the user's locale.
std::string Typed(const std::string& number) {
  std::string text = number;
  std::replace(text.begin(), text.end(), '.', platform::DecimalSeparator());
  return text;
}

// The number after the marker in a closing message; -1 when it is not there.
long long CountAfter(std::string_view message, std::string_view marker) {
  const std::size_t at = message.find(marker);
  if (at == std::string_view::npos) return -1;
  return std::strtoll(std::string(message.substr(at + marker.size())).c_str(), nullptr, 10);
}

std::string IdList(const std::vector<std::string>& ids) {
  std::string text;
  for (std::size_t i = 0; i < ids.size() && i < 12; ++i) text += (i ? ", " : "") + ids[i];
  if (ids.size() > 12) text += ", ... (" + std::to_string(ids.size()) + " in all)";
  return text;
}

std::string PointText(double x, double y) { return "(" + NumberText(x) + ", " + NumberText(y) + ")"; }

}  // namespace

ScriptedSession::ScriptedSession(refhost::Host& host, AddOnSession& addOn, MainWindow& mainWindow,
                                 std::vector<HostCommand> commands, Transcript& transcript,
                                 std::string labelProperty)
    : host_(host),
      addOn_(addOn),
      mainWindow_(mainWindow),
      commands_(std::move(commands)),
      transcript_(transcript),
      labelProperty_(std::move(labelProperty)) {
  const refmap::Frame frame = refmap::FrameOf(MapObjects(host_));
  view_.OriginX = frame.MinX;
  view_.OriginY = frame.MaxY;
  view_.Scale = std::max((frame.MaxX - frame.MinX) / kViewWidth, (frame.MaxY - frame.MinY) / kViewHeight);
  host_.SetTransform(view_);
}

void ScriptedSession::Do(const Step& step) {
  transcript_.Heading("> " + step.Text);
  std::visit([this](const auto& action) { Do(action); }, step.Action);
}

TPoint ScriptedSession::ToDevice(double x, double y) const {
  return {static_cast<std::int32_t>(std::lround((x - view_.OriginX) / view_.Scale)),
          static_cast<std::int32_t>(std::lround((view_.OriginY - y) / view_.Scale))};
}

std::string ScriptedSession::Describe(const std::string& id) const {
  const refhost::MapObject object = host_.Object(id);
  std::string text = "object " + id + " (layer " + object.Layer;
  if (const auto label = refmap::PropertyText(object.Data, labelProperty_))
    text += ", " + labelProperty_ + " \"" + *label + "\"";
  return text + ")";
}

void ScriptedSession::Do(const SetNewObjectsLayer& step) {
  const std::string layer = platform::Utf8ToCp1251(step.Layer);
  if (!host_.HasLayer(layer)) host_.AddLayer(layer);
  host_.SetActiveLayer(layer);
  transcript_.Line("  the map project names " + Quoted(layer) + " as the layer for new objects");
}

void ScriptedSession::Do(const Select& step) {
  std::vector<std::string> ids;
  for (const std::string& id : host_.ObjectIDs()) {
    const refhost::MapObject object = host_.Object(id);
    bool chosen = step.All || (!step.Layer.empty() && object.Layer == platform::Utf8ToCp1251(step.Layer));
    for (const auto& [name, text] : step.PropertyTexts)
      chosen = chosen || refmap::PropertyText(object.Data, name) == text;
    if (chosen) ids.push_back(id);
  }
  if (ids.empty()) throw ESessionError("nothing on the map matches the selection");
  host_.SetSelection(ids);
  transcript_.Line("  selected " + std::to_string(ids.size()) + (ids.size() == 1 ? " object:" : " objects:"));
  for (std::size_t i = 0; i < ids.size() && i < 12; ++i) transcript_.Line("    " + Describe(ids[i]));
  if (ids.size() > 12) transcript_.Line("    ... and " + std::to_string(ids.size() - 12) + " more");
}

HWND ScriptedSession::OpenWindow(const RunOperation& step, const OperationTerms& operation,
                                 const HostCommand& command) {
  const std::vector<HWND> before = OwnedWindows(mainWindow_.Handle());
  switch (step.Via.How) {
    case OpenedVia::Way::Menu:
      transcript_.Line("  the user picks the menu item " + Quoted(command.MenuPath));
      if (!mainWindow_.PickMenuItem(command.MenuPath)) throw ESessionError("the menu has no such item");
      break;
    case OpenedVia::Way::Toolbar:
      transcript_.Line("  the user clicks the button " + Quoted(command.Caption) + " of the toolbar " +
                       Quoted(command.ToolBar));
      if (!mainWindow_.ClickToolbarButton(command.ID)) throw ESessionError("the toolbar has no such button");
      break;
    case OpenedVia::Way::ContextMenu: {
      const TPoint device = ToDevice(step.Via.X, step.Via.Y);
      transcript_.Line("  right click on the map at " + PointText(step.Via.X, step.Via.Y) +
                       ", device point (" + std::to_string(device.X) + ", " + std::to_string(device.Y) +
                       "): the map editor's menu");
      const std::vector<ContextCommand> items = addOn_.ContextMenu(device);
      const auto item = std::find_if(items.begin(), items.end(), [&](const ContextCommand& c) {
        return c.MenuPath == operation.ContextItem;
      });
      if (item == items.end())
        throw ESessionError("the context menu has no item " + Quoted(operation.ContextItem));
      transcript_.Line("  the user picks " + Quoted(item->MenuPath));
      addOn_.ExecuteContext(item->ID);
      break;
    }
  }
  const HWND window = NewOwnedWindow(mainWindow_.Handle(), before);
  if (!window) throw ESessionError("no window opened");
  return window;
}

void ScriptedSession::Do(const RunOperation& step) {
  const OperationTerms& operation = TermsOf(step.What);
  const auto command = std::find_if(commands_.begin(), commands_.end(),
                                    [&](const HostCommand& c) { return c.Caption == operation.Caption; });
  if (command == commands_.end())
    throw ESessionError("the add-on has no command " + Quoted(operation.Caption));

  const std::vector<refhost::MapObject> before = MapObjects(host_);

  ToolWindowUser user(OpenWindow(step, operation, *command), transcript_);
  transcript_.Line("  the window " + Quoted(user.Caption()) + " opened, owned by the host's main window");
  user.TypeNextTo("X", Typed(step.X));
  user.TypeNextTo("Y", Typed(step.Y));
  if (operation.TypesAngle) user.TypeNextTo("Угол"_cp1251, platform::Utf8ToCp1251(step.Angle));
  if (step.Copies) {
    user.Check("Создать копию"_cp1251);
    user.SetCount("Повторить"_cp1251, *step.Copies);
  }
  if (step.Semantics) user.Check("Копировать семантику"_cp1251);

  const auto started = std::chrono::steady_clock::now();
  const std::vector<refhost::TBox> boxes = user.Press("Выполнить"_cp1251);
  const auto elapsed = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - started);
  std::string message;
  for (const refhost::TBox& box : boxes) {
    transcript_.Line("  message box " + Quoted(box.Caption) + ":");
    std::string_view text = box.Text;
    while (!text.empty()) {
      const std::size_t end = text.find("\r\n");
      transcript_.Line("  | " + platform::Cp1251ToUtf8(text.substr(0, end)));
      text.remove_prefix(end == std::string_view::npos ? text.size() : end + 2);
    }
    transcript_.Line("  the user answers OK");
    message = box.Text;
  }
  transcript_.Line("  progress bar at " + std::to_string(user.Progress()) + " %");

  const MapChanges changes = ChangesBetween(before, MapObjects(host_));
  const std::vector<std::string>& created = changes.Created;
  const std::vector<std::string>& changed = changes.Changed;
  transcript_.Line("  the map now: " + std::to_string(host_.ObjectIDs().size()) + " objects; created " +
                   std::to_string(created.size()) + (created.empty() ? "" : " (" + IdList(created) + ")") +
                   ", changed " + std::to_string(changed.size()) +
                   (changed.empty() ? "" : " (" + IdList(changed) + ")"));
  char took[64];
  std::snprintf(took, sizeof took, "%.1f ms", elapsed.count());
  transcript_.Line(std::string("  wall time of the run (from the press to the answered message): ") + took);

  const long long shownCreated = CountAfter(message, "создано "_cp1251);
  const long long shownChanged = CountAfter(message, "изменено "_cp1251);
  if (shownCreated != static_cast<long long>(created.size()) ||
      shownChanged != static_cast<long long>(changed.size()))
    throw ESessionError("the closing message's counts differ from what happened to the map");
  transcript_.Line("  the message's counts match the map");

  const int refreshes = host_.RefreshCount();
  user.Press("Отменить"_cp1251);
  transcript_.Line(
      std::string("  the window is ") + (IsWindowVisible(user.Handle()) ? "still shown" : "closed") +
      "; the map view was asked to refresh " + std::to_string(host_.RefreshCount() - refreshes) + " time(s)");
}

void ScriptedSession::Do(const Click& step) {
  const TPoint device = ToDevice(step.X, step.Y);
  const TM2MapPoint mapPoint{view_.OriginX + device.X * view_.Scale, view_.OriginY - device.Y * view_.Scale};
  transcript_.Line("  left click on the map at " + PointText(step.X, step.Y) + ": device point (" +
                   std::to_string(device.X) + ", " + std::to_string(device.Y) + "), which the view maps to " +
                   PointText(mapPoint.X, mapPoint.Y));
  const HRESULT result = host_.MouseDown(kLeftButton, 0, device);
  transcript_.Line("  IM2Editor.MouseDown(left, (" + std::to_string(device.X) + ", " +
                   std::to_string(device.Y) + ")): " + ResultText(result));
  if (FAILED(result)) throw ESessionError("the map editor failed the click");
  clicks_.push_back(mapPoint);
  ReportMarkedContours(mapPoint);
}

void ScriptedSession::ReportMarkedContours(const TM2MapPoint& click) {
  marked_.clear();
  const std::vector<refhost::DrawnContour> shown = host_.ShownContours();
  if (shown.empty()) transcript_.Line("  nothing is marked");
  for (const refhost::DrawnContour& contour : shown) {
    marked_.push_back(contour.Points);
    std::string owner = "a contour of no map object";
    for (const std::string& id : host_.ObjectIDs()) {
      const std::vector<refhost::Shape> shapes = host_.Object(id).Shapes;
      for (std::size_t i = 0; i < shapes.size(); ++i)
        if (SamePoints(shapes[i].Points, contour.Points))
          owner = "shape " + std::to_string(i + 1) + " of " + std::to_string(shapes.size()) + " of " +
                  Describe(id);
    }
    const TM2Point* nearest = nullptr;
    double best = 0.0;
    for (const TM2Point& point : contour.Points) {
      const double d = std::hypot(point.X - click.X, point.Y - click.Y);
      if ((point.Kind == kPointVertex1 || point.Kind == kPointVertex2) && (!nearest || d < best)) {
        nearest = &point;
        best = d;
      }
    }
    transcript_.Line("  marked (DrawContour " + std::to_string(contour.Code1) + ", " +
                     std::to_string(contour.Code2) + "): " + owner + ", " +
                     std::to_string(contour.Points.size()) + " points");
    if (nearest)
      transcript_.Line("  its vertex nearest to the click: " + PointText(nearest->X, nearest->Y) + ", at " +
                       NumberText(best));
  }
}

// The view's window shows the region whole, centred, at the scale of its tighter side.
void ScriptedSession::Do(const SetView& step) {
  view_.Scale = std::max((step.MaxX - step.MinX) / kViewWidth, (step.MaxY - step.MinY) / kViewHeight);
  view_.OriginX = (step.MinX + step.MaxX) / 2 - view_.Scale * kViewWidth / 2;
  view_.OriginY = (step.MinY + step.MaxY) / 2 + view_.Scale * kViewHeight / 2;
  host_.SetTransform(view_);
  shownRegion_ = step;
  transcript_.Line("  the map view shows " + PointText(step.MinX, step.MinY) + " to " +
                   PointText(step.MaxX, step.MaxY) + ": " + NumberText(view_.Scale) +
                   " map units a device pixel, device (0, 0) at " + PointText(view_.OriginX, view_.OriginY));
}

}  // namespace demo
