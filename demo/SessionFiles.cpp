/*
 * Matches a session's inputs against the output names that stand in the folder or would be made
 * there, reads inputs whole, and writes a file by filling a neighbour and swapping it in. Paths
 * are compared at two levels: Folded looks at letters alone, while SameFile asks the disk and
 * falls back on folded absolute paths when a file is missing. The filesystem calls take an
 * error_code, so a failure turns into an EFileError, a returned text or a fallback. Nothing is
 * remembered between calls.
 */
#include "demo/SessionFiles.h"

#include <algorithm>
#include <fstream>
#include <system_error>

#ifdef _WIN32
#include <windows.h>
#endif

namespace demo {

namespace fs = std::filesystem;

namespace {

// A glyph's file: the prefix, the command's ID, the suffix.
constexpr std::string_view kGlyphPrefix = "glyph-";
constexpr std::string_view kGlyphSuffix = ".bmp";

// The path's letters in upper case, as Windows matches names (natively, where nothing but tests
// compares names, the ASCII letters).
fs::path::string_type Folded(const fs::path& path) {
  fs::path::string_type text = path.native();
#ifdef _WIN32
  if (!text.empty()) CharUpperBuffW(text.data(), static_cast<DWORD>(text.size()));
#else
  for (char& c : text)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
#endif
  return text;
}

// The absolute path with what exists of it resolved, "." and ".." taken out.
fs::path Resolved(const fs::path& path) {
  std::error_code error;
  fs::path resolved = fs::weakly_canonical(path, error);
  // When links cannot be resolved, the plain absolute path still gives something to compare.
  if (error) resolved = fs::absolute(path, error);
  // One kind of separator, so that on Windows out/a.txt and out\a.txt compare equal.
  return resolved.lexically_normal().make_preferred();
}

// Runs while another exception is on its way, so its own failure is dropped and does not hide the
// first one.
void RemoveQuietly(const fs::path& file) {
  std::error_code ignored;
  fs::remove(file, ignored);
}

// Puts the written temporary file in the place of the file, in one step.
void Replace(const fs::path& file, const fs::path& temporary) {
#ifdef _WIN32
  // Without the replace flag the move fails as soon as an earlier file exists.
  if (MoveFileExW(temporary.c_str(), file.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
    return;
  // Read at once, since a later system call could overwrite the last error.
  const std::error_code error(static_cast<int>(GetLastError()), std::system_category());
#else
  std::error_code error;
  fs::rename(temporary, file, error);
  if (!error) return;
#endif
  throw EFileError("cannot write " + PathText(file) + ": " + PathText(temporary.filename()) +
                       " could not replace it (" + error.message() + ")",
                   EFileError::Step::Replace);
}

}  // namespace

std::string GlyphFileName(std::int32_t commandId) {
  return std::string(kGlyphPrefix) + std::to_string(commandId) + std::string(kGlyphSuffix);
}

bool IsSessionOutputName(const fs::path& name) {
  const fs::path result(kResultFile);
  // The temporary name counts too, because writing the result truncates whatever stands there.
  for (const fs::path& output : {fs::path(kTranscriptFile), result, TemporaryFileFor(result),
                                 fs::path(kBeforePicture), fs::path(kAfterPicture)})
    if (SameNameIgnoringCase(name, output)) return true;
  // A glyph's, for any digits.
  const fs::path::string_type text = Folded(name);
  const fs::path::string_type prefix = Folded(fs::path(kGlyphPrefix));
  const fs::path::string_type suffix = Folded(fs::path(kGlyphSuffix));
  // The length test demands at least one digit and keeps the range below from running backwards.
  // "glyph-.bmp" has 10 characters, 6 + 4, and is refused; "GLYPH-12.BMP" leaves "12" to check.
  if (text.size() <= prefix.size() + suffix.size() || !text.starts_with(prefix) || !text.ends_with(suffix))
    return false;
  return std::all_of(text.begin() + static_cast<std::ptrdiff_t>(prefix.size()),
                     text.end() - static_cast<std::ptrdiff_t>(suffix.size()),
                     [](auto c) { return c >= '0' && c <= '9'; });
}

std::string PathText(const fs::path& path) {
  // The UTF-8 bytes are copied as they are; path.string() would go through the ANSI code page on
  // Windows.
  const std::u8string text = path.u8string();
  return std::string(text.begin(), text.end());
}

bool SameNameIgnoringCase(const fs::path& a, const fs::path& b) { return Folded(a) == Folded(b); }

bool SameFile(const fs::path& a, const fs::path& b) {
  std::error_code error;
  // A path whose existence cannot be told counts as missing, and the names decide.
  if (fs::exists(a, error) && fs::exists(b, error)) return fs::equivalent(a, b, error);
  return Folded(Resolved(a)) == Folded(Resolved(b));
}

std::optional<OutputOverInput> FindOutputOverInput(
    const std::vector<SessionInput>& inputs, const fs::path& folder,
    const std::function<bool(const fs::path& name)>& isOutputName) {
  std::vector<fs::path> existing;
  std::error_code error;
  // A folder that does not exist yet sets the error and leaves the list empty, so the inputs' own
  // names alone are tried.
  for (fs::directory_iterator entry(folder, error), end; !error && entry != end; entry.increment(error))
    if (isOutputName(entry->path().filename())) existing.push_back(entry->path());
  for (const SessionInput& input : inputs) {
    // A fresh copy for this input, so the name added below is not tried against the next one.
    std::vector<fs::path> outputs = existing;
    if (isOutputName(input.Path.filename())) outputs.push_back(folder / input.Path.filename());
    for (const fs::path& output : outputs)
      if (SameFile(input.Path, output)) return OutputOverInput{input, output};
  }
  return std::nullopt;
}

std::optional<std::string> MakeFolder(const fs::path& folder) {
  std::error_code error;
  fs::create_directories(folder, error);
  // The error is tested and not the return value, which is false for a folder that was already
  // there.
  if (!error) return std::nullopt;
  // The nearest part of the path that exists: a file there is what stops it.
  for (fs::path part = folder; !part.empty(); part = part.parent_path()) {
    std::error_code ignored;
    const fs::file_status status = fs::status(part, ignored);
    if (fs::exists(status)) {
      // For a/b/c where a/b is a file, c is not found and a/b is named. If the nearest existing
      // part is a folder, the cause lies elsewhere and the system's message is given.
      if (!fs::is_directory(status)) return "\"" + PathText(part) + "\" is a file, not a folder";
      break;
    }
    // A root is its own parent, so without this the loop would not end.
    if (part == part.parent_path()) break;
  }
  return error.message();
}

std::string ReadWholeFile(const fs::path& file, std::uintmax_t maxBytes) {
  std::error_code error;
  const std::uintmax_t size = fs::file_size(file, error);
  if (error)
    throw EFileError("cannot read " + PathText(file) + ": " + error.message(), EFileError::Step::Read);
  if (size > maxBytes)
    throw EFileError("cannot read " + PathText(file) + ": it has " + std::to_string(size) +
                         " bytes, more than the " + std::to_string(maxBytes) +
                         " that one text of this program can hold",
                     EFileError::Step::Read);
  // Text mode on Windows would shorten line ends, and the read would then fall short of the size
  // measured above.
  std::ifstream stream(file, std::ios::binary);
  if (!stream) throw EFileError("cannot read " + PathText(file), EFileError::Step::Read);
  std::string text(static_cast<std::size_t>(size), '\0');
  // A file that shrank since it was measured ends up here; an empty one reads zero bytes and
  // succeeds.
  if (!stream.read(text.data(), static_cast<std::streamsize>(text.size())))
    throw EFileError("cannot read " + PathText(file), EFileError::Step::Read);
  return text;
}

fs::path TemporaryFileFor(const fs::path& file) {
  fs::path temporary = file;
  // Appends to the name and keeps the extension: result.geojson becomes result.geojson.tmp. The
  // same folder means the swap is a plain rename.
  temporary += ".tmp";
  return temporary;
}

void WriteReplacing(const fs::path& file, const std::function<void(std::ostream&)>& write) {
  const fs::path temporary = TemporaryFileFor(file);
  std::ofstream stream(temporary, std::ios::binary | std::ios::trunc);
  // What stands there unopened is not ours to remove.
  if (!stream) throw EFileError("cannot write " + PathText(temporary), EFileError::Step::CreateBeside);
  try {
    write(stream);
    // Closing flushes the buffer, so a full disk may show up just here; hence the test after it,
    // which also catches failures during write. Windows would also refuse to move the file while
    // it is open.
    stream.close();
    if (stream.fail()) throw EFileError("cannot write " + PathText(temporary), EFileError::Step::Write);
    Replace(file, temporary);
  } catch (...) {
    // Still open when `write` threw, and Windows does not delete a file held open this way.
    if (stream.is_open()) stream.close();
    RemoveQuietly(temporary);
    throw;
  }
}

}  // namespace demo
