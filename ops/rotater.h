// The rotate operation: the move window with an angle, its run turning the selected objects
// about the centre typed into eX and eY instead of shifting them.
#pragma once

#include <string_view>

#include "ops/frm.h"

// Final, so that its own transform is called directly in the loop over a contour's points.
class TfRotater final : public TMainForm {
 public:
  TfRotater();

  // Reads the angle first, then runs as the move window does.
  void Execute() override;
  // The move window's loop, with the turn called directly.
  TM2Contour TransformContour(const TM2Contour& source) override;
  // The point turned about (FX, FY) by FAngle, through its polar form.
  TM2MapPoint TransformPoint(const TM2MapPoint& point) override;

  // Degrees, minutes and seconds, three whole numbers apart, as radians. Any character other
  // than '-' and the digits separates them; what follows the third is ignored. A missing or
  // malformed number raises EConvertError "'%s' is not a valid integer value" with its text.
  static double ParseAngle(std::string_view text);

  // Its own controls: kind, name, text, then left, top, width, height, then the settings.
  TEdit eAngle{this, "", {64, 56, 89, 21}, {.TabOrder = 4}};
  TLabel Label6{this, "Угол"_cp1251, {8, 56, 25, 13}};

 private:
  // The turn of TransformPoint, inline in the loop over a contour's points.
  TM2MapPoint Turned(const TM2MapPoint& point) const;

  // Radians, read from eAngle at the start of each run.
  double FAngle = 0.0;
};

// Opens a new rotate window over the current selection.
void ShowRotateWindow();
