// The map window's layers as a person uses them: the layer for new objects chosen in the menu,
// the last run's objects outlined, "Сведения" on a click, a layer hidden and shown again with
// its check box in "Слои", and its colour changed through the system's colour dialog.
#include <string>
#include <vector>

#include "tests/interactive/Controls.h"
#include "tests/interactive/Failure.h"
#include "tests/interactive/Input.h"
#include "tests/interactive/Menus.h"
#include "tests/interactive/Scenario.h"
#include "tests/interactive/Screen.h"

namespace driver {

namespace {

// What the window draws, as its contract gives it.
constexpr Rgb kLastRunLine{255, 130, 0};
constexpr Rgb kWhite{255, 255, 255};
// The colour chosen for the parcels, and the light fill of their areas in it.
constexpr Rgb kChosen{200, 0, 200};
// Matches a quarter of kChosen laid over white: 0.25 * 200 + 0.75 * 255 = 241.25 for red and blue,
// 0.75 * 255 = 191.25 for green. Pixels are compared exactly, so a change of kChosen needs this
// value worked out again.
constexpr Rgb kChosenFill{241, 191, 241};

// The sample's parcel 1, and its copy moved by (290, -85) into the open south-east.
struct Area {
  double Left, Bottom, Right, Top;
};
// 80 by 80 map units, which agrees with the "area_m2: 6400" that IdentifyOnClick expects.
constexpr Area kParcel1{10, 115, 90, 195};
// Follows from the numbers typed in CopyIntoChosenLayer: 10 + 290 = 300 and 115 - 85 = 30 for the
// lower left corner. Change both together.
constexpr Area kCopy{300, 30, 380, 110};
const MapPoint kInsideParcel1{50, 150};
const MapPoint kInsideCopy{350, 60};
// Inside parcels 1, 2 and 4, away from their outlines, labels and the points on the map.
const MapPoint kInsideParcels[] = {{50, 135}, {140, 125}, {320, 130}};

// Gives 36 points, nine on each side at 0.1 to 0.9 of its length, so the corners are left out. For
// kParcel1 the first four are (18, 115), (18, 195), (10, 123) and (90, 123).
std::vector<MapPoint> Outline(const Area& a) {
  std::vector<MapPoint> points;
  for (int i = 1; i < 10; ++i) {
    const double t = i / 10.0;
    const double x = a.Left + (a.Right - a.Left) * t, y = a.Bottom + (a.Top - a.Bottom) * t;
    points.insert(points.end(), {{x, a.Bottom}, {x, a.Top}, {a.Left, y}, {a.Right, y}});
  }
  return points;
}

// With `shown` every point must have exactly this colour; without it no point may have it. The
// colour found instead does not matter in the second case, so "not white" is enough to say that
// something is drawn there.
void ExpectColourAt(const RECT& view, const ViewMapping& mapping, const std::vector<MapPoint>& points,
                    Rgb colour, bool shown, const std::string& what) {
  std::string wrong;
  const bool held = HoldsWithin(
      [&] {
        const ScreenShot shot(view);
        // The screen is read afresh at each try, and the list starts empty with it, so a failure
        // names just the points that were wrong in the last picture.
        wrong.clear();
        for (const MapPoint& point : points)
          if ((shot.At(mapping.ToScreen(point)) == colour) != shown)
            wrong += " " + Describe(point) + " is " + Describe(shot.At(mapping.ToScreen(point))) + ";";
        return wrong.empty();
      },
      Seconds(5));
  Expect(held, what + (shown ? " in " : " not in ") + Describe(colour), wrong);
}

void ExpectOutline(const RECT& view, const ViewMapping& mapping, const Area& area, Rgb colour, bool shown,
                   const std::string& what) {
  std::string wrong;
  const bool held = HoldsWithin(
      [&] {
        const ScreenShot shot(view);
        wrong.clear();
        // The radius makes both answers strict: a line that should be there must pass within one
        // pixel of each point (a square of 3 by 3), while one that should be absent may not show
        // even within two (5 by 5).
        for (const MapPoint& point : Outline(area))
          if (shot.HasNear(mapping.ToScreen(point), colour, shown ? 1 : 2) != shown)
            wrong += " " + Describe(point) + ";";
        return wrong.empty();
      },
      Seconds(5));
  Expect(held, what + (shown ? " drawn in " : " not drawn in ") + Describe(colour), wrong);
}

// Multi-line text from a window breaks its lines with "\r\n", while the expected texts here are
// written with "\n" alone.
std::wstring WithoutCarriageReturns(std::wstring text) {
  std::erase(text, L'\r');
  return text;
}

}  // namespace

// Leaves object 12 in the layer "points", which IdentifyOnClick clicks afterwards, so this step
// has to come first.
void VillageScenario::CopyIntoChosenLayer() {
  Step("\"Слой\" → \"Слой для новых объектов\" → \"points\", then a copy of parcel 1 outlined there", [&] {
    window_->BringToFront();
    // "Файл", "Правка", "Вид", "Инструмент", "Слой"; open; "Слои...", "Слой для новых
    // объектов"; its submenu: "parcels", "roads", "points".
    UseMenuBar(
        {VK_RIGHT, VK_RIGHT, VK_RIGHT, VK_RIGHT, VK_DOWN, VK_DOWN, VK_RIGHT, VK_DOWN, VK_DOWN, VK_RETURN});
    // The tool works on the selection, so parcel 1 is selected, and the count in the status bar
    // confirmed, before the tool window opens.
    Click(fitted_.ToScreen(kInsideParcel1));
    window_->ExpectStatus(2, L"Выделено: 1");
    Click(CentreOf(AddOnButtons(window_->Process(), window_->Toolbar()).front().Place));
    const HWND move = WaitForToolWindow(L"Перемещение");
    TypeInto(ChildRightOfLabel(move, L"X", L"Edit"), L"290");
    TypeInto(ChildRightOfLabel(move, L"Y", L"Edit"), L"-85");
    Tick(RequiredChild(move, L"Button", L"Создать копию"));
    // One object selected and one repetition give the "создано 1, изменено 0" expected below.
    SetCountWithArrows(ChildRightOfLabel(move, L"Повторить", L"msctls_updown32"),
                       ChildRightOfLabel(move, L"Повторить", L"Edit"), 1);
    PressExecuteAndAnswer(move, L"Обработка завершена!\nсоздано 1, изменено 0 объектов");
    CloseToolWindow(move);
    ExpectOutline(window_->ViewOnScreen(), fitted_, kCopy, kLastRunLine, true, "the copy's outline");
    // Parcel 1 was only the source of the copy. Its outline must lack the last run's colour, which
    // shows that the marking follows what a run wrote and not what was selected for it.
    ExpectOutline(window_->ViewOnScreen(), fitted_, kParcel1, kLastRunLine, false,
                  "parcel 1's outline (read, not written)");
    window_->MapPointAt(fitted_.ToClient(kInsideCopy));
    const std::wstring object = window_->StatusPart(1);
    // rfind from position 0 tests the beginning only, so whatever the status bar adds after the
    // layer's name is left unchecked.
    Expect(object.rfind(L"Объект 12 · points", 0) == 0, "the copy, object 12, in the layer \"points\"",
           "\"" + Utf8(object) + "\"");
  });
}

void VillageScenario::IdentifyOnClick() {
  Step("\"Сведения\" (Ctrl+I) shows the attribute data of each object clicked", [&] {
    window_->BringToFront();
    PressKeys({VK_CONTROL, 'I'});
    const HWND identify = WaitForToolWindow(L"Сведения");
    const HWND text = RequiredChild(identify, L"Edit");
    // Compares the whole text, the last line break included. It waits because the same edit box is
    // refilled after each click, and until then it still holds the previous object's text.
    const auto expectText = [&](const std::wstring& wanted) {
      WaitUntil([&] { return WithoutCarriageReturns(TextOf(text)) == wanted; },
                "\"Сведения\" to say \"" + Utf8(wanted) + "\"",
                [&] { return "\"" + Utf8(TextOf(text)) + "\""; });
    };
    Click(fitted_.ToScreen(kInsideParcel1));
    expectText(
        L"Объект 1\nСлой: parcels\nlabel: Участок 1\ncadastre: 50:21:0010101:101\narea_m2: 6400\n"
        L"owner: Иванов И. И.\n");
    // The copy has no attributes of its own to show, unlike parcel 1, from which it was made.
    Click(fitted_.ToScreen(kInsideCopy));
    expectText(L"Объект 12\nСлой: points\n(без семантики)\n");
    PressKeys({VK_ESCAPE});
    window_->ExpectStatus(2, L"Выделено: 0");
  });
}

// Leaves the window "Слои" open: ChangeLayerColour looks for it without opening it.
void VillageScenario::HideAndShowLayer() {
  Step("\"Слои\" (F9): the check box \"parcels\" hides the parcels and shows them again", [&] {
    window_->BringToFront();
    PressKeys({VK_F9});
    const HWND layers = WaitForToolWindow(L"Слои");
    const HWND parcels = RequiredChild(layers, L"Button", L"parcels");
    const std::vector<MapPoint> inside(std::begin(kInsideParcels), std::end(kInsideParcels));
    // Checked before anything is hidden, so that white found after the click can be put down to
    // the check box and not to a map that was blank there all along.
    ExpectColourAt(window_->ViewOnScreen(), fitted_, inside, kWhite, false, "the parcels' insides");
    ClickButton(parcels);
    ExpectColourAt(window_->ViewOnScreen(), fitted_, inside, kWhite, true, "the hidden parcels' insides");
    // Nor under the pointer: a hidden object is not hit.
    window_->MapPointAt(fitted_.ToClient(inside[1]));
    window_->ExpectStatus(1, L"");
    // The same button is a toggle, so the second click undoes the first and the parcels are
    // visible for the steps that follow.
    ClickButton(parcels);
    ExpectColourAt(window_->ViewOnScreen(), fitted_, inside, kWhite, false,
                   "the parcels' insides shown again");
  });
}

// Runs after HideAndShowLayer, which opens "Слои" and leaves the parcels shown; with the layer
// hidden neither the fill nor the outline could be found.
void VillageScenario::ChangeLayerColour() {
  Step("\"Цвет...\" of the parcels, the colour typed into the system's colour dialog", [&] {
    const HWND layers = WaitForToolWindow(L"Слои");
    ClickButton(RequiredChild(layers, L"Button", L"Цвет..."));  // the first row's: the parcels
    // Tells the dialog by its class alone, so no other dialog or message box of the program may be
    // open at this moment.
    const HWND dialog = WaitForTopLevel(window_->ProcessId(), "the colour dialog",
                                        [](HWND window) { return ClassOf(window) == L"#32770"; });
    // The numbers are those of COLOR_RED, COLOR_GREEN and COLOR_BLUE in the system's colordlg.h.
    constexpr int kRed = 706, kGreen = 707, kBlue = 708;  // the dialog's boxes of the three
    // The three values typed must stay equal to kChosen, from which kChosenFill is worked out too.
    for (const auto& [id, value] :
         {std::pair{kRed, L"200"}, std::pair{kGreen, L"0"}, std::pair{kBlue, L"200"}}) {
      const HWND box = GetDlgItem(dialog, id);
      Expect(box != nullptr, "the colour dialog's box " + std::to_string(id), "none");
      TypeInto(box, value);
    }
    ClickButton(GetDlgItem(dialog, IDOK));
    // The pixels come from the screen itself, so the dialog must be gone before the map is
    // examined, or it could cover the points.
    WaitForNoTopLevel(window_->ProcessId(), "the colour dialog closed by \"OK\"",
                      [&](HWND window) { return window == dialog; });
    const std::vector<MapPoint> inside(std::begin(kInsideParcels), std::end(kInsideParcels));
    ExpectColourAt(window_->ViewOnScreen(), fitted_, inside, kChosenFill, true, "the parcels' insides");
    ExpectOutline(window_->ViewOnScreen(), fitted_, kParcel1, kChosen, true, "parcel 1's outline");
  });
}

}  // namespace driver
