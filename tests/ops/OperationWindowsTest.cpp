// The move and rotate windows as a user meets them under Wine: their layouts read back through
// the system, and runs driven through the real controls, with the message boxes read off the
// screen and answered.
#ifdef _WIN32

#include <windows.h>
// The common controls' declarations need the ones above.
#include <commctrl.h>
#include <gtest/gtest.h>

#include <cwchar>
#include <ostream>
#include <string>
#include <vector>

#include "OperationsTestSupport.h"

namespace platform {
// Failures show a place as its four numbers.
void PrintTo(const TBounds& b, std::ostream* out) {
  *out << "{" << b.Left << ", " << b.Top << ", " << b.Width << ", " << b.Height << "}";
}
}  // namespace platform

namespace opstest {
namespace {

using refhost::ClassOf;
using refhost::ClickAt;
using refhost::PlaceOf;
using refhost::PressKey;
using refhost::PumpMessages;
using refhost::WindowText;

// The children from the top of the z-order down, the order that the tab order gives them.
std::vector<HWND> ChildrenInZOrder(HWND window) {
  // GW_CHILD gives the topmost child and GW_HWNDNEXT the one below it. A window without children
  // gives an empty list.
  std::vector<HWND> children;
  for (HWND child = GetWindow(window, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT))
    children.push_back(child);
  return children;
}

// The controls that Tab visits, from the first.
std::vector<HWND> TabStops(HWND window) {
  std::vector<HWND> stops;
  // A null start asks for the first tab stop of the window.
  HWND next = GetNextDlgTabItem(window, nullptr, FALSE);
  // GetNextDlgTabItem wraps from the last stop to the first, so meeting the first stop again ends
  // the walk. The limit of 20 ends it too if the stops circle without coming back to the first
  // one.
  while (next && stops.size() < 20 && (stops.empty() || next != stops.front())) {
    stops.push_back(next);
    next = GetNextDlgTabItem(window, next, FALSE);
  }
  return stops;
}

// A device context of the control with the font that the control draws with selected into it
// (a control that was given none draws with the system font, a device context's own).
class ControlDc {
 public:
  explicit ControlDc(HWND control) : control_(control), dc_(GetDC(control)) {
    if (const auto font = reinterpret_cast<HFONT>(SendMessageW(control, WM_GETFONT, 0, 0)))
      old_ = SelectObject(dc_, font);
  }
  ~ControlDc() {
    if (old_) SelectObject(dc_, old_);
    ReleaseDC(control_, dc_);
  }
  ControlDc(const ControlDc&) = delete;
  ControlDc& operator=(const ControlDc&) = delete;

  std::wstring Face() const {
    wchar_t face[LF_FACESIZE] = {};
    GetTextFaceW(dc_, LF_FACESIZE, face);
    return face;
  }
  // The text's extent as DrawTextW lays it out in the font.
  SIZE Extent(std::wstring_view text, UINT format) const {
    RECT rect{0, 0, 0, 0};
    DrawTextW(dc_, text.data(), static_cast<int>(text.size()), &rect, format | DT_CALCRECT);
    return {rect.right - rect.left, rect.bottom - rect.top};
  }
  int CharWidth(wchar_t c) const {
    INT width = 0;
    GetCharWidth32W(dc_, c, c, &width);
    return width;
  }

