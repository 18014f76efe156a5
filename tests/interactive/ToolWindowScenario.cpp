/*
 * Drives the program with mouse and keyboard through two sequences, each starting it anew and
 * ending it with Alt+F4. Both select the same two parcels and open the move window; one then
 * checks the stacking of the windows and where typed keys go, the other builds up moved, copied
 * and marked objects and saves a picture of them. Start must come first: it fills window_, which
 * the other steps use, and fitted_, the mapping from map to screen. Steps wait for a visible
 * effect of their input before relying on it, and a failure leaves the sequence as an exception
 * through Step.
 */
#include "tests/interactive/ToolWindowScenario.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <vector>

#include "tests/interactive/Controls.h"
#include "tests/interactive/Failure.h"
#include "tests/interactive/Input.h"
#include "tests/interactive/Menus.h"
#include "tests/interactive/Screen.h"
#include "tests/interactive/Steps.h"

namespace driver {

namespace {

// A rubber band over the gap between the sample's parcels 2 and 3 touches both and nothing else.
constexpr MapPoint kBandFrom{172, 188}, kBandTo{198, 182};
// Places on the map for a click: inside parcel 1, the field beside the village, the road's end.
const MapPoint kClickPlaces[] = {{50, 150}, {385, 60}, {330, 60}, {20, 20}};
// Searched for as an exact colour, so it has to equal what the program draws.
constexpr Rgb kMarkedContour{230, 0, 0};

// Closing(6, 0) gives "Обработка завершена!", a line break and "создано 6, изменено 0 объектов".
// The break is a bare "\n" because Run drops the carriage returns before comparing.
std::wstring Closing(int created, int changed) {
  return L"Обработка завершена!\nсоздано " + std::to_wstring(created) + L", изменено " +
         std::to_wstring(changed) + L" объектов";
}

// Replaces each point with the separator, which is a string and may be longer than one character:
// "-12.5" becomes "-12,5" where the separator is a comma.
std::wstring LocalisedNumber(const std::wstring& text, const std::wstring& decimal) {
  std::wstring typed;
  for (const wchar_t c : text) typed += c == L'.' ? decimal : std::wstring(1, c);
  return typed;
}

// The right and bottom edges do not belong to the rectangle, as is usual for RECT: one from (0, 0)
// to (10, 10) holds (9, 9) but not (10, 10).
bool Inside(const RECT& r, POINT p) {
  return p.x >= r.left && p.x < r.right && p.y >= r.top && p.y < r.bottom;
}

// The top-level windows of the process from the top of the z-order down.
std::string DescribeZOrder(DWORD processId) {
  std::string order;
  // A null window asks for the top of the desktop's own children, so the walk covers all programs,
  // and the process id picks out ours.
  for (HWND w = GetTopWindow(nullptr); w; w = GetWindow(w, GW_HWNDNEXT)) {
    DWORD owner = 0;
    GetWindowThreadProcessId(w, &owner);
    if (owner == processId && IsWindowVisible(w)) order += (order.empty() ? "" : ", then ") + Describe(w);
  }
  return order;
}

// Whether `upper` comes before `lower` in the z-order, as the system reports it.
bool Above(HWND upper, HWND lower) {
  // Starts below `upper`, so a window is not above itself. The walk ends at the bottom of the
  // z-order with a null handle.
  for (HWND w = GetWindow(upper, GW_HWNDNEXT); w; w = GetWindow(w, GW_HWNDNEXT))
    if (w == lower) return true;
  return false;
}

// `button` counts from 0 and passes over separators, since ToolbarButtons leaves them out; the
// failure text counts from 1.
void SelectTool(const MapWindow& window, int button) {
  const std::vector<ToolbarButton> buttons = ToolbarButtons(window.Process(), window.Toolbar());
  Expect(buttons.size() >= 6, "the toolbar's buttons: three tools, the whole map, the add-on's two",
         std::to_string(buttons.size()) + " buttons");
  Click(CentreOf(buttons[button].Place));
  // The toolbar is read again at each try, because the list taken before the click keeps the old
  // state of the button.
  WaitUntil([&] { return ToolbarButtons(window.Process(), window.Toolbar())[button].Checked; },
            "the tool's button " + std::to_string(button + 1) + " pressed",
            [] { return std::string("not"); });
}

}  // namespace

// No program is started here: window_ stays empty until Start.
ToolWindowScenario::ToolWindowScenario(const Settings& settings)
    : settings_(settings), decimal_(UserDecimalSeparator()) {}

void ToolWindowScenario::Step(const std::string& name, const std::function<void()>& body) {
  RunStep(name, settings_.Output, body);
}

// Waits for the question about saving, so it belongs after a run that has changed the map, as in
// both sequences.
void ToolWindowScenario::CloseWithoutSaving() {
  window_->BringToFront();
  PressKeys({VK_MENU, VK_F4});
  const MessageBoxSeen box = WaitForMessageBox(window_->ProcessId(), L"refhost");
  AnswerMessageBox(window_->ProcessId(), box, IDNO);
  const DWORD code = window_->WaitForExit();
  Expect(code == 0, "the exit code 0 (all went well, no reference left)", std::to_string(code));
}

void ToolWindowScenario::Start() {
  Step("the program opens the map in its window", [&] {
    // The map's path is quoted so that spaces in it do not split the argument.
    window_.emplace(settings_.Program, L"--interactive \"" + settings_.Map + L"\"", L"village.geojson");
    window_->BringToFront();
    fitted_ = window_->Calibrate();
  });
}

// Places the band with fitted_, so the view must still be as Start measured it.
void ToolWindowScenario::SelectTwoParcels() {
  Step("a rubber band over parcels 2 and 3 selects the two", [&] {
    Drag(fitted_.ToScreen(kBandFrom), fitted_.ToScreen(kBandTo), Button::Left);
    window_->ExpectStatus(2, L"Выделено: 2");
  });
}

HWND ToolWindowScenario::WaitForToolWindow(const std::wstring& caption) {
  return WaitForTopLevel(window_->ProcessId(), "the window \"" + Utf8(caption) + "\"", [&](HWND window) {
    // Message boxes and system dialogs have the class "#32770"; leaving it out keeps one with the
    // same caption from being taken for the tool window.
    return TextOf(window) == caption && ClassOf(window) != L"#32770";
  });
}

HWND ToolWindowScenario::OpenMoveFromMenuBar() {
  window_->BringToFront();
  // "Правка" → "Операции с объектом" → "Перемещение", as in the window's own scenario.
  UseMenuBar({VK_RIGHT, VK_DOWN, VK_DOWN, VK_DOWN, VK_DOWN, VK_DOWN, VK_DOWN, VK_RIGHT, VK_RETURN});
  return WaitForToolWindow(L"Перемещение");
}

// Returns only when the message box is gone, so the caller can go on clicking in the tool window.
void ToolWindowScenario::Run(HWND window, const std::wstring& expectedMessage) {
  ClickButton(RequiredChild(window, L"Button", L"Выполнить"));
  const MessageBoxSeen box = WaitForMessageBox(window_->ProcessId(), L"objops");
  // Works on a copy: the failure text shows the message as it was read.
  std::wstring text = box.Text;
  std::erase(text, L'\r');
  Expect(text == expectedMessage, "the message \"" + Utf8(expectedMessage) + "\"",
         "\"" + Utf8(box.Text) + "\"");
  AnswerMessageBox(window_->ProcessId(), box, IDOK);
}

// Waiting for the window to go matters to the steps after it, which click on the map where it may
// have been.
void ToolWindowScenario::Close(HWND window) {
  ClickButton(RequiredChild(window, L"Button", L"Отменить"));
  WaitForNoTopLevel(window_->ProcessId(), "the tool window closed by its button \"Отменить\"",
                    [&](HWND w) { return w == window; });
}

void ToolWindowScenario::RunStacking() {
  Start();
  SelectTwoParcels();
  // Declared outside the steps because one of them opens the window and the later ones use it.
  HWND move = nullptr;
  Step("\"Перемещение\" opens from the menu bar, above the map window", [&] {
    move = OpenMoveFromMenuBar();
    WaitUntil([&] { return Above(move, window_->Frame()); }, "the tool window above the map window",
              [&] { return DescribeZOrder(window_->ProcessId()); });
  });
  Step("a click on the map leaves the tool window above the map window", [&] {
    const RECT tool = WindowRectOf(move), view = window_->ViewOnScreen();
    // Takes the first place that is in view and not under the tool window, whose position is not
    // known beforehand; a click on a covered place would go to the tool window instead.
    const MapPoint* place =
        std::find_if(std::begin(kClickPlaces), std::end(kClickPlaces), [&](const MapPoint& p) {
          return Inside(view, fitted_.ToScreen(p)) && !Inside(tool, fitted_.ToScreen(p));
        });
    Expect(place != std::end(kClickPlaces), "a place on the map that the tool window does not cover",
           "the tool window at " + Describe(move));
    Click(fitted_.ToScreen(*place));
    // The activation is what could raise the map window over the tool window, so the order is
    // judged only after it.
    WaitUntil([&] { return GetForegroundWindow() == window_->Frame(); },
              "the map window active after the click", [&] { return Describe(GetForegroundWindow()); });
    Sleep(500);  // what the window manager does with the click, in its own time
    // Checked once after the pause and not waited for: the order is right before the click too, so
    // a wait would succeed at once and miss a later change.
    Expect(Above(move, window_->Frame()), "the tool window still above the map window",
           DescribeZOrder(window_->ProcessId()));
    std::printf("  the program's windows from the top: %s\n", DescribeZOrder(window_->ProcessId()).c_str());
    std::printf("  ready for the stacking of the display\n");
    // Flushed so that the reader of the output gets the line before the pause starts, not after
    // it.
    std::fflush(stdout);
    Sleep(1500);  // the script reads the display's stacking meanwhile
  });
  Step("a click into the box \"X\" and \"-30\" typed go into the box, not to the map", [&] {
    const HWND box = ChildRightOfLabel(move, L"X", L"Edit");
    const std::wstring before = TextOf(box);
    const ScreenShot mapBefore(window_->ViewOnScreen());
    Click(CentreOf(WindowRectOf(box)));
    PressKeys({VK_END});
    // Home with Shift from the end selects the whole content, so the typed text replaces it.
    PressKeys({VK_SHIFT, VK_HOME});
    TypeText(L"-30");
    // The outcome is kept and judged last. If the keys went to the map, the pixel check below
    // fails first and names that cause.
    const bool typed = HoldsWithin([&] { return TextOf(box) == L"-30"; }, Seconds(3));
    Sleep(500);  // a zoom by "-" would be drawn by now
    // The map as it was where the tool window does not cover it: "-" zooms out a map that has
    // the keyboard.
    const RECT view = window_->ViewOnScreen(), tool = WindowRectOf(move);
    const ScreenShot mapAfter(view);
    int changed = 0;
    // Both pictures are read over the second one's rectangle, so the view must have kept its place
    // between them. One differing pixel is enough to fail.
    for (LONG y = view.top; y < view.bottom; ++y)
      for (LONG x = view.left; x < view.right; ++x)
        if (!Inside(tool, {x, y}) && !(mapAfter.At({x, y}) == mapBefore.At({x, y}))) ++changed;
    Expect(changed == 0, "the map drawn as it was, beside the tool window",
           std::to_string(changed) + " of its pixels changed: the keys went to the map (its title \"" +
               Utf8(window_->Title()) + "\")");
    Expect(typed, "the box \"X\" to show \"-30\" (it showed \"" + Utf8(before) + "\")",
           "\"" + Utf8(TextOf(box)) + "\"; the keyboard's focus at " + Describe(GetFocus()));
  });
  Step("\"Выполнить\" moves the two by (-30, 0); \"Отменить\" closes the tool window", [&] {
    // Only "Y" is typed, since "X" still holds the -30 of the step before.
    TypeInto(ChildRightOfLabel(move, L"Y", L"Edit"), L"0");
    Run(move, Closing(0, 2));
    Close(move);
  });
  Step("Alt+F4, \"Нет\": the program ends with 0", [&] { CloseWithoutSaving(); });
}

void ToolWindowScenario::RunPicture() {
  Start();
  SelectTwoParcels();
  Step("\"Перемещение\" moves the two by (-12.5, 30.25)", [&] {
    const HWND move = OpenMoveFromMenuBar();
    // The program reads numbers with the user's separator, so fractions are localised before
    // typing; whole numbers such as 140 need no change.
    TypeInto(ChildRightOfLabel(move, L"X", L"Edit"), LocalisedNumber(L"-12.5", decimal_));
    TypeInto(ChildRightOfLabel(move, L"Y", L"Edit"), LocalisedNumber(L"30.25", decimal_));
    Run(move, Closing(0, 2));
    Close(move);
  });
  Step("the context menu's \"Повернуть...\" makes three turned copies of each", [&] {
    // Measured anew instead of using fitted_, so the click does not depend on the view having
    // stayed as it was at the start.
    const ViewMapping mapping = window_->Calibrate();
    Click(mapping.ToScreen({330, 60}), Button::Right);
    const HWND menu = WaitForPopupMenu(window_->ProcessId());
    ClickPopupItem(window_->ProcessId(), menu, 1);
    const HWND rotate = WaitForToolWindow(L"Поворот");
    TypeInto(ChildRightOfLabel(rotate, L"X", L"Edit"), LocalisedNumber(L"172.5", decimal_));
    TypeInto(ChildRightOfLabel(rotate, L"Y", L"Edit"), L"140");
    TypeInto(ChildRightOfLabel(rotate, L"Угол", L"Edit"), L"12 30 0");
    Tick(RequiredChild(rotate, L"Button", L"Создать копию"));
    SetCountWithArrows(ChildRightOfLabel(rotate, L"Повторить", L"msctls_updown32"),
                       ChildRightOfLabel(rotate, L"Повторить", L"Edit"), 3);
    // Two selected objects times three repetitions make six created; the originals stay as they
    // are, hence 0 changed.
    Run(rotate, Closing(6, 0));
    Close(rotate);
  });
  Step("with \"Редактор карты\", a click near a corner of the moved parcel 2 marks its contour", [&] {
    SelectTool(*window_, 1);
    const ViewMapping mapping = window_->Calibrate();
    // Less the move of (-12.5, 30.25), this is (102, 193.25) on the map as opened. Changing the
    // move above means changing this point and the next.
    Click(mapping.ToScreen({89.5, 223.5}));
    WaitUntil(
        [&] {
          // The point is (140, 195) carried along by the move. One pixel of tolerance allows for
          // rounding between map and screen.
          return ScreenShot(window_->ViewOnScreen())
              .HasNear(mapping.ToScreen({127.5, 225.25}), kMarkedContour, 1);
        },
        "the moved parcel 2's contour marked", [] { return std::string("not"); });
  });
  HWND move = nullptr;
  Step("the toolbar's \"Перемещение\" opens over the selection, with (5, -2.5) typed", [&] {
    // AddOnButtons has made sure of two buttons, so front() exists.
    Click(CentreOf(AddOnButtons(window_->Process(), window_->Toolbar()).front().Place));
    move = WaitForToolWindow(L"Перемещение");
    // These numbers are only for the picture: the window is closed later without a run.
    TypeInto(ChildRightOfLabel(move, L"X", L"Edit"), L"5");
    TypeInto(ChildRightOfLabel(move, L"Y", L"Edit"), LocalisedNumber(L"-2.5", decimal_));
  });
  Step("the screen's rectangle of the map window and the tool window is written", [&] {
    // Puts the pointer at a fixed place, so that the button under it has the same look in each
    // picture.
    MoveMouseTo(CentreOf(WindowRectOf(RequiredChild(move, L"Button", L"Выполнить"))));
    Sleep(500);  // the caret's blink and the button's hot look settle
    RECT frame = WindowRectOf(window_->Frame()), tool = WindowRectOf(move), both{};
    // The smallest rectangle around both, as the tool window may reach beyond the frame.
    UnionRect(&both, &frame, &tool);
    ScreenShot(both).Save(settings_.Output + L"\\window.bmp");
  });
  Step("\"Отменить\", Alt+F4, \"Нет\": the program ends with 0", [&] {
    Close(move);
    CloseWithoutSaving();
  });
}

}  // namespace driver
