// The form layer's state and events, in both builds. Nothing here needs a window, except where
// a test shows a form: the Win32 build then makes a real one (under Wine, on the suite's own
// display).
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <new>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "FormTestSupport.h"
#include "platform/Forms.h"
#include "platform/exceptions.h"
#include "platform/text.h"

namespace {

using formtest::BoxesShownBy;
using formtest::TAllKindsForm;
using formtest::TBox;
using platform::TBounds;
using platform::TCloseAction;

// The form is never shown here, so each value must come from the control objects themselves, not
// from a window.
TEST(FormState, ControlsKeepTheirLayoutUntilAWindowIsMade) {
  TAllKindsForm form;
  EXPECT_FALSE(form.HandleAllocated());
  EXPECT_FALSE(form.Visible());
  EXPECT_EQ(form.Layout().Caption, "Проверка формы"_cp1251);
  EXPECT_EQ(form.Layout().ClientWidth, 300);
  // ASSERT instead of EXPECT: a different number of controls ends the test before the single
  // controls are compared.
  ASSERT_EQ(form.Controls().size(), 9u);

  EXPECT_EQ(form.Label1.Text(), "Смещение"_cp1251);
  EXPECT_EQ(form.udCount.Bounds(), (TBounds{121, 60, 16, 21}));
  EXPECT_EQ(form.eX.TabOrder(), 1);
  // A label takes no part in tabbing and reports -1, while the edit above has a place in the
  // order.
  EXPECT_EQ(form.Label1.TabOrder(), -1);
  EXPECT_FALSE(form.eOff.Enabled());
  EXPECT_TRUE(form.eX.Enabled());
  EXPECT_TRUE(form.eX.Visible());
  EXPECT_TRUE(form.bRun.Default());
  EXPECT_FALSE(form.bCancel.Default());
  EXPECT_FALSE(form.cbCopy.Checked());
  EXPECT_EQ(form.udCount.Buddy(), &form.eCount);
  EXPECT_EQ(form.eCount.Text(), "1");  // the up-down control's position
  EXPECT_EQ(form.pbDone.Max(), 100);
  EXPECT_EQ(form.pbDone.Position(), 0);
  // A null handle for each control confirms that none of the reads above made a window as a side
  // effect.
  for (const platform::TControl* control : form.Controls()) EXPECT_EQ(control->Handle(), nullptr);
  EXPECT_NE(form.bRun.Id(), form.bCancel.Id());
}

// Several values start out as the opposite of what is set here: eOff is disabled, Label1 is
// visible and cbCopy is unchecked. Reading the new value back therefore proves that the setter
// stored it, still without a window.
TEST(FormState, SettersAreReadBack) {
  TAllKindsForm form;
  form.eX.SetText("12,5");
  form.eOff.SetEnabled(true);
  form.Label1.SetVisible(false);
  form.Label1.SetBounds({1, 2, 3, 4});
  form.bCancel.SetTabOrder(0);
  // Setting the state from code must not look like a user's click, so CopyClicks has to stay
  // empty. Code that fills in a form could otherwise start its own handlers.
  form.cbCopy.SetChecked(true);
  form.pbDone.SetPosition(40);
  form.SetLayout({"Другая"_cp1251, 1, 2, 30, 40});

  EXPECT_EQ(form.eX.Text(), "12,5");
  EXPECT_TRUE(form.eOff.Enabled());
  EXPECT_FALSE(form.Label1.Visible());
  EXPECT_EQ(form.Label1.Bounds(), (TBounds{1, 2, 3, 4}));
  EXPECT_EQ(form.bCancel.TabOrder(), 0);
  EXPECT_TRUE(form.cbCopy.Checked());
  EXPECT_TRUE(form.CopyClicks.empty()) << "setting the state is no click";
  EXPECT_EQ(form.pbDone.Position(), 40);
  EXPECT_EQ(form.Layout().Caption, "Другая"_cp1251);
}

// OnShow belongs to the change from hidden to visible, not to the call of Show. The second Show
// finds the form already visible and leaves the count at 1; after Close has hidden the form, the
// next Show raises it to 2.
TEST(FormEvents, ShowRunsOnShowEachTimeAHiddenFormAppears) {
  TAllKindsForm form;
  form.Show();
  EXPECT_TRUE(form.Visible());
  form.Show();
  EXPECT_EQ(form.Shows, 1);
  form.Close();
  form.Show();
  EXPECT_EQ(form.Shows, 2);
}

// One close action with the state it must leave behind. Visibility and the existence of the window
// are separate, because a hidden form may keep its window.
struct CloseCase {
  TCloseAction action;
  bool visible;  // after Close
  bool created;  // whether the form still has its window (CreationParams says so in both builds)
};

class FormCloseAction : public testing::TestWithParam<CloseCase> {};

TEST_P(FormCloseAction, DecidesWhatCloseDoes) {
  TAllKindsForm form;
  form.Show();
  form.CloseAction = GetParam().action;
  form.Close();
  // The close is counted once for each action, even for None, where the form then stays open.
  EXPECT_EQ(form.Closes, 1);
  EXPECT_EQ(form.Visible(), GetParam().visible);
  EXPECT_EQ(form.CreationParams() != nullptr, GetParam().created);
}

// None leaves the form as it was, Hide takes it off the screen but keeps the window for the next
// Show, and Free gives up the window too.
INSTANTIATE_TEST_SUITE_P(Actions, FormCloseAction,
                         testing::Values(CloseCase{TCloseAction::None, true, true},
                                         CloseCase{TCloseAction::Hide, false, true},
                                         CloseCase{TCloseAction::Free, false, false}));

TEST(FormEvents, CloseOffersHideByDefault) {
  TAllKindsForm form;
  // Starts as None so that the Hide expected below can only have come from the form's call of the
  // handler.
  TCloseAction offered = TCloseAction::None;
  // The action is passed by reference and the handler leaves it unchanged, so the form carries out
  // its own proposal and hides.
  form.OnClose = [&](TCloseAction& action) { offered = action; };
  form.Show();
  form.Close();
  EXPECT_EQ(offered, TCloseAction::Hide);
  EXPECT_FALSE(form.Visible());
}

// The exception must not leave Show. It ends as one message box, with a full stop added to the
// text, and the form is visible afterwards as if the handler had returned normally.
TEST(FormEvents, AnExceptionInOnShowIsShownAndTheFormOpensAllTheSame) {
  TAllKindsForm form;
  form.OnShow = [] { throw platform::Exception("Нет выделения"_cp1251); };
  const auto boxes = BoxesShownBy([&] { form.Show(); });
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].Text, "Нет выделения."_cp1251);
  EXPECT_TRUE(form.Visible());
}

