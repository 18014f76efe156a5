// The form layer's windows, as Win32 shows them: made under Wine on the suite's own display and
// read back through the system, as another program would see them.
#ifdef _WIN32

#include <windows.h>
// The common controls' declarations need the ones above.
#include <commctrl.h>
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>

#include "FormTestSupport.h"
#include "platform/Forms.h"
#include "platform/exceptions.h"
#include "platform/text.h"

namespace {

using formtest::BoxesShownBy;
using formtest::ClickAt;
using formtest::PressKey;
using formtest::PumpMessages;
using formtest::TAllKindsForm;
using platform::TBounds;
using platform::TProgressBar;
using refhost::ClassOf;
using refhost::PlaceOf;
using refhost::WindowText;

// Gives each test a fresh form that is already on the screen. The tests act through the form's own
// methods or through window messages and then compare the two sides, what the form reports and
// what the system holds. SendMessageW to a window of the same thread returns after the message has
// been handled, so results can be read on the next line. The owner and clean-up tests further down
// do without this fixture, because they need to decide themselves when the form is made and
// destroyed.
class FormWindow : public testing::Test {
 protected:
  void SetUp() override {
    form_.Show();
    PumpMessages();
    // A fatal failure here keeps the test body from running, so the tests can use the handles
    // without checking them.
    ASSERT_TRUE(form_.HandleAllocated());
  }

  HWND Window() const { return form_.Handle(); }

