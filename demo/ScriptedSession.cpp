/*
 * Plays the steps of a script against the reference host as its user would, and checks what the
 * add-on did. Do(Step) passes each step to the overload for its action; a run opens the add-on's
 * window, fills it in, presses its button and compares the map before and after with a result
 * computed here. Selection, view, clicks and marked contours are kept in members, so a step
 * depends on the ones before it. view_ and the host's transform must stay equal, since map points
 * are turned into device points through view_. Failures leave as ESessionError, exhausted memory
 * as std::bad_alloc.
 */
#include "demo/ScriptedSession.h"

#include <algorithm>
#include <charconv>
#include <chrono>
#include <cmath>
#include <limits>
#include <new>
#include <optional>
#include <unordered_set>

#include "demo/MapChanges.h"
#include "demo/ToolWindowUser.h"
#include "demo/map/GeoJson.h"
#include "demo/map/Picture.h"
#include "platform/NumberText.h"
#include "platform/text.h"
#include "refhost/ShortestDecimal.h"

namespace demo {

namespace {

using refhost::PointText;
using refhost::ShortestDecimal;

constexpr std::int32_t kLeftButton = 0;

// A number of the script as the user types it: with the decimal separator of the user's locale.
std::string Typed(const std::string& number) {
  // With a decimal comma, the script's "152.5" is typed as "152,5".
  std::string text = number;
  std::replace(text.begin(), text.end(), '.', platform::DecimalSeparator());
  return text;
}

// The number after the marker in a closing message; -1 when it is not there.
long long CountAfter(std::string_view message, std::string_view marker) {
  // strtoll skips blanks and stops at the first character that is no digit, so the words after the
  // number do no harm. No real count is negative, so -1 always shows up as a mismatch in
  // FaultsOfMessages.
  const std::size_t at = message.find(marker);
  if (at == std::string_view::npos) return -1;
  return std::strtoll(std::string(message.substr(at + marker.size())).c_str(), nullptr, 10);
}

std::string IdList(const std::vector<std::string>& ids) {
  std::string text;
  // At most 12 IDs are written out; a list of 15 ends in ", ... (15 in all)".
  for (std::size_t i = 0; i < ids.size() && i < 12; ++i) text += (i ? ", " : "") + ids[i];
  if (ids.size() > 12) text += ", ... (" + std::to_string(ids.size()) + " in all)";
  return text;
}

// The closing message's first line, which an error box does not have.
constexpr std::string_view kFinished = "Обработка завершена!"_cp1251;

// The longest layer identifier the host takes.
constexpr std::size_t kMaxLayerLength = 15;

// A text of the script as the host holds it; the script's reader has let only Windows-1251
// characters through, and nothing here turns one into '?'.
std::string HostText(const std::string& utf8, std::string_view what) {
  const std::optional<std::string> text = Cp1251Of(utf8);
  if (!text)
    throw ESessionError(std::string(what) + " \"" + utf8 + "\" has characters that Windows-1251 lacks");
  return *text;
}

// A number word of the script, which its reader has checked.
double ScriptNumber(const std::string& word) {
  // from_chars expects the '.' of the script, not the locale's separator, so this must get the
  // word as written and not the result of Typed.
  double value = 0.0;
  std::from_chars(word.data(), word.data() + word.size(), value);
  return value;
}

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
  // The first view shows the whole map: it starts at the frame's MinX and MaxY, at a scale that
  // fits both sides into the view's window.
  const refmap::Frame frame = refmap::FrameOf(host_.SharedObjects());
  view_ = {frame.MinX, frame.MaxY,
           refhost::ViewTransform::ScaleToShow(frame.MaxX - frame.MinX, frame.MaxY - frame.MinY, kViewWidth,
                                               kViewHeight)};
  // The host gets the same transform as view_, so that a device point computed here means the same
  // place to the host.
  host_.SetTransform(view_);
}

void ScriptedSession::Do(const Step& step) {
  transcript_.Heading("> " + step.Text);
  // The count is noted before the step; StopIfOutOfMemory compares with it, so exhaustion in an
  // earlier step is not blamed on this one.
  outOfMemoryCount_ = host_.OutOfMemoryCount();
  try {
    // The overload of Do is chosen by the type the variant holds.
    std::visit([this](const auto& action) { Do(action); }, step.Action);
  } catch (...) {
    // If memory ran out, this throws std::bad_alloc in place of the error being handled, which was
    // only a consequence. Otherwise the original error goes on unchanged.
    StopIfOutOfMemory();  // the step failed because memory ran out
    throw;
  }
  // A step can also return normally although the host counted an exhaustion on the way, so the
  // check is repeated here.
  StopIfOutOfMemory();
}

void ScriptedSession::StopIfOutOfMemory() const {
  if (host_.OutOfMemoryCount() != outOfMemoryCount_) throw std::bad_alloc();
}

// Rounds a map point to the nearest whole device pixel, halves away from zero: 12.5 becomes 13.
// The range is tested while the values are still doubles, because converting one that does not fit
// into 32 bits is undefined behaviour. NaN fails both comparisons and is refused as well.
TPoint ScriptedSession::ToDevice(double x, double y) const {
  const refhost::DevicePoint exact = view_.ToDevice({x, y});
  const double deviceX = std::round(exact.X);
  const double deviceY = std::round(exact.Y);
  const auto fits = [](double value) {
    return value >= std::numeric_limits<std::int32_t>::min() &&
           value <= std::numeric_limits<std::int32_t>::max();
  };
  if (!fits(deviceX) || !fits(deviceY))
    throw ESessionError("the map point " + PointText(x, y) + " would be the device point " +
                        PointText(deviceX, deviceY) +
                        ", which the view's 32-bit device coordinates cannot address");
  return {static_cast<std::int32_t>(deviceX), static_cast<std::int32_t>(deviceY)};
}

std::string ScriptedSession::Describe(const std::string& id) const {
  const refhost::MapObject object = host_.Object(id);
  std::string text = "object " + id + " (layer " + object.Layer;
  // An object without the label property is described by its ID and layer alone.
  if (const auto label = refmap::PropertyText(object.Data, labelProperty_))
    text += ", " + labelProperty_ + " \"" + *label + "\"";
  return text + ")";
}

void ScriptedSession::Do(const SetNewObjectsLayer& step) {
  const std::string layer = HostText(step.Layer, "the layer");
  // The length is taken after the conversion, when each character is one byte: seven Cyrillic
  // letters count as 7, not as the 14 bytes they have in UTF-8.
  if (layer.size() > kMaxLayerLength)
    throw ESessionError("the layer \"" + step.Layer + "\" is longer than " + std::to_string(kMaxLayerLength) +
                        " characters");
  // The layer is created when the map lacks it, and this comes before it is made the active one.
  if (!host_.HasLayer(layer)) host_.AddLayer(layer);
  host_.SetActiveLayer(layer);
  transcript_.Line("  the map project names " + Quoted(layer) + " as the layer for new objects");
}

void ScriptedSession::Do(const Select& step) {
  std::vector<std::string> ids;
  const std::string layer = HostText(step.Layer, "the layer");
  for (const std::string& id : host_.ObjectIDs()) {
    const refhost::MapObject object = host_.Object(id);
    // Without the test for an empty name, a selection by property, whose Layer is empty, would
    // also choose objects that have an empty layer.
    bool chosen = step.All || (!step.Layer.empty() && object.Layer == layer);
    // One matching pair is enough. An object without the property gives an empty optional, which
    // equals no text, not even an empty one.
    for (const auto& [name, text] : step.PropertyTexts)
      chosen = chosen || refmap::PropertyText(object.Data, name) == text;
    // The IDs follow the host's object order, not the order of the texts in the script.
    if (chosen) ids.push_back(id);
  }
  // Thrown before SetSelection, so a selection that matches nothing leaves the previous one in
  // place.
  if (ids.empty()) throw ESessionError("nothing on the map matches the selection");
  host_.SetSelection(ids);
  // Kept for Expected, which tells JudgeRun which objects the next run had to work on.
  selection_ = ids;
  transcript_.Line("  selected " + std::to_string(ids.size()) + (ids.size() == 1 ? " object:" : " objects:"));
  for (std::size_t i = 0; i < ids.size() && i < 12; ++i) transcript_.Line("    " + Describe(ids[i]));
  if (ids.size() > 12) transcript_.Line("    ... and " + std::to_string(ids.size() - 12) + " more");
}

// Opens the tool window in the way the step names and returns its handle, never null. The new
// window is recognised by comparison with the windows owned before, so that list has to be taken
// before the user's action.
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
      // The context menu is asked for at the device point, and the item is found by its text. Its
      // ID comes from this list and not from the command used by the menu and toolbar.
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

// Computes from the script alone what the run should do to a point, so the add-on's own arithmetic
// is not used to judge itself. Selection and active layer are read as they stand at the call,
// which is why Do calls this before the window opens.
ExpectedRun ScriptedSession::Expected(const RunOperation& step) const {
  ExpectedRun expected;
  expected.Selection = selection_;
  expected.Copies = step.Copies.value_or(0);
  expected.Layer = host_.ActiveLayer();
  expected.Semantics = step.Semantics;
  const double x = ScriptNumber(step.X);
  const double y = ScriptNumber(step.Y);
  if (step.What == Operation::Move) {
    // The numbers are captured by value because the function outlives this call. A move keeps the
    // tolerance of 0: one addition per coordinate must give exactly the same double.
    expected.Transform = [x, y](const TM2MapPoint& point) { return TM2MapPoint{point.X + x, point.Y + y}; };
    return expected;
  }
  // The angle's degrees, minutes and seconds, each a whole number with its own sign.
  const std::vector<std::string> parts = SplitWords(step.Angle);
  double degrees = 0.0;
  bool whole = parts.size() == 3;
  for (std::size_t i = 0; whole && i < parts.size(); ++i) {
    int value = 0;
    const char* end = parts[i].data() + parts[i].size();
    const auto [stop, error] = std::from_chars(parts[i].data(), end, value);
    // The whole part must be digits with an optional minus; "15.5" stops at the '.' and ends the
    // loop with whole false.
    whole = error == std::errc() && stop == end;
    degrees += value / (i == 0 ? 1.0 : i == 1 ? 60.0 : 3600.0);
  }
  if (!whole) {
    // Nothing to compute: any write of the run is then a fault.
    expected.Transform = [](const TM2MapPoint&) {
      const double nan = std::numeric_limits<double>::quiet_NaN();
      return TM2MapPoint{nan, nan};
    };
    expected.Tolerance = 1e-9;
    return expected;
  }
  // acos(-1) is pi.
  const double radians = degrees * std::acos(-1.0) / 180.0;
  const double c = std::cos(radians);
  const double s = std::sin(radians);
  // Turns the point about (x, y), from the X axis towards the Y axis for a positive angle. With
  // the centre (150, 80) and 90 degrees, the point (160, 80) has dx = 10 and dy = 0 and goes to
  // (150, 90).
  expected.Transform = [x, y, c, s](const TM2MapPoint& point) {
    const double dx = point.X - x;
    const double dy = point.Y - y;
    return TM2MapPoint{x + dx * c - dy * s, y + dx * s + dy * c};
  };
  // Sine, cosine and the products are rounded, so another correct order of calculation may differ
  // in the last digits; hence a small relative tolerance instead of equality.
  expected.Tolerance = 1e-9;
  return expected;
}

// Finds the add-on's command by its caption. The result refers to an element of commands_ and is
// valid only while that vector is unchanged.
const HostCommand& ScriptedSession::CommandFor(const OperationTerms& operation) const {
  const auto command = std::find_if(commands_.begin(), commands_.end(),
                                    [&](const HostCommand& c) { return c.Caption == operation.Caption; });
  if (command == commands_.end())
    throw ESessionError("the add-on has no command " + Quoted(operation.Caption));
  return *command;
}

// Only the numbers get the locale's decimal separator; the angle is typed as the script has it,
// converted to Windows-1251. Boxes are checked only when the step asks for it, and otherwise left
// as the window opened with them.
void ScriptedSession::FillIn(ToolWindowUser& user, const RunOperation& step,
                             const OperationTerms& operation) {
  user.TypeNextTo("X", Typed(step.X));
  user.TypeNextTo("Y", Typed(step.Y));
  if (operation.TypesAngle) user.TypeNextTo("Угол"_cp1251, HostText(step.Angle, "the angle"));
  if (step.Copies) {
    user.Check("Создать копию"_cp1251);
    user.SetCount("Повторить"_cp1251, *step.Copies);
  }
  if (step.Semantics) user.Check("Копировать семантику"_cp1251);
}

// Presses the run button and sorts the message boxes that appeared meanwhile: one that starts with
// kFinished is the closing message, any other is an error. If several of one kind appear, the last
// is kept, but all go into the transcript.
ScriptedSession::RunShown ScriptedSession::PressRun(ToolWindowUser& user) {
  RunShown shown;
  // The steady clock is not moved by changes of the system time.
  const auto started = std::chrono::steady_clock::now();
  const std::vector<refhost::TBox> boxes = user.Press("Выполнить"_cp1251);
  shown.Elapsed = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - started);
  for (const refhost::TBox& box : boxes) {
    transcript_.Line("  message box " + Quoted(box.Caption) + ":");
    std::string_view text = box.Text;
    // Writes one transcript line per "\r\n"-separated line. An empty line in the middle is kept; a
    // "\r\n" at the very end adds none.
    while (!text.empty()) {
      const std::size_t end = text.find("\r\n");
      transcript_.Line("  | " + platform::Cp1251ToUtf8(text.substr(0, end)));
      text.remove_prefix(end == std::string_view::npos ? text.size() : end + 2);
    }
    transcript_.Line("  the user answers OK");
    (box.Text.starts_with(kFinished) ? shown.Closing : shown.Error) = box.Text;
  }
  transcript_.Line("  progress bar at " + std::to_string(user.Progress()) + " %");
  return shown;
}

