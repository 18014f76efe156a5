// The move window's runs through the reference host: the numbers typed, the in-place and copy
// modes with their chains and semantics, the points carried over, the progress shown, the
// closing message, and the failures that stop a run.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "OperationsTestSupport.h"
#include "platform/exceptions.h"
#include "tests/support/Bytes.h"

namespace opstest {
namespace {

using Names = std::vector<std::string>;

// Compares all bytes of the record, the Extra ones included. Unlike ==, it finds a NaN equal to
// the same NaN and tells -0.0 from 0.0.
bool SameBytes(const TM2Point& a, const TM2Point& b) { return std::memcmp(&a, &b, sizeof a) == 0; }

using MoveTest = OperationsTest;

TEST_F(MoveTest, EmptySelectionConvertsTheNumbersAsksTheLayerAndReportsNothingDone) {
  auto& window = OpenMoveWindow();
  // Opening the window calls the host as well, to take the selection; clearing the journal leaves
  // only the calls of the runs.
  host.ClearJournal();

  EXPECT_EQ(Texts(Run(window, "x", "1")), Names{ErrorBoxText("'x' is not a valid floating point value")});
  EXPECT_TRUE(host.Journal().empty());

  // An empty selection is no error: the run asks for the layer and the count, finds 0 objects and
  // still shows the closing message.
  const auto boxes = Run(window, "1", "2");
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].Text, "Обработка завершена!\r\nсоздано 0, изменено 0 объектов"_cp1251);
  EXPECT_EQ(boxes[0].Caption, "ops_tests");
  EXPECT_EQ(boxes[0].Flags, MB_OK) << "an OK button and no icon";
  EXPECT_EQ(host.JournalNames(), (Names{"IM2MapProject.GetActiveLayerID", "IM2IDsList.GetCount"}));
  EXPECT_EQ(window.ProgressBar1.Position(), 0);
  EXPECT_TRUE(window.Visible()) << "the window stays open after a run";
}

TEST_F(MoveTest, NumbersThatDoNotConvertStopTheRunBeforeAnyHostCall) {
  const auto object = AddObject({Point(1, 1)});
  host.SetSelection({object});
  // No locale separator is set here, so the point is expected and a comma makes the number
  // invalid.
  auto& window = OpenMoveWindow();
  const struct {
    std::string_view x, y, shown;
  } cases[] = {
      {"", "", "''"},  // the window opens with both empty
      {"1", "", "''"},
      {"   ", "1", "'   '"},
      {"1,5", "0", "'1,5'"},
      {"1 000", "0", "'1 000'"},
      {"0x10", "0", "'0x10'"},
      {"12 м"_cp1251, "0", "'12 м'"_cp1251},
      {"1", "1e400", "'1e400'"},
      {"nan", "1", "'nan'"},
  };
  for (const auto& c : cases) {
    // The texts typed are in Windows-1251 and are converted for the trace, which is printed as
    // UTF-8.
    SCOPED_TRACE(platform::Cp1251ToUtf8(c.x) + " / " + std::string(c.y));
    host.ClearJournal();
    // The message quotes the text exactly as typed, blanks included, and names the first number
    // that fails: X is converted before Y. Text that strtod would accept, such as hexadecimal or
    // nan, is refused too, and so is 1e400, which is beyond the range of a double.
    std::string message(c.shown);
    message += " is not a valid floating point value";
    EXPECT_EQ(Texts(Run(window, c.x, c.y)), Names{ErrorBoxText(message)});
    EXPECT_TRUE(host.Journal().empty());
    // The object is compared byte by byte after each case, as a run that stopped late could
    // already have moved it.
    EXPECT_TRUE(testsupport::SameBytes(PointsOf(object), std::vector<TM2Point>{Point(1, 1)}));
  }
  // A run that fails shows a stop icon, where the closing message has only its OK button.
  const auto errors = BoxesShownBy([&] { window.Button2.Click(); });
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_EQ(errors[0].Flags, MB_OK | MB_ICONSTOP);
}

TEST_F(MoveTest, NumbersAreReadWithTheLocalesSeparatorAndBlanksAround) {
  platform::SetDecimalSeparator(',');
  const auto object = AddObject({Point(1, 1)});
  host.SetSelection({object});
  auto& window = OpenMoveWindow();
  // The blanks around the first number are ignored and the exponent form is accepted: 1 + 2.5 =
  // 3.5 and 1 - 10 = -9.
  EXPECT_EQ(Texts(Run(window, " 2,5 ", "-1e1")), Names{Closing(0, 1)});
  EXPECT_EQ(X(object), 3.5);
  EXPECT_EQ(Y(object), -9.0);
}

