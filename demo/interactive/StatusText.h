// The status bar's numbers as a person reads them: map coordinates with as many decimals as the
// view's scale makes telling (one more than a pixel needs, so that a move by one pixel changes
// the last two digits and the reading is true to a tenth of a pixel), huge and tiny magnitudes
// in a short exponent form, never more than 20 characters a number; and the scale in map units
// a pixel. The map has no coordinate system: its units are the map file's, "ед. карты".
#pragma once

#include <string>

#include "host/M2Records.h"

namespace demo {

// The decimals for coordinates at `unitsPerPixel`: ceil(-log10(unitsPerPixel)) + 1 within 0 and
// 10; 3 for a scale that is not finite and positive.
int CoordinateDecimals(double unitsPerPixel);

// A coordinate at the scale: fixed with CoordinateDecimals (no more than a double holds, 17
// digits in all) below 1e15; from 1e15 up, and below 1 where a pixel is finer than 10
// decimals tell, d.ddde±N with the digits that the scale tells (at most 12); "∞", "-∞"
// and "—" for what is not a number. '.' whatever the locale; never "-0".
std::wstring Coordinate(double value, double unitsPerPixel);

// "X: x  Y: y" of the point at the scale.
std::wstring CursorText(TM2MapPoint point, double unitsPerPixel);

// The scale as map units a pixel, to 3 significant digits: "0.452 ед. карты/пиксель".
std::wstring ScaleText(double unitsPerPixel);

}  // namespace demo