 private:
  HWND control_;
  HDC dc_;
  HGDIOBJ old_ = nullptr;
};

bool IsClass(HWND window, const wchar_t* name) {
  return _wcsicmp(ClassOf(window).c_str(), name) == 0;
}

// How a static control's style has DrawTextW treat its text.
UINT StaticTextFormat(HWND control) {
  return DT_EXPANDTABS | (GetWindowLongW(control, GWL_STYLE) & SS_NOPREFIX ? DT_NOPREFIX : 0);
}

// The text of a label, check box or push button on its one line, in the font the control draws
// with, and the room the control has for it, in pixels.
struct TextRoom {
  std::string control;  // the kind of control, as the failure names it
  std::wstring text;
  std::wstring face;
  int needed = 0;
  int available = 0;
};

// The labels, check boxes and push buttons of the window, each with the room that Wine's
// controls leave its text: a label (left-aligned, no word wrap) its client width; a check box
// its client width less the box (the system's check box size), the gap after it (half the width
// of a "0" in the control's font) and the pixel that the control moves a left-aligned caption
// by; a push button (its caption centred) its client width less its 3-D edges, and a default
// push button less its black frame too.
std::vector<TextRoom> TextRooms(HWND window) {
  std::vector<TextRoom> rooms;
  for (const HWND control : ChildrenInZOrder(window)) {
    const ControlDc dc(control);
    RECT client;
    GetClientRect(control, &client);
    const LONG style = GetWindowLongW(control, GWL_STYLE);
    TextRoom room{"", WindowText(control), dc.Face()};
    UINT format = DT_SINGLELINE;
    if (IsClass(control, L"Static")) {
      room.control = "label";
      room.available = client.right;
      format |= StaticTextFormat(control);
    } else if (IsClass(control, L"Button") &&
               ((style & BS_TYPEMASK) == BS_CHECKBOX || (style & BS_TYPEMASK) == BS_AUTOCHECKBOX)) {
      room.control = "check box";
      room.available = client.right - GetSystemMetrics(SM_CXMENUCHECK) - dc.CharWidth(L'0') / 2 - 1;
    } else if (IsClass(control, L"Button") &&
               ((style & BS_TYPEMASK) == BS_PUSHBUTTON || (style & BS_TYPEMASK) == BS_DEFPUSHBUTTON)) {
      room.control = "push button";
      room.available = client.right - 2 * GetSystemMetrics(SM_CXEDGE) -
                       ((style & BS_TYPEMASK) == BS_DEFPUSHBUTTON ? 2 * GetSystemMetrics(SM_CXBORDER) : 0);
    } else {
      continue;
    }
    room.needed = dc.Extent(room.text, format).cx;
    rooms.push_back(room);
  }
  return rooms;
}

// A text for a failure message, its line breaks shown as \r and \n.
std::string Utf8(std::wstring_view text) {
  std::string shown;
  for (const char c : platform::WideToUtf8(text)) {
    if (c == '\r')
      shown += "\\r";
    else if (c == '\n')
      shown += "\\n";
    else
      shown += c;
  }
  return shown;
}

// Sends the characters straight to the edit, so it works without the focus. They go in at the
// caret and add to what is there, while SetText replaces the whole text.
void Type(HWND edit, std::wstring_view text) {
  for (const wchar_t c : text) SendMessageW(edit, WM_CHAR, c, 1);
}

// Replaces whatever the control holds, which lets a test enter a second value into a field already
// used.
void SetText(HWND control, const wchar_t* text) {
  SendMessageW(control, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text));
}

// BM_CLICK is sent, not posted, so the call returns only after the button's handler has. A run
// that shows message boxes therefore keeps this call waiting until they are answered, which is why
// such clicks go through BoxesShownBy.
void Click(HWND button) { SendMessageW(button, BM_CLICK, 0, 0); }

// One row of a layout as the system shows it.
struct ShownControl {
  // A reference: the control has to outlive the row. The rows are built in the call to
  // ExpectLayout and point at members of an open window.
  const platform::TControl& control;
  // Has to end in a null character, because ExpectLayout passes its data to the system without a
  // length. The literals in the tables do.
  std::wstring_view className;
  std::wstring_view text;
  platform::TBounds bounds;
  bool enabled;
};

class OperationWindows : public OperationsTest {
 protected:
  void SetUp() override {
    // The system's own Static class needs no registration. WS_POPUP makes it a top-level window,
    // which can be an owner.
    mainWindow_ = CreateWindowExW(0, L"Static", L"Хозяин", WS_POPUP | WS_VISIBLE, 0, 0, 50, 50, nullptr,
                                  nullptr, nullptr, nullptr);
    ASSERT_TRUE(mainWindow_) << "no display";
    // Set before the base class attaches the add-on, so the main window is in place for anything
    // the attach asks of the host.
    host.SetMainWindow(mainWindow_);
    OperationsTest::SetUp();
  }

