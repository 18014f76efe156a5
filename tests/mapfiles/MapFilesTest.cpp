// The map window's opens and saves with their progress: the progress window appears only once
// the operation has taken longer than its delay, goes with it, and leaves the owner enabled; the
// map read and the file written are those of the reader and the writer without progress.
#include <gtest/gtest.h>
#include <windows.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "demo/interactive/MapFiles.h"
#include "demo/map/GeoJson.h"
#include "platform/Handle.h"
#include "tests/map/WorldSizedMap.h"

namespace {

using namespace std::chrono_literals;

// Has to equal the class name that the progress window is registered with. With a different name
// the hook would record nothing, and a test that expects no window would pass without checking
// anything.
constexpr wchar_t kProgressClass[] = L"RefhostMapFileProgress";

// The titles of the progress windows made on this thread while it lives.
class ProgressWindowsMade {
 public:
  // The hook covers the calling thread alone, so it needs no module handle, and it sees a window
  // only if the operation makes it on the thread that called it. Titles left by an earlier
  // recorder are cleared, so only one recorder may be in use at a time.
  ProgressWindowsMade() : hook_(SetWindowsHookExW(WH_CBT, &Record, nullptr, GetCurrentThreadId())) {
    titles_.clear();
  }
  const std::vector<std::wstring>& Titles() const { return titles_; }

 private:
  static LRESULT CALLBACK Record(int code, WPARAM wParam, LPARAM lParam) {
    if (code == HCBT_CREATEWND) {
      // For HCBT_CREATEWND, lParam points to the creation data, read here before the window
      // exists.
      const CREATESTRUCTW& made = *reinterpret_cast<CBT_CREATEWNDW*>(lParam)->lpcs;
      // A class may be given as an atom instead of a string, as a small number in place of the
      // pointer. Reading that as text would crash, so it is tested first.
      if (!IS_INTRESOURCE(made.lpszClass) && std::wstring(made.lpszClass) == kProgressClass)
        titles_.emplace_back(made.lpszName ? made.lpszName : L"");
    }
    // The result is passed on because a non-zero answer to HCBT_CREATEWND would stop the window
    // from being made.
    return CallNextHookEx(nullptr, code, wParam, lParam);
  }
  // Static because Windows calls the hook procedure without any pointer to the object that set it.
  static inline std::vector<std::wstring> titles_;
  platform::THookHandle hook_;
};

// Reads in binary mode, so line ends stay as written and can be compared with text made in memory.
// A file that cannot be opened gives an empty text.
std::string TextOf(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

class MapFiles : public testing::Test {
 protected:
  void SetUp() override {
    folder_ = std::filesystem::temp_directory_path() / "objops-map-files-test";
    // Clears what an interrupted run may have left, since the folder's name is fixed.
    std::filesystem::remove_all(folder_);
    std::filesystem::create_directories(folder_);
    // The unnamed stream is destroyed at the end of this statement, which closes the file before a
    // test opens it.
    std::ofstream(folder_ / "map.geojson", std::ios::binary) << refmap::WorldSizedMap();
    // The owner is made enabled and stays hidden, so the later checks show whether an operation
    // disabled it and failed to enable it again.
    owner_.Reset(CreateWindowExW(0, L"STATIC", L"owner", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr,
                                 GetModuleHandleW(nullptr), nullptr));
    ASSERT_NE(owner_.Get(), nullptr);
  }
  void TearDown() override { std::filesystem::remove_all(folder_); }

  std::filesystem::path folder_;
  platform::TWindowHandle owner_;
};

TEST_F(MapFiles, ALongOpenOrSaveShowsItsProgressAndLeavesTheOwnerEnabled) {
  refhost::Host read;
  {
    const ProgressWindowsMade made;
    // With a delay of zero the window is due at once, so the test does not depend on how fast the
    // machine reads the map.
    demo::ReadMapWithProgress(folder_ / "map.geojson", read, owner_.Get(), 0ms);
    demo::WriteMapWithProgress(folder_ / "saved.geojson", read, owner_.Get(), 0ms);
    // One title for each operation, in the order of the calls: neither makes a second window, nor
    // does the save reuse that of the open.
    EXPECT_EQ(made.Titles(), (std::vector<std::wstring>{L"Открытие карты...", L"Сохранение карты..."}));
  }
  EXPECT_EQ(FindWindowW(kProgressClass, nullptr), nullptr) << "a progress window is left";
  EXPECT_TRUE(IsWindowEnabled(owner_.Get()));

  refhost::Host plain;
  refmap::ReadGeoJson(refmap::WorldSizedMap(), plain);
  EXPECT_EQ(read.SharedObjects().size(), plain.SharedObjects().size());
  std::ostringstream written;
  refmap::WriteGeoJson(plain, written);
  // Comparing the bytes covers both directions at once: a point lost while reading with progress
  // or while writing with it would change the file.
  EXPECT_EQ(TextOf(folder_ / "saved.geojson"), written.str());
}

TEST_F(MapFiles, AQuickOpenOrSaveShowsNothing) {
  refhost::Host read;
  const ProgressWindowsMade made;
  // The delay is left to its default here, and the 40 040 points of the map must be read, then
  // written, before it runs out.
  demo::ReadMapWithProgress(folder_ / "map.geojson", read, owner_.Get());
  demo::WriteMapWithProgress(folder_ / "saved.geojson", read, owner_.Get());
  EXPECT_TRUE(made.Titles().empty());
  EXPECT_TRUE(IsWindowEnabled(owner_.Get()));
}

TEST_F(MapFiles, AFailedOpenTakesItsProgressWithItAndThrows) {
  // The text is cut far short of its 220 features, with brackets still open, so the reader starts
  // well and fails on the way.
  std::ofstream(folder_ / "cut.geojson", std::ios::binary) << refmap::WorldSizedMap().substr(0, 40000);
  refhost::Host read;
  const ProgressWindowsMade made;
  EXPECT_ANY_THROW(demo::ReadMapWithProgress(folder_ / "cut.geojson", read, owner_.Get(), 0ms));
  // The window was really there when the read failed, so its absence in the next check comes from
  // cleaning up during the exception.
  EXPECT_EQ(made.Titles(), std::vector<std::wstring>{L"Открытие карты..."});
  EXPECT_EQ(FindWindowW(kProgressClass, nullptr), nullptr);
  EXPECT_TRUE(IsWindowEnabled(owner_.Get()));
}

}  // namespace