TEST_F(MoveTest, ZeroOffsetsRewriteEveryObjectWithItsOwnCoordinates) {
  // Values that rounding through text or a smaller type would spoil: 0.1 has no exact binary form,
  // and 1e-300 and 4e300 fit a double only.
  const std::vector<TM2Point> points = {Point(0.1, -7.25), Point(1e-300, 4e300, 2), Point(-0.0, 3, 3)};
  const Names objects = {AddObject(points), AddObject(points), AddObject(points)};
  host.SetSelection(objects);
  auto& window = OpenMoveWindow();
  host.ClearJournal();
  EXPECT_EQ(Texts(Run(window, "0", "-0")), Names{Closing(0, 3)});
  // A move by nothing is not skipped: each object is still written once, and the closing message
  // counts it as changed.
  EXPECT_EQ(CallsOf("IM2MapObjects.SetObjectShapes"), 3);
  for (const auto& object : objects) {
    const auto written = PointsOf(object);
    ASSERT_EQ(written.size(), points.size());
    for (std::size_t i = 0; i < points.size(); ++i) {
      // Compared as numbers and not as bytes, because -0.0 + 0 gives +0.0, which is equal to the
      // original but has another sign bit.
      EXPECT_EQ(double{written[i].X}, double{points[i].X});
      EXPECT_EQ(double{written[i].Y}, double{points[i].Y});
    }
  }
}

TEST_F(MoveTest, CopiesFormAChainInTheActiveLayerAndLeaveTheSelectedObjectsAlone) {
  const Names selected = {AddObject({Point(0, 0), Point(10, 0)}), AddObject({Point(100, 100)})};
  host.AddLayer("Копии"_cp1251);
  // The copies must go to the layer active when the run starts, not to the layer of the objects
  // they are made from.
  host.SetActiveLayer("Копии"_cp1251);
  host.SetSelection(selected);
  auto& window = OpenMoveWindow();
  SetCopies(window, 3);
  host.SetSelection({});  // the window keeps what was selected when it was shown

  // The second run starts again from the selected objects and not from the last copies, so both
  // runs expect the same coordinates.
  for (int run = 1; run <= 2; ++run) {
    SCOPED_TRACE("run " + std::to_string(run));
    const std::size_t before = host.ObjectIDs().size();
    EXPECT_EQ(Texts(Run(window, "1", "2")),
              Only("Обработка завершена!\r\nсоздано 6, изменено 0 объектов"_cp1251));
    const auto copies = MadeAfter(before);
    ASSERT_EQ(copies.size(), 6u);
    // Copies come object by object: 0 to 2 are the chain of the first object, 3 to 5 that of the
    // second, hence copies[k - 1] and copies[k + 2]. Each link is one offset further: copy 3 of
    // the point 0, 0 stands at 3, 6.
    for (int k = 1; k <= 3; ++k) {
      const auto first = host.Object(copies[k - 1]);
      EXPECT_EQ(first.Layer, "Копии"_cp1251);
      ASSERT_EQ(first.Shapes.size(), 1u);
      EXPECT_EQ(first.Shapes[0].Style, "s");
      ASSERT_EQ(first.Shapes[0].Points.size(), 2u);
      EXPECT_EQ(double{first.Shapes[0].Points[0].X}, 1.0 * k);
      EXPECT_EQ(double{first.Shapes[0].Points[0].Y}, 2.0 * k);
      EXPECT_EQ(double{first.Shapes[0].Points[1].X}, 10.0 + k);
      const auto second = PointsOf(copies[k + 2]);
      ASSERT_EQ(second.size(), 1u);
      EXPECT_EQ(double{second[0].X}, 100.0 + k);
      EXPECT_EQ(double{second[0].Y}, 100.0 + 2 * k);
    }
    EXPECT_EQ(X(selected[0], 1), 10.0);
    EXPECT_EQ(host.Object(selected[1]).Layer, refhost::kDefaultLayer);
    EXPECT_EQ(Y(selected[1]), 100.0);
  }
  // The 2 selected objects and 6 copies from each of the two runs.
  EXPECT_EQ(host.ObjectIDs().size(), 14u);
}

