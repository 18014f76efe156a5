// The rotate window: the angle as degrees, minutes and seconds, and its runs turning the
// selected objects about the typed centre through the reference host.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <numbers>
#include <string>
#include <vector>

#include "OperationsTestSupport.h"
#include "platform/exceptions.h"
#include "tests/support/TurnBounds.h"

namespace opstest {
namespace {

using Names = std::vector<std::string>;

// Expected angles are written in degrees and turned into radians here, the unit ParseAngle
// returns: 180 gives pi, and the table's -9.5 gives about -0.1658.
double Radians(double degrees) { return std::numbers::pi * degrees / 180; }

// Three whole numbers are taken from the text, whatever stands between them, and summed as degrees
// + minutes / 60 + seconds / 3600. A minus belongs to its own number alone: "-10 30 0" is -10 +
// 0.5 = -9.5, and "-0 30 0" is 0.5 because -0 is just zero. Minutes and seconds are not limited to
// 59, so "0 0 5400" is 5400 / 3600 = 1.5 degrees.
TEST(ParseAngle, ReadsDegreesMinutesAndSecondsWithAnySeparators) {
  const struct {
    std::string_view text;
    double degrees;
  } cases[] = {
      {"30 15 20", 30 + 15 / 60.0 + 20 / 3600.0},
      {"30\xB0"
       "15'20",
       30 + 15 / 60.0 + 20 / 3600.0},  // the degree sign in Windows-1251
      {"30:15:20", 30 + 15 / 60.0 + 20 / 3600.0},
      {"30.15.20", 30 + 15 / 60.0 + 20 / 3600.0},
      {"  30 15 20\t\r\n", 30 + 15 / 60.0 + 20 / 3600.0},
      {"\x01\x1F"
       "30 15 20 \x7F",
       30 + 15 / 60.0 + 20 / 3600.0},
      {"угол 30 мин 15 сек 20"_cp1251, 30 + 15 / 60.0 + 20 / 3600.0},
      {"45 0 0", 45},
      {"10 20 30 40", 10 + 20 / 60.0 + 30 / 3600.0},
      {"10 20 30 4-0", 10 + 20 / 60.0 + 30 / 3600.0},  // nothing after the third is read
      {"-10 30 0", -9.5},
      {"-10 -30 0", -10.5},
      {"-0 30 0", 0.5},
      {"0 90 0", 1.5},
      {"0 0 5400", 1.5},
      {"400 0 0", 400},
      {"007 000 00", 7},
      {"-2147483648 0 2147483647", -2147483648.0 + 2147483647 / 3600.0},
      {"0 0 0", 0},
  };
  for (const auto& c : cases) {
    // The table's texts are Windows-1251 bytes, so they are converted before they go into the
    // trace.
    SCOPED_TRACE(platform::Cp1251ToUtf8(c.text));
    // EXPECT_DOUBLE_EQ allows a difference of 4 units in the last place, so the sum may be rounded
    // in another order than in the table.
    EXPECT_DOUBLE_EQ(TfRotater::ParseAngle(c.text), Radians(c.degrees));
  }
}

// The message quotes the group that failed to convert, or nothing when there were too few groups.
// Digits and minuses that touch form one group, so "1-2" fails as a whole and is not split into 1
// and -2. The limits are those of a 32-bit signed integer: 2147483648 and -2147483649 fail here,
// while 2147483647 and -2147483648 are read in the test above.
TEST(ParseAngle, NumberMissingOrMalformedIsAConversionErrorWithItsText) {
  const struct {
    std::string_view text, group;
  } cases[] = {
      {"45", ""},  // all three are required
      {"45 0", ""},
      {"30.5", ""},  // no fractions: 30 degrees, 5 minutes, no seconds
      {"", ""},      // a blank angle reads no number
      {" \t\r\n ", ""},
      {"abc"_cp1251, ""},
      {"градусы"_cp1251, ""},
      {"1-2 0 0", "1-2"},  // a minus after a digit
      {"--5 0 0", "--5"},
      {"- 5 0 0", "-"},
      {"10 - 0", "-"},
      {"10 20 -", "-"},
      {"2147483648 0 0", "2147483648"},
      {"0 -2147483649 0", "-2147483649"},
      {"99999999999999999999 0 0", "99999999999999999999"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(platform::Cp1251ToUtf8(c.text));
    try {
      TfRotater::ParseAngle(c.text);
      // Reached when ParseAngle returned normally, which would otherwise let a bad text pass
      // unnoticed.
      ADD_FAILURE() << "no error";
    } catch (const platform::EConvertError& error) {
      std::string expected = "'" + std::string(c.group);
      expected += "' is not a valid integer value";
      EXPECT_EQ(error.Message(), expected);
    }
  }
}

using RotateTest = OperationsTest;

// Sets all three fields on each call, so one window can serve several cases without text left over
// from the last. Copying is not touched here; a test that wants copies calls SetCopies first.
std::vector<TBox> RunRotation(TfRotater& window, std::string_view angle, std::string_view cx,
                              std::string_view cy) {
  window.eAngle.SetText(angle);
  window.eX.SetText(cx);
  window.eY.SetText(cy);
  return BoxesShownBy([&] { window.Button2.Click(); });
}

// Each difference from the centre is turned and the centre added back. About 10, -20 the point 13,
// -20 differs by 3, 0; a quarter turn makes that 0, 3, and the result is 10, -17.
TEST_F(RotateTest, QuarterAndHalfTurnsGoCounterClockwiseForPositiveAngles) {
  const struct {
    std::string_view angle, cx, cy;
    double x, y, turnedX, turnedY;
  } cases[] = {
      {"90 0 0", "0", "0", 1, 0, 0, 1},
      {"-90 0 0", "0", "0", 1, 0, 0, -1},
      {"180 0 0", "0", "0", 1, 0, -1, 0},
      {"90 0 0", "0", "0", 0, -2, 2, 0},  // a direction below the X axis
      {"270 0 0", "0", "0", -1, -1, -1, 1},
      {"90 0 0", "10", "-20", 13, -20, 10, -17},
      {"0 5400 0", "0", "0", 1, 1, -1, 1},  // 5400 minutes are 90 degrees
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.angle) + " about " + std::string(c.cx) + ", " + std::string(c.cy));
    const auto object = AddObject({Point(c.x, c.y)});
    // The selection is set before the window opens, since the window works over the selection of
    // that moment.
    host.SetSelection({object});
    auto& window = OpenRotateWindow();
    EXPECT_EQ(Texts(RunRotation(window, c.angle, c.cx, c.cy)), Names{Closing(0, 1)});
    // A near match is needed because pi / 2 has no exact double, so the cosine of 90 degrees comes
    // out as about 6e-17 instead of 0.
    EXPECT_NEAR(X(object), c.turnedX, 1e-12);
    EXPECT_NEAR(Y(object), c.turnedY, 1e-12);
  }
}

TEST_F(RotateTest, DifferencesFromTheCentreOnEitherSideOfTheBoundsOfTheSquaresTurnWhole) {
  for (const auto& c : testsupport::kTurnBoundCases) {
    SCOPED_TRACE(c.What);
    // With the centre typed as 0, 0, the point's coordinates are themselves the differences that
    // get turned.
    const auto object = AddObject({Point(c.DX, c.DY)});
    host.SetSelection({object});
    auto& window = OpenRotateWindow();
    EXPECT_EQ(Texts(RunRotation(window, testsupport::kTurnBoundAngle, "0", "0")), Names{Closing(0, 1)});
    EXPECT_TRUE(testsupport::TurnedAsTheMatrixPutsIt({X(object), Y(object)}, c));
  }
}

TEST_F(RotateTest, PointAtTheCentreStaysExactlyThereAndOtherKindsAreNotTurned) {
  // Kinds 1 and 2 are to be turned, 0 and 5 left alone. The seeds lie eight apart, so the four
  // points carry Extra bytes 1 to 8, 9 to 16, 17 to 24 and 25 to 32, and bytes mixed up between
  // points would show.
  const std::vector<TM2Point> points = {MarkedPoint(3.7, -2.1, 1, 1), MarkedPoint(4.7, -2.1, 2, 9),
                                        MarkedPoint(3.7, 5, 0, 17), MarkedPoint(-8, 1e6, 5, 25)};
  const auto object = AddObject(points);
  host.SetSelection({object});
  auto& window = OpenRotateWindow();
  EXPECT_EQ(Texts(RunRotation(window, "33 20 0", "3.7", "-2.1")), Names{Closing(0, 1)});
  const auto turned = PointsOf(object);
  ASSERT_EQ(turned.size(), 4u);
  // Exact equality holds because a point at the centre has a zero difference, which stays zero at
  // any angle. The braces copy the coordinate out of the packed record, as EXPECT_EQ takes its
  // arguments by reference.
  EXPECT_EQ(double{turned[0].X}, 3.7);
  EXPECT_EQ(double{turned[0].Y}, -2.1);
  // This point starts one unit to the right of the centre, so it lands at the centre plus the
  // cosine and sine of 33 degrees 20 minutes.
  EXPECT_NEAR(turned[1].X, 3.7 + std::cos(Radians(33 + 1 / 3.0)), 1e-12);
  EXPECT_NEAR(turned[1].Y, -2.1 + std::sin(Radians(33 + 1 / 3.0)), 1e-12);
  for (std::size_t i : {0, 1}) EXPECT_EQ(std::memcmp(turned[i].Extra, points[i].Extra, 8), 0);
  // Points of the other kinds must come back bit for bit, coordinates and kind included.
  for (std::size_t i : {2, 3}) EXPECT_EQ(std::memcmp(&turned[i], &points[i], sizeof(TM2Point)), 0);
}

TEST_F(RotateTest, AngleZeroStillRewritesEveryObjectThroughThePolarForm) {
  const std::vector<TM2Point> points = {Point(0.1, 0.2), Point(-1e5, 3e-3, 3), Point(12345.678, -0.5, 2)};
  const Names selected = {AddObject(points), AddObject(points)};
  host.SetSelection(selected);
  auto& window = OpenRotateWindow();
  // Cleared after the window has opened, so the count below covers the run alone.
  host.ClearJournal();
  EXPECT_EQ(Texts(RunRotation(window, "0 0 0", "1", "1")), Names{Closing(0, 2)});
  EXPECT_EQ(CallsOf("IM2MapObjects.SetObjectShapes"), 2);
  for (const auto& object : selected) {
    const auto written = PointsOf(object);
    ASSERT_EQ(written.size(), points.size());
    for (std::size_t i = 0; i < points.size(); ++i) {
      // Equal up to rounding, not necessarily bit for bit.
      const double tolerance = 1e-14 * (std::abs(points[i].X) + std::abs(points[i].Y) + 1);
      EXPECT_NEAR(written[i].X, points[i].X, tolerance);
      EXPECT_NEAR(written[i].Y, points[i].Y, tolerance);
    }
  }
}

TEST_F(RotateTest, FourCopiesOfAQuarterTurnComeBackOntoTheSelectedObject) {
  const auto object = AddObject({Point(5, 1), Point(7, 1)});
  host.SetSelection({object});
  auto& window = OpenRotateWindow();
  SetCopies(window, 4);
  // Counted after the object was added and before the run, so that MadeAfter gives the copies
  // alone.
  const std::size_t before = host.ObjectIDs().size();
  EXPECT_EQ(Texts(RunRotation(window, "90 0 0", "5", "0")), Names{Closing(4, 0)});
  const auto copies = MadeAfter(before);
  ASSERT_EQ(copies.size(), 4u);
  const double expected[4][2] = {{4, 0}, {5, -1}, {6, 0}, {5, 1}};  // the first point at 90, 180, 270, 360
  // Copy k + 1 stands at k + 1 times the typed angle from the selected object. The first point
  // differs from the centre 5, 0 by 0, 1; at 90 degrees that becomes -1, 0, which puts the first
  // copy at 4, 0.
  for (std::size_t k = 0; k < 4; ++k) {
    EXPECT_NEAR(X(copies[k]), expected[k][0], 1e-12) << "copy " << k + 1;
    EXPECT_NEAR(Y(copies[k]), expected[k][1], 1e-12) << "copy " << k + 1;
  }
  EXPECT_NEAR(X(copies[3], 1), 7, 1e-12);
  EXPECT_NEAR(Y(copies[3], 1), 1, 1e-12);
  EXPECT_EQ(X(object, 1), 7.0) << "the selected object itself is not turned";
}

// In the first case both the angle and the centre are wrong, yet one box appears and it is the
// angle's; that fixes the order of reading. One window serves all the cases, so a failed run must
// also leave it usable.
TEST_F(RotateTest, AngleIsReadBeforeTheCentreAndEitherErrorStopsTheRunBeforeAnyHostCall) {
  const auto object = AddObject({Point(1, 0)});
  host.SetSelection({object});
  auto& window = OpenRotateWindow();
  const struct {
    std::string_view angle, cx, cy, message;
  } cases[] = {
      {"45", "abc", "0", "'' is not a valid integer value"},  // only the angle's error
      {"", "", "", "'' is not a valid integer value"},
      {"1-2 0 0", "0", "0", "'1-2' is not a valid integer value"},
      {"90 0 0", "abc", "0", "'abc' is not a valid floating point value"},
      {"90 0 0", "0", "", "'' is not a valid floating point value"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.angle) + " / " + std::string(c.cx) + " / " + std::string(c.cy));
    // Emptied before each run, so that an empty journal afterwards means this run asked nothing of
    // the host, not even to read the object.
    host.ClearJournal();
    EXPECT_EQ(Texts(RunRotation(window, c.angle, c.cx, c.cy)), Names{ErrorBoxText(c.message)});
    EXPECT_TRUE(host.Journal().empty());
    EXPECT_EQ(X(object), 1.0);
  }
}

TEST_F(RotateTest, ResultThatIsNotAFiniteNumberStopsTheRunBeforeTheObjectIsWritten) {
  // The centre lies at -1e308, so the second point's difference is 1e308 + 1e308 = 2e308, above
  // the largest double of about 1.8e308, and becomes infinite. The first point's difference,
  // 1e308, still fits, so the failure comes at a later point of the same object, and nothing of
  // that object may be written.
  const auto object = AddObject({Point(0, 0), Point(1e308, 0)});
  host.SetSelection({object});
  auto& window = OpenRotateWindow();
  host.ClearJournal();
  EXPECT_EQ(Texts(RunRotation(window, "10 0 0", "-1e308", "0")),
            Names{ErrorBoxText(
                "Ошибка при преобразовании координат: результат не является конечным числом"_cp1251)});
  EXPECT_EQ(CallsOf("IM2MapObjects.SetObjectShapes"), 0);
  EXPECT_EQ(X(object, 1), 1e308);
}

}  // namespace
}  // namespace opstest
