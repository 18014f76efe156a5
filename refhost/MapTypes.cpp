/*
 * Builds a contour point whose bytes not given are zero.
 */
#include "refhost/MapTypes.h"

namespace refhost {

TM2Point Point(double x, double y, std::int32_t kind) {
  TM2Point point{};
  point.Kind = kind;
  point.X = x;
  point.Y = y;
  return point;
}

}  // namespace refhost
