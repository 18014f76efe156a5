// What the reference host program did and saw, one line at a time: printed as it happens and
// appended to the transcript file, flushed line by line, so that the file holds everything up
// to the moment when a session stops, however it stops. Lines are UTF-8; texts that came
// from the add-on are Windows-1251 and are converted on the way in.
#pragma once

#include <cstdio>
#include <filesystem>
#include <string>
#include <string_view>

namespace demo {

class Transcript {
 public:
  // Without a file: printed only.
  Transcript() = default;
  // Starts the file afresh.
  explicit Transcript(const std::filesystem::path& file);
  ~Transcript();
  Transcript(const Transcript&) = delete;
  Transcript& operator=(const Transcript&) = delete;

  // A line of the host program's own (UTF-8).
  void Line(std::string_view text);
  // A step of the script or a section: set off by a blank line.
  void Heading(std::string_view text);
  // Whether every line so far is in the file (false when there is none).
  bool Written() const { return file_ && !failed_; }

 private:
  std::FILE* file_ = nullptr;
  bool failed_ = false;
  bool started_ = false;
};

// A Windows-1251 text as UTF-8, in double quotes, its line breaks shown as \r\n.
std::string Quoted(std::string_view cp1251);

}  // namespace demo