  void TearDown() override {
    // The base class detaches the add-on, which destroys its windows, so the handles can be judged
    // only after it. The main window goes last: destroying an owner destroys the windows it owns,
    // which would hide one that the add-on had left behind.
    OperationsTest::TearDown();
    for (const HWND window : opened_) EXPECT_FALSE(IsWindow(window)) << "a window outlived the add-on";
    DestroyWindow(mainWindow_);
  }

  // Hands back the same reference with its own type, so a test can go on to members such as eAngle
  // or OnScreen.
  template <class Window>
  Window& Shown(Window& window) {
    // Waiting messages are handled before the window is looked at.
    PumpMessages();
    EXPECT_TRUE(IsWindowVisible(window.Handle()));
    // The handle is kept, not the form, since the form no longer exists when TearDown looks.
    opened_.push_back(window.Handle());
    return window;
  }

  // Every control in the z-order of its window, at its place, with its class, text and state.
  void ExpectLayout(const TMainForm& window, const std::vector<ShownControl>& expected) {
    const auto children = ChildrenInZOrder(window.Handle());
    ASSERT_EQ(children.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
      const auto& e = expected[i];
      SCOPED_TRACE(i);
      EXPECT_EQ(children[i], e.control.Handle()) << "the place in the tab order";
      EXPECT_TRUE(_wcsicmp(ClassOf(children[i]).c_str(), e.className.data()) == 0) << ClassOf(children[i]);
      EXPECT_EQ(WindowText(children[i]), e.text);
      EXPECT_EQ(PlaceOf(children[i]), e.bounds);
      EXPECT_EQ(IsWindowEnabled(children[i]) != FALSE, e.enabled);
      EXPECT_TRUE(IsWindowVisible(children[i]));
    }
  }

  // What the two windows share: a tool window owned by the host's main window, the default
  // button, both boxes unchecked, the count and the progress bar.
  void ExpectCommonSettings(const TMainForm& window, int clientWidth, int clientHeight) {
    // The frame is read in screen coordinates with its caption and borders. The client rectangle
    // starts at (0, 0), so its right and bottom are the client width and height.
    const HWND handle = window.Handle();
    RECT frame, client;
    GetWindowRect(handle, &frame);
    GetClientRect(handle, &client);
    EXPECT_EQ(frame.left, 384);
    EXPECT_EQ(frame.top, 251);
    EXPECT_EQ(client.right, clientWidth);
    EXPECT_EQ(client.bottom, clientHeight);
    EXPECT_TRUE(GetWindowLongW(handle, GWL_EXSTYLE) & WS_EX_TOOLWINDOW);
    // The result is 0 only if none of the three styles is set: the window can be neither resized,
    // minimized nor maximized.
    EXPECT_EQ(GetWindowLongW(handle, GWL_STYLE) & (WS_THICKFRAME | WS_MINIMIZEBOX | WS_MAXIMIZEBOX), 0);
    EXPECT_EQ(GetWindow(handle, GW_OWNER), mainWindow_);

    // BS_PUSHBUTTON is 0 and BS_DEFPUSHBUTTON is 1, so this one bit tells the default button from
    // a plain one.
    EXPECT_TRUE(GetWindowLongW(window.Button2.Handle(), GWL_STYLE) & BS_DEFPUSHBUTTON);
    EXPECT_FALSE(GetWindowLongW(window.Button3.Handle(), GWL_STYLE) & BS_DEFPUSHBUTTON);
    EXPECT_EQ(SendMessageW(window.CheckBox1.Handle(), BM_GETCHECK, 0, 0), BST_UNCHECKED);
    EXPECT_EQ(SendMessageW(window.cbSemCopy.Handle(), BM_GETCHECK, 0, 0), BST_UNCHECKED);

    const HWND upDown = window.UpDown1.Handle();
    // The buddy is the edit whose text follows the up-down's position.
    EXPECT_EQ(reinterpret_cast<HWND>(SendMessageW(upDown, UDM_GETBUDDY, 0, 0)), window.eCopy.Handle());
    // Both start at 0, a value that neither limit is expected to have, so a message that fills in
    // nothing fails the checks below.
    int min = 0, max = 0;
    SendMessageW(upDown, UDM_GETRANGE32, reinterpret_cast<WPARAM>(&min), reinterpret_cast<LPARAM>(&max));
    EXPECT_EQ(min, 1);
    EXPECT_EQ(max, 1000);
    EXPECT_EQ(SendMessageW(upDown, UDM_GETPOS32, 0, 0), 1);
    EXPECT_FALSE(GetWindowLongW(upDown, GWL_STYLE) & UDS_WRAP);

    const HWND progress = window.ProgressBar1.Handle();
    PBRANGE range{};
    // The structure receives both limits. FALSE only selects which of them the message also
    // returns.
    SendMessageW(progress, PBM_GETRANGE, FALSE, reinterpret_cast<LPARAM>(&range));
    EXPECT_EQ(range.iLow, 0);
    EXPECT_EQ(range.iHigh, 100);
    EXPECT_EQ(SendMessageW(progress, PBM_GETPOS, 0, 0), 0);
    EXPECT_TRUE(GetWindowLongW(progress, GWL_STYLE) & PBS_SMOOTH);
  }