// A handler that throws has not agreed to the close, so the form stays open. This is the reverse
// of OnShow, where the failing handler does not stop the change of state.
TEST(FormEvents, AnExceptionInOnCloseIsShownAndTheFormStaysShown) {
  TAllKindsForm form;
  form.Show();
  form.OnClose = [](TCloseAction&) { throw platform::Exception("Refresh failed"); };
  const auto boxes = BoxesShownBy([&] { form.Close(); });
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].Text, "Refresh failed.");
  EXPECT_TRUE(form.Visible());
}

TEST(FormEvents, ClickRunsTheHandlerOfAnEnabledVisibleControlOnly) {
  TAllKindsForm form;
  form.bRun.Click();
  EXPECT_EQ(form.Runs, 1);
  form.bRun.SetEnabled(false);
  form.bRun.Click();
  // Enabled again before it is hidden, so that being invisible is the only reason left for the
  // next click to do nothing.
  form.bRun.SetEnabled(true);
  form.bRun.SetVisible(false);
  form.bRun.Click();
  EXPECT_EQ(form.Runs, 1);

  // A click on a disabled check box must be dropped before the toggle, not just before the
  // handler: both the state and the record of clicks stay untouched.
  form.cbCopy.SetEnabled(false);
  form.cbCopy.Click();
  EXPECT_FALSE(form.cbCopy.Checked());
  EXPECT_TRUE(form.CopyClicks.empty());
}