// Semantics are read from each selected object once, whatever the mode, and written only to
// copies when asked: every copy of a chain gets the selected object's data.
TEST_F(MoveTest, SemanticsOfTheSelectedObjectGoToEachOfItsCopiesOnlyWhenAsked) {
  const refhost::Attributes first = {{"name", std::string("Колодец"_cp1251)}, {"depth", "4"}};
  const refhost::Attributes second = {{"name", std::string("Опора"_cp1251)}};
  const Names selected = {AddObject({Point(0, 0)}, first), AddObject({Point(5, 5)}, second)};
  host.SetSelection(selected);
  // In place nothing is written even though the data is read; copies without the semantics box end
  // with no data at all.
  const struct {
    bool copying, withSemantics;
    int written;
    Names closing;
  } cases[] = {
      {false, false, 0, {Closing(0, 2)}},
      {true, false, 0, {Closing(4, 0)}},
      {true, true, 4, {Closing(4, 0)}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.copying) + std::to_string(c.withSemantics));
    auto& window = OpenMoveWindow();
    if (c.copying) SetCopies(window, 2, c.withSemantics);
    // Taken anew for each case, as copies from the earlier cases stay in the host.
    const std::size_t before = host.ObjectIDs().size();
    host.ClearJournal();
    EXPECT_EQ(Texts(Run(window, "1", "0")), c.closing);

    Names semanticsCalls;
    // Keeps only the reads and writes of semantics and cuts each call's arguments before the data,
    // so that the object, the flag and the order are compared here and the data itself further
    // down.
    for (const auto& call : host.Journal())
      if (call.Interface == "IM2MapObjects" && call.Method.ends_with("Semantics"))
        semanticsCalls.push_back(call.Method + " " + call.Args.substr(0, call.Args.find(", semantics")));
    Names expected = {"ReadSemantics object=\"1\", flag=-1"};
    const auto copies = MadeAfter(before);
    ASSERT_EQ(copies.size(), c.copying ? 4u : 0u);
    // Two copies for each object: its read is followed by the writes to both its copies, and only
    // then is the next object read. Without semantics the loop condition is false from the start
    // and only the two reads remain expected.
    for (std::size_t k = 0; c.withSemantics && k < 2; ++k)
      expected.push_back("WriteSemantics object=\"" + copies[k] + "\", flag=-1");
    expected.push_back("ReadSemantics object=\"2\", flag=-1");
    for (std::size_t k = 2; c.withSemantics && k < 4; ++k)
      expected.push_back("WriteSemantics object=\"" + copies[k] + "\", flag=-1");
    EXPECT_EQ(semanticsCalls, expected);
    EXPECT_EQ(CallsOf("IM2MapObjects.WriteSemantics"), c.written);

    // Copies 0 and 1 belong to the first object, 2 and 3 to the second; mixing them up would give
    // a copy the wrong name.
    for (std::size_t k = 0; k < copies.size(); ++k)
      EXPECT_EQ(host.Object(copies[k]).Data,
                c.withSemantics ? (k < 2 ? first : second) : refhost::Attributes{});
  }
}

TEST_F(MoveTest, CountSetWhileCopyingStillRepeatsTheMoveInPlace) {
  const Names selected = {AddObject({Point(0, 0)}), AddObject({Point(1, 1)})};
  host.SetSelection(selected);
  auto& window = OpenMoveWindow();
  // The count and the semantics box are set while copying is on, then copying is switched off. The
  // count keeps its effect, the semantics box loses its own.
  SetCopies(window, 5, true);
  window.CheckBox1.Click();
  ASSERT_FALSE(window.CheckBox1.Checked());
  EXPECT_FALSE(window.UpDown1.Enabled());
  EXPECT_EQ(window.UpDown1.Position(), 5);

  // Five moves of 2 and -1 add up to 10 and -5. The closing message counts moves and not objects:
  // 2 * 5 = 10.
  EXPECT_EQ(Texts(Run(window, "2", "-1")), Names{Closing(0, 10)});
  EXPECT_EQ(host.ObjectIDs().size(), 2u) << "no copies in place";
  EXPECT_EQ(X(selected[0]), 10.0);
  EXPECT_EQ(Y(selected[0]), -5.0);
  EXPECT_EQ(X(selected[1]), 11.0);
  EXPECT_EQ(CallsOf("IM2MapObjects.WriteSemantics"), 0);
}