  std::vector<HWND> opened_;
  HWND mainWindow_ = nullptr;
};

TEST_F(OperationWindows, MoveWindowShowsItsLayout) {
  auto& w = Shown(OpenMoveWindow());
  EXPECT_EQ(WindowText(w.Handle()), L"Перемещение");
  ExpectCommonSettings(w, 294, 177);
  // Rows follow the z-order, labels last. The count, its arrows, the semantics box and the labels
  // around the count start disabled, since CheckBox1 is unchecked. The places fit together: the
  // arrows start at 72 + 49 = 121, the right edge of eCopy, and the bar ends at 168 + 9 = 177, the
  // client height.
  ExpectLayout(w, {
                      {w.Button2, L"Button", L"Выполнить", {124, 140, 75, 25}, true},
                      {w.Button3, L"Button", L"Отменить", {216, 140, 75, 25}, true},
                      {w.eX, L"Edit", L"", {24, 24, 89, 21}, true},
                      {w.eY, L"Edit", L"", {136, 24, 89, 21}, true},
                      {w.CheckBox1, L"Button", L"Создать копию", {8, 56, 97, 17}, true},
                      {w.eCopy, L"Edit", L"1", {72, 80, 49, 21}, false},
                      {w.UpDown1, L"msctls_updown32", L"", {121, 80, 16, 21}, false},
                      {w.cbSemCopy, L"Button", L"Копировать семантику", {8, 112, 161, 17}, false},
                      {w.ProgressBar1, L"msctls_progress32", L"", {0, 168, 294, 9}, true},
                      {w.Label1, L"Static", L"Перемещение объектов на ", {8, 8, 142, 13}, true},
                      {w.Label2, L"Static", L"X", {8, 24, 7, 13}, true},
                      {w.Label3, L"Static", L"Y", {120, 24, 7, 13}, true},
                      {w.Label4, L"Static", L"Повторить", {8, 80, 54, 13}, false},
                      {w.Label5, L"Static", L"раз", {144, 80, 18, 13}, false},
                  });
  // Tab passes over disabled controls, so eCopy and cbSemCopy are missing here.
  EXPECT_EQ(TabStops(w.Handle()), (std::vector<HWND>{w.Button2.Handle(), w.Button3.Handle(), w.eX.Handle(),
                                                     w.eY.Handle(), w.CheckBox1.Handle()}));
  EXPECT_EQ(GetFocus(), w.Button2.Handle());
}

TEST_F(OperationWindows, RotateWindowShowsItsLayout) {
  auto& w = Shown(OpenRotateWindow());
  EXPECT_EQ(WindowText(w.Handle()), L"Поворот");
  ExpectCommonSettings(w, 276, 199);
  // Unlike in the move window, CheckBox1 comes after the count and its arrows in the z-order, and
  // the tab order below follows that. The bar again ends at the bottom of the client area: 190 + 9
  // = 199.
  ExpectLayout(w, {
                      {w.Button2, L"Button", L"Выполнить", {116, 156, 75, 25}, true},
                      {w.Button3, L"Button", L"Отменить", {200, 156, 75, 25}, true},
                      {w.eX, L"Edit", L"", {64, 24, 89, 21}, true},
                      {w.eY, L"Edit", L"", {176, 24, 89, 21}, true},
                      {w.eAngle, L"Edit", L"", {64, 56, 89, 21}, true},
                      {w.eCopy, L"Edit", L"1", {72, 104, 49, 21}, false},
                      {w.UpDown1, L"msctls_updown32", L"", {121, 104, 16, 21}, false},
                      {w.CheckBox1, L"Button", L"Создать копию", {8, 80, 97, 17}, true},
                      {w.cbSemCopy, L"Button", L"Копировать семантику", {8, 136, 161, 17}, false},
                      {w.ProgressBar1, L"msctls_progress32", L"", {0, 190, 276, 9}, true},
                      {w.Label1, L"Static", L"Поворот объектов ", {8, 8, 97, 13}, true},
                      {w.Label2, L"Static", L"X", {48, 24, 7, 13}, true},
                      {w.Label3, L"Static", L"Y", {160, 24, 7, 13}, true},
                      {w.Label4, L"Static", L"Повторить", {8, 104, 54, 13}, false},
                      {w.Label5, L"Static", L"раз", {144, 104, 18, 13}, false},
                      {w.Label6, L"Static", L"Угол", {8, 56, 25, 13}, true},
                  });
  // Checking the box enables the count and the semantics box, which now appear among the stops at
  // their z-order places, eCopy before CheckBox1.
  Click(w.CheckBox1.Handle());
  EXPECT_EQ(TabStops(w.Handle()), (std::vector<HWND>{w.Button2.Handle(), w.Button3.Handle(), w.eX.Handle(),
                                                     w.eY.Handle(), w.eAngle.Handle(), w.eCopy.Handle(),
                                                     w.CheckBox1.Handle(), w.cbSemCopy.Handle()}));
}

// Every text of the two windows fits its control in the font that the control draws with: in a
// face wider than MS Sans Serif 8 pt, the one that the windows ask for, texts are cut off.
TEST_F(OperationWindows, EveryTextFitsItsControl) {
  const struct {
    HWND window;
    std::size_t controls;  // its labels, check boxes and push buttons
  } windows[] = {{Shown(OpenMoveWindow()).Handle(), 9}, {Shown(OpenRotateWindow()).Handle(), 10}};
  for (const auto& [window, controls] : windows) {
    const auto rooms = TextRooms(window);
    EXPECT_EQ(rooms.size(), controls) << Utf8(WindowText(window));
    for (const auto& room : rooms)
      if (room.needed > room.available)
        ADD_FAILURE() << "\"" << Utf8(WindowText(window)) << "\": the " << room.control << " \""
                      << Utf8(room.text) << "\" needs " << room.needed << " px for its text in "
                      << Utf8(room.face) << ", has " << room.available << " px";
  }
}

// The closing message fits the static control of its box (id 0xFFFF), as measured in the font
// that the box draws it with, line by line.
TEST_F(OperationWindows, TheClosingMessageFitsItsBox) {
  const auto object = AddObject({Point(0, 0)});
  host.SetSelection({object});
  auto& w = Shown(OpenMoveWindow());
  SetText(w.eX.Handle(), L"1");
  SetText(w.eY.Handle(), L"1");
  std::wstring text, face;
  SIZE needed{}, available{};
  const auto boxes = BoxesShownBy([&] { Click(w.Button2.Handle()); },
                                  [&](HWND box) {
                                    const HWND control = GetDlgItem(box, 0xFFFF);
                                    const ControlDc dc(control);
                                    RECT client{};
                                    GetClientRect(control, &client);
                                    text = WindowText(control);
                                    face = dc.Face();
                                    needed = dc.Extent(text, StaticTextFormat(control));
                                    available = {client.right, client.bottom};
                                  });
  ASSERT_EQ(Texts(boxes), Only(Closing(0, 1)));
  ASSERT_GT(available.cx, 0) << "the box has no static control 0xFFFF";
  EXPECT_TRUE(needed.cx <= available.cx && needed.cy <= available.cy)
      << "the message box's text \"" << Utf8(text) << "\" needs " << needed.cx << " x " << needed.cy
      << " px in " << Utf8(face) << ", its static control (0xFFFF) has " << available.cx << " x "
      << available.cy << " px";
}

TEST_F(OperationWindows, CopiesMadeAsTheUserAsksThroughTheControls) {
  // The object carries an attribute, so that copies made without semantics would differ from it.
  const auto object = AddObject({Point(1, 1)}, {{"name", std::string("Опора"_cp1251)}});
  host.SetSelection({object});
  auto& w = Shown(OpenMoveWindow());
  // One number is typed and the other set as a whole, so both ways of filling an edit are covered.
  Type(w.eX.Handle(), L"2.5");
  SetText(w.eY.Handle(), L"-1");
  Click(w.CheckBox1.Handle());
  for (const auto* control : std::initializer_list<const platform::TControl*>{&w.eCopy, &w.UpDown1, &w.Label4,
                                                                              &w.Label5, &w.cbSemCopy})
    EXPECT_TRUE(IsWindowEnabled(control->Handle()));
  // Moves the up-down only. The text of eCopy has to follow by way of the buddy link.
  SendMessageW(w.UpDown1.Handle(), UDM_SETPOS32, 0, 3);
  EXPECT_EQ(WindowText(w.eCopy.Handle()), L"3");
  Click(w.cbSemCopy.Handle());

  const auto boxes = BoxesShownBy([&] { Click(w.Button2.Handle()); });
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].Text, "Обработка завершена!\r\nсоздано 3, изменено 0 объектов"_cp1251);
  EXPECT_EQ(boxes[0].Caption, "ops_tests");
  EXPECT_EQ(boxes[0].Flags, MB_OK) << "an OK button and no icon";
  EXPECT_EQ(boxes[0].Owner, w.Handle());
  EXPECT_TRUE(boxes[0].FoundByCaption);

  // Skips the one object that was there before the run.
  const auto copies = MadeAfter(1);
  ASSERT_EQ(copies.size(), 3u);
  // Copy k lies k steps from the original: the third at x = 1 + 7.5 = 8.5 and y = 1 - 3 = -2.
  // These values are exact in a double, so they are compared for equality.
  for (int k = 1; k <= 3; ++k) {
    EXPECT_EQ(X(copies[k - 1]), 1 + 2.5 * k);
    EXPECT_EQ(Y(copies[k - 1]), 1.0 - k);
    EXPECT_EQ(host.Object(copies[k - 1]).Data, host.Object(object).Data);
  }
  // With copying on, the original stays where it was, which matches the 0 changed in the closing
  // message.
  EXPECT_EQ(X(object), 1.0);
  EXPECT_TRUE(IsWindowVisible(w.Handle()));
}