  TAllKindsForm form_;
};

// The layout 120, 90, 300, 170 mixes two measures: left and top place the outer frame on the
// screen, while width and height are those of the client area inside the frame. The caption and
// borders come on top of 300 by 170.
TEST_F(FormWindow, IsAToolWindowAtItsScreenPositionWithItsClientSize) {
  RECT frame;
  GetWindowRect(Window(), &frame);
  EXPECT_EQ(frame.left, 120);
  EXPECT_EQ(frame.top, 90);
  RECT client;
  GetClientRect(Window(), &client);
  EXPECT_EQ(client.right, 300);
  EXPECT_EQ(client.bottom, 170);

  const LONG style = GetWindowLongW(Window(), GWL_STYLE);
  // WS_CAPTION consists of two bits, so the masked style is compared with the whole value; a test
  // for nonzero would also accept a plain border.
  EXPECT_EQ(style & (WS_CAPTION | WS_SYSMENU), WS_CAPTION | WS_SYSMENU);
  EXPECT_EQ(style & (WS_THICKFRAME | WS_MINIMIZEBOX | WS_MAXIMIZEBOX | WS_CHILD), 0);
  EXPECT_TRUE(GetWindowLongW(Window(), GWL_EXSTYLE) & WS_EX_TOOLWINDOW);
  EXPECT_EQ(WindowText(Window()), L"Проверка формы");
  EXPECT_TRUE(IsWindowVisible(Window()));
  EXPECT_EQ(GetWindow(Window(), GW_OWNER), nullptr) << "no owner unless CreateParams gives one";
}

TEST_F(FormWindow, ControlsAreMadeAtTheirPlacesWithTheirClassesTextsStatesAndFont) {
  const struct {
    const platform::TControl& control;
    std::wstring_view className;
    std::wstring_view text;
    bool showsText;  // and so takes the form's font
  } expected[] = {
      {form_.Label1, L"Static", L"Смещение", true},      {form_.eX, L"Edit", L"", true},
      {form_.cbCopy, L"Button", L"Создать копию", true}, {form_.eCount, L"Edit", L"1", true},
      {form_.udCount, L"msctls_updown32", L"", false},   {form_.eOff, L"Edit", L"выкл", true},
      {form_.bRun, L"Button", L"Выполнить", true},       {form_.bCancel, L"Button", L"Отменить", true},
      {form_.pbDone, L"msctls_progress32", L"", false},
  };
  // The run button's font serves as the reference: each control that shows text must return this
  // same handle, so the form has one font for them all.
  const auto font = reinterpret_cast<HFONT>(SendMessageW(form_.bRun.Handle(), WM_GETFONT, 0, 0));
  ASSERT_NE(font, nullptr);
  LOGFONTW face{};
  ASSERT_TRUE(GetObjectW(font, sizeof face, &face));
  // A negative height asks for a character height of 11 pixels, not for a cell height that would
  // include the internal leading.
  EXPECT_EQ(face.lfHeight, -11);
  EXPECT_EQ(std::wstring_view(face.lfFaceName), L"MS Sans Serif");

  for (const auto& e : expected) {
    const HWND window = e.control.Handle();
    ASSERT_TRUE(window) << platform::Cp1251ToUtf8(e.control.Text());
    EXPECT_EQ(GetParent(window), Window());
    // Finding the control by its identifier shows that no earlier child of the form has the same
    // one.
    EXPECT_EQ(GetDlgItem(Window(), e.control.Id()), window);
    // Window class names do not depend on case, so a different spelling such as "STATIC" is
    // accepted.
    EXPECT_TRUE(_wcsicmp(ClassOf(window).c_str(), e.className.data()) == 0) << ClassOf(window);
    EXPECT_EQ(PlaceOf(window), e.control.Bounds()) << platform::Cp1251ToUtf8(e.control.Text());
    EXPECT_EQ(WindowText(window), e.text);
    EXPECT_EQ(IsWindowEnabled(window) != FALSE, e.control.Enabled());
    EXPECT_TRUE(IsWindowVisible(window));
    if (e.showsText) {
      EXPECT_EQ(reinterpret_cast<HFONT>(SendMessageW(window, WM_GETFONT, 0, 0)), font);
    }
  }
  // The two buttons differ in the Default setting alone as far as this style goes: bRun has it and
  // bCancel does not.
  EXPECT_TRUE(GetWindowLongW(form_.bRun.Handle(), GWL_STYLE) & BS_DEFPUSHBUTTON);
  EXPECT_FALSE(GetWindowLongW(form_.bCancel.Handle(), GWL_STYLE) & BS_DEFPUSHBUTTON);
  EXPECT_TRUE(GetWindowLongW(form_.pbDone.Handle(), GWL_STYLE) & PBS_SMOOTH);
  PBRANGE range{};
  // The structure receives both limits whatever the third argument is; that argument merely
  // selects which limit the call itself returns.
  SendMessageW(form_.pbDone.Handle(), PBM_GETRANGE, FALSE, reinterpret_cast<LPARAM>(&range));
  EXPECT_EQ(range.iLow, 0);
  EXPECT_EQ(range.iHigh, 100);
}

// All the changes are made on a form whose windows already exist, and then read back from the
// system. A setter that merely stored its value for the next creation of the window would fail
// here.
TEST_F(FormWindow, StateChangesReachTheControls) {
  form_.Label1.SetText("Угол"_cp1251);
  form_.eOff.SetEnabled(true);
  form_.eX.SetEnabled(false);
  form_.Label1.SetVisible(false);
  form_.eX.SetBounds({10, 20, 30, 21});
  form_.cbCopy.SetChecked(true);
  form_.pbDone.SetPosition(40);
  // A new layout on a shown form follows the same measures as at creation: 200, 100 is the frame's
  // corner and 276 by 199 the client area.
  form_.SetLayout({"Поворот"_cp1251, 200, 100, 276, 199});

  EXPECT_EQ(WindowText(form_.Label1.Handle()), L"Угол");
  EXPECT_TRUE(IsWindowEnabled(form_.eOff.Handle()));
  EXPECT_FALSE(IsWindowEnabled(form_.eX.Handle()));
  EXPECT_FALSE(IsWindowVisible(form_.Label1.Handle()));
  EXPECT_EQ(PlaceOf(form_.eX.Handle()), (TBounds{10, 20, 30, 21}));
  EXPECT_EQ(SendMessageW(form_.cbCopy.Handle(), BM_GETCHECK, 0, 0), BST_CHECKED);
  EXPECT_EQ(SendMessageW(form_.pbDone.Handle(), PBM_GETPOS, 0, 0), 40);
  EXPECT_EQ(WindowText(Window()), L"Поворот");
  RECT frame, client;
  GetWindowRect(Window(), &frame);
  GetClientRect(Window(), &client);
  EXPECT_EQ(frame.left, 200);
  EXPECT_EQ(frame.top, 100);
  EXPECT_EQ(client.right, 276);
  EXPECT_EQ(client.bottom, 199);
}

// A paced position reaches the control at once after a pause, and waits while the control
// repainted less than kPace ago; ShowPosition then shows it.
TEST_F(FormWindow, APacedProgressBarRepaintsAtTheDisplaysPace) {
  using Clock = std::chrono::steady_clock;
  // Asks the control for the position it holds, which may lag behind what Position() returns.
  const auto shown = [&] { return SendMessageW(form_.pbDone.Handle(), PBM_GETPOS, 0, 0); };
  // Twice the pace is waited out, so that a repaint made while the form appeared cannot hold back
  // the first position.
  Sleep(2 * TProgressBar::kPace.count());
  const auto before = Clock::now();
  form_.pbDone.SetPositionPaced(10);
  EXPECT_EQ(shown(), 10) << "the first position after a pause";
  form_.pbDone.SetPositionPaced(20);
  EXPECT_EQ(form_.pbDone.Position(), 20);
  // On a slow machine the pace may have run out between the two calls, and the second position may
  // then rightly be shown. The check is made only if less than kPace has passed since before the
  // first call, which means even less since its repaint.
  if (Clock::now() - before < TProgressBar::kPace) {
    EXPECT_EQ(shown(), 10) << "the next one, too soon, waits";
  }
  form_.pbDone.ShowPosition();
  EXPECT_EQ(shown(), 20);
  Sleep(2 * TProgressBar::kPace.count());
  form_.pbDone.SetPositionPaced(30);
  EXPECT_EQ(shown(), 30);
}

TEST_F(FormWindow, WhatTheUserChangesIsReadFromTheControlsAndKeptWhenTheWindowGoes) {
  // Writing to the control's window directly stands for the user's typing: the form's setters are
  // bypassed, so the form has to ask the control.
  SetWindowTextW(form_.eX.Handle(), L"12,5 м");
  SendMessageW(form_.cbCopy.Handle(), BM_SETCHECK, BST_CHECKED, 0);
  SetWindowTextW(form_.eCount.Handle(), L"25");
  EXPECT_EQ(form_.eX.Text(), "12,5 м"_cp1251);
  EXPECT_TRUE(form_.cbCopy.Checked());
  EXPECT_EQ(form_.udCount.Position(), 25);

  // Free destroys the window, where the default Hide would keep it and the values below could
  // still be read from the controls.
  form_.CloseAction = platform::TCloseAction::Free;
  form_.Close();
  ASSERT_FALSE(form_.HandleAllocated());
  EXPECT_EQ(form_.eX.Handle(), nullptr);
  // The handle is gone, so these values must have been saved on the form's side as the window was
  // destroyed. The up-down still gives 25, though that number was put in through the edit's text
  // alone.
  EXPECT_EQ(form_.eX.Text(), "12,5 м"_cp1251);
  EXPECT_TRUE(form_.cbCopy.Checked());
  EXPECT_EQ(form_.udCount.Position(), 25);

  // And a window made anew shows it.
  form_.Show();
  EXPECT_EQ(WindowText(form_.eX.Handle()), L"12,5 м");
  EXPECT_EQ(SendMessageW(form_.cbCopy.Handle(), BM_GETCHECK, 0, 0), BST_CHECKED);
  EXPECT_EQ(WindowText(form_.eCount.Handle()), L"25");
}

TEST_F(FormWindow, TabOrderFollowsTheLayoutAndSkipsWhatCannotTakeTheFocus) {
  // Walks the tab ring as the system sees it, from the first stop until that stop comes round
  // again. The limit of 20 ends the loop if the ring never returns to its first member.
  const auto order = [&] {
    std::vector<HWND> stops;
    HWND next = GetNextDlgTabItem(Window(), nullptr, FALSE);
    while (next && stops.size() < 20 && (stops.empty() || next != stops.front())) {
      stops.push_back(next);
      next = GetNextDlgTabItem(Window(), next, FALSE);
    }
    return stops;
  };
  // The up-down control and the progress bar are no tab stops; eOff is disabled.
  EXPECT_EQ(order(), (std::vector<HWND>{form_.bRun.Handle(), form_.eX.Handle(), form_.cbCopy.Handle(),
                                        form_.eCount.Handle(), form_.bCancel.Handle()}));
  EXPECT_EQ(GetFocus(), form_.bRun.Handle()) << "a form that appears gives the focus to its first tab stop";

  // Once enabled, eOff enters at its own place, 5. It comes last because bCancel, which stood
  // behind it at 6, moves to the front on the next line.
  form_.eOff.SetEnabled(true);
  form_.bCancel.SetTabOrder(0);  // ties keep the declaration order: bRun, then bCancel
  EXPECT_EQ(order(), (std::vector<HWND>{form_.bRun.Handle(), form_.bCancel.Handle(), form_.eX.Handle(),
                                        form_.cbCopy.Handle(), form_.eCount.Handle(), form_.eOff.Handle()}));
}

TEST_F(FormWindow, UpDownIsBoundToItsEditAndStepsWithinItsRange) {
  // The control is 16 wide and 21 high, so a click at 8, 3 hits the upper arrow and one at 8, 18
  // the lower.
  const HWND upDown = form_.udCount.Handle();
  EXPECT_EQ(reinterpret_cast<HWND>(SendMessageW(upDown, UDM_GETBUDDY, 0, 0)), form_.eCount.Handle());
  int min = 0, max = 0;
  SendMessageW(upDown, UDM_GETRANGE32, reinterpret_cast<WPARAM>(&min), reinterpret_cast<LPARAM>(&max));
  EXPECT_EQ(min, 1);
  EXPECT_EQ(max, 1000);
  EXPECT_EQ(form_.udCount.Position(), 1);

  // A number typed into the edit becomes the position without a call to the up-down, so the click
  // that follows counts on from 25 and not from 1.
  SetWindowTextW(form_.eCount.Handle(), L"25");
  EXPECT_EQ(form_.udCount.Position(), 25);

  // The upper arrow steps up, the lower one down; the edit shows the number.
  ClickAt(upDown, 8, 3);
  EXPECT_EQ(form_.udCount.Position(), 26);
  EXPECT_EQ(WindowText(form_.eCount.Handle()), L"26");
  ClickAt(upDown, 8, 18);
  ClickAt(upDown, 8, 18);
  EXPECT_EQ(form_.udCount.Position(), 24);

  // No wrap-around at either end.
  form_.udCount.SetPosition(1000);
  // The position already stands at the upper limit, so the step must leave 1000 and not go round
  // to 1; the lower end is tried the same way.
  ClickAt(upDown, 8, 3);
  EXPECT_EQ(form_.udCount.Position(), 1000);
  form_.udCount.SetPosition(1);
  ClickAt(upDown, 8, 18);
  EXPECT_EQ(form_.udCount.Position(), 1);
  EXPECT_EQ(WindowText(form_.eCount.Handle()), L"1");

  // The position follows the control's answers: set on the control itself, and kept for a
  // text that is no number in the range.
  SendMessageW(upDown, UDM_SETPOS32, 0, 7);
  EXPECT_EQ(form_.udCount.Position(), 7);
  // A text that cannot be used leaves the last good position: "7 шт" is not a plain number and
  // 1001 lies above the limit of 1000, so both still give 7, and "8" is then taken up.
  SetWindowTextW(form_.eCount.Handle(), L"7 шт");
  EXPECT_EQ(form_.udCount.Position(), 7);
  SetWindowTextW(form_.eCount.Handle(), L"1001");
  EXPECT_EQ(form_.udCount.Position(), 7);
  SetWindowTextW(form_.eCount.Handle(), L"8");
  EXPECT_EQ(form_.udCount.Position(), 8);
}

TEST_F(FormWindow, ClicksReachTheHandlers) {
  // BM_CLICK makes the button act as if clicked and notify its parent, so this takes the road of a
  // real click through the form's window procedure.
  SendMessageW(form_.bRun.Handle(), BM_CLICK, 0, 0);
  SendMessageW(form_.bCancel.Handle(), BM_CLICK, 0, 0);
  SendMessageW(form_.cbCopy.Handle(), BM_CLICK, 0, 0);
  EXPECT_EQ(form_.Runs, 1);
  EXPECT_EQ(form_.Cancels, 1);
  EXPECT_EQ(form_.CopyClicks, std::vector<bool>{true}) << "the box has toggled when its handler runs";
  EXPECT_TRUE(form_.cbCopy.Checked());

  // The test's own presses go through the same handlers.
  form_.bRun.Click();
  form_.cbCopy.Click();
  EXPECT_EQ(form_.Runs, 2);
  // The second click clears the box that the first one had checked, and the control itself must
  // show it.
  EXPECT_EQ(SendMessageW(form_.cbCopy.Handle(), BM_GETCHECK, 0, 0), BST_UNCHECKED);
}

TEST_F(FormWindow, TabMovesTheFocusAndEnterPressesTheDefaultButton) {
  SetFocus(form_.eX.Handle());
  PressKey(VK_TAB);
  EXPECT_EQ(GetFocus(), form_.cbCopy.Handle());

  // Neither the check box nor the edit is a push button, so Enter goes to the default button from
  // both. That gives two runs, and the empty CopyClicks shows that Enter did not toggle the box.
  PressKey(VK_RETURN);  // from the check box
  SetFocus(form_.eX.Handle());
  PressKey(VK_RETURN);  // from an edit box
  EXPECT_EQ(form_.Runs, 2);
  EXPECT_EQ(form_.Cancels, 0);
  EXPECT_TRUE(form_.CopyClicks.empty());

  // A focused push button is the one that Enter presses.
  SetFocus(form_.bCancel.Handle());
  PressKey(VK_RETURN);
  EXPECT_EQ(form_.Cancels, 1);
  EXPECT_EQ(form_.Runs, 2);
}

// Escape is tried from an edit and from the button that cancels, as dialog handling commonly turns
// the key into a cancel command. The three counters cannot go below zero, so a sum of 0 means that
// none of the handlers ran.
TEST_F(FormWindow, EscapeDoesNothing) {
  SetFocus(form_.eX.Handle());
  PressKey(VK_ESCAPE);
  SetFocus(form_.bCancel.Handle());
  PressKey(VK_ESCAPE);
  EXPECT_EQ(form_.Runs + form_.Cancels + form_.Closes, 0);
  EXPECT_TRUE(IsWindowVisible(Window()));
  EXPECT_TRUE(form_.Visible());
}

TEST_F(FormWindow, AnExceptionInAClickHandlerIsShownAndTheWindowStaysUsable) {
  form_.bRun.OnClick = [] { throw platform::Exception("Ошибка выполнения"_cp1251); };
  // BoxesShownBy reads the box and answers it; the click does not return until the box has gone.
  const auto boxes = BoxesShownBy([&] { SendMessageW(form_.bRun.Handle(), BM_CLICK, 0, 0); });
  ASSERT_EQ(boxes.size(), 1u);
  // The box shows the exception's message with a full stop added.
  EXPECT_EQ(boxes[0].Text, "Ошибка выполнения."_cp1251);
  EXPECT_EQ(boxes[0].Caption, "platform_tests");
  EXPECT_EQ(boxes[0].Flags, MB_OK | MB_ICONSTOP);
  EXPECT_EQ(boxes[0].Owner, Window());
  EXPECT_TRUE(boxes[0].FoundByCaption);

  // The form becomes active again once the box has gone, in the system's own time.
  ASSERT_TRUE(refhost::PumpMessagesUntil([&] { return GetActiveWindow() == Window(); }));
  // Puts a counting handler in place of the throwing one. The throwing handler never counted, so
  // the two runs below are the message click and the Enter key.
  form_.bRun.OnClick = [&] { ++form_.Runs; };
  SendMessageW(form_.bRun.Handle(), BM_CLICK, 0, 0);
  SetFocus(form_.eX.Handle());
  PressKey(VK_RETURN);
  PressKey(VK_TAB);
  EXPECT_EQ(form_.Runs, 2);
  EXPECT_EQ(GetFocus(), form_.cbCopy.Handle());
  EXPECT_TRUE(IsWindowVisible(Window()));
}

TEST_F(FormWindow, ShowMessageBoxIsModalAndOwnedByTheActiveForm) {
  // The box takes the active window as its owner, so the test has no meaning unless the form is
  // active at this point.
  ASSERT_EQ(GetActiveWindow(), Window());
  bool disabledMeanwhile = false;
  int answer = 0;
  const auto boxes = BoxesShownBy([&] {
    answer = platform::ShowMessageBox("Готово"_cp1251, "Перемещение"_cp1251, MB_OK);
    // Read after ShowMessageBox has returned, so false here means that the owner is enabled again
    // before the caller goes on.
    disabledMeanwhile = !IsWindowEnabled(Window());  // re-enabled by now
  });
  EXPECT_EQ(answer, IDOK);
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].Text, "Готово"_cp1251);
  EXPECT_EQ(boxes[0].Flags, MB_OK) << "an OK button and no icon";
  EXPECT_EQ(boxes[0].Owner, Window());
  EXPECT_TRUE(boxes[0].FoundByCaption);
  EXPECT_FALSE(disabledMeanwhile);
  EXPECT_TRUE(IsWindowEnabled(Window()));
}