// CopyClicks records the state that the handler sees. Two clicks on an unchecked box give true,
// then false; a handler that ran before the toggle would have recorded false, then true.
TEST(FormEvents, ACheckBoxClickTogglesBeforeItsHandlerRuns) {
  TAllKindsForm form;
  form.cbCopy.Click();
  form.cbCopy.Click();
  EXPECT_EQ(form.CopyClicks, (std::vector<bool>{true, false}));
  EXPECT_FALSE(form.cbCopy.Checked());
}

// The rule looks at the last byte only and compares it with '.', which is 0x2E. '!' (0x21), ')'
// (0x29) and '-' (0x2D) lie below it and get nothing, while '/' (0x2F) and '?' (0x3F) lie above it
// and get a full stop. The comparison has to be unsigned: as signed chars the Cyrillic bytes would
// be negative and sort before '.'. An empty message has no last byte and stays empty.
TEST(MessageWithFullStop, AppendsOneWhenTheLastCharacterSortsAfterTheFullStop) {
  const struct {
    std::string_view message;
    std::string_view shown;
  } cases[] = {
      {"", ""},
      {"Done.", "Done."},
      {"Stop!", "Stop!"},
      {"List index out of bounds (5)", "List index out of bounds (5)"},
      {"a-", "a-"},
      {"trailing ", "trailing "},
      {"Why?", "Why?."},  // '?' sorts after '.'
      {"1/", "1/."},
      {"'' is not a valid floating point value", "'' is not a valid floating point value."},
      {"Ошибка"_cp1251, "Ошибка."_cp1251},  // Cyrillic bytes sort after every ASCII character
  };
  for (const auto& c : cases) EXPECT_EQ(platform::MessageWithFullStop(c.message), c.shown) << c.message;
}

TEST(ApplicationTitle, IsTheModuleNameWithoutFolderAndExtension) {
  // This is the name of the test program itself, so renaming that program means changing this text
  // too.
  EXPECT_EQ(platform::ApplicationTitle(), "platform_tests");
}

// One exception and the box text it must lead to. The name becomes part of the test's name, so it
// must be unique and made of letters and digits only.
struct RaiseCase {
  const char* name;
  std::function<void()> raise;
  std::string shown;
};

class ErrorDisplay : public testing::TestWithParam<RaiseCase> {};

// Whatever the handler throws must stop inside Click: an exception that got out would fail the
// test before any box is compared. Each case must give exactly one box, with the application title
// as caption and the error icon.
TEST_P(ErrorDisplay, TurnsAnExceptionFromAClickHandlerIntoAnErrorBox) {
  TAllKindsForm form;
  form.bRun.OnClick = GetParam().raise;
  const auto boxes = BoxesShownBy([&] { form.bRun.Click(); });
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].Text, GetParam().shown);
  EXPECT_EQ(boxes[0].Caption, platform::ApplicationTitle());
  EXPECT_EQ(boxes[0].Flags, MB_OK | MB_ICONSTOP);

  // The form goes on working.
  int runs = 0;
  // The same button of the same form gets a handler that does not throw. One run and no box show
  // that the failure before left nothing behind.
  form.bRun.OnClick = [&] { ++runs; };
  EXPECT_TRUE(BoxesShownBy([&] { form.bRun.Click(); }).empty());
  EXPECT_EQ(runs, 1);
}

// Exceptions with a message show it under the full stop rule, so "Done." is not given a second
// one. The last two cases have fixed texts: what() of bad_alloc differs between standard
// libraries, and a thrown int has no message at all.
INSTANTIATE_TEST_SUITE_P(
    Exceptions, ErrorDisplay,
    testing::Values(
        RaiseCase{"PlatformException", [] { throw platform::Exception("Ошибка выполнения"_cp1251); },
                  std::string("Ошибка выполнения."_cp1251)},
        RaiseCase{"ConversionError",
                  [] { throw platform::EConvertError("'abc' is not a valid floating point value"); },
                  "'abc' is not a valid floating point value."},
        RaiseCase{"MessageEndingInFullStop", [] { throw platform::Exception("Done."); }, "Done."},
        RaiseCase{"StandardException", [] { throw std::runtime_error("vector too long"); },
                  "vector too long."},
        RaiseCase{"FailedAllocation", [] { throw std::bad_alloc(); }, "Out of memory."},
        RaiseCase{"NotAnException", [] { throw 42; }, "Unknown exception."}),
    [](const testing::TestParamInfo<RaiseCase>& info) { return std::string(info.param.name); });