// The count is what the box shows: a text that is no whole number from 1 to 1000 is refused
// before anything is asked of the host, in both modes (in place the disabled box keeps what
// was typed while copying was on); the up-down control keeps its last valid position all the
// same, and its arrows step from there.
TEST_F(MoveTest, CountThatIsNoWholeNumberInTheRangeIsRefusedBeforeAnyHostCall) {
  const auto object = AddObject({Point(1, 1)});
  host.SetSelection({object});
  auto& window = OpenMoveWindow();
  window.CheckBox1.Click();
  const std::string refused = ErrorBoxText("Число повторений: целое от 1 до 1000"_cp1251);
  // Copying comes first, since the box was checked above; the second pass switches it off and
  // types into the disabled count box.
  for (const bool copying : {true, false}) {
    // Numbers out of range on both sides, then texts that a lenient conversion would accept: a
    // blank before or after, a plus sign, an exponent, a fraction.
    for (const std::string_view typed :
         {"1500", "5000", "1001", "0", "-2", "abc", "", " 5", "5 ", "+5", "1e3", "2.0"}) {
      SCOPED_TRACE(std::string(copying ? "copies, " : "in place, ") + '"' + std::string(typed) + '"');
      // A click toggles the box, so it is clicked only where its state differs from the one
      // wanted.
      if (window.CheckBox1.Checked() != copying) window.CheckBox1.Click();
      window.eCopy.SetText(typed);
      host.ClearJournal();
      const auto boxes = Run(window, "1", "0");
      ASSERT_EQ(Texts(boxes), Names{refused});
      EXPECT_EQ(boxes[0].Flags, MB_OK | MB_ICONSTOP);
      EXPECT_TRUE(host.Journal().empty());
      EXPECT_EQ(host.ObjectIDs().size(), 1u);
      // The object still stands at 1 after every refusal, so no repetition was done before the
      // count was checked.
      EXPECT_EQ(X(object), 1.0);
    }
  }

  // The loop ended in place, so this click turns copying on again. 1000 is the largest count
  // allowed, and the last copy of the chain lies at 1 + 1000 = 1001.
  window.CheckBox1.Click();
  window.eCopy.SetText("1000");
  EXPECT_EQ(Texts(Run(window, "1", "0")), Names{Closing(1000, 0)});
  EXPECT_EQ(X(MadeAfter(1).back()), 1001.0);
  window.CheckBox1.Click();
  // Back in place, 007 is read as 7, so the object moves from 1 to 8.
  window.eCopy.SetText("007");
  EXPECT_EQ(Texts(Run(window, "1", "0")), Names{Closing(0, 7)}) << "leading zeros are digits";
  EXPECT_EQ(X(object), 8.0);
}

TEST_F(MoveTest, CheckingCopyEnablesTheCountAndSemanticsAndUncheckingDisablesThemKeepingValues) {
  auto& window = OpenMoveWindow();
  // The controls that are of use only with copying; all of them have to follow the checkbox
  // together.
  const platform::TControl* const dependents[] = {&window.eCopy, &window.UpDown1, &window.Label4,
                                                  &window.Label5, &window.cbSemCopy};
  for (const auto* control : dependents) EXPECT_FALSE(control->Enabled());
  window.CheckBox1.Click();
  for (const auto* control : dependents) EXPECT_TRUE(control->Enabled());
  window.UpDown1.SetPosition(7);
  window.cbSemCopy.Click();
  window.CheckBox1.Click();
  for (const auto* control : dependents) EXPECT_FALSE(control->Enabled());
  EXPECT_EQ(window.UpDown1.Position(), 7);
  // The position set through the up-down control also appears as text in the box, and disabling
  // leaves both alone.
  EXPECT_EQ(window.eCopy.Text(), "7");
  EXPECT_TRUE(window.cbSemCopy.Checked());
}

// Only kinds 1, 2 and 3 move; every record keeps its kind and Extra bytes.
TEST_F(MoveTest, PointsOfOtherKindsAndEveryExtraByteComeThroughUnchanged) {
  const std::vector<TM2Point> points = {
      MarkedPoint(1, 2, 0, 10),  MarkedPoint(1, 2, 1, 20),         MarkedPoint(1, 2, 2, 30),
      MarkedPoint(1, 2, 3, 40),  MarkedPoint(1, 2, 4, 50),         MarkedPoint(1, 2, 7, 60),
      MarkedPoint(1, 2, -1, 70), MarkedPoint(NAN, INFINITY, 9, 80)};  // coordinates that only kinds 1 to 3
                                                                      // would make anything of
  for (const bool copying : {false, true}) {
    SCOPED_TRACE(copying ? "copy" : "in place");
    const auto object = AddObject(points);
    host.SetSelection({object});
    auto& window = OpenMoveWindow();
    if (copying) SetCopies(window, 1);
    // The point with NaN and infinity has kind 9 and is not transformed, so the check for finite
    // results must not stop the run on it.
    EXPECT_EQ(Texts(Run(window, "0.5", "-4")), Names{copying ? Closing(1, 0) : Closing(0, 1)});
    // The last id serves both modes: in place it is the object just added, when copying it is the
    // copy made after it.
    const auto written = PointsOf(host.ObjectIDs().back());
    ASSERT_EQ(written.size(), points.size());
    for (std::size_t i = 0; i < points.size(); ++i) {
      TM2Point expected = points[i];
      // Only the coordinates of the expected record change, 1 + 0.5 and 2 - 4, so the byte
      // comparison also proves the kind and the Extra bytes of every record.
      if (expected.Kind >= 1 && expected.Kind <= 3) {
        expected.X = 1.5;
        expected.Y = -2.0;
      }
      EXPECT_TRUE(SameBytes(written[i], expected)) << "point " << i;
    }
  }
}