// Works out what the run wrote and created. New objects are those of `after` whose ID is not in
// `before`, in the order of `after`. A journal shows which object each copy was made from; without
// one, the sources are derived from the selection and the number of copies.
RunCalls ScriptedSession::CallsOf(const std::vector<refhost::SharedObject>& before,
                                  const std::vector<refhost::SharedObject>& after, std::size_t journalFrom,
                                  const ExpectedRun& expected) const {
  std::vector<std::string> newObjects;
  std::unordered_set<std::string> earlier;
  for (const refhost::SharedObject& object : before) earlier.insert(object.ID);
  for (const refhost::SharedObject& object : after)
    if (!earlier.count(object.ID)) newObjects.push_back(object.ID);
  return host_.Journalling() ? CallsOfRun(host_.Journal(), journalFrom, newObjects)
                             : CallsFromCounts(host_, expected.Selection, expected.Copies);
}

void ScriptedSession::ReportRun(std::size_t objectCount, const RunCalls& calls,
                                std::chrono::duration<double, std::milli> elapsed) {
  std::vector<std::string> created;
  for (const RunCalls::Copy& copy : calls.Created) created.push_back(copy.ID);
  const std::vector<std::string>& changed = calls.Written;
  // These two gather the objects of all runs so far; nothing is removed here.
  written_.insert(changed.begin(), changed.end());
  created_.insert(created.begin(), created.end());
  transcript_.Line("  the map now: " + std::to_string(objectCount) + " objects; created " +
                   std::to_string(created.size()) + (created.empty() ? "" : " (" + IdList(created) + ")") +
                   ", changed " + std::to_string(changed.size()) +
                   (changed.empty() ? "" : " (" + IdList(changed) + ")"));
  char took[64];
  std::snprintf(took, sizeof took, "%.1f ms", elapsed.count());
  transcript_.Line(std::string("  wall time of the run (from the press to the answered message): ") + took);
}

