// The reference host program: the add-on library at work in the reference host, on a map
// read from GeoJSON, driven by a script of what its user does, or used by a person in a map
// window.
//
//   refhost.exe [--label PROPERTY] [--no-labels] [--library objops.dll | --installed]
//               [--memory-limit MB] MAP.geojson SCRIPT OUTPUT-FOLDER
//   refhost.exe --interactive [--library objops.dll | --installed] [--label PROPERTY]
//               [--window-picture FILE.bmp] MAP.geojson
//
// Both install the library (both registrations), create the add-on through COM, attach it
// and build its menu and toolbar; the scripted session then runs the script, the
// interactive one opens the map in a window (demo/interactive/MapFrame.h) until its user
// closes it; both then detach, release and uninstall the add-on and check that no reference
// is left on either side. With --installed they use the add-on as its installer left it
// instead: found in the host's list (demo/InstalledAddOn.h), created through COM, and neither
// registered nor unregistered; when it is not listed as active, the program ends with 1. The scripted
// session's output folder receives transcript.txt, result.geojson (written as result.geojson.tmp, which
// replaces an earlier result only once whole), before.svg, after.svg and the glyphs as glyph-<ID>.bmp; the
// transcript is written line by line as the session goes. The exit code is 0 when every step succeeded and
// nothing was left referenced on either side, 1 when an input cannot be read, a step failed or something was
// left, 2 for wrong arguments (among them an output that is one of the inputs, refused before anything is
// written), 3 when COM cannot start, 4 when memory ran out, 5 when the output folder cannot be made or the
// transcript cannot be written. The interactive session prints its steps, and ends with 0, 1, 2 or 3 as the
// scripted one.
#include <windows.h>
// after windows.h
#include <objbase.h>
#include <psapi.h>
#include <shellapi.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <new>

#include "demo/AddOnSession.h"
#include "demo/InstalledAddOn.h"
#include "demo/MainWindow.h"
#include "demo/MapChanges.h"
#include "demo/MemoryLimit.h"
#include "demo/MemoryLimitOption.h"
#include "demo/Script.h"
#include "demo/ScriptedSession.h"
#include "demo/SessionFiles.h"
#include "demo/Transcript.h"
#include "demo/interactive/MapFiles.h"
#include "demo/interactive/MapFrame.h"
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
  bool Installed = false;  // --installed: the add-on as installed, Library its class's file
  std::optional<InstalledAddOn> InstalledEntry;  // found after the arguments, with --installed
  std::string LabelProperty = "label";
  bool PictureLabels = true;    // --no-labels: pictures without labels
  std::size_t MemoryLimit = 0;  // --memory-limit, in bytes; 0: none
  bool Interactive = false;     // --interactive: the map in a window, no script
  fs::path WindowPicture;       // --window-picture: where the window's picture goes
};

constexpr char kUsage[] =
    "usage: refhost.exe [--label PROPERTY] [--no-labels] [--library DLL | --installed]\n"
    "                   [--memory-limit MB] MAP.geojson SCRIPT OUTPUT-FOLDER\n"
    "       refhost.exe --interactive [--library DLL | --installed] [--label PROPERTY]\n"
    "                   [--window-picture FILE.bmp] MAP.geojson\n";