TEST_F(MoveTest, ObjectsWithoutShapesAndContoursWithoutPointsKeepTheirForm) {
  for (const bool copying : {false, true}) {
    SCOPED_TRACE(copying ? "copy" : "in place");
    // One object has no shapes at all, the other an empty contour on either side of a filled one.
    // Skipping the empty ones would shift the styles of those after them.
    const auto bare = host.AddObject(refhost::kDefaultLayer, {});
    const auto hollow = host.AddObject(refhost::kDefaultLayer,
                                       {{{}, std::string("пусто"_cp1251)}, {{Point(1, 1)}, "s"}, {{}, "t"}});
    host.SetSelection({bare, hollow});
    auto& window = OpenMoveWindow();
    if (copying) SetCopies(window, 1);
    const std::size_t before = host.ObjectIDs().size();
    // An object with nothing to move still counts as changed, or gets its copy.
    EXPECT_EQ(Texts(Run(window, "1", "1")), Names{copying ? Closing(2, 0) : Closing(0, 2)});
    const auto made = MadeAfter(before);
    const std::string bareResult = copying ? made.at(0) : bare;
    const std::string hollowResult = copying ? made.at(1) : hollow;
    EXPECT_TRUE(host.Object(bareResult).Shapes.empty());
    const auto shapes = host.Object(hollowResult).Shapes;
    // All three contours survive in their order, each with its own style, and only the middle one
    // has a point to move from 1 to 2.
    ASSERT_EQ(shapes.size(), 3u);
    EXPECT_EQ(shapes[0].Style, "пусто"_cp1251);
    EXPECT_TRUE(shapes[0].Points.empty());
    EXPECT_EQ(double{shapes[1].Points.at(0).X}, 2.0);
    EXPECT_EQ(shapes[2].Style, "t");
    EXPECT_TRUE(shapes[2].Points.empty());
  }
}

// A move window that notes the progress bar's position as each object's contour is made.
class TProgressNotingForm : public TMainForm {
 public:
  // The note is taken before the base does its work. The objects of the progress test have one
  // contour each and one move, so it runs once per object and Seen gets one entry for each.
  TM2Contour TransformContour(const TM2Contour& source) override {
    Seen.push_back(ProgressBar1.Position());
    return TMainForm::TransformContour(source);
  }
  std::vector<int> Seen;
};

// A window derived from the move window with a transform of its own: the loop over a contour's
// points calls the move's shift directly only in a move window itself.
class TMirroringForm : public TMainForm {
 public:
  // Turns X over and uses only the Y offset typed, so its result cannot be mistaken for that of
  // the plain move.
  TM2MapPoint TransformPoint(const TM2MapPoint& point) override { return {-point.X, point.Y + FY}; }
};

TEST_F(MoveTest, ADerivedWindowsOwnTransformMovesEveryPoint) {
  const auto object = AddObject({Point(1, 2), Point(3, 4)});
  host.SetSelection({object});
  auto* window = new TMirroringForm;  // registered with the add-on, which destroys it
  window->Show();
  // The 10 typed for X must leave no trace: the points 1, 2 and 3, 4 become -1, 2.5 and -3, 4.5. A
  // loop that called the base's shift directly would give 11 and 13.
  EXPECT_EQ(Texts(Run(*window, "10", "0.5")), Names{Closing(0, 1)});
  const auto points = PointsOf(object);
  ASSERT_EQ(points.size(), 2u);
  EXPECT_EQ(double{points[0].X}, -1.0);
  EXPECT_EQ(double{points[0].Y}, 2.5);
  EXPECT_EQ(double{points[1].X}, -3.0);
  EXPECT_EQ(double{points[1].Y}, 4.5);
}