// Compares what the add-on told its user with what it did and with what the script expects. Each
// disagreement becomes one text in the result; an empty result means that the messages are right.
std::vector<std::string> ScriptedSession::FaultsOfMessages(const RunOperation& step, const RunShown& shown,
                                                           const RunCalls& calls) {
  std::vector<std::string> faults;
  const std::optional<std::string> expectedError =
      step.ExpectedError ? std::optional(HostText(*step.ExpectedError, "the expected error")) : std::nullopt;
  if (shown.Closing) {
    const std::size_t created = calls.Created.size();
    const std::size_t changed = calls.Written.size();
    // The numbers are read from the message's own words and compared with the recorded calls, so a
    // message that miscounts is a fault even when the map is right.
    const long long shownCreated = CountAfter(*shown.Closing, "создано "_cp1251);
    const long long shownChanged = CountAfter(*shown.Closing, "изменено "_cp1251);
    if (shownCreated != static_cast<long long>(created) || shownChanged != static_cast<long long>(changed))
      faults.push_back("the closing message gives created " + std::to_string(shownCreated) + ", changed " +
                       std::to_string(shownChanged) + ", but the add-on's calls created " +
                       std::to_string(created) + " and changed " + std::to_string(changed) + " objects");
    if (expectedError)
      faults.push_back("the run was to show the error " + Quoted(*expectedError) +
                       ", but the add-on showed the closing message");
  } else if (shown.Error) {
    // An error is a fault unless the step expects one, and then its text must match as
    // ShowsExpectedError defines it.
    if (!expectedError) {
      faults.push_back("the add-on showed the error " + Quoted(*shown.Error));
    } else if (!ShowsExpectedError(*shown.Error, *expectedError)) {
      faults.push_back("the add-on showed the error " + Quoted(*shown.Error) + ", not the expected " +
                       Quoted(*expectedError));
    } else {
      transcript_.Line("  the add-on showed the error expected");
    }
  } else {
    faults.push_back("the run showed neither the closing message nor an error");
  }
  return faults;
}

