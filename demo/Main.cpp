// The reference host program: the add-on library at work in the reference host, on a map
// read from GeoJSON, driven by a script of what its user does.
//
//   refhost.exe [--label PROPERTY] [--no-labels] [--library objops.dll] MAP.geojson SCRIPT OUTPUT-FOLDER
//
// It installs the library (both registrations), creates the add-on through COM, attaches it,
// builds its menu and toolbar, runs the script, then detaches, releases and uninstalls it.
// The output folder receives transcript.txt, result.geojson, before.svg, after.svg and the
// glyphs as glyph-<ID>.bmp. The exit code is 0 when every step succeeded and nothing was left
// referenced on either side.
#include <windows.h>
// after windows.h
#include <objbase.h>
#include <shellapi.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "demo/AddOnSession.h"
#include "demo/MainWindow.h"
#include "demo/MapChanges.h"
#include "demo/Script.h"
#include "demo/ScriptedSession.h"
#include "demo/Transcript.h"
#include "demo/map/GeoJson.h"
#include "demo/map/Picture.h"
#include "platform/text.h"
#include "refhost/RefHost.h"

namespace demo {
namespace {

namespace fs = std::filesystem;

struct Arguments {
  fs::path Map;
  fs::path Script;
  fs::path Output;
  fs::path Library;
  std::string LabelProperty = "label";
  bool PictureLabels = true;  // --no-labels: pictures without labels
};

constexpr char kUsage[] =
    "usage: refhost.exe [--label PROPERTY] [--no-labels] [--library DLL] MAP.geojson SCRIPT OUTPUT-FOLDER\n";

std::string Utf8(const std::wstring& wide) {
  return platform::Cp1251ToUtf8(platform::Utf16ToCp1251(std::u16string(wide.begin(), wide.end())));
}

fs::path ProgramFolder() {
  wchar_t path[MAX_PATH];
  const DWORD length = GetModuleFileNameW(nullptr, path, MAX_PATH);
  return fs::path(std::wstring(path, length)).parent_path();
}

bool ParseArguments(Arguments& arguments) {
  int count = 0;
  LPWSTR* words = CommandLineToArgvW(GetCommandLineW(), &count);
  std::vector<std::wstring> positional;
  for (int i = 1; i < count; ++i) {
    const std::wstring word = words[i];
    if ((word == L"--label" || word == L"--library") && i + 1 < count) {
      if (word == L"--label")
        arguments.LabelProperty = Utf8(words[++i]);
      else
        arguments.Library = words[++i];
    } else if (word == L"--no-labels") {
      arguments.PictureLabels = false;
    } else {
      positional.push_back(word);
    }
  }
  LocalFree(words);
  if (positional.size() != 3) return false;
  arguments.Map = positional[0];
  arguments.Script = positional[1];
  arguments.Output = positional[2];
  if (arguments.Library.empty()) arguments.Library = ProgramFolder() / L"objops.dll";
  arguments.Library = fs::absolute(arguments.Library);
  return true;
}

std::string ReadFile(const fs::path& path) {
  std::ifstream file(path, std::ios::binary);
  if (!file) throw ESessionError("cannot read " + path.string());
  std::ostringstream text;
  text << file.rdbuf();
  return text.str();
}

void WriteFile(const fs::path& path, const std::string& text) {
  std::ofstream file(path, std::ios::binary);
  file.write(text.data(), static_cast<std::streamsize>(text.size()));
  if (!file) throw ESessionError("cannot write " + path.string());
}

std::string SizeText(const refmap::MapSize& size) {
  return std::to_string(size.Objects) + " objects, " + std::to_string(size.Shapes) + " shapes, " +
         std::to_string(size.Points) + " points";
}

// The before and after pictures in one frame, the new and changed objects marked.
void DrawPictures(const Arguments& arguments, const std::vector<refhost::MapObject>& before,
                  const std::vector<refhost::MapObject>& after, const ScriptedSession& session) {
  refmap::Picture first;
  first.Title = "Before: " + Utf8(arguments.Map.filename().wstring());
  first.Objects = before;
  first.LabelProperty = arguments.PictureLabels ? arguments.LabelProperty : "";
  refmap::Picture second = first;
  second.Title = "After: " + Utf8(arguments.Script.filename().wstring());
  second.Objects = after;
  second.Marked = session.Marked();
  second.Clicks = session.Clicks();
  const MapChanges changes = ChangesBetween(before, after);
  second.NewObjects.insert(changes.Created.begin(), changes.Created.end());
  second.ChangedObjects.insert(changes.Changed.begin(), changes.Changed.end());
  const std::optional<SetView>& view = session.View();
  const refmap::Frame frame = view ? refmap::Frame{view->MinX, view->MinY, view->MaxX, view->MaxY}
                                   : refmap::DefaultFrame(before, second);
  WriteFile(arguments.Output / "before.svg", refmap::DrawSvg(first, frame));
  WriteFile(arguments.Output / "after.svg", refmap::DrawSvg(second, frame));
}

int Run(const Arguments& arguments) {
  Transcript transcript;
  bool succeeded = true;
  fs::create_directories(arguments.Output);
  {
    refhost::Host host;
    transcript.Heading("Open the map " + Utf8(arguments.Map.filename().wstring()));
    const auto reading = std::chrono::steady_clock::now();
    const refmap::MapSize size = refmap::ReadGeoJson(ReadFile(arguments.Map), host);
    const double readMs =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - reading).count();
    char took[32];
    std::snprintf(took, sizeof took, "%.0f ms", readMs);
    transcript.Line("  " + SizeText(size) + ", read in " + took);
    const std::vector<Step> steps = ParseScript(ReadFile(arguments.Script));
    const std::vector<refhost::MapObject> before = MapObjects(host);

    AddOnSession* current = nullptr;
    MainWindow mainWindow("Reference host: " + Utf8(arguments.Map.filename().wstring()),
                          [&](std::int32_t id) {
                            if (current) current->Execute(id);
                          });
    host.SetMainWindow(mainWindow.Handle());
    {
      AddOnSession addOn(host, transcript);
      current = &addOn;
      try {
        addOn.Install(arguments.Library);
        addOn.Create();
        addOn.Attach();
        std::vector<HostCommand> commands = addOn.Commands(arguments.Output);
        mainWindow.AddCommands(commands);
        transcript.Heading("The host's menu and toolbar");
        for (const std::string& line : mainWindow.MenuLines()) transcript.Line("  menu " + line);
        transcript.Line("  toolbar: " + std::to_string(mainWindow.ToolbarButtons()) +
                        " buttons with the glyphs");

        ScriptedSession session(host, addOn, mainWindow, std::move(commands), transcript,
                                arguments.LabelProperty);
        for (const Step& step : steps) session.Do(step);

        const std::vector<refhost::MapObject> after = MapObjects(host);
        transcript.Heading("Save the map");
        WriteFile(arguments.Output / "result.geojson", refmap::WriteGeoJson(host));
        transcript.Line("  result.geojson: " + SizeText(refmap::SizeOf(host)));
        DrawPictures(arguments, before, after, session);
        transcript.Line("  before.svg and after.svg drawn");
        addOn.Detach();
        addOn.Release();
        addOn.Uninstall(arguments.Library);
      } catch (const std::exception& error) {
        transcript.Line(std::string("  error: ") + error.what());
        succeeded = false;
      }
      current = nullptr;
    }
    transcript.Heading("References left");
    const bool released = host.AllReleased() && host.HeldAddOnReferences().empty();
    transcript.Line(released
                        ? "  none: the add-on holds nothing of the host's, the host nothing of the add-on's"
                        : "  " + host.HeldReferencesText());
    succeeded = succeeded && released;
  }
  transcript.Line(succeeded ? "\nThe session ended well." : "\nThe session FAILED.");
  WriteFile(arguments.Output / "transcript.txt", transcript.Text());
  return succeeded ? 0 : 1;
}

}  // namespace
}  // namespace demo

int main() {
  demo::Arguments arguments;
  if (!demo::ParseArguments(arguments)) {
    std::fputs(demo::kUsage, stderr);
    return 2;
  }
  if (FAILED(CoInitialize(nullptr))) return 3;
  int code = 1;
  try {
    code = demo::Run(arguments);
  } catch (const std::exception& error) {
    std::fprintf(stderr, "refhost: %s\n", error.what());
  }
  CoUninitialize();
  return code;
}