TEST_F(MoveTest, ProgressShowsTheShareOfObjectsBeforeEachAndKeepsTheLast) {
  // The bar shows the objects already done as a whole percentage, cut and not rounded: with 3
  // objects, 0, 33 and 66. It is set before each object, so 100 is never reached and the last
  // value stays.
  const struct {
    int objects;
    std::vector<int> shown;
  } cases[] = {{1, {0}}, {3, {0, 33, 66}}, {4, {0, 25, 50, 75}}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.objects);
    Names selected;
    for (int i = 0; i < c.objects; ++i) selected.push_back(AddObject({Point(i, i)}));
    host.SetSelection(selected);
    auto* window = new TProgressNotingForm;  // registered with the add-on, which destroys it
    window->Show();
    EXPECT_EQ(Texts(Run(*window, "1", "1")), Names{Closing(0, c.objects)});
    EXPECT_EQ(window->Seen, c.shown);
    EXPECT_EQ(window->ProgressBar1.Position(), c.shown.back()) << "neither moved to 100 nor reset";
  }
}

TEST_F(MoveTest, HostFailureAtTheThirdObjectLeavesTwoDoneAndShowsOnlyTheError) {
  // Each of these calls happens once per object in its mode, so failing the third call means
  // failing at the third object.
  const struct {
    std::string_view method;
    bool copying;
  } cases[] = {
      {"IM2MapObjects.SetObjectShapes", false},
      {"IM2MapObjects.ReadSemantics", false},  // its value is of no use in place, yet it stops the run
      {"IM2MapObjects.GetObjectShapes", true},
      {"IM2MapObjects.CreateObject", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.method));
    Names selected;
    for (int i = 0; i < 4; ++i) selected.push_back(AddObject({Point(i, 0)}));
    // Every case selects four fresh objects, so what an earlier case moved or copied does not
    // count.
    host.SetSelection(selected);
    auto& window = OpenMoveWindow();
    if (c.copying) SetCopies(window, 1);
    const std::size_t before = host.ObjectIDs().size();
    host.FailCall(c.method, 3, E_FAIL, "Карта"_cp1251, "Объект заблокирован"_cp1251);

    // The only box is the error, with the host's description followed by its source in brackets;
    // no closing message comes after a run that was stopped.
    const auto boxes = Run(window, "10", "0");
    ASSERT_EQ(Texts(boxes), Only("Объект заблокирован. [Карта]."_cp1251));
    EXPECT_EQ(boxes[0].Flags, MB_OK | MB_ICONSTOP);
    // Two of four objects were done when the third began, hence 50, and the failure does not reset
    // the bar.
    EXPECT_EQ(window.ProgressBar1.Position(), 50);
    if (c.copying) {
      // The copies made before the failure stay. The second is made from the object at X 1, so it
      // stands at 1 + 10 = 11.
      const auto made = MadeAfter(before);
      ASSERT_EQ(made.size(), 2u);
      EXPECT_EQ(X(made[1]), 11.0);
    }
    // In place the first two objects stay moved and the other two untouched, as nothing is rolled
    // back. When copying, none of the four moves.
    for (int i = 0; i < 4; ++i)
      EXPECT_EQ(X(selected[i]), i + (!c.copying && i < 2 ? 10.0 : 0.0)) << "object " << i;

    // The window stays usable.
    host.ClearFaults();
    // With the fault gone the same window runs through all four again, the two already moved
    // included.
    EXPECT_EQ(Texts(Run(window, "10", "0")), Names{c.copying ? Closing(4, 0) : Closing(0, 4)});
  }
}

TEST_F(MoveTest, OneObjectIsProcessedInTheOrderOfTheSteps) {
  // The calls common to all modes for one object of one contour with one point. The count is asked
  // twice, once for the run and again before the object, and the layer is asked even where no copy
  // is made. The source is read in full before anything is written.
  const Names head = {"IM2MapProject.GetActiveLayerID",
                      "IM2IDsList.GetCount",
                      "IM2IDsList.GetCount",
                      "IM2IDsList.GetID",
                      "IM2MapObjects.ReadSemantics",
                      "IM2MapObjects.GetObjectShapes",
                      "IM2MapObjects.CreateShapeList",
                      "IM2ShapeList.GetCount",
                      "IM2ShapeList.GetContour",
                      "IM2MapObjects.CreateContour",
                      "IM2Contour.GetPointCount",
                      "IM2Contour.GetPoint",
                      "IM2Contour.AddPoint",
                      "IM2ShapeList.GetStyleID",
                      "IM2ShapeList.AddShape"};
  // In place the object's id is asked from the list again just before the write; when copying, the
  // semantics can only be written after the copy exists.
  const struct {
    bool copying, withSemantics;
    Names tail;
  } cases[] = {
      {false, false, {"IM2IDsList.GetID", "IM2MapObjects.SetObjectShapes"}},
      {true, false, {"IM2MapObjects.CreateObject"}},
      {true, true, {"IM2MapObjects.CreateObject", "IM2MapObjects.WriteSemantics"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.copying) + std::to_string(c.withSemantics));
    // A new object is selected before each window opens, because the window takes the selection at
    // that moment.
    host.SetSelection({AddObject({Point(3, 4)})});
    auto& window = OpenMoveWindow();
    if (c.copying) SetCopies(window, 1, c.withSemantics);
    host.ClearJournal();
    EXPECT_EQ(Texts(Run(window, "1", "1")).size(), 1u);
    Names expected = head;
    expected.insert(expected.end(), c.tail.begin(), c.tail.end());
    EXPECT_EQ(host.JournalNames(), expected);
  }
}