std::string Utf8(const std::wstring& wide) { return platform::WideToUtf8(wide); }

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
    } else if (word == L"--installed") {
      arguments.Installed = true;
    } else if (word == L"--interactive") {
      arguments.Interactive = true;
    } else if (word == L"--window-picture" && i + 1 < count) {
      arguments.WindowPicture = words[++i];
    } else if (word == L"--no-labels") {
      arguments.PictureLabels = false;
    } else if (word == L"--memory-limit" && i + 1 < count) {
      const std::string megabytes = Utf8(words[++i]);
      const std::optional<std::size_t> limit = MemoryLimitBytes(megabytes);
      if (!limit) {
        std::fprintf(stderr,
                     "refhost: --memory-limit takes a whole number of megabytes from 1 to %zu, not \"%s\"\n",
                     kMaxMemoryLimitMegabytes, megabytes.c_str());
        LocalFree(words);
        return false;
      }
      arguments.MemoryLimit = *limit;
    } else {
      positional.push_back(word);
    }
  }
  LocalFree(words);
  if (arguments.Interactive) {
    if (positional.size() != 1) return false;
    arguments.Map = positional[0];
    if (!arguments.WindowPicture.empty()) arguments.WindowPicture = fs::absolute(arguments.WindowPicture);
  } else {
    if (positional.size() != 3 || !arguments.WindowPicture.empty()) return false;
    arguments.Map = positional[0];
    arguments.Script = positional[1];
    arguments.Output = positional[2];
  }
  // The installed add-on's library is the one its class names, found after the arguments.
  if (arguments.Installed && !arguments.Library.empty()) {
    std::fputs(
        "refhost: --installed and --library exclude each other: the installed add-on's library is the one "
        "that its class names\n",
        stderr);
    return false;
  }
  if (arguments.Installed) return true;
  if (arguments.Library.empty()) arguments.Library = ProgramFolder() / L"objops.dll";
  arguments.Library = fs::absolute(arguments.Library);
  return true;
}

// The first output of the session that is the same file as one of its inputs: it would destroy
// the input before it is read, or replace it with the session's result.
std::optional<OutputOverInput> OutputOverAnInput(const Arguments& arguments) {
  std::vector<SessionInput> inputs = {{"the map", arguments.Map}};
  if (arguments.Interactive) {
    inputs.push_back({"the library", arguments.Library});
    if (arguments.WindowPicture.empty()) return std::nullopt;
    const fs::path picture = arguments.WindowPicture.filename();
    return FindOutputOverInput(inputs, arguments.WindowPicture.parent_path(),
                               [&](const fs::path& name) { return SameNameIgnoringCase(name, picture); });
  }
  inputs.push_back({"the script", arguments.Script});
  inputs.push_back({"the library", arguments.Library});
  return FindOutputOverInput(inputs, arguments.Output, IsSessionOutputName);
}

void WriteFile(const fs::path& path, const std::string& text) {
  std::ofstream file(path, std::ios::binary);
  file.write(text.data(), static_cast<std::streamsize>(text.size()));
  if (!file) throw ESessionError("cannot write " + path.string());
}

// The map as GeoJSON, feature by feature; an earlier file stays whole until the new one is.
void WriteMap(const fs::path& path, const refhost::Host& host) {
  WriteReplacing(path, [&](std::ostream& file) { refmap::WriteGeoJson(host, file); });
}

// The most memory the process has had, as the system counts it.
std::string PeakMemoryText() {
  PROCESS_MEMORY_COUNTERS counters{};
  counters.cb = sizeof counters;
  if (!GetProcessMemoryInfo(GetCurrentProcess(), &counters, sizeof counters)) return "unknown";
  char text[96];
  std::snprintf(text, sizeof text, "%.1f MB (%zu bytes)", counters.PeakWorkingSetSize / 1048576.0,
                static_cast<std::size_t>(counters.PeakWorkingSetSize));
  return text;
}

std::string SizeText(const refmap::MapSize& size) {
  return std::to_string(size.Objects) + " objects, " + std::to_string(size.Shapes) + " shapes, " +
         std::to_string(size.Points) + " points";
}

// The before and after pictures in one frame, the new and changed objects marked.
void DrawPictures(const Arguments& arguments, const std::vector<refhost::SharedObject>& before,
                  const std::vector<refhost::SharedObject>& after, const ScriptedSession& session) {
  refmap::Picture first;
  first.Title = "Before: " + Utf8(arguments.Map.filename().wstring());
  first.Objects = before;
  first.LabelProperty = arguments.PictureLabels ? arguments.LabelProperty : "";
  refmap::Picture second = first;
  second.Title = "After: " + Utf8(arguments.Script.filename().wstring());
  second.Objects = after;
  second.Marked = session.Marked();
  second.Clicks = session.Clicks();
  // What the add-on's calls did, whether or not a coordinate moved.
  second.NewObjects = session.Created();
  for (const std::string& id : session.Written())
    if (!session.Created().count(id)) second.ChangedObjects.insert(id);
  const std::optional<SetView>& view = session.View();
  const refmap::Frame frame = view ? refmap::Frame{view->MinX, view->MinY, view->MaxX, view->MaxY}
                                   : refmap::DefaultFrame(before, second);
  WriteFile(arguments.Output / kBeforePicture, refmap::DrawSvg(first, frame));
  WriteFile(arguments.Output / kAfterPicture, refmap::DrawSvg(second, frame));
}

