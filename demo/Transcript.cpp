#include "demo/Transcript.h"

#include <charconv>
#include <cstdio>

#include "platform/text.h"

namespace demo {

void Transcript::Line(std::string_view text) {
  lines_.emplace_back(text);
  std::fwrite(text.data(), 1, text.size(), stdout);
  std::fputc('\n', stdout);
  std::fflush(stdout);
}

void Transcript::Heading(std::string_view text) {
  if (!lines_.empty()) Line("");
  Line(text);
}

std::string Transcript::Text() const {
  std::string text;
  for (const std::string& line : lines_) {
    text += line;
    text += '\n';
  }
  return text;
}

std::string Quoted(std::string_view cp1251) {
  std::string text = "\"";
  for (const char c : platform::Cp1251ToUtf8(cp1251)) {
    if (c == '\r') {
      text += "\\r";
    } else if (c == '\n') {
      text += "\\n";
    } else {
      text += c;
    }
  }
  return text + "\"";
}

std::string NumberText(double value) {
  char buffer[32];
  const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
  return std::string(buffer, result.ptr);
}

}  // namespace demo