TEST_F(MoveTest, TwoWindowsKeepTheSelectionsTheyWereShownWith) {
  const auto a = AddObject({Point(0, 0)});
  const auto b = AddObject({Point(0, 0)});
  host.SetSelection({a});
  auto& first = OpenMoveWindow();
  host.SetSelection({b});
  auto& second = OpenMoveWindow();
  // Neither window may notice this later selection of both objects, or a run would report 2 and
  // move the other's object too.
  host.SetSelection({a, b});
  host.ClearJournal();

  EXPECT_EQ(Texts(Run(first, "1", "0")), Names{Closing(0, 1)});
  EXPECT_EQ(Texts(Run(second, "0", "1")), Names{Closing(0, 1)});
  EXPECT_EQ(Texts(Run(first, "1", "0")), Names{Closing(0, 1)}) << "the same objects again";
  // Two runs of the first window moved a by 1 each, the one run of the second moved only b.
  EXPECT_EQ(X(a), 2.0);
  EXPECT_EQ(Y(a), 0.0);
  EXPECT_EQ(X(b), 0.0);
  EXPECT_EQ(Y(b), 1.0);
  EXPECT_EQ(CallsOf("IM2MapView.GetSelection"), 0) << "the selection is taken once, when shown";
}

TEST_F(MoveTest, ResultThatIsNotAFiniteNumberStopsTheRunBeforeTheObjectIsWritten) {
  const std::string notFinite =
      ErrorBoxText("Ошибка при преобразовании координат: результат не является конечным числом"_cp1251);
  for (const bool copying : {false, true}) {
    SCOPED_TRACE(copying ? "copy" : "in place");
    const auto fits = AddObject({Point(0, 0)});
    // The first point still fits, 5 + 1e308, but the second gives 2e308, beyond the largest double
    // of about 1.8e308. The object must be refused as a whole, although its failure shows only at
    // its last point.
    const auto overflows = AddObject({Point(5, 5), Point(1e308, 0)});
    const auto after = AddObject({Point(0, 0)});
    host.SetSelection({fits, overflows, after});
    auto& window = OpenMoveWindow();
    if (copying) SetCopies(window, 1);
    const std::size_t before = host.ObjectIDs().size();
    host.ClearJournal();

    EXPECT_EQ(Texts(Run(window, "1e308", "0")), Names{notFinite});
    // Just the one write, for the object before; neither the one that overflows nor the one after
    // it reaches the host.
    EXPECT_EQ(CallsOf(copying ? "IM2MapObjects.CreateObject" : "IM2MapObjects.SetObjectShapes"), 1);
    EXPECT_EQ(MadeAfter(before).size(), copying ? 1u : 0u);
    // In place the first object keeps its move, 0 + 1e308; when copying, the selected object stays
    // at 0 and only its copy moved.
    EXPECT_EQ(X(fits), copying ? 0.0 : 1e308);
    EXPECT_EQ(X(overflows), 5.0);
    EXPECT_EQ(X(after), 0.0);
  }
}

TEST_F(MoveTest, SelectionThatCouldNotBeObtainedAtShowingEndsEachRunWithAClearError) {
  host.SetSelection({AddObject({Point(0, 0)})});
  // The fault hits the single call that takes the selection, so the window is shown without a list
  // to work on.
  host.FailCall("IM2MapView.GetSelection", 1, E_FAIL, "Вид"_cp1251, "Нет выбора"_cp1251);
  TMainForm* window = nullptr;
  EXPECT_EQ(Texts(BoxesShownBy([&] { window = &OpenMoveWindow(); })), Only("Нет выбора. [Вид]."_cp1251));
  EXPECT_TRUE(window->Visible()) << "the window opens all the same";
  host.ClearJournal();

  const std::string noSelection =
      ErrorBoxText("Не удалось получить список выбранных объектов при открытии окна"_cp1251);
  // Run twice, because the window does not ask for the selection again: the second run must fail
  // in the same way, and the host hears of neither.
  EXPECT_EQ(Texts(Run(*window, "1", "1")), Names{noSelection});
  EXPECT_EQ(Texts(Run(*window, "1", "1")), Names{noSelection});
  EXPECT_TRUE(host.Journal().empty());
  // The numbers are converted before the selection is looked at, so a bad number is the error
  // reported.
  EXPECT_EQ(Texts(Run(*window, "", "1")), Names{ErrorBoxText("'' is not a valid floating point value")});
}