TEST_F(FormWindow, TheCloseBoxRunsOnCloseAndHidesTheForm) {
  // WM_CLOSE is what the close box leads to. The form's CloseAction is still Hide, so the window
  // disappears from view and keeps its handle.
  SendMessageW(Window(), WM_CLOSE, 0, 0);
  EXPECT_EQ(form_.Closes, 1);
  EXPECT_FALSE(IsWindowVisible(Window()));
  EXPECT_FALSE(form_.Visible());
  EXPECT_TRUE(form_.HandleAllocated()) << "hidden, not destroyed";

  // A handler that closes the form takes the same road.
  form_.Show();
  form_.bCancel.OnClick = [&] { form_.Close(); };
  // The form is closed from inside one of its own click handlers, so the window must survive until
  // that handler has returned. OnClose runs here too, which brings the count to 2.
  SendMessageW(form_.bCancel.Handle(), BM_CLICK, 0, 0);
  EXPECT_EQ(form_.Closes, 2);
  EXPECT_FALSE(IsWindowVisible(Window()));
}

// --- ownership and clean-up ---

class TOwnedForm : public TAllKindsForm {
 public:
  // The handle is just kept here; it takes effect when the form makes its window and asks
  // CreateParams. The owner must therefore still exist when the form is shown.
  explicit TOwnedForm(HWND owner) : owner_(owner) {}

