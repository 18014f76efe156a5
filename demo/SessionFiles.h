// The files of a scripted session of the reference host program: no output may be one of its
// inputs, the output folder is made with a message that says why it cannot be, an input is
// read whole only when one text can hold it, and the result replaces an earlier one only once
// it is written whole.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <ostream>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace demo {

class EFileError : public std::runtime_error {
 public:
  // What could not be done with the file, for a reason told in the user's words.
  enum class Step { Read, CreateBeside, Write, Replace };

  EFileError(const std::string& what, Step step) : std::runtime_error(what), step_(step) {}
  Step FailedStep() const { return step_; }

 private:
  Step step_;
};

// The files that a scripted session writes into its output folder (and result.geojson's
// temporary file, TemporaryFileFor).
inline constexpr std::string_view kTranscriptFile = "transcript.txt";
inline constexpr std::string_view kResultFile = "result.geojson";
inline constexpr std::string_view kBeforePicture = "before.svg";
inline constexpr std::string_view kAfterPicture = "after.svg";
// A command's glyph, glyph-<ID>.bmp.
std::string GlyphFileName(std::int32_t commandId);
// Whether a file name is one of those, as Windows compares names (glyph-<digits>.bmp for any
// digits: the IDs are the add-on's).
bool IsSessionOutputName(const std::filesystem::path& name);

// A path as UTF-8, for messages.
std::string PathText(const std::filesystem::path& path);

// Whether two paths name one file: when both exist, whether they are the same file on disk
// (hard links, links, a name in other case); else whether their absolute forms are the same,
// letters compared without regard to case as Windows compares names.
bool SameFile(const std::filesystem::path& a, const std::filesystem::path& b);

struct SessionInput {
  std::string Role;  // "the map", "the script", ...
  std::filesystem::path Path;
};

struct OutputOverInput {
  SessionInput Input;
  std::filesystem::path Output;  // in the output folder
};

// The first input that is the same file as one of the outputs, whose names in the output folder
// `isOutputName` tells: the folder's existing files of those names, and the input's own name
// when it is one of them (an output that does not exist yet).
std::optional<OutputOverInput> FindOutputOverInput(
    const std::vector<SessionInput>& inputs, const std::filesystem::path& folder,
    const std::function<bool(const std::filesystem::path& name)>& isOutputName);

// Whether two file names are equal as Windows compares them, without regard to case.
bool SameNameIgnoringCase(const std::filesystem::path& a, const std::filesystem::path& b);

// Makes the folder and those above it; nullopt when it is there, else why it cannot be made
// (naming the file that stands in its way, if one does).
std::optional<std::string> MakeFolder(const std::filesystem::path& folder);

// The whole file as text. EFileError names the file when it cannot be read, or, before anything
// is allocated, when it is larger than `maxBytes` (by default what one text of this program can
// hold), with its size. std::bad_alloc when there is no room for its text.
std::string ReadWholeFile(const std::filesystem::path& file,
                          std::uintmax_t maxBytes = std::string().max_size());

// Where WriteReplacing writes before the file is replaced: beside it, its name + ".tmp".
std::filesystem::path TemporaryFileFor(const std::filesystem::path& file);

// Writes the file through its temporary file, which replaces it only once written whole and
// closed. When writing or replacing fails (EFileError naming the file) or `write` throws, the
// temporary file is removed and an earlier file is left as it was.
void WriteReplacing(const std::filesystem::path& file, const std::function<void(std::ostream&)>& write);

}  // namespace demo