// The list answers the count asked before the second object with S_FALSE and no number: a
// count of 0, as a list emptied under the run would give.
TEST_F(MoveTest, SelectionThatEmptiesUnderTheRunEndsItWithAClearError) {
  const Names selected = {AddObject({Point(0, 0)}), AddObject({Point(0, 0)})};
  host.SetSelection(selected);
  auto& window = OpenMoveWindow();
  // The run asks the count once at its start and once before each object, so the third call is the
  // one before the second object. S_FALSE is a success code, so a check for failed calls alone
  // would not notice it.
  host.FailCall("IM2IDsList.GetCount", 3, S_FALSE);
  EXPECT_EQ(Texts(Run(window, "1", "0")),
            Names{ErrorBoxText("Список выбранных объектов опустел во время обработки"_cp1251)});
  // The first object was finished before the list emptied and keeps its move; the second is
  // untouched.
  EXPECT_EQ(X(selected[0]), 1.0);
  EXPECT_EQ(X(selected[1]), 0.0);
}

TEST_F(MoveTest, WindowWithoutAnAttachedAddOnRunsToAClearErrorAndStillCloses) {
  const auto object = AddObject({Point(0, 0)});
  host.SetSelection({object});
  const std::string noAddOn = ErrorBoxText("Окно не связано с расширением"_cp1251);
  const std::string notAttached = ErrorBoxText("Расширение не подключено к карте"_cp1251);

  TM2CustomAddon* const current = CurrentAddOn;
  // A window attaches itself to the current add-on when it is constructed. With none set it
  // belongs to nobody, so the test owns it, and the add-on is put back at once for the windows
  // made later.
  CurrentAddOn = nullptr;
  auto unregistered = std::make_unique<TMainForm>();
  CurrentAddOn = current;
  EXPECT_EQ(unregistered->AddOn(), nullptr);
  EXPECT_EQ(Texts(BoxesShownBy([&] { unregistered->Show(); })), Names{noAddOn});
  EXPECT_EQ(Texts(Run(*unregistered, "1", "1")), Names{noAddOn});
  // Closing must work without an add-on: there is no view to refresh, and that is no error to
  // show.
  EXPECT_TRUE(BoxesShownBy([&] { unregistered->Button3.Click(); }).empty());
  EXPECT_FALSE(unregistered->Visible());
  unregistered.reset();

  // The second situation: the window has its add-on, but the add-on has no map. It gets a message
  // of its own, at showing and at each run.
  addOn->Detach();
  host.ClearJournal();
  TMainForm* detached = nullptr;
  EXPECT_EQ(Texts(BoxesShownBy([&] { detached = &OpenMoveWindow(); })), Names{notAttached});
  EXPECT_EQ(Texts(Run(*detached, "1", "1")), Names{notAttached});
  EXPECT_TRUE(BoxesShownBy([&] { detached->Button3.Click(); }).empty());
  EXPECT_FALSE(detached->Visible());
  // The journal was cleared after detaching, so this covers showing, running and closing the
  // detached window.
  EXPECT_TRUE(host.Journal().empty());
  EXPECT_EQ(X(object), 0.0);
}

TEST_F(MoveTest, CancelRefreshesTheViewAndHidesTheWindowWithoutDestroyingIt) {
  auto& window = OpenMoveWindow();
  host.ClearJournal();
  window.Button3.Click();
  EXPECT_FALSE(window.Visible());
  // Closing makes one host call, the refresh of the view, and does not ask for the selection or
  // the objects.
  EXPECT_EQ(host.JournalNames(), Names{"IM2MapView.Refresh"});
  // The hidden window is still listed by the add-on, so references to it stay valid after it is
  // closed.
  EXPECT_EQ(addOn->Windows().size(), 1u);

  // A refresh that fails is shown, and the window stays open.
  auto& second = OpenMoveWindow();
  host.FailCall("IM2MapView.Refresh", 1, E_FAIL, "Вид"_cp1251, "Занят"_cp1251);
  // Close is used here in place of the button; it refreshes too, and since the refresh comes
  // before the hiding, its failure leaves the window visible.
  EXPECT_EQ(Texts(BoxesShownBy([&] { second.Close(); })), Only("Занят. [Вид]."_cp1251));
  EXPECT_TRUE(second.Visible());
}

}  // namespace
}  // namespace opstest
