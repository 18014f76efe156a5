// The window's file commands, redo, zoom to the selection, the pan tool and a toolbar button's
// tooltip, used as a person would: keys, the menu bar, toolbar clicks and the file dialogs.
#include <windows.h>
// after windows.h
#include <commctrl.h>

#include <cmath>
#include <cstddef>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

#include "tests/interactive/Controls.h"
#include "tests/interactive/Failure.h"
#include "tests/interactive/Input.h"
#include "tests/interactive/Menus.h"
#include "tests/interactive/Scenario.h"
#include "tests/interactive/Screen.h"

namespace driver {

namespace {

constexpr Rgb kSelectionFill{150, 190, 255};
// Inside the sample's parcels 2 and 3 once moved by (-12.5, 30.25), and not before.
const std::vector<MapPoint> kInsideMoved{{97, 155}, {158, 215}, {187, 155}, {250, 215}};
// The sample's parcel 2, and a point inside it away from its label.
constexpr double kParcel2Left = 100, kParcel2Bottom = 115, kParcel2Right = 180, kParcel2Top = 195;
// Lies 10 units above the parcel's lower edge, so it also tells a moved parcel from one in place:
// shifted up by 30.25, parcel 2 would start at y 145.25 and leave y 125 outside.
constexpr MapPoint kInParcel2{140, 125};
// The program's own toolbar buttons: the selection tool, the map editor, the pan tool, the map.
constexpr int kPanButton = 2;

std::wstring Quoted(const std::wstring& text) { return L"\"" + text + L"\""; }

// Takes one picture and reads each point from it, so the points are judged at the same moment. The
// mapping has to describe the view as it stands now, since it turns map units into the screen
// pixels that are read.
void ExpectFilled(const RECT& view, const ViewMapping& mapping, const std::vector<MapPoint>& points,
                  const std::string& where) {
  const ScreenShot shot(view);
  std::string wrong;
  // Misses are gathered before failing, so the message lists each wrong point with the colour
  // found there, not just the first.
  for (const MapPoint& point : points)
    if (!(shot.At(mapping.ToScreen(point)) == kSelectionFill))
      wrong += " " + Describe(point) + " is " + Describe(shot.At(mapping.ToScreen(point))) + ";";
  Expect(wrong.empty(), where + " in " + Describe(kSelectionFill), wrong);
}

// Matches the title as well as the class, because message boxes share the class #32770 and the
// title is what tells them apart.
HWND WaitForFileDialog(DWORD processId, const std::wstring& title) {
  return WaitForTopLevel(processId, "the file dialog \"" + Utf8(title) + "\"", [&](HWND window) {
    return ClassOf(window) == L"#32770" && TextOf(window) == title;
  });
}

// What the dialog's file name box proposes.
std::wstring ProposedName(HWND dialog) {
  constexpr int kFileNameCombo = 0x47C, kFileNameEdit = 0x480;
  HWND edit = nullptr;
  // The box may be a combo or a plain edit. FindWindowExW looks at direct children only, so with
  // an edit nested deeper, or none, the combo's own text is taken.
  if (const HWND combo = GetDlgItem(dialog, kFileNameCombo)) {
    edit = FindWindowExW(combo, nullptr, L"Edit", nullptr);
    if (!edit) return TextOf(combo);
  }
  if (!edit) edit = GetDlgItem(dialog, kFileNameEdit);
  Expect(edit != nullptr, "a file name box in the dialog " + Describe(dialog), "none");
  return TextOf(edit);
}

// Returns 0 for a file that can't be measured as well as for an empty one, so a missing file shows
// up as a failed size comparison and not as an exception.
std::uintmax_t SizeOf(const std::wstring& path) {
  std::error_code error;
  const std::uintmax_t size = std::filesystem::file_size(path, error);
  return error ? 0 : size;
}

// The view's map frame, from its client's two far corners.
struct Shown {
  double Left, Bottom, Right, Top;
};
Shown ShownBy(const ViewMapping& mapping, HWND view) {
  RECT client{};
  GetClientRect(view, &client);
  // Client y grows downwards, so the lower left corner is (0, client.bottom) and gives Left and
  // Bottom, while (client.right, 0) gives Right and Top.
  const MapPoint a = mapping.ToMap({0, client.bottom}), b = mapping.ToMap({client.right, 0});
  return {a.X, a.Y, b.X, b.Y};
}

}  // namespace

// Needs the state left by the undo step: undone.geojson open and saved, with two changes to redo.
// The first Ctrl+Y brings back the move, the second the copies. The second comes after Save As, so
// the step also shows that saving under a new name keeps the redo history.
void VillageScenario::RedoAndSaveToTheMapsFile() {
  Step("Ctrl+Y redoes the move; Save As proposes the map's file; Ctrl+Y again, Ctrl+S writes it", [&] {
    window_->BringToFront();
    PressKeys({VK_CONTROL, 'Y'});
    window_->ExpectTitle(L"*undone.geojson — refhost");
    ExpectFilled(window_->ViewOnScreen(), window_->Calibrate(), kInsideMoved,
                 "the parcels moved again by redo, still selected,");

    // The command is reached by its position, so an item inserted above it in the menu would shift
    // the choice.
    UseMenuBar({VK_DOWN, VK_DOWN, VK_DOWN, VK_RETURN});  // "Файл" → "Сохранить как..."
    const std::wstring title = L"Сохранить карту как";
    // The proposal is read while the dialog is still untouched; SaveThroughDialog then finds the
    // same dialog by its title and puts its own path in.
    const std::wstring proposed = ProposedName(WaitForFileDialog(window_->ProcessId(), title));
    Expect(proposed == L"undone.geojson", "the dialog to propose the map's file \"undone.geojson\"",
           Utf8(Quoted(proposed)));
    const std::wstring path = settings_.Output + L"\\redone.geojson";
    SaveThroughDialog(window_->ProcessId(), title, path);
    window_->ExpectTitle(L"redone.geojson — refhost");

    PressKeys({VK_CONTROL, 'Y'});
    window_->ExpectTitle(L"*redone.geojson — refhost");
    // Measured after the second redo but before Ctrl+S, so this is the size with the move alone.
    // The copies add objects, so a real rewrite must give a strictly larger file.
    const std::uintmax_t before = SizeOf(path);
    PressKeys({VK_CONTROL, 'S'});
    // Written before the title changes: with a dialog in the way the title would keep its *.
    window_->ExpectTitle(L"redone.geojson — refhost");
    Expect(SizeOf(path) > before,
           Utf8(path) + " rewritten with the copies, larger than " + std::to_string(before),
           std::to_string(SizeOf(path)) + " bytes");
  });
}

void VillageScenario::OpenWhatIsNoMap() {
  Step("Ctrl+O of a file that is no GeoJSON says so in a box naming it; the map stays", [&] {
    const std::wstring path = settings_.Output + L"\\not-a-map.geojson";
    // The stream is a temporary, destroyed at the end of this statement, so the file is flushed
    // and closed before the program tries to open it.
    std::ofstream(std::filesystem::path(path), std::ios::binary) << "no map, a line of text\n";
    window_->BringToFront();
    PressKeys({VK_CONTROL, 'O'});
    SaveThroughDialog(window_->ProcessId(), L"Открыть карту", path);
    const MessageBoxSeen box = WaitForMessageBox(window_->ProcessId(), L"refhost");
    std::printf("  the box: %s\n", Utf8(box.Text).c_str());
    // rfind with position 0 tests for a prefix: the message must start with the sentence, while
    // the file name may stand anywhere in it.
    Expect(box.Text.find(L"not-a-map.geojson") != std::wstring::npos &&
               box.Text.rfind(L"Файл не открыт как карта GeoJSON", 0) == 0,
           "the box to say \"Файл не открыт как карта GeoJSON\" and name not-a-map.geojson",
           Utf8(Quoted(box.Text)));
    AnswerMessageBox(window_->ProcessId(), box, IDOK);
    // The old title without a * and the selection still at 2 show that the failed open neither
    // replaced the map nor marked it changed.
    window_->ExpectTitle(L"redone.geojson — refhost");
    window_->ExpectStatus(2, L"Выделено: 2");
  });
}

void VillageScenario::SaveThatFails() {
  Step("a Ctrl+S that cannot write says so in a box naming the file; the change stays unsaved", [&] {
    // The map's file replaced by a folder of its name, which no file can replace; put back after.
    const std::filesystem::path file = settings_.Output + L"\\redone.geojson";
    const std::filesystem::path kept = settings_.Output + L"\\redone.kept";
    // The rename comes first because the folder needs the name the file holds. The saved map waits
    // under the other name and keeps its contents.
    std::filesystem::rename(file, kept);
    std::filesystem::create_directory(file);
    window_->BringToFront();
    // Undo steps away from the saved state, which gives Ctrl+S something to write and puts the *
    // in the title.
    PressKeys({VK_CONTROL, 'Z'});
    window_->ExpectTitle(L"*redone.geojson — refhost");
    PressKeys({VK_CONTROL, 'S'});
    const MessageBoxSeen box = WaitForMessageBox(window_->ProcessId(), L"refhost");
    std::printf("  the box: %s\n", Utf8(box.Text).c_str());
    Expect(box.Text ==
               L"Карта не сохранена в файл\n" + file.wstring() +
                   L"\n\nЕго нельзя заменить: он занят другой программой, закрыт для записи или это папка.",
           "the box to say \"Карта не сохранена в файл\" and name " + Utf8(file.wstring()),
           Utf8(Quoted(box.Text)));
    AnswerMessageBox(window_->ProcessId(), box, IDOK);
    window_->ExpectTitle(L"*redone.geojson — refhost");
    // remove deletes a folder only when it is empty and throws otherwise, so this also fails if
    // the save attempt left something inside.
    std::filesystem::remove(file);
    std::filesystem::rename(kept, file);
    // Redo returns to the state last written, so the * goes without another save. Had the failed
    // save been counted as done, the undone state would be the saved one and the * would show
    // here.
    PressKeys({VK_CONTROL, 'Y'});
    window_->ExpectTitle(L"redone.geojson — refhost");
  });
}

void VillageScenario::OpenTheSampleAgain() {
  Step("after a change, Ctrl+O asks to save it; \"Нет\", and the sample opens afresh", [&] {
    window_->BringToFront();
    PressKeys({VK_CONTROL, 'Z'});
    window_->ExpectTitle(L"*redone.geojson — refhost");
    PressKeys({VK_CONTROL, 'O'});
    // The question has to be answered before the file dialog is looked for: the program asks first
    // and shows the dialog after "Нет".
    const MessageBoxSeen question = WaitForMessageBox(window_->ProcessId(), L"refhost");
    Expect(question.Text == L"Сохранить изменения карты?", "the question \"Сохранить изменения карты?\"",
           Utf8(Quoted(question.Text)));
    AnswerMessageBox(window_->ProcessId(), question, IDNO);
    SaveThroughDialog(window_->ProcessId(), L"Открыть карту", settings_.Map);
    window_->ExpectTitle(L"village.geojson — refhost");
    window_->ExpectStatus(2, L"Выделено: 0");
    // The whole new map, as at the start, its parcel 2 where the sample has it.
    const ViewMapping mapping = window_->Calibrate();
    // Compares scales as a ratio, within 0.2%: for a fitted pixel of 0.5 map units, 0.499 to 0.501
    // passes. The view must have the size it had when fitted_ was taken.
    Expect(std::fabs(mapping.PixelSize() / fitted_.PixelSize() - 1) < 0.002,
           "the map shown whole, a pixel of " + std::to_string(fitted_.PixelSize()),
           std::to_string(mapping.PixelSize()));
    // Called for where it leaves the pointer; the returned point isn't needed. The status bar then
    // names the object under it.
    window_->MapPointAt(mapping.ToClient(kInParcel2));
    const std::wstring object = window_->StatusPart(1);
    Expect(object.rfind(L"Объект 2 · parcels · Участок 2", 0) == 0, "parcel 2 under the pointer, not moved",
           Utf8(Quoted(object)));
    // A history of its own: nothing to undo.
    PressKeys({VK_CONTROL, 'Z'});
    // The title is already the expected one, so checking at once would pass before the key was
    // handled. The pause gives a wrong undo time to show its *.
    Sleep(300);
    window_->ExpectTitle(L"village.geojson — refhost");
  });
}

void VillageScenario::ZoomToSelection() {
  Step("\"*\" shows the selected parcel 2 filling the view", [&] {
    window_->BringToFront();
    PressKeys({'S'});  // the selection tool
    // fitted_ still holds here because the step before checked that the whole map is shown. After
    // the zoom it no longer does, hence the new calibration below.
    Click(fitted_.ToScreen(kInParcel2));
    window_->ExpectStatus(2, L"Выделено: 1");
    TypeText(L"*");
    const ViewMapping mapping = window_->Calibrate();
    const Shown shown = ShownBy(mapping, window_->View());
    const double width = kParcel2Right - kParcel2Left, height = kParcel2Top - kParcel2Bottom;
    // The larger share counts, since a view's shape rarely matches the parcel's: 80 by 80 units in
    // a view of 160 by 100 give 0.5 and 0.8, so 0.8. Zooming in too far is caught by the edge
    // checks, which allow two pixels of slack.
    const double fill = std::max(width / (shown.Right - shown.Left), height / (shown.Top - shown.Bottom));
    const double slack = 2 * mapping.PixelSize();
    Expect(shown.Left <= kParcel2Left + slack && shown.Right >= kParcel2Right - slack &&
               shown.Bottom <= kParcel2Bottom + slack && shown.Top >= kParcel2Top - slack && fill > 0.75,
           "the view around parcel 2 (100, 115)-(180, 195), filling more than 75% of it one way",
           "(" + std::to_string(shown.Left) + ", " + std::to_string(shown.Bottom) + ")-(" +
               std::to_string(shown.Right) + ", " + std::to_string(shown.Top) + "), " + std::to_string(fill));
  });
}

void VillageScenario::PanWithTheTool() {
  Step("the toolbar's \"Сдвиг\": a left drag pans, the map under the pointer, the selection kept", [&] {
    window_->BringToFront();
    const std::vector<ToolbarButton> before = ToolbarButtons(window_->Process(), window_->Toolbar());
    Click(CentreOf(before[kPanButton].Place));
    // The buttons are read afresh on each try, as the list taken before the click holds the old
    // states. Indexes 0 and 1 are the other two tools.
    WaitUntil(
        [&] {
          const std::vector<ToolbarButton> now = ToolbarButtons(window_->Process(), window_->Toolbar());
          return now[kPanButton].Checked && !now[0].Checked && !now[1].Checked;
        },
        "the pan tool's button pressed, the other tools' not", [] { return std::string("another state"); });
    RECT client{};
    GetClientRect(window_->View(), &client);
    // Fractions of the client area keep both ends inside the view at any window size: 1000 by 600
    // gives (300, 420) to (600, 200), a drag right and up.
    const POINT from{client.right * 3 / 10, client.bottom * 7 / 10},
        to{client.right * 6 / 10, client.bottom / 3};
    const double pixel = window_->Calibrate().PixelSize();
    // Read before the drag, as the same map point must later be found at the other end. Panning
    // keeps the scale, so the pixel size measured above still serves for the tolerance.
    const MapPoint grabbed = window_->MapPointAt(from);
    const RECT view = window_->ViewOnScreen();
    Drag({view.left + from.x, view.top + from.y}, {view.left + to.x, view.top + to.y}, Button::Left);
    const MapPoint there = window_->MapPointAt(to);
    Expect(std::hypot(there.X - grabbed.X, there.Y - grabbed.Y) <= pixel + 0.0015,
           "the map point " + Describe(grabbed) + " under the pointer after the drag", Describe(there));
    // The one selected parcel comes from the zoom step, so this step depends on running after it.
    window_->ExpectStatus(2, L"Выделено: 1");
  });
}

void VillageScenario::TooltipOfAButton() {
  Step("the pointer resting on the pan tool's button shows the tooltip \"Сдвиг\"", [&] {
    const std::vector<ToolbarButton> buttons = ToolbarButtons(window_->Process(), window_->Toolbar());
    const POINT centre = CentreOf(buttons[kPanButton].Place);
    // Starts three pixels to the side so that the pointer really moves over the button even if it
    // was already resting at its centre.
    MoveMouseTo({centre.x - 3, centre.y});
    MoveMouseTo(centre);
    const auto tooltip = reinterpret_cast<HWND>(SendMessageW(window_->Toolbar(), TB_GETTOOLTIPS, 0, 0));
    Expect(tooltip != nullptr, "the toolbar's tooltip control", "none");
    WaitUntil([&] { return IsWindowVisible(tooltip) != FALSE; }, "the tooltip shown under the pointer",
              [] { return std::string("it hidden"); });
    // The record and the room for its text, one block in the program's memory.
    struct Asked {
      TOOLINFOW Tool;
      wchar_t Text[80];
    };
    // Windows doesn't carry the pointers of TTM_GETTEXTW across processes, so the record must lie
    // in the program's own memory. Its layout contains pointers and handles, so driver and program
    // must be of the same bitness.
    RemoteBuffer buffer(window_->Process(), sizeof(Asked));
    Asked asked{};
    asked.Tool.cbSize = sizeof asked.Tool;
    asked.Tool.hwnd = window_->Toolbar();
    // A toolbar registers its buttons with the tooltip under their command identifiers, not their
    // indexes.
    asked.Tool.uId = static_cast<UINT_PTR>(buttons[kPanButton].Command);
    // This address is valid in the program, not here: the block's start there plus the offset of
    // Text. The answer is therefore read from the copied Text and never through lpszText.
    asked.Tool.lpszText = reinterpret_cast<wchar_t*>(buffer.Address() + offsetof(Asked, Text));
    buffer.Write(&asked, sizeof asked);
    const std::wstring expected = L"Сдвиг";
    std::wstring text;
    WaitUntil(
        [&] {
          SendMessageW(tooltip, TTM_GETTEXTW, std::size(asked.Text), buffer.Address());
          Asked answer{};
          buffer.Read(&answer, sizeof answer);
          // Ends the text within the array whatever came back, so the assignment below can't read
          // past it.
          answer.Text[std::size(answer.Text) - 1] = L'\0';
          text = answer.Text;
          return text == expected;
        },
        "the tooltip's text \"Сдвиг\"", [&] { return Utf8(Quoted(text)); });
  });
}

}  // namespace driver
