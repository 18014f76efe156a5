/*
 * Formats doubles through std::to_chars, which ignores the locale.
 */
#include "refhost/ShortestDecimal.h"

#include <charconv>

namespace refhost {

std::string ShortestDecimal(double value) {
  // The longest shortest form, such as -2.2250738585072014e-308, takes 24 characters.
  char buffer[32];
  const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
  return std::string(buffer, result.ptr);
}

std::string PointText(double x, double y) {
  return "(" + ShortestDecimal(x) + ", " + ShortestDecimal(y) + ")";
}

}  // namespace refhost