TEST(ShowMessageBox, ShowsTextAndCaptionWithTheFlagsAndAnswersOk) {
  // Starts as 0, which differs from IDOK, so the check below proves that the answer was returned.
  int answer = 0;
  const auto boxes = BoxesShownBy([&] {
    answer = platform::ShowMessageBox("Обработка завершена!\r\nсоздано 0"_cp1251, "Поворот"_cp1251, MB_OK);
  });
  EXPECT_EQ(answer, IDOK);
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].Caption, "Поворот"_cp1251);
  EXPECT_EQ(boxes[0].Flags, MB_OK);
  // The text arrives unchanged, line break included. It ends in '0', which sorts after '.', so a
  // full stop here would mean that the rule for exception messages had been applied to ordinary
  // boxes as well.
  EXPECT_EQ(boxes[0].Text, "Обработка завершена!\r\nсоздано 0"_cp1251);
#ifdef _WIN32
  EXPECT_TRUE(boxes[0].FoundByCaption);
#endif
}

// --- the up-down control, with and (in the Win32 build) without its window ---

class UpDownRange : public testing::TestWithParam<bool> {
 protected:
  void SetUp() override {
    // With the parameter true the form is shown first, so the same expectations are checked
    // against a real window. Both ways must behave alike.
    if (GetParam()) form_.Show();
  }
  TAllKindsForm form_;
};

TEST_P(UpDownRange, ClampsThePositionWithoutWrapping) {
  platform::TUpDown& upDown = form_.udCount;
  EXPECT_EQ(upDown.Min(), 1);
  EXPECT_EQ(upDown.Max(), 1000);
  // The rows run in order on one control. 1001 stops at 1000 where wrapping would lead to 1, and 0
  // and -7 stop at 1 where wrapping would lead to 1000.
  const struct {
    int set;
    int position;
  } cases[] = {{5, 5}, {1000, 1000}, {1001, 1000}, {0, 1}, {-7, 1}, {999, 999}, {1, 1}};
  for (const auto& c : cases) {
    upDown.SetPosition(c.set);
    EXPECT_EQ(upDown.Position(), c.position) << c.set;
    // The edit must show the clamped position, not the number that was asked for: after
    // SetPosition(1001) it reads "1000".
    EXPECT_EQ(form_.eCount.Text(), std::to_string(c.position)) << c.set;
  }
}

// The position keeps the last whole number in the range that the edit box held; what the box
// shows is that number only while it holds it.
TEST_P(UpDownRange, FollowsAWholeNumberTypedIntoItsEditWithinTheRange) {
  platform::TUpDown& upDown = form_.udCount;
  const struct {
    std::string_view typed;
    int position;
    std::optional<int> shown;
  } cases[] = {
      {"7", 7, 7},     {"1000", 1000, 1000}, {"1001", 1000, {}}, {"abc", 1000, {}},       {"", 1000, {}},
      {"0", 1000, {}}, {"-2", 1000, {}},     {"12", 12, 12},     {"99999999999", 12, {}}, {"012", 12, 12}};
  for (const auto& c : cases) {
    form_.eCount.SetText(c.typed);
    EXPECT_EQ(upDown.Position(), c.position) << '"' << c.typed << '"';
    EXPECT_EQ(upDown.ShownPosition(), c.shown) << '"' << c.typed << '"';
  }
}