TEST_F(OperationWindows, KeyboardAndUpDownArrowsDriveARunInPlace) {
  std::vector<std::string> selected;
  for (int i = 0; i < 4; ++i) selected.push_back(AddObject({Point(i, 0)}));
  host.SetSelection(selected);
  auto& w = Shown(OpenMoveWindow());

  // Copying on, the count stepped up twice, copying off again: the count stays and repeats.
  Click(w.CheckBox1.Handle());
  // The point (8, 3) lies in the upper half of the 16 by 21 control, on the arrow that counts up.
  // Two clicks take the count from 1 to 3.
  ClickAt(w.UpDown1.Handle(), 8, 3);
  ClickAt(w.UpDown1.Handle(), 8, 3);
  EXPECT_EQ(WindowText(w.eCopy.Handle()), L"3");
  Click(w.CheckBox1.Handle());
  EXPECT_FALSE(IsWindowEnabled(w.UpDown1.Handle()));

  SetFocus(w.eX.Handle());
  Type(w.eX.Handle(), L"1");
  PressKey(VK_TAB);
  EXPECT_EQ(GetFocus(), w.eY.Handle());
  Type(w.eY.Handle(), L"1e1");
  // The focus is in eY, so Return has to reach Button2 as the default button.
  const auto boxes = BoxesShownBy([&] { PressKey(VK_RETURN); });
  ASSERT_EQ(boxes.size(), 1u);
  // With copying off, the count repeats the move on the objects themselves: 4 objects times 3
  // moves make 12 changes and no new object.
  EXPECT_EQ(boxes[0].Text, Closing(0, 12));
  for (int i = 0; i < 4; ++i) {
    // Three moves by (1, 10), as 1e1 reads as 10: x grows by 3 and y by 30.
    EXPECT_EQ(X(selected[i]), i + 3.0);
    EXPECT_EQ(Y(selected[i]), 30.0);
  }
  // The bar holds the position of the last object begun, index 3 of 4, which is 75. It does not go
  // on to 100 at the end.
  EXPECT_EQ(SendMessageW(w.ProgressBar1.Handle(), PBM_GETPOS, 0, 0), 75);
}