 protected:
  // The base class fills in the parameters first and the owner is set afterwards, so the base
  // cannot overwrite it.
  void CreateParams(platform::TCreateParams& params) override {
    TAllKindsForm::CreateParams(params);
    params.WndParent = owner_;
  }

 private:
  HWND owner_;
};

// A bare popup window that can own a form. It destroys its window when it goes out of scope,
// unless something else has destroyed it already.
struct TOwnerWindow {
  TOwnerWindow()
      : Handle(CreateWindowExW(0, L"Static", L"Хозяин", WS_POPUP | WS_VISIBLE, 0, 0, 50, 50, nullptr, nullptr,
                               nullptr, nullptr)) {}
  ~TOwnerWindow() {
    if (IsWindow(Handle)) DestroyWindow(Handle);
  }
  HWND Handle;
};

TEST(FormOwner, IsTheParentThatCreateParamsGives) {
  // Declared before the form, so it is destroyed after it and the form's window does not vanish
  // early.
  TOwnerWindow owner;
  ASSERT_TRUE(owner.Handle);
  TOwnedForm form(owner.Handle);
  form.Show();
  EXPECT_EQ(GetWindow(form.Handle(), GW_OWNER), owner.Handle);
  EXPECT_EQ(GetParent(form.Handle()), owner.Handle);  // a popup's parent is its owner
  EXPECT_FALSE(GetWindowLongW(form.Handle(), GWL_STYLE) & WS_CHILD);
}