// `closed` says whether there was a closing message; an error box carries no counts, so the
// sentence about them is left out then.
void ScriptedSession::ReportFaults(const std::vector<std::string>& faults, bool closed) {
  if (faults.empty()) {
    transcript_.Line(std::string(closed ? "  the message's counts match the add-on's calls; " : "  ") +
                     "the map is as its calls and the operation make it");
  } else {
    for (const std::string& fault : faults) transcript_.Line("  FAULT: " + fault);
  }
}

void ScriptedSession::Cancel(ToolWindowUser& user) {
  // Noted before the press, so that the difference shows only the refreshes that closing the
  // window caused.
  const int refreshes = host_.RefreshCount();
  // The window may be destroyed by this press; IsWindowVisible then returns false for the old
  // handle, which is reported as closed.
  user.Press("Отменить"_cp1251);
  transcript_.Line(
      std::string("  the window is ") + (IsWindowVisible(user.Handle()) ? "still shown" : "closed") +
      "; the map view was asked to refresh " + std::to_string(host_.RefreshCount() - refreshes) + " time(s)");
}

// Runs one operation from opening the window to the verdict. The order matters: the state before
// is recorded first, the state after is read while the window is still open, and faults are thrown
// only after the window was cancelled, so that a faulty run does not leave it standing.
void ScriptedSession::Do(const RunOperation& step) {
  const OperationTerms& operation = TermsOf(step.What);
  const HostCommand& command = CommandFor(operation);

  // Looks at the map that share its points: keeping the map as it was costs only the points
  // that the run replaces.
  const std::vector<refhost::SharedObject> before = host_.SharedObjects();
  // The journal covers the whole session; entries from this index on belong to this run.
  const std::size_t journalFrom = host_.Journal().size();
  // CallsFromCounts relies on the host's counts of writes, so they must start afresh for each run.
  host_.ClearWrites();
  ExpectedRun expected = Expected(step);

  ToolWindowUser user(OpenWindow(step, operation, command), transcript_);
  transcript_.Line("  the window " + Quoted(user.Caption()) + " opened, owned by the host's main window");
  FillIn(user, step, operation);
  const RunShown shown = PressRun(user);
  // The run stopped where memory ran out: nothing of it is judged.
  StopIfOutOfMemory();

  const std::vector<refhost::SharedObject> after = host_.SharedObjects();
  const RunCalls calls = CallsOf(before, after, journalFrom, expected);
  ReportRun(after.size(), calls, shown.Elapsed);

  std::vector<std::string> faults = FaultsOfMessages(step, shown, calls);
  // Known only now. JudgeRun demands the full number of writes or copies from a completed run, but
  // not from one that ended with an error.
  expected.Completed = shown.Closing.has_value() && !shown.Error;
  // Faults of the map follow those of the messages, so the exception below names a message fault
  // first when there is one.
  for (std::string& fault : JudgeRun(before, after, calls, expected)) faults.push_back(std::move(fault));
  ReportFaults(faults, shown.Closing.has_value());

  Cancel(user);
  // The transcript has every fault; the exception carries the first and the number of others, so
  // three faults end in " (and 2 more faults)".
  if (!faults.empty())
    throw ESessionError(faults.front() + (faults.size() > 1
                                              ? " (and " + std::to_string(faults.size() - 1) + " more faults)"
                                              : ""));
}