#ifdef _WIN32
INSTANTIATE_TEST_SUITE_P(WithoutAndWithWindow, UpDownRange, testing::Bool());
#else
INSTANTIATE_TEST_SUITE_P(WithoutWindow, UpDownRange, testing::Values(false));
#endif

TEST(ProgressBar, ClampsThePositionToItsRange) {
  TAllKindsForm form;
  const struct {
    int set;
    // The range is 0 to 100. The last row goes from 100 to 0, which shows that -1 is clamped to
    // the lower end and not ignored.
    int position;
  } cases[] = {{75, 75}, {101, 100}, {-1, 0}};
  for (const auto& c : cases) {
    form.pbDone.SetPosition(c.set);
    EXPECT_EQ(form.pbDone.Position(), c.position) << c.set;
  }
}

// The pace's clock is 32 bits wide (GetTickCount in the Win32 build), and wraps to 0 after
// 49.7 days: the time between two readings is right across the wrap.
TEST(TickClock, TicksSinceIsTheTimeBetweenTwoReadingsAcrossTheWrap) {
  const struct {
    std::uint32_t earlier;
    std::uint32_t now;
    std::uint32_t since;
  } cases[] = {{1000, 1035, 35},
               {7, 7, 0},
               {0xFFFFFFF0u, 0x00000013u, 35},  // a pace from just before 2^32 to just after
               {0xFFFFFFF0u, 0x00000012u, 34},  // a millisecond short of it
               {0xFFFFFFFFu, 0x00000000u, 1},
               {0x00000000u, 0xFFFFFFFFu, 0xFFFFFFFFu}};
  for (const auto& c : cases)
    EXPECT_EQ(platform::TicksSince(c.earlier, c.now), c.since) << std::hex << c.earlier << " to " << c.now;
}

TEST(TickClock, MovesInMilliseconds) {
  const std::uint32_t before = platform::TickMilliseconds();
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  const std::uint32_t since = platform::TicksSince(before, platform::TickMilliseconds());
  EXPECT_GE(since, 80u) << "the tick count moves in steps of up to 16 ms";
  EXPECT_LT(since, 10000u);
}

// --- the creation-parameters hook ---

class TOwnedForm : public TAllKindsForm {
 public:
  int Calls = 0;
  HWND Owner = nullptr;

 protected:
  void CreateParams(platform::TCreateParams& params) override {
    // The base class goes first, so that its caption is there to be extended: "Проверка формы"
    // becomes "Проверка формы (1)".
    TAllKindsForm::CreateParams(params);
    ++Calls;
    params.WndParent = Owner;
    params.Caption += " (1)";
  }
};

TEST(CreateParams, RunsOnceWhenTheWindowIsMadeAtTheLatestOnFirstShow) {
  TOwnedForm form;
  EXPECT_EQ(form.Calls, 0);
  EXPECT_EQ(form.CreationParams(), nullptr);
  form.Show();
  form.Show();
  // The window exists by now, so neither this call nor the second Show may run the hook again.
  form.HandleNeeded();
  EXPECT_EQ(form.Calls, 1);
  ASSERT_NE(form.CreationParams(), nullptr);
  EXPECT_EQ(form.CreationParams()->Caption, "Проверка формы (1)"_cp1251);
  // The hook above changes only the parent and the caption, so the position is still the one the
  // base class supplied.
  EXPECT_EQ(form.CreationParams()->X, 120);
  EXPECT_EQ(form.CreationParams()->Y, 90);

  // A window destroyed by Free is made anew, through the hook, when the form is shown again.
  form.CloseAction = TCloseAction::Free;
  form.Close();
  EXPECT_EQ(form.CreationParams(), nullptr);
  form.Show();
  EXPECT_EQ(form.Calls, 2);
}

// Making the window and showing the form are separate steps: the hook runs, but the form stays
// hidden and OnShow is not run.
TEST(CreateParams, HandleNeededRunsItWithoutShowing) {
  TOwnedForm form;
  form.HandleNeeded();
  EXPECT_EQ(form.Calls, 1);
  EXPECT_FALSE(form.Visible());
  EXPECT_EQ(form.Shows, 0);
}

}  // namespace
