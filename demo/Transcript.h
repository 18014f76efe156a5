// What the reference host program did and saw, one line at a time: printed as it happens and
// kept for the transcript file. Lines are UTF-8; texts that came from the add-on are
// Windows-1251 and are converted on the way in.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace demo {

class Transcript {
 public:
  // A line of the host program's own (UTF-8).
  void Line(std::string_view text);
  // A step of the script or a section: set off by a blank line.
  void Heading(std::string_view text);
  // The whole transcript as one text.
  std::string Text() const;

 private:
  std::vector<std::string> lines_;
};

// A Windows-1251 text as UTF-8, in double quotes, its line breaks shown as \r\n.
std::string Quoted(std::string_view cp1251);
// A number as C++ prints it shortest and exactly ("12.5", "-0.25", "1e+20").
std::string NumberText(double value);

}  // namespace demo