// The bar is repainted at the display's pace during a run; whatever ends the run, the control
// shows the position of the object the run stopped at.
TEST_F(OperationWindows, TheBarShowsWhereTheRunStopped) {
  std::vector<std::string> selected;
  for (int i = 0; i < 4; ++i) selected.push_back(AddObject({Point(i, 0)}));
  host.SetSelection(selected);
  auto& w = Shown(OpenMoveWindow());
  SetText(w.eX.Handle(), L"1");
  SetText(w.eY.Handle(), L"0");
  // The third write fails, so the run stops at the object with index 2, whose position is 2 of 4,
  // or 50.
  host.FailCall("IM2MapObjects.SetObjectShapes", 3, E_FAIL, "Карта"_cp1251, "Объект заблокирован"_cp1251);
  EXPECT_EQ(Texts(BoxesShownBy([&] { Click(w.Button2.Handle()); })),
            std::vector<std::string>{std::string("Объект заблокирован. [Карта]."_cp1251)});
  EXPECT_EQ(SendMessageW(w.ProgressBar1.Handle(), PBM_GETPOS, 0, 0), 50);
  // The failure was set for one call only, so the same button now takes the run through all four
  // objects.
  EXPECT_EQ(Texts(BoxesShownBy([&] { Click(w.Button2.Handle()); })), std::vector<std::string>{Closing(0, 4)});
  EXPECT_EQ(SendMessageW(w.ProgressBar1.Handle(), PBM_GETPOS, 0, 0), 75);
}