// On maps of more points the host keeps no journal: it holds a record of every call, some for
// each point of a run.
constexpr std::size_t kMaxJournalPoints = 500'000;

// The exit codes besides 0 (the session ended well) and 1 (a step failed or something was
// left held).
constexpr int kUsageError = 2;
constexpr int kNoCom = 3;
constexpr int kOutOfMemory = 4;
constexpr int kNoTranscript = 5;

// What both sessions do before the user starts: the library installed (unless it is used as
// installed), the add-on created and attached, its commands read with their glyphs written
// into the folder.
std::vector<HostCommand> StartAddOn(AddOnSession& addOn, const Arguments& arguments,
                                    const fs::path& glyphFolder) {
  if (arguments.InstalledEntry) {
    addOn.CreateInstalled(*arguments.InstalledEntry);
  } else {
    addOn.Install(arguments.Library);
    addOn.Create();
  }
  addOn.Attach();
  return addOn.Commands(glyphFolder);
}

// And after the user has finished; an add-on used as installed stays installed.
void EndAddOn(AddOnSession& addOn, const Arguments& arguments) {
  addOn.Detach();
  addOn.Release();
  if (!arguments.InstalledEntry) addOn.Uninstall(arguments.Library);
}

// Whether nothing is left referenced on either side, as the transcript says.
bool NothingLeftHeld(const refhost::Host& host, Transcript& transcript) {
  transcript.Heading("References left");
  const bool released = host.AllReleased() && host.HeldAddOnReferences().empty();
  transcript.Line(released
                      ? "  none: the add-on holds nothing of the host's, the host nothing of the add-on's"
                      : "  " + host.HeldReferencesText());
  return released;
}

// The time from its start, as the transcript gives it: "40 ms".
class Stopwatch {
 public:
  std::string ElapsedText() const {
    const double ms =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start_).count();
    char text[32];
    std::snprintf(text, sizeof text, "%.0f ms", ms);
    return text;
  }

 private:
  std::chrono::steady_clock::time_point start_ = std::chrono::steady_clock::now();
};

// The map read into the host, its size and the time it took in the transcript.
refmap::MapSize OpenMap(const Arguments& arguments, refhost::Host& host, Transcript& transcript) {
  transcript.Heading("Open the map " + Utf8(arguments.Map.filename().wstring()));
  const Stopwatch reading;
  const refmap::MapSize size = refmap::ReadGeoJson(ReadWholeFile(arguments.Map), host);
  const std::string readTime = reading.ElapsedText();
  transcript.Line("  " + SizeText(size) + ", read in " + readTime);
  return size;
}

// The add-on's items in the main window, as the transcript lists them.
void ShowCommands(MainWindow& mainWindow, const std::vector<HostCommand>& commands, Transcript& transcript) {
  mainWindow.AddCommands(commands);
  transcript.Heading("The host's menu and toolbar");
  for (const std::string& line : mainWindow.MenuLines()) transcript.Line("  menu " + line);
  transcript.Line("  toolbar: " + std::to_string(mainWindow.ToolbarButtons()) + " buttons with the glyphs");
}

// The map after the session and the two pictures written into the output folder, each with the
// time it took.
void SaveResults(const Arguments& arguments, const std::vector<refhost::SharedObject>& before,
                 const refhost::Host& host, const ScriptedSession& session, Transcript& transcript) {
  transcript.Heading("Save the map");
  const Stopwatch writing;
  WriteMap(arguments.Output / kResultFile, host);
  const std::string writeTime = writing.ElapsedText();
  transcript.Line("  result.geojson: " + SizeText(refmap::SizeOf(host)) + ", written in " + writeTime);
  const Stopwatch drawing;
  DrawPictures(arguments, before, host.SharedObjects(), session);
  transcript.Line("  before.svg and after.svg drawn in " + drawing.ElapsedText());
}