void ScriptedSession::Do(const Click& step) {
  const TPoint device = ToDevice(step.X, step.Y);
  // The click lands on a whole pixel, so it is mapped back to the point that this pixel stands
  // for. That can differ from the script's point by up to half a pixel on each axis, and it is the
  // one used for distances below.
  const TM2MapPoint mapPoint = view_.ToMap({static_cast<double>(device.X), static_cast<double>(device.Y)});
  transcript_.Line("  left click on the map at " + PointText(step.X, step.Y) + ": device point (" +
                   std::to_string(device.X) + ", " + std::to_string(device.Y) + "), which the view maps to " +
                   PointText(mapPoint.X, mapPoint.Y));
  // Taken before the click, so that OwnerOf searches only the calls this click caused.
  const std::size_t journalFrom = host_.Journal().size();
  const HRESULT result = host_.MouseDown(kLeftButton, 0, device);
  transcript_.Line("  IM2Editor.MouseDown(left, (" + std::to_string(device.X) + ", " +
                   std::to_string(device.Y) + ")): " + ResultText(result));
  if (FAILED(result)) throw ESessionError("the map editor failed the click");
  // Reached only when the editor accepted the click; a failed one is not recorded.
  clicks_.push_back(mapPoint);
  ReportMarkedContours(mapPoint, journalFrom);
}