// A move window that notes what its progress bar's control shows as each object's contour is
// made.
class TScreenNotingForm : public TMainForm {
 public:
  TM2Contour TransformContour(const TM2Contour& source) override {
    // Asks the control itself, not the progress bar object, and does so before the contour is
    // made, so the value is what the user sees as work on that contour begins.
    OnScreen.push_back(static_cast<int>(SendMessageW(ProgressBar1.Handle(), PBM_GETPOS, 0, 0)));
    return TMainForm::TransformContour(source);
  }
  std::vector<int> OnScreen;
};

// A run pressed a while after the last one shows its first object's position at once: the bar
// does not keep the last run's position through the whole of a long first object.
TEST_F(OperationWindows, ALaterRunShowsItsFirstPositionAtOnce) {
  std::vector<std::string> selected;
  for (int i = 0; i < 4; ++i) selected.push_back(AddObject({Point(i, 0)}));
  host.SetSelection(selected);
  auto* window = new TScreenNotingForm;  // registered with the add-on, which destroys it
  window->Show();
  auto& w = Shown(*window);
  SetText(w.eX.Handle(), L"1");
  SetText(w.eY.Handle(), L"0");
  EXPECT_EQ(Texts(BoxesShownBy([&] { Click(w.Button2.Handle()); })), std::vector<std::string>{Closing(0, 4)});
  EXPECT_EQ(SendMessageW(w.ProgressBar1.Handle(), PBM_GETPOS, 0, 0), 75);

  // Waits out twice the pace of repainting, so that the last repaint of the first run cannot hold
  // back the first one of the second run.
  Sleep(2 * platform::TProgressBar::kPace.count());
  // Drops the readings of the first run, so that front() below belongs to the second.
  w.OnScreen.clear();
  EXPECT_EQ(Texts(BoxesShownBy([&] { Click(w.Button2.Handle()); })), std::vector<std::string>{Closing(0, 4)});
  ASSERT_FALSE(w.OnScreen.empty());
  // The first object's position is 0. A reading of 75 would be the last run's position still on
  // the screen.
  EXPECT_EQ(w.OnScreen.front(), 0);
}

