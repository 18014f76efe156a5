// The reference host program's session files: an output that is an input is found however it
// is named, an input too large for one text is refused before it is read, and the result
// replaces an earlier one only once written whole.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>

#include "demo/SessionFiles.h"

namespace demo {
namespace {

namespace fs = std::filesystem;

// A folder of the test's own, removed afterwards.
class SessionFilesTest : public testing::Test {
 protected:
  SessionFilesTest() {
    const testing::TestInfo& test = *testing::UnitTest::GetInstance()->current_test_info();
    folder_ = fs::temp_directory_path() / ("m2-session-files-" + std::string(test.name()));
    fs::remove_all(folder_);
    fs::create_directories(folder_);
  }
  ~SessionFilesTest() override {
    std::error_code ignored;
    fs::remove_all(folder_, ignored);
  }

  fs::path Make(const fs::path& name, const std::string& text) {
    const fs::path file = folder_ / name;
    fs::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary) << text;
    return file;
  }
  static std::string Text(const fs::path& file) {
    std::ifstream stream(file, std::ios::binary);
    std::ostringstream text;
    text << stream.rdbuf();
    return text.str();
  }

  fs::path folder_;
};

TEST_F(SessionFilesTest, SameFileByDiskOrByPathWithoutCase) {
  const fs::path map = Make("maps/map.geojson", "{}");
  Make("maps/other.geojson", "{}");
  fs::create_hard_link(map, folder_ / "maps/linked.geojson");
  const struct {
    fs::path a, b;
    bool same;
  } cases[] = {
      {map, folder_ / "maps/./sub/../map.geojson", true},
      {map, folder_ / "maps/linked.geojson", true},  // two names of one file
      {map, folder_ / "maps/other.geojson", false},  // equal texts, two files
      {map, folder_ / "out/map.geojson", false},     // not there yet, elsewhere
      // Neither there yet: their paths, as Windows compares names.
      {folder_ / "out/transcript.txt", folder_ / "OUT/Transcript.TXT", true},
      {folder_ / "out/transcript.txt", folder_ / "out/transcript.txt.tmp", false},
  };
  for (const auto& c : cases) EXPECT_EQ(SameFile(c.a, c.b), c.same) << c.a << " and " << c.b;
}

TEST(SessionOutputName, TheSessionsFilesAndGlyphsOfAnyNumberInAnyCase) {
  for (const char* name : {"transcript.txt", "RESULT.GeoJSON", "result.geojson.tmp", "before.svg",
                           "After.SVG", "glyph-1.bmp", "GLYPH-107.BMP"})
    EXPECT_TRUE(IsSessionOutputName(name)) << name;
  for (const char* name : {"map.geojson", "result.geojson.bak", "transcript", "glyph-.bmp", "glyph-1a.bmp",
                           "glyph-1.bmp.txt", "xglyph-1.bmp", "before.png"})
    EXPECT_FALSE(IsSessionOutputName(name)) << name;
  EXPECT_EQ(GlyphFileName(12), "glyph-12.bmp");
  EXPECT_TRUE(IsSessionOutputName(GlyphFileName(12)));
}

TEST_F(SessionFilesTest, FindsTheInputThatAnOutputWouldWriteOver) {
  const fs::path out = folder_ / "out";
  const fs::path script = Make("script.session", "select all");
  const auto find = [&](const fs::path& map) {
    return FindOutputOverInput({{"the script", script}, {"the map", map}}, out, IsSessionOutputName);
  };
  // The output folder not made yet: the names alone.
  for (const char* name :
       {"out/transcript.txt", "out/RESULT.GEOJSON", "out/glyph-3.bmp", "out/sub/../after.svg"}) {
    const std::optional<OutputOverInput> clash = find(folder_ / name);
    ASSERT_TRUE(clash) << name;
    EXPECT_EQ(clash->Input.Role, "the map");
    EXPECT_TRUE(SameFile(clash->Output, folder_ / name));
  }
  EXPECT_FALSE(find(folder_ / "out/map.geojson"));
  EXPECT_FALSE(find(folder_ / "maps/transcript.txt"));  // an output's name, elsewhere
  EXPECT_FALSE(fs::exists(out));

  // An earlier result that is another name of the map.
  const fs::path map = Make("maps/map.geojson", "{}");
  fs::create_directories(out);
  EXPECT_FALSE(find(map));
  fs::create_hard_link(map, out / "result.geojson");
  const std::optional<OutputOverInput> linked = find(map);
  ASSERT_TRUE(linked);
  EXPECT_EQ(linked->Input.Path, map);
  EXPECT_EQ(linked->Output, out / "result.geojson");
  // An existing input named as an output, in the folder.
  EXPECT_TRUE(find(Make("out/before.svg", "<svg/>")));
}

TEST_F(SessionFilesTest, MakeFolderNamesTheFileInItsWay) {
  EXPECT_EQ(MakeFolder(folder_ / "a/b/c"), std::nullopt);
  EXPECT_TRUE(fs::is_directory(folder_ / "a/b/c"));
  EXPECT_EQ(MakeFolder(folder_ / "a/b"), std::nullopt);  // already there
  const fs::path file = Make("a/file", "text");
  for (const fs::path& folder : {file, file / "out", file / "out/deeper"}) {
    const std::optional<std::string> problem = MakeFolder(folder);
    ASSERT_TRUE(problem) << folder;
    EXPECT_EQ(*problem, "\"" + PathText(file) + "\" is a file, not a folder");
  }
  EXPECT_EQ(Text(file), "text");
}

TEST_F(SessionFilesTest, ReadWholeFileRefusesWhatOneTextCannotHold) {
  const fs::path map = Make("map.geojson", std::string("{\"type\":\0\"x\"}", 14));
  EXPECT_EQ(ReadWholeFile(map), std::string("{\"type\":\0\"x\"}", 14));
  EXPECT_EQ(ReadWholeFile(map, 14).size(), 14u);
  const auto message = [](const fs::path& file, std::uintmax_t maxBytes) {
    try {
      ReadWholeFile(file, maxBytes);
    } catch (const EFileError& error) {
      return std::string(error.what());
    }
    return std::string("read");
  };
  EXPECT_EQ(message(map, 13),
            "cannot read " + PathText(map) +
                ": it has 14 bytes, more than the 13 that one text of this program can hold");
  EXPECT_EQ(message(folder_ / "missing.geojson", 100)
                .rfind("cannot read " + PathText(folder_ / "missing.geojson"), 0),
            0u);
  EXPECT_EQ(message(folder_, 100).rfind("cannot read " + PathText(folder_), 0), 0u);  // a folder
}

TEST_F(SessionFilesTest, WriteReplacingReplacesOnlyWithAWholeFile) {
  const fs::path result = folder_ / "result.geojson";
  const fs::path temporary = TemporaryFileFor(result);
  EXPECT_EQ(temporary, folder_ / "result.geojson.tmp");
  const auto write = [&](const std::string& text) {
    WriteReplacing(result, [&](std::ostream& stream) { stream << text; });
  };
  write("first");
  write("second");
  EXPECT_EQ(Text(result), "second");
  EXPECT_FALSE(fs::exists(temporary));

  // The writer fails half-way: the earlier result stays, the half is removed.
  EXPECT_THROW(WriteReplacing(result,
                              [](std::ostream& stream) {
                                stream << "half a map";
                                throw std::runtime_error("the writer failed");
                              }),
               std::runtime_error);
  EXPECT_EQ(Text(result), "second");
  EXPECT_FALSE(fs::exists(temporary));

  // A folder where the temporary file would be: nothing written, nothing of it removed.
  fs::create_directories(temporary / "inside");
  EXPECT_THROW(write("third"), EFileError);
  EXPECT_EQ(Text(result), "second");
  EXPECT_TRUE(fs::is_directory(temporary / "inside"));
  fs::remove_all(temporary);

  // A folder where the result would be: written whole, then not put in its place.
  const fs::path folderResult = folder_ / "taken";
  fs::create_directories(folderResult / "inside");
  EXPECT_THROW(WriteReplacing(folderResult, [](std::ostream& stream) { stream << "map"; }), EFileError);
  EXPECT_TRUE(fs::is_directory(folderResult / "inside"));
  EXPECT_FALSE(fs::exists(TemporaryFileFor(folderResult)));
}

}  // namespace
}  // namespace demo
