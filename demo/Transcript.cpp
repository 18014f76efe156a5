/*
 * Prints each line first and then writes it to the file; the first failure there ends the writing
 * to the file for good, while the printing goes on.
 */
#include "demo/Transcript.h"

#include <cstdio>

#include "platform/text.h"

namespace demo {

Transcript::Transcript(const std::filesystem::path& file) {
#ifdef _WIN32
  file_ = _wfopen(file.c_str(), L"wb");
#else
  file_ = std::fopen(file.c_str(), "wb");
#endif
  failed_ = file_ == nullptr;
}

Transcript::~Transcript() {
  if (file_) std::fclose(file_);
}

void Transcript::Line(std::string_view text) {
  started_ = true;
  std::fwrite(text.data(), 1, text.size(), stdout);
  std::fputc('\n', stdout);
  std::fflush(stdout);
  if (!file_ || failed_) return;
  if (std::fwrite(text.data(), 1, text.size(), file_) != text.size() || std::fputc('\n', file_) == EOF ||
      std::fflush(file_) != 0)
    failed_ = true;
}

void Transcript::Heading(std::string_view text) {
  // The first heading of a transcript gets no blank line above it.
  if (started_) Line("");
  Line(text);
}

std::string Quoted(std::string_view cp1251) {
  std::string text = "\"";
  // Converted first, then escaped, so that a text of several lines stays on one transcript line.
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

}  // namespace demo
