/*
 * Plays through the map window on a sample village with mouse and keyboard input, and checks the
 * effects in the status bar, the title, message boxes, saved files and the pixels on screen.
 * RunAll and RunPicture chain the steps, and Step hands each body to RunStep with the output
 * folder. The order matters: the steps share window_, the program being driven, and rely on the
 * selection, view and changes that earlier ones left, so the fixed coordinates fit only at their
 * place in the chain. fitted_ keeps the mapping read right after Start; steps that may meet
 * another view calibrate anew.
 */
#include "tests/interactive/Scenario.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <span>
#include <utility>
#include <vector>

#include "tests/interactive/Controls.h"
#include "tests/interactive/Failure.h"
#include "tests/interactive/Input.h"
#include "tests/interactive/Menus.h"
#include "tests/interactive/Screen.h"
#include "tests/interactive/Steps.h"

namespace driver {

namespace {

// What the window draws, as its contract gives it.
constexpr Rgb kSelectionFill{150, 190, 255};
constexpr Rgb kMarkedContour{230, 0, 0};

// The sample's parcels 2 and 3 (3 with a pond as its hole), in map units.
struct Box {
  double Left, Bottom, Right, Top;
};
// Both parcels are 80 by 80 with a gap of 10 between them, X 180 to 190. The test points below are
// chosen from these numbers, so a change here means checking each of them again.
constexpr Box kParcel2{100, 115, 180, 195};
constexpr Box kParcel3{190, 115, 270, 195};
constexpr Box kPond3{215, 140, 245, 170};
// A rubber band over the gap between them touches both and nothing else.
constexpr MapPoint kBandFrom{172, 188}, kBandTo{198, 182};
// The move of the two, and where they are then.
constexpr MapPoint kShift{-12.5, 30.25};
// Parcel 2 becomes X 87.5 to 167.5, Y 145.25 to 225.25, and parcel 3 becomes X 177.5 to 257.5 with
// the same Y range.
constexpr Box Shifted(Box b) {
  return {b.Left + kShift.X, b.Bottom + kShift.Y, b.Right + kShift.X, b.Top + kShift.Y};
}
// Inside each moved parcel, away from its outline, label and the points on the map.
const MapPoint kInsideMoved[] = {{97, 155}, {158, 215}, {187, 155}, {250, 215}};
// Where the two were and nothing is after the move; and the moved pond, open.
const MapPoint kVacated[] = {{140, 125}, {230, 125}, {264, 170}};
// The pond moves to X 202.5 to 232.5, Y 170.25 to 200.25. This point is in it and also in what was
// solid ground of parcel 3 before the move, so it loses the selection colour only if the hole
// moved along with the parcel.
const MapPoint kMovedPond{206, 174};
const MapPoint kOldPond{220, 145};
const MapPoint kParcel1Inside{50, 150};
// Near the moved parcel 2's north-west corner, for the map editor; and far from every object.
const MapPoint kNearMovedCorner{89.5, 223.5};
const MapPoint kFarFromAll{385, 60};
// The turn of the two as a chain of three copies each.
constexpr int kCopies = 3;
// Written with '.', whatever the locale; LocalisedNumber converts the two coordinates just before
// they are typed. The angle holds no decimal separator and is typed as it stands.
const wchar_t* const kCentreX = L"172.5";
const wchar_t* const kCentreY = L"140";
const wchar_t* const kAngle = L"12 30 0";

const wchar_t* const kFinished = L"Обработка завершена!\nсоздано ";

// Closing(0, 2) gives "Обработка завершена!", a line break and "создано 0, изменено 2 объектов".
// The noun has one form for all counts, so the text is compared as a whole.
std::wstring Closing(int created, int changed) {
  return kFinished + std::to_wstring(created) + L", изменено " + std::to_wstring(changed) + L" объектов";
}

// Lets a line break of "\r\n" in a box's text compare equal to the bare "\n" that Closing writes.
std::wstring WithoutCarriageReturns(std::wstring text) {
  std::erase(text, L'\r');
  return text;
}

// Nine places on each of the four sides, at 0.1 to 0.9 of its length, 36 points in all; the
// corners are left out. For the moved parcel 2 the middle of the top side is (127.5, 225.25), the
// point that the contour steps poll.
std::vector<MapPoint> AlongOutline(const Box& b) {
  std::vector<MapPoint> points;
  for (int i = 1; i < 10; ++i) {
    const double t = i / 10.0;
    const double x = b.Left + (b.Right - b.Left) * t, y = b.Bottom + (b.Top - b.Bottom) * t;
    points.insert(points.end(), {{x, b.Bottom}, {x, b.Top}, {b.Left, y}, {b.Right, y}});
  }
  return points;
}

// The number as the user types it: its '.' as the locale's decimal separator.
std::wstring LocalisedNumber(const std::wstring& text, const std::wstring& decimal) {
  // With "," as the separator, "-12.5" becomes "-12,5". The separator is a string, so one of
  // several characters works too.
  std::wstring typed;
  for (const wchar_t c : text) typed += c == L'.' ? decimal : std::wstring(1, c);
  return typed;
}

}  // namespace

VillageScenario::VillageScenario(const Settings& settings)
    : settings_(settings), decimal_(UserDecimalSeparator()) {}

void VillageScenario::Step(const std::string& name, const std::function<void()>& body) {
  RunStep(name, settings_.Output, body);
}

// ---- what the window is asked to show, and what a step checks there ----

namespace {

// The view's pixels at map points, each checked against the colour.
void ExpectPixels(const RECT& view, const ViewMapping& mapping, std::span<const MapPoint> points, Rgb colour,
                  bool shown, const std::string& where) {
  // One shot serves all the points, so they are judged at the same moment. Nothing waits here: the
  // caller has to make sure that the program has reacted before it calls.
  const ScreenShot shot(view);
  std::string wrong;
  for (const MapPoint& point : points) {
    const POINT screen = mapping.ToScreen(point);
    Expect(shot.Contains(screen), "the map point " + Describe(point) + " inside the view",
           "it off the screen");
    const Rgb seen = shot.At(screen);
    // Wrong is a point that has the colour though it should not, or lacks it though it should.
    // Such points are collected first, so that the failure lists them all and not just the first.
    if ((seen == colour) != shown) wrong += " " + Describe(point) + " is " + Describe(seen) + ";";
  }
  Expect(wrong.empty(), where + (shown ? " in " : " not in ") + Describe(colour), wrong);
}

// Pixels along lines: a line 3 pixels wide leaves one of its pixels within one of the point.
void ExpectLine(const RECT& view, const ViewMapping& mapping, const std::vector<MapPoint>& points, Rgb colour,
                bool shown, const std::string& what) {
  const ScreenShot shot(view);
  std::string wrong;
  for (const MapPoint& point : points) {
    const POINT screen = mapping.ToScreen(point);
    Expect(shot.Contains(screen), "the map point " + Describe(point) + " inside the view", "it outside");
    // The two checks differ in reach on purpose: a drawn line must come within 1 pixel of the
    // point, while an absent one must leave even the pixels 2 away free of the colour. The message
    // names the colour of the point's own pixel only.
    if (shot.HasNear(screen, colour, shown ? 1 : 2) != shown)
      wrong += " " + Describe(point) + " is " + Describe(shot.At(screen)) + ";";
  }
  Expect(wrong.empty(), what + (shown ? " drawn in " : " not drawn in ") + Describe(colour), wrong);
}

}  // namespace

void VillageScenario::Start(const std::wstring& extraArguments) {
  Step("the program opens the map in its window", [&] {
    // extraArguments stands directly before the quoted map path, so unless it is empty it must end
    // with a space.
    window_.emplace(settings_.Program, L"--interactive " + extraArguments + L"\"" + settings_.Map + L"\"",
                    L"village.geojson");
    window_->BringToFront();
    // Kept for the rubber band, which needs the view still unchanged, and as the measure of what
    // Home has to restore.
    fitted_ = window_->Calibrate();
    std::printf("  the view: a pixel is %.4f map units, client (0, 0) at (%.3f, %.3f)\n", fitted_.PixelSize(),
                fitted_.OriginX, fitted_.OriginY);
    // The point lies in parcel 2, and MapPointAt leaves the pointer there, so part 1 of the status
    // bar describes that object. Only the beginning of the text is compared; more may follow it.
    window_->MapPointAt(fitted_.ToClient({140, 125}));
    const std::wstring object = window_->StatusPart(1);
    Expect(object.rfind(L"Объект 2 · parcels · Участок 2", 0) == 0,
           "the status bar to name parcel 2 under the pointer (\"Объект 2 · parcels · Участок 2\")",
           "\"" + Utf8(object) + "\"");
  });
}

void VillageScenario::RubberBandTwoParcels() {
  Step("a rubber band over parcels 2 and 3 selects the two", [&] {
    Drag(fitted_.ToScreen(kBandFrom), fitted_.ToScreen(kBandTo), Button::Left);
    window_->ExpectStatus(2, L"Выделено: 2");
    // The parcels have not moved yet, so the points that will be vacant later are still inside
    // them, and clear of the pond.
    ExpectPixels(window_->ViewOnScreen(), fitted_, kVacated, kSelectionFill, true, "the selected parcels");
    ExpectPixels(window_->ViewOnScreen(), fitted_, std::vector<MapPoint>{kOldPond, kParcel1Inside},
                 kSelectionFill, false, "the pond and parcel 1");
  });
}

HWND VillageScenario::WaitForToolWindow(const std::wstring& caption) {
  return WaitForTopLevel(window_->ProcessId(), "the window \"" + Utf8(caption) + "\"", [&](HWND window) {
    // Windows of class #32770, the system's dialogs and message boxes, are passed over even when
    // their caption matches.
    return TextOf(window) == caption && ClassOf(window) != L"#32770";
  });
}

void VillageScenario::PressExecuteAndAnswer(HWND window, const std::wstring& expectedMessage) {
  ClickButton(RequiredChild(window, L"Button", L"Выполнить"));
  const MessageBoxSeen box = WaitForMessageBox(window_->ProcessId(), L"objops");
  // The text is checked while the box is still open. Only a box with the expected counts is
  // answered, which lets the caller go on with the tool window.
  Expect(WithoutCarriageReturns(box.Text) == expectedMessage, "the message \"" + Utf8(expectedMessage) + "\"",
         "\"" + Utf8(box.Text) + "\"");
  AnswerMessageBox(window_->ProcessId(), box, IDOK);
}

void VillageScenario::CloseToolWindow(HWND window) {
  ClickButton(RequiredChild(window, L"Button", L"Отменить"));
  WaitForNoTopLevel(window_->ProcessId(), "the tool window closed by its button \"Отменить\"",
                    [&](HWND w) { return w == window; });
}

void VillageScenario::MoveThroughMenuBar() {
  Step("\"Правка\" → \"Операции с объектом\" → \"Перемещение\" with the keyboard moves the two", [&] {
    window_->BringToFront();
    // "Файл" → "Правка", open; "Отменить", "Повторить", "Выделить всё", "Выделить слой",
    // "Снять выделение", "Операции с объектом" (the separators are skipped); its submenu;
    // "Перемещение".
    UseMenuBar({VK_RIGHT, VK_DOWN, VK_DOWN, VK_DOWN, VK_DOWN, VK_DOWN, VK_DOWN, VK_RIGHT, VK_RETURN});
    const HWND move = WaitForToolWindow(L"Перемещение");
    TypeInto(ChildRightOfLabel(move, L"X", L"Edit"), LocalisedNumber(L"-12.5", decimal_));
    TypeInto(ChildRightOfLabel(move, L"Y", L"Edit"), LocalisedNumber(L"30.25", decimal_));
    // Nothing created and two changed: the move alters the parcels themselves instead of adding
    // copies.
    PressExecuteAndAnswer(move, Closing(0, 2));
    CloseToolWindow(move);
    window_->ExpectTitle(L"*village.geojson — refhost");
  });
}

void VillageScenario::CheckMovedOnScreen() {
  Step("the moved parcels are drawn selected where they are now, and not where they were", [&] {
    const ViewMapping mapping = window_->Calibrate();
    ExpectPixels(window_->ViewOnScreen(), mapping, kInsideMoved, kSelectionFill, true,
                 "the moved parcels' insides");
    ExpectPixels(window_->ViewOnScreen(), mapping, kVacated, kSelectionFill, false,
                 "the places the parcels left");
    // A separate check from the vacated places: it tells a parcel moved with its hole from one
    // whose hole was filled or left behind.
    ExpectPixels(window_->ViewOnScreen(), mapping, std::vector<MapPoint>{kMovedPond}, kSelectionFill, false,
                 "the moved pond (a hole)");
    window_->ExpectStatus(2, L"Выделено: 2");
  });
}

void VillageScenario::SelectTool(int button) {
  const std::vector<ToolbarButton> before = ToolbarButtons(window_->Process(), window_->Toolbar());
  // Also keeps the indexing below within bounds.
  Expect(before.size() >= 5, "the toolbar's buttons: two tools, the whole map, the add-on's two",
         std::to_string(before.size()) + " buttons");
  Click(CentreOf(before[button].Place));
  WaitUntil(
      [&] {
        const std::vector<ToolbarButton> now = ToolbarButtons(window_->Process(), window_->Toolbar());
        // The tools are buttons 0 and 1, so 1 - button is the other one; the method takes no other
        // index. Both states are checked because choosing one tool has to release the other.
        return now[button].Checked && !now[1 - button].Checked;
      },
      "the tool's button " + std::to_string(button + 1) + " pressed and the other not",
      [] { return std::string("the other state"); });
}

void VillageScenario::MarkContourWithEditor() {
  Step("with \"Редактор карты\", a click near a corner of the moved parcel 2 marks its contour", [&] {
    SelectTool(1);
    const ViewMapping mapping = window_->Calibrate();
    // The click falls 2 map units right of the moved parcel's left side and 1.75 below its top, so
    // inside the parcel and not on the contour itself.
    Click(mapping.ToScreen(kNearMovedCorner));
    Sleep(300);  // the mark is drawn in the program's own time
    // The result is dropped on purpose: this only gives the mark time to appear at the middle of
    // the top side. The verdict comes from ExpectLine, which looks at the whole outline.
    HoldsWithin([&] {
      return ScreenShot(window_->ViewOnScreen())
          .HasNear(mapping.ToScreen({127.5, Shifted(kParcel2).Top}), kMarkedContour, 1);
    });
    ExpectLine(window_->ViewOnScreen(), mapping, AlongOutline(Shifted(kParcel2)), kMarkedContour, true,
               "the moved parcel 2's contour");
    // The facing sides of the two parcels are 10 map units apart, X 167.5 and 177.5, so the mark
    // on parcel 2 is not taken for one on parcel 3 while 2 pixels cover less than that.
    ExpectLine(window_->ViewOnScreen(), mapping, AlongOutline(Shifted(kParcel3)), kMarkedContour, false,
               "the moved parcel 3's contour");
  });
}

void VillageScenario::ClearContourWithClickElsewhere() {
  Step("a click far from every object clears the marked contour", [&] {
    const ViewMapping mapping = window_->Calibrate();
    Click(mapping.ToScreen(kFarFromAll));
    // Looks within 2 pixels, the same reach as the check for an absent line below, so the wait
    // does not end on a mark that the check would still find. It means something only after
    // MarkContourWithEditor has drawn the mark.
    HoldsWithin([&] {
      return !ScreenShot(window_->ViewOnScreen())
                  .HasNear(mapping.ToScreen({127.5, Shifted(kParcel2).Top}), kMarkedContour, 2);
    });
    ExpectLine(window_->ViewOnScreen(), mapping, AlongOutline(Shifted(kParcel2)), kMarkedContour, false,
               "the moved parcel 2's contour");
    // Clearing the contour must leave the selection alone; the rotation that follows in RunAll
    // works on these two objects.
    window_->ExpectStatus(2, L"Выделено: 2");
  });
}

void VillageScenario::RotateCopiesFromContextMenu() {
  Step("the context menu's \"Повернуть...\" makes three turned copies of each, with the mouse alone", [&] {
    const ViewMapping mapping = window_->Calibrate();
    Click(mapping.ToScreen({330, 60}), Button::Right);
    const HWND menu = WaitForPopupMenu(window_->ProcessId());
    // The index counts from 0, so 1 is the second item.
    ClickPopupItem(window_->ProcessId(), menu, 1);  // "Переместить...", "Повернуть...", a separator
    const HWND rotate = WaitForToolWindow(L"Поворот");
    TypeInto(ChildRightOfLabel(rotate, L"X", L"Edit"), LocalisedNumber(kCentreX, decimal_));
    TypeInto(ChildRightOfLabel(rotate, L"Y", L"Edit"), LocalisedNumber(kCentreY, decimal_));
    TypeInto(ChildRightOfLabel(rotate, L"Угол", L"Edit"), kAngle);
    Tick(RequiredChild(rotate, L"Button", L"Создать копию"));
    // The arrows and their box are both found from the same label and told apart by window class.
    SetCountWithArrows(ChildRightOfLabel(rotate, L"Повторить", L"msctls_updown32"),
                       ChildRightOfLabel(rotate, L"Повторить", L"Edit"), kCopies);
    // Two objects with three copies each make 6 created; 0 changed shows that the originals stay
    // as they are.
    PressExecuteAndAnswer(rotate, Closing(2 * kCopies, 0));
    CloseToolWindow(rotate);
  });
}

void VillageScenario::SaveAs(const std::wstring& name) {
  Step("\"Файл\" → \"Сохранить как...\" saves the map as " + Utf8(name) + " through the dialog", [&] {
    window_->BringToFront();
    UseMenuBar({VK_DOWN, VK_DOWN, VK_DOWN, VK_RETURN});  // "Открыть...", "Сохранить", "Сохранить как..."
    // The driver passes Output as a full path, so the folder in which the dialog opens does not
    // matter.
    const std::wstring path = settings_.Output + L"\\" + name;
    SaveThroughDialog(window_->ProcessId(), L"Сохранить карту как", path);
    WaitUntil([&] { return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES; },
              "the file " + Utf8(path) + " written", [] { return std::string("no file"); });
    // The title has no leading * here, so this also checks that the map counts as saved.
    window_->ExpectTitle(name + L" — refhost");  // the file saved is the map's file now
  });
}

void VillageScenario::UndoTwice() {
  Step("Ctrl+Z twice takes back the copies and the move", [&] {
    window_->BringToFront();
    // The copies were made last and go first; the second Ctrl+Z takes back the move. A new
    // undoable change between the move and this step would need one more press.
    PressKeys({VK_CONTROL, 'Z'});
    Sleep(200);
    PressKeys({VK_CONTROL, 'Z'});
    // The map is the one opened again, not the one last saved: a change not saved.
    WaitUntil([&] { return window_->Title().rfind(L"*", 0) == 0; }, "the title with its * again",
              [&] { return "\"" + Utf8(window_->Title()) + "\""; });
    // The points of kInsideMoved all lie outside the parcels' first places: (187, 155), for one,
    // is in the gap between X 180 and 190. A selection drawn again around the restored parcels
    // would therefore not disturb the check.
    const ViewMapping mapping = window_->Calibrate();
    // Where only the moved parcels were, no selection is drawn any more.
    ExpectPixels(window_->ViewOnScreen(), mapping, kInsideMoved, kSelectionFill, false,
                 "the places the moved parcels left");
  });
}

namespace {

double Distance(MapPoint a, MapPoint b) { return std::hypot(a.X - b.X, a.Y - b.Y); }

// The point read under the pointer after a zoom or a pan is the one read before, to within the
// map size of a pixel (and the status bar's last decimal).
void ExpectSamePoint(MapPoint before, MapPoint after, double pixel, const std::string& what) {
  Expect(Distance(before, after) <= pixel + 0.0015,
         "the map point " + Describe(before) + " under the pointer after " + what + " (within " +
             std::to_string(pixel) + ")",
         Describe(after));
}

// Allows 1 percent: for an expected 0.8, ratios between about 0.792 and 0.808 pass.
void ExpectRatio(double ratio, double expected, const std::string& what) {
  Expect(std::fabs(ratio / expected - 1) < 0.01, what + " to scale the view by " + std::to_string(expected),
         "a scale of " + std::to_string(ratio));
}

}  // namespace

void VillageScenario::ZoomAndPan() {
  Step("the wheel zooms about the pointer; the middle button pans with the map under the pointer", [&] {
    RECT client{};
    GetClientRect(window_->View(), &client);
    const ViewMapping before = window_->Calibrate();
    const POINT at{client.right * 3 / 10, client.bottom * 7 / 20};
    const MapPoint under = window_->MapPointAt(at);
    // The wheel turns at the pointer, which MapPointAt has just left at `at`. A Calibrate in
    // between would move it to the centre, and the zoom would be about another point.
    TurnWheel(1);
    const MapPoint afterZoom = window_->MapPointAt(at);
    const ViewMapping zoomed = window_->Calibrate();
    const double ratio = zoomed.PixelSize() / before.PixelSize();
    // Either direction passes: 0.8 meets the first test, since 0.8 * 1.25 = 1, and 1.25 meets the
    // second. The direction found is only printed.
    Expect(std::fabs(ratio * 1.25 - 1) < 0.01 || std::fabs(ratio / 1.25 - 1) < 0.01,
           "a notch of the wheel to zoom by 1.25", "a pixel " + std::to_string(ratio) + " times as large");
    std::printf("  a notch away from the user makes a pixel %.4f times as large\n", ratio);
    ExpectSamePoint(under, afterZoom, zoomed.PixelSize(), "a notch of the wheel");

    const POINT from{client.right * 6 / 10, client.bottom * 6 / 10},
        to{client.right * 4 / 10, client.bottom * 4 / 10};
    const MapPoint grabbed = window_->MapPointAt(from);
    const RECT view = window_->ViewOnScreen();
    Drag({view.left + from.x, view.top + from.y}, {view.left + to.x, view.top + to.y}, Button::Middle);
    // The point grabbed at `from` has to be under the pointer at `to`. The pixel size from before
    // the pan serves as tolerance, since a pan does not change the scale.
    ExpectSamePoint(grabbed, window_->MapPointAt(to), zoomed.PixelSize(), "a pan with the middle button");
  });
}

void VillageScenario::KeysZoomAndFit() {
  Step("\"+\", \"-\" (and the numpad's), the arrows and Home", [&] {
    RECT client{};
    GetClientRect(window_->View(), &client);
    const POINT centre{client.right / 2, client.bottom / 2};
    struct Case {
      const char* Name;
      std::function<void()> Press;
      double Ratio;           // of a pixel's size after to before
      double ShiftX, ShiftY;  // of the centre, in eighths of the view
    };
    const Case cases[] = {
        {"\"+\"", [] { TypeText(L"+"); }, 1 / 1.25, 0, 0},
        {"\"-\"", [] { TypeText(L"-"); }, 1.25, 0, 0},
        {"the numpad's \"+\"", [] { PressKeys({VK_ADD}); }, 1 / 1.25, 0, 0},
        {"the numpad's \"-\"", [] { PressKeys({VK_SUBTRACT}); }, 1.25, 0, 0},
        {"Right", [] { PressKeys({VK_RIGHT}); }, 1, 1, 0},
        {"Up", [] { PressKeys({VK_UP}); }, 1, 0, 1},
    };
    // Each case starts from the view that the one before left, so it is judged by its own before
    // and after and not against fitted_.
    for (const Case& c : cases) {
      window_->BringToFront();
      const ViewMapping before = window_->Calibrate();
      c.Press();
      const ViewMapping after = window_->Calibrate();
      ExpectRatio(after.PixelSize() / before.PixelSize(), c.Ratio, c.Name);
      const MapPoint was = before.ToMap(centre), is = after.ToMap(centre);
      // In a view 800 pixels wide with 0.5 map units a pixel, an eighth is 100 * 0.5 = 50 map
      // units.
      const double eighthX = client.right / 8.0 * before.PixelSize(),
                   eighthY = client.bottom / 8.0 * before.PixelSize();
      // Which way the arrows take the view is the window's choice; how far is not.
      const double dx = std::fabs(is.X - was.X), dy = std::fabs(is.Y - was.Y);
      // One and a half pixels of the coarser of the two views, as a zoom changes the pixel size
      // between the readings.
      const double slack = 1.5 * std::max(before.PixelSize(), after.PixelSize());
      Expect(std::fabs(dx - c.ShiftX * eighthX) <= slack && std::fabs(dy - c.ShiftY * eighthY) <= slack,
             std::string(c.Name) + " to move the view's centre by (" + std::to_string(c.ShiftX * eighthX) +
                 ", " + std::to_string(c.ShiftY * eighthY) + ") map units",
             "(" + std::to_string(is.X - was.X) + ", " + std::to_string(is.Y - was.Y) + ")");
    }
    PressKeys({VK_HOME});
    const ViewMapping home = window_->Calibrate();
    const POINT corner{client.right, client.bottom};
    // Scale and two opposite corners together fix the whole view. The comparison needs the window
    // at the size it had at the start, as the same client corner goes through both mappings.
    Expect(std::fabs(home.PixelSize() / fitted_.PixelSize() - 1) < 0.002 &&
               Distance(home.ToMap({0, 0}), fitted_.ToMap({0, 0})) <= fitted_.PixelSize() + 0.0015 &&
               Distance(home.ToMap(corner), fitted_.ToMap(corner)) <= fitted_.PixelSize() + 0.0015,
           "Home to show the whole map as at the start, from " + Describe(fitted_.ToMap({0, 0})) + " to " +
               Describe(fitted_.ToMap(corner)),
           "from " + Describe(home.ToMap({0, 0})) + " to " + Describe(home.ToMap(corner)));
  });
}

void VillageScenario::ChangeWithToolbarAndClose() {
  Step("Ctrl+A and the toolbar's \"Перемещение\" move everything", [&] {
    window_->BringToFront();
    PressKeys({VK_CONTROL, 'A'});
    // Every object of the map, and the same number that the closing message must report as
    // changed.
    window_->ExpectStatus(2, L"Выделено: 11");
    Click(CentreOf(AddOnButtons(window_->Process(), window_->Toolbar()).front().Place));
    const HWND move = WaitForToolWindow(L"Перемещение");
    // A whole number has no decimal separator, so it needs no LocalisedNumber.
    TypeInto(ChildRightOfLabel(move, L"X", L"Edit"), L"1");
    TypeInto(ChildRightOfLabel(move, L"Y", L"Edit"), L"1");
    PressExecuteAndAnswer(move, Closing(0, 11));
    CloseToolWindow(move);
    window_->ExpectTitle(L"*village.geojson — refhost");
  });
  // Outside the step above, because it is a step of its own. It needs the unsaved change just
  // made: the question about saving is what it waits for.
  CloseWithoutSaving();
}

void VillageScenario::CloseWithoutSaving() {
  Step("Alt+F4 asks whether to save the changes; \"Нет\" closes, and the program ends with 0", [&] {
    window_->BringToFront();
    PressKeys({VK_MENU, VK_F4});
    const MessageBoxSeen box = WaitForMessageBox(window_->ProcessId(), L"refhost");
    Expect(box.Text == L"Сохранить изменения карты?", "the question \"Сохранить изменения карты?\"",
           "\"" + Utf8(box.Text) + "\"");
    std::wstring no = TextOf(GetDlgItem(box.Window, IDNO));
    // An & in a button's text only marks its access key: "&Нет" is shown as "Нет".
    std::erase(no, L'&');
    Expect(no == L"Нет", "the button \"Нет\"", "\"" + Utf8(no) + "\"");
    AnswerMessageBox(window_->ProcessId(), box, IDNO);
    // The code can be read only after the answer, when the program ends by itself; a program that
    // hangs while closing fails in WaitForExit.
    const DWORD code = window_->WaitForExit();
    Expect(code == 0, "the exit code 0 (all went well, no reference left)", std::to_string(code));
  });
}

void VillageScenario::WritePicture() {
  Step("F12 has the program write its window's picture", [&] {
    const std::wstring path = settings_.Output + L"\\window.bmp";
    // A picture from an earlier run would otherwise pass for the new one at once.
    DeleteFileW(path.c_str());
    window_->BringToFront();
    PressKeys({VK_F12});
    WIN32_FILE_ATTRIBUTE_DATA file{};
    const auto size = [&] {
      return GetFileAttributesExW(path.c_str(), GetFileExInfoStandard, &file) ? file.nFileSizeLow : 0;
    };
    WaitUntil([&] { return size() > 54; }, "the picture " + Utf8(path) + " written",
              [] { return std::string("no such file"); });
    DWORD last = 0;
    WaitUntil([&] { return std::exchange(last, size()) == last; }, "the picture complete",
              [] { return std::string("it still growing"); });
  });
}

void VillageScenario::RunAll() {
  Start(L"");
  RubberBandTwoParcels();
  MoveThroughMenuBar();
  CheckMovedOnScreen();
  MarkContourWithEditor();
  ClearContourWithClickElsewhere();
  RotateCopiesFromContextMenu();
  SaveAs(L"turned.geojson");
  UndoTwice();
  SaveAs(L"undone.geojson");
  ZoomAndPan();
  KeysZoomAndFit();
  MaximiseAndRestore();
  RedoAndSaveToTheMapsFile();
  OpenWhatIsNoMap();
  SaveThatFails();
  OpenTheSampleAgain();
  ZoomToSelection();
  PanWithTheTool();
  TooltipOfAButton();
  ChangeWithToolbarAndClose();
  // The step before has ended the program, so the remaining steps get a new one with the sample as
  // it is on disk, without the selection or changes of the first part.
  Start(L"");
  CopyIntoChosenLayer();
  IdentifyOnClick();
  HideAndShowLayer();
  ChangeLayerColour();
  CloseWithoutSaving();
}

void VillageScenario::RunPicture() {
  // The path has to be the one that WritePicture watches, and the space at the end separates the
  // option from the map's path. The contour is marked last and not cleared, so it is still drawn
  // when the picture is written.
  Start(L"--window-picture \"" + settings_.Output + L"\\window.bmp\" ");
  RubberBandTwoParcels();
  MoveThroughMenuBar();
  RotateCopiesFromContextMenu();
  MarkContourWithEditor();
  WritePicture();
  CloseWithoutSaving();
}

}  // namespace driver