// Names the map object a marked contour belongs to. Equal points alone do not settle it, since a
// copy made in place has the same points as its source. So the objects with such a shape are
// collected first, and then the journal shows which of them the add-on had read.
std::string ScriptedSession::OwnerOf(const refhost::DrawnContour& contour, std::size_t journalFrom) const {
  std::vector<std::string> candidates;
  std::vector<std::string> owners;
  for (const std::string& id : host_.ObjectIDs()) {
    const std::vector<refhost::Shape> shapes = host_.Object(id).Shapes;
    for (std::size_t i = 0; i < shapes.size(); ++i)
      if (SamePoints(shapes[i].Points, contour.Points)) {
        // candidates and owners grow together, so one index serves both. The break keeps an object
        // with two equal shapes from being listed twice.
        candidates.push_back(id);
        owners.push_back("shape " + std::to_string(i + 1) + " of " + std::to_string(shapes.size()) + " of " +
                         Describe(id));
        break;
      }
  }
  // The contour that DrawContour was given, and the object read last before the add-on first
  // used that contour: the one whose shape it is.
  const std::vector<refhost::Call>& journal = host_.Journal();
  // Ends up as the contour of the last successful DrawContour call. Everything after "contour=", 8
  // characters long, is taken up to the end of the arguments.
  std::string drawn;
  for (std::size_t i = journalFrom; i < journal.size(); ++i)
    if (journal[i].Name() == "IM2MapView.DrawContour" && SUCCEEDED(journal[i].Result)) {
      const std::size_t at = journal[i].Args.find("contour=");
      if (at != std::string::npos) drawn = journal[i].Args.substr(at + 8);
    }
  // Walks the calls again, remembering the object of the latest GetObjectShapes. The first call
  // made on the drawn contour stops the walk, and the object remembered then is the reader. If A
  // is read, then B, and then the contour is used, the reader is B.
  std::string read;
  std::string reader;
  for (std::size_t i = journalFrom; i < journal.size() && reader.empty() && !drawn.empty(); ++i) {
    if (journal[i].Name() == "IM2MapObjects.GetObjectShapes") {
      const std::size_t at = journal[i].Args.find("object=\"");
      if (at != std::string::npos)
        read = journal[i].Args.substr(at + 8, journal[i].Args.find('"', at + 8) - at - 8);
    } else if (journal[i].Object == drawn) {
      reader = read;
    }
  }
  // With no journal entries the reader stays empty, matches no candidate, and the answer rests on
  // the points alone.
  const auto found = std::find(candidates.begin(), candidates.end(), reader);
  if (found != candidates.end()) {
    std::string text = owners[static_cast<std::size_t>(found - candidates.begin())];
    if (candidates.size() > 1)
      text += " (the add-on read it from there; " + std::to_string(candidates.size() - 1) +
              " other object(s) have a shape of the same points)";
    return text;
  }
  if (candidates.empty()) return "a contour of no map object";
  if (candidates.size() == 1) return owners.front();
  std::string text = "a contour with the points of each of";
  for (const std::string& owner : owners) text += (owner == owners.front() ? " " : "; ") + owner;
  return text;
}

