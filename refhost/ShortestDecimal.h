// Numbers as the reference host writes them into its journal and its program into the
// transcript: shortest and exact.
#pragma once

#include <string>

namespace refhost {

// A number as C++ prints it shortest and exactly ("12.5", "-0.25", "1e+20"): the text reads
// back as the same double.
std::string ShortestDecimal(double value);

// A map point in those numbers: "(12.5, -4)".
std::string PointText(double x, double y);

}  // namespace refhost