// EnumChildWindows visits the descendants at all levels by itself, so this callback just counts
// and does not descend further. The pointer to the counter travels in the LPARAM, and TRUE keeps
// the enumeration going.
BOOL CALLBACK CountChild(HWND, LPARAM count) {
  ++*reinterpret_cast<int*>(count);
  return TRUE;
}

// The system's input-method window, which Wine makes with a thread's first window and destroys
// with its last one, is not counted.
BOOL CALLBACK CountWindow(HWND window, LPARAM count) {
  if (ClassOf(window) == L"IME") return TRUE;
  ++*reinterpret_cast<int*>(count);
  EnumChildWindows(window, &CountChild, count);
  return TRUE;
}

// Every window of this thread, top-level or child.
int ThreadWindows() {
  int count = 0;
  // EnumThreadWindows gives the top-level windows alone; CountWindow adds the children of each.
  // The enumeration is finished when the call returns, so a local counter is enough.
  EnumThreadWindows(GetCurrentThreadId(), &CountWindow, reinterpret_cast<LPARAM>(&count));
  return count;
}

// The handle is borrowed from the control and must not be deleted by the caller. The tests keep it
// after the form has gone just to ask whether it still names a font.
HFONT FontOf(const platform::TControl& control) {
  return reinterpret_cast<HFONT>(SendMessageW(control.Handle(), WM_GETFONT, 0, 0));
}