// Reports each contour shown after a click, with its owner and its nearest vertex. marked_ is
// emptied first, so it holds the contours of the latest click alone.
void ScriptedSession::ReportMarkedContours(const TM2MapPoint& click, std::size_t journalFrom) {
  marked_.clear();
  const std::vector<refhost::DrawnContour> shown = host_.ShownContours();
  if (shown.empty()) transcript_.Line("  nothing is marked");
  for (const refhost::DrawnContour& contour : shown) {
    marked_.push_back(contour.Points);
    const std::string owner = OwnerOf(contour, journalFrom);
    const TM2Point* nearest = nullptr;
    double best = 0.0;
    for (const TM2Point& point : contour.Points) {
      const double d = std::hypot(point.X - click.X, point.Y - click.Y);
      // Only the two vertex kinds are compared; other points of the contour are passed over. The
      // first vertex is taken whatever its distance, so the starting 0.0 of best never counts, and
      // on a tie the earlier vertex stays.
      if ((point.Kind == kPointVertex1 || point.Kind == kPointVertex2) && (!nearest || d < best)) {
        nearest = &point;
        best = d;
      }
    }
    transcript_.Line("  marked (DrawContour " + std::to_string(contour.Code1) + ", " +
                     std::to_string(contour.Code2) + "): " + owner + ", " +
                     std::to_string(contour.Points.size()) + " points");
    // A contour without a vertex of these kinds leaves the pointer null and gets no such line.
    if (nearest)
      transcript_.Line("  its vertex nearest to the click: " + PointText(nearest->X, nearest->Y) + ", at " +
                       ShortestDecimal(best));
  }
}

// The view's window shows the region whole, centred, at the scale of its tighter side.
void ScriptedSession::Do(const SetView& step) {
  // The scale is set first, so that CentreOn finds the new one in place and not that of the
  // previous view.
  view_.Scale = refhost::ViewTransform::ScaleToShow(step.MaxX - step.MinX, step.MaxY - step.MinY, kViewWidth,
                                                    kViewHeight);
  // For the region 0 0 500 300 the centre is (250, 150).
  view_.CentreOn({(step.MinX + step.MaxX) / 2, (step.MinY + step.MaxY) / 2}, kViewWidth, kViewHeight);
  // From here on clicks are converted with the new view on both sides.
  host_.SetTransform(view_);
  shownRegion_ = step;
  transcript_.Line("  the map view shows " + PointText(step.MinX, step.MinY) + " to " +
                   PointText(step.MaxX, step.MaxY) + ": " + ShortestDecimal(view_.Scale) +
                   " map units a device pixel, device (0, 0) at " + PointText(view_.OriginX, view_.OriginY));
}

}  // namespace demo