TEST_F(OperationWindows, BadNumberShowsTheConversionErrorAndTheWindowStaysUsable) {
  const auto object = AddObject({Point(0, 0)});
  host.SetSelection({object});
  auto& w = Shown(OpenMoveWindow());
  SetText(w.eX.Handle(), L"1..2");
  SetText(w.eY.Handle(), L"0");
  const auto boxes = BoxesShownBy([&] { Click(w.Button2.Handle()); });
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].Text, "'1..2' is not a valid floating point value.");
  // The stop icon tells an error box from the closing message, which has none.
  EXPECT_EQ(boxes[0].Flags, MB_OK | MB_ICONSTOP);
  EXPECT_EQ(boxes[0].Owner, w.Handle());
  EXPECT_EQ(X(object), 0.0);
  EXPECT_TRUE(IsWindowVisible(w.Handle()));
  // A message box disables its owner while it is open, so the window has to be enabled again after
  // the answer.
  EXPECT_TRUE(IsWindowEnabled(w.Handle()));

  // The same window runs again with a good number, and the object moves from 0 to 1.2: the failed
  // run left no shift behind.
  SetText(w.eX.Handle(), L"1.2");
  EXPECT_EQ(Texts(BoxesShownBy([&] { Click(w.Button2.Handle()); })), std::vector<std::string>{Closing(0, 1)});
  EXPECT_EQ(X(object), 1.2);
}

TEST_F(OperationWindows, CancelAndTheCloseBoxRefreshTheViewAndHideTheWindow) {
  auto& first = Shown(OpenMoveWindow());
  auto& second = Shown(OpenRotateWindow());
  Click(first.Button3.Handle());
  EXPECT_FALSE(IsWindowVisible(first.Handle()));
  EXPECT_TRUE(IsWindow(first.Handle())) << "hidden, not destroyed";
  // Each way of closing refreshes the view once: one after the button, two after the close box.
  EXPECT_EQ(host.RefreshCount(), 1);
  SendMessageW(second.Handle(), WM_CLOSE, 0, 0);
  EXPECT_FALSE(IsWindowVisible(second.Handle()));
  EXPECT_EQ(host.RefreshCount(), 2);
  // Hidden windows stay in the add-on's list until it closes them.
  EXPECT_EQ(addOn->Windows().size(), 2u);
}

TEST_F(OperationWindows, RotateWindowTurnsAboutTheTypedCentreByTheTypedAngle) {
  // The point lies (1, 0) from the centre (2, 2). A quarter turn counter-clockwise makes that (0,
  // 1), which is the place (2, 3). The comparison allows a tiny error because the cosine of 90
  // degrees does not come out as exactly 0.
  const auto object = AddObject({Point(3, 2)});
  host.SetSelection({object});
  auto& w = Shown(OpenRotateWindow());
  Type(w.eAngle.Handle(), L"90°0'0\"");
  Type(w.eX.Handle(), L"2");
  Type(w.eY.Handle(), L"2");
  EXPECT_EQ(Texts(BoxesShownBy([&] { Click(w.Button2.Handle()); })), std::vector<std::string>{Closing(0, 1)});
  EXPECT_NEAR(X(object), 2, 1e-12);
  EXPECT_NEAR(Y(object), 3, 1e-12);

  // Without the degree, minute and second marks, a part of the angle is read as empty text, and
  // the run ends in the integer conversion error.
  SetText(w.eAngle.Handle(), L"90");
  EXPECT_EQ(Texts(BoxesShownBy([&] { Click(w.Button2.Handle()); })),
            std::vector<std::string>{"'' is not a valid integer value."});
}

}  // namespace
}  // namespace opstest

#endif  // _WIN32