TEST(FormCleanUp, NoWindowOrFontOutlivesItsForm) {
  const int before = ThreadWindows();
  // Declared outside the block so that the font can still be asked about after the form's
  // destructor has run.
  HFONT font;
  {
    TAllKindsForm form;
    form.Show();
    EXPECT_EQ(ThreadWindows(), before + 10);  // the form and its nine controls
    font = FontOf(form.bRun);
    ASSERT_EQ(GetObjectType(font), static_cast<DWORD>(OBJ_FONT));

    // Free destroys the window and its font; showing the form again makes both anew.
    form.CloseAction = platform::TCloseAction::Free;
    form.Close();
    EXPECT_EQ(ThreadWindows(), before);
    // GetObjectType returns 0 for a handle that no longer names an object, which shows that the
    // font was deleted.
    EXPECT_EQ(GetObjectType(font), 0u);
    form.Show();
    EXPECT_EQ(ThreadWindows(), before + 10);
    // The handle is fetched again because the new window has a font of its own; the check after
    // the block would otherwise look at the first font, which is already gone.
    font = FontOf(form.bRun);
  }
  EXPECT_EQ(ThreadWindows(), before);
  EXPECT_EQ(GetObjectType(font), 0u);
}

TEST(FormCleanUp, AFormWhoseOwnerIsDestroyedLosesItsWindowAndKeepsItsState) {
  const int before = ThreadWindows();
  HFONT font;
  {
    // Held by pointer so that the owner can be destroyed while the form object lives on.
    auto owner = std::make_unique<TOwnerWindow>();
    TOwnedForm form(owner->Handle);
    form.Show();
    font = FontOf(form.bRun);
    // The text is known to the control alone at this point, so the form must fetch it while its
    // window is being destroyed from outside.
    SetWindowTextW(form.eX.Handle(), L"7");
    owner.reset();  // destroys the owned windows too
    // Nobody called Close here: the form has to notice the loss from the system's messages, clear
    // its handles and release its font.
    EXPECT_FALSE(form.HandleAllocated());
    EXPECT_FALSE(form.Visible());
    EXPECT_EQ(form.eX.Handle(), nullptr);
    EXPECT_EQ(form.eX.Text(), "7");
    EXPECT_EQ(GetObjectType(font), 0u);
  }
  // The form's destructor has run by now on a form without a window, and the thread is back at its
  // earlier number of windows.
  EXPECT_EQ(ThreadWindows(), before);
}

}  // namespace

#endif  // _WIN32