// The whole scripted session on a host with its main window: the map read, the add-on started,
// the script's steps done, the results saved and the add-on ended. Raises when a step fails.
void PlayScript(const Arguments& arguments, refhost::Host& host, MainWindow& mainWindow, AddOnSession& addOn,
                Transcript& transcript) {
  const refmap::MapSize size = OpenMap(arguments, host, transcript);
  const std::vector<Step> steps = ParseScript(ReadWholeFile(arguments.Script));
  // On a larger map a run is judged from the host's counts of what it wrote.
  host.SetJournalling(size.Points <= kMaxJournalPoints);
  // The map as it was, for the pictures: a look that shares the host's points, which costs
  // only the points that the session's runs replace.
  const std::vector<refhost::SharedObject> before = host.SharedObjects();

  std::vector<HostCommand> commands = StartAddOn(addOn, arguments, arguments.Output);
  ShowCommands(mainWindow, commands, transcript);

  ScriptedSession session(host, addOn, mainWindow, std::move(commands), transcript, arguments.LabelProperty);
  for (const Step& step : steps) session.Do(step);

  SaveResults(arguments, before, host, session, transcript);
  EndAddOn(addOn, arguments);
}

struct SessionOutcome {
  bool Succeeded = true;
  bool OutOfMemory = false;
};

// The script played, a failure written into the transcript instead of raised.
SessionOutcome PlayScriptCatching(const Arguments& arguments, refhost::Host& host, MainWindow& mainWindow,
                                  AddOnSession& addOn, Transcript& transcript) {
  try {
    PlayScript(arguments, host, mainWindow, addOn, transcript);
    return {};
  } catch (const std::bad_alloc&) {
    transcript.Line("  error: out of memory");
    return {.Succeeded = false, .OutOfMemory = true};
  } catch (const std::exception& error) {
    transcript.Line(std::string("  error: ") + error.what());
    return {.Succeeded = false};
  }
}

// The scripted session in a host of its own, whose main window passes the user's commands to
// the add-on while it is there; then whether the host and the add-on hold nothing of each
// other's.
SessionOutcome RunScriptedSession(const Arguments& arguments, Transcript& transcript) {
  refhost::Host host;
  AddOnSession* current = nullptr;
  MainWindow mainWindow("Reference host: " + Utf8(arguments.Map.filename().wstring()), [&](std::int32_t id) {
    if (current) current->Execute(id);
  });
  host.SetMainWindow(mainWindow.Handle());
  SessionOutcome outcome;
  {
    AddOnSession addOn(host, transcript);
    current = &addOn;
    outcome = PlayScriptCatching(arguments, host, mainWindow, addOn, transcript);
    current = nullptr;
  }
  outcome.Succeeded = NothingLeftHeld(host, transcript) && outcome.Succeeded;
  return outcome;
}

// Whether every line so far reached the transcript; if not, says so on stderr.
bool TranscriptWhole(const Transcript& transcript) {
  if (transcript.Written()) return true;
  std::fprintf(stderr, "refhost: the transcript could not be written to the end: the session FAILED\n");
  return false;
}

int Run(const Arguments& arguments) {
  if (const std::optional<std::string> problem = MakeFolder(arguments.Output)) {
    std::fprintf(stderr, "refhost: cannot make the output folder %s: %s\n",
                 PathText(arguments.Output).c_str(), problem->c_str());
    return kNoTranscript;
  }
  Transcript transcript(arguments.Output / kTranscriptFile);
  if (!transcript.Written()) {
    std::fprintf(stderr, "refhost: cannot write %s\n", PathText(arguments.Output / kTranscriptFile).c_str());
    return kNoTranscript;
  }
  const SessionOutcome outcome = RunScriptedSession(arguments, transcript);
  transcript.Line("  peak working set of the process: " + PeakMemoryText());
  if (!TranscriptWhole(transcript)) return kNoTranscript;
  transcript.Line(outcome.Succeeded ? "\nThe session ended well." : "\nThe session FAILED.");
  if (!TranscriptWhole(transcript)) return kNoTranscript;
  return outcome.OutOfMemory ? kOutOfMemory : outcome.Succeeded ? 0 : 1;
}

