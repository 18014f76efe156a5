#include "ops/rotater.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <utility>

#include "platform/NumberText.h"

namespace {

// More digits than a double holds; each named value below is rounded to double.
constexpr double kPi = 3.1415926535897932385;
constexpr double kTwoPi = 6.283185307179586477;
// The two conversions of a point's direction as factors, worked out once: a division costs
// several multiplications, and a turn of a large map makes two for each point.
constexpr double kDegreesPerRadian = 360 / kTwoPi;
constexpr double kRadiansPerDegree = kPi / 180;

bool IsBlank(char c) { return static_cast<unsigned char>(c) <= 32; }
bool IsNumberCharacter(char c) { return c == '-' || (c >= '0' && c <= '9'); }

std::string_view Trimmed(std::string_view text) {
  while (!text.empty() && IsBlank(text.front())) text.remove_prefix(1);
  while (!text.empty() && IsBlank(text.back())) text.remove_suffix(1);
  return text;
}

// Skips to the next '-' or digit and takes off the longest run of them as one whole number.
// A missing number is an empty run, which fails to convert like any malformed one.
std::int32_t TakeWholeNumber(std::string_view& text) {
  while (!text.empty() && !IsNumberCharacter(text.front())) text.remove_prefix(1);
  std::size_t length = 0;
  while (length < text.size() && IsNumberCharacter(text[length])) ++length;
  const std::string_view group = text.substr(0, length);
  text.remove_prefix(length);
  return platform::StrToInt(group);
}

// sqrt(dx * dx + dy * dy). The squares themselves where they can neither overflow nor lose
// digits to underflow, as sqrt is many times faster than hypot; hypot beyond that.
double Distance(double dx, double dy) {
  const double larger = std::max(std::fabs(dx), std::fabs(dy));
  if (larger > 1e-150 && larger < 1e150) return std::sqrt(dx * dx + dy * dy);
  return std::hypot(dx, dy);
}

}  // namespace

TfRotater::TfRotater() {
  // Where the rotate window differs from the move window.
  SetLayout({"Поворот"_cp1251, 384, 251, 276, 199});
  Label1.SetText("Поворот объектов "_cp1251);
  // clang-format off
  const std::pair<platform::TControl*, platform::TBounds> moved[] = {
      // control       left, top, width, height
      {&Label1,       {8, 8, 97, 13}},
      {&Label2,       {48, 24, 7, 13}},
      {&eX,           {64, 24, 89, 21}},
      {&Label3,       {160, 24, 7, 13}},
      {&eY,           {176, 24, 89, 21}},
      {&CheckBox1,    {8, 80, 97, 17}},
      {&Label4,       {8, 104, 54, 13}},
      {&eCopy,        {72, 104, 49, 21}},
      {&UpDown1,      {121, 104, 16, 21}},
      {&Label5,       {144, 104, 18, 13}},
      {&cbSemCopy,    {8, 136, 161, 17}},
      {&Button2,      {116, 156, 75, 25}},
      {&Button3,      {200, 156, 75, 25}},
      {&ProgressBar1, {0, 190, 276, 9}},
  };
  // clang-format on
  for (const auto& [control, bounds] : moved) control->SetBounds(bounds);
  CheckBox1.SetTabOrder(7);
  cbSemCopy.SetTabOrder(8);
  ProgressBar1.SetTabOrder(9);
}

// An error in the angle is reported before the centre is read.
void TfRotater::Execute() {
  FAngle = ParseAngle(eAngle.Text());
  TMainForm::Execute();
}

double TfRotater::ParseAngle(std::string_view text) {
  std::string_view rest = Trimmed(text);
  const std::int32_t degrees = TakeWholeNumber(rest);
  const std::int32_t minutes = TakeWholeNumber(rest);
  const std::int32_t seconds = TakeWholeNumber(rest);
  // Each number keeps its own sign: "-10 30 0" is -9.5 degrees.
  const double value = (degrees + minutes / 60.0) + seconds / 3600.0;
  const double radians = kPi * value / 180;
  return radians;
}

// Through the point's distance and direction from the centre, the direction brought into 0 to
// 360 degrees first. A point at the centre has distance 0 and stays exactly there.
inline TM2MapPoint TfRotater::Turned(const TM2MapPoint& point) const {
  const double dx = point.X - FX;
  const double dy = point.Y - FY;
  const double direction = std::atan2(dy, dx);
  double degrees = direction * kDegreesPerRadian;
  if (degrees < 0) degrees = degrees + 360;
  const double turned = degrees * kRadiansPerDegree;
  const double distance = Distance(dx, dy);
  return {distance * std::cos(FAngle + turned) + FX, distance * std::sin(FAngle + turned) + FY};
}

// The rotate window's own loop is the move window's, with the turn called directly: the class
// is final.
TM2Contour TfRotater::TransformContour(const TM2Contour& source) {
  return TransformContourWith(source, [this](const TM2MapPoint& point) { return Turned(point); });
}

TM2MapPoint TfRotater::TransformPoint(const TM2MapPoint& point) { return Turned(point); }

void ShowRotateWindow() { (new TfRotater)->Show(); }