// A folder of its own for the glyphs that SaveBitmap writes, removed at the end.
class GlyphFolder {
 public:
  GlyphFolder()
      : path_(fs::temp_directory_path() / ("refhost-glyphs-" + std::to_string(GetCurrentProcessId()))) {
    fs::create_directories(path_);
  }
  ~GlyphFolder() {
    std::error_code ignored;
    fs::remove_all(path_, ignored);
  }
  GlyphFolder(const GlyphFolder&) = delete;
  GlyphFolder& operator=(const GlyphFolder&) = delete;
  const fs::path& Path() const { return path_; }

 private:
  fs::path path_;
};

// The map in a window that a person uses; its steps are printed.
int RunInteractive(const Arguments& arguments) {
  Transcript transcript;
  bool succeeded = true;
  {
    refhost::Host host;
    transcript.Heading("Open the map " + Utf8(arguments.Map.filename().wstring()));
    try {
      // No window yet: a long open shows its progress in the middle of the screen.
      transcript.Line("  " + SizeText(ReadMapWithProgress(arguments.Map, host, nullptr)));
    } catch (const std::exception& error) {
      std::fprintf(stderr, "refhost: %s\n", error.what());
      return 1;
    }
    // Nothing judges the runs here: no journal, which would grow with every call.
    host.SetJournalling(false);
    MapFrame frame(host, {arguments.Map, arguments.LabelProperty, arguments.WindowPicture});
    host.SetMainWindow(frame.Handle());
    {
      AddOnSession addOn(host, transcript);
      try {
        const GlyphFolder glyphs;
        frame.AddCommands(addOn, StartAddOn(addOn, arguments, glyphs.Path()));
        transcript.Heading("The map window is open");
        frame.Run();
        frame.ForgetAddOn();
        EndAddOn(addOn, arguments);
      } catch (const std::exception& error) {
        frame.ForgetAddOn();
        transcript.Line(std::string("  error: ") + error.what());
        succeeded = false;
      }
    }
    host.SetMainWindow(nullptr);
    succeeded = NothingLeftHeld(host, transcript) && succeeded;
  }
  transcript.Line(succeeded ? "\nThe session ended well." : "\nThe session FAILED.");
  return succeeded ? 0 : 1;
}

}  // namespace
}  // namespace demo

int main() {
  demo::Arguments arguments;
  if (!demo::ParseArguments(arguments)) {
    std::fputs(demo::kUsage, stderr);
    return demo::kUsageError;
  }
  if (arguments.Installed) {
    try {
      arguments.InstalledEntry = demo::FindInstalledAddOn();
    } catch (const demo::ENotInstalled& error) {
      std::fprintf(stderr, "refhost: --installed: %s\n", error.what());
      return 1;
    }
    arguments.Library = arguments.InstalledEntry->Library;
  }
  if (const std::optional<demo::OutputOverInput> clash = demo::OutputOverAnInput(arguments)) {
    std::fprintf(stderr,
                 "refhost: %s %s is the same file as the output %s: the session would write over it\n",
                 clash->Input.Role.c_str(), demo::PathText(clash->Input.Path).c_str(),
                 demo::PathText(clash->Output).c_str());
    return demo::kUsageError;
  }
  demo::SetMemoryLimit(arguments.MemoryLimit);
  if (FAILED(CoInitialize(nullptr))) {
    std::fputs("refhost: COM could not be started\n", stderr);
    return demo::kNoCom;
  }
  int code = 1;
  try {
    code = arguments.Interactive ? demo::RunInteractive(arguments) : demo::Run(arguments);
  } catch (const std::bad_alloc&) {
    std::fputs("refhost: out of memory\n", stderr);
    code = demo::kOutOfMemory;
  } catch (const std::exception& error) {
    std::fprintf(stderr, "refhost: %s\n", error.what());
  }
  CoUninitialize();
  return code;
}
