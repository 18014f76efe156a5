/*
 * Starts the map program, finds its frame, view, status bar and toolbar by window class, and
 * derives a linear mapping between view pixels and map units from the coordinates shown in the
 * status bar. MapPointAt moves the real pointer and reads the text that follows; Calibrate does so
 * at three places and builds a ViewMapping, which then turns map points into screen positions for
 * clicks and pixel checks. A mapping holds only for the view and window position it was read from,
 * so a zoom, a pan or a moved window calls for a new Calibrate. Both methods leave the pointer
 * where they last pointed.
 */
#include "tests/interactive/MapWindow.h"

#include <cmath>
#include <cstdio>
#include <cwchar>

#include "tests/interactive/Failure.h"
#include "tests/interactive/Input.h"

namespace driver {

namespace {

// The trailing %lc is there to catch extra text: "X: 1.5 Y: 2" fills two fields and passes, "X:
// 1.5 Y: 2 m" fills three and does not. A failed parse may already have written to point.
bool ParseCoordinates(const std::wstring& text, MapPoint& point) {
  wchar_t rest = 0;
  return swscanf(text.c_str(), L"X: %lf Y: %lf%lc", &point.X, &point.Y, &rest) == 2;
}

// A number to six significant digits, as printf's %.6g writes it.
std::string SixDigits(double value) {
  char text[64];
  snprintf(text, sizeof text, "%.6g", value);
  return text;
}

}  // namespace

std::string Describe(MapPoint point) { return "(" + SixDigits(point.X) + ", " + SixDigits(point.Y) + ")"; }

MapPoint ViewMapping::ToMap(POINT client) const {
  return {OriginX + ScaleX * client.x, OriginY + ScaleY * client.y};
}

// Rounds to the nearest pixel, so ToMap need not give the same point back: with OriginX 100 and
// ScaleX 0.5, map X 110.2 gives 20.4, hence pixel 20, which is map X 110. Neither scale may be
// zero; Calibrate returns no such mapping.
POINT ViewMapping::ToClient(MapPoint map) const {
  return {static_cast<LONG>(std::lround((map.X - OriginX) / ScaleX)),
          static_cast<LONG>(std::lround((map.Y - OriginY) / ScaleY))};
}

POINT ViewMapping::ToScreen(MapPoint map) const {
  const POINT client = ToClient(map);
  return {client.x + ClientOrigin.x, client.y + ClientOrigin.y};
}

double ViewMapping::PixelSize() const { return std::fabs(ScaleX); }

MapWindow::MapWindow(const std::wstring& program, const std::wstring& arguments,
                     const std::wstring& mapFileName) {
  // CreateProcessW may write into the command line it is given, so it gets a buffer of its own;
  // the quotes keep a program path with spaces in one argument.
  std::wstring commandLine = L"\"" + program + L"\" " + arguments;
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION started{};
  Expect(CreateProcessW(program.c_str(), commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                        &startup, &started),
         "the program " + Utf8(program) + " to start", "error " + std::to_string(GetLastError()));
  process_.Reset(started.hProcess);
  thread_.Reset(started.hThread);
  processId_ = started.dwProcessId;

  const std::wstring title = mapFileName + L" — refhost";
  frame_ = WaitForTopLevel(processId_, "the frame RefhostMapFrame \"" + Utf8(title) + "\"", [&](HWND window) {
    return ClassOf(window) == L"RefhostMapFrame" && TextOf(window) == title;
  });
  view_ = RequiredChild(frame_, L"RefhostMapView");
  status_ = RequiredChild(frame_, L"msctls_statusbar32");
  toolbar_ = RequiredChild(frame_, L"ToolbarWindow32");
}

MapWindow::~MapWindow() {
  // A zero wait only asks whether the process still runs. TerminateProcess returns before the
  // process is gone, hence the second wait, limited to 5 seconds.
  if (process_ && WaitForSingleObject(process_.Get(), 0) == WAIT_TIMEOUT) {
    TerminateProcess(process_.Get(), 99);
    WaitForSingleObject(process_.Get(), 5000);
  }
}

std::wstring MapWindow::StatusPart(int part) const {
  // Part 0 is what the status bar itself answers to WM_GETTEXT; the others through its own message.
  return part == 0 ? TextOf(status_) : StatusPartText(process_.Get(), status_, part);
}

void MapWindow::ExpectStatus(int part, const std::wstring& text) const {
  WaitUntil([&] { return StatusPart(part) == text; },
            "the status bar's part " + std::to_string(part) + " to say \"" + Utf8(text) + "\"",
            [&] { return "\"" + Utf8(StatusPart(part)) + "\""; });
}

void MapWindow::ExpectTitle(const std::wstring& title) const {
  WaitUntil([&] { return Title() == title; }, "the title \"" + Utf8(title) + "\"",
            [&] { return "\"" + Utf8(Title()) + "\""; });
}

MapPoint MapWindow::MapPointAt(POINT client) {
  const RECT view = ViewOnScreen();
  const POINT screen{view.left + client.x, view.top + client.y};
  // Beside the point first: the text shown for the point itself is then a new one.
  const POINT beside{screen.x + (screen.x + 3 < view.right ? 3 : -3), screen.y};
  const std::wstring before = StatusPart(0);
  MoveMouseTo(beside);
  std::wstring shown;
  MapPoint point{};
  const auto seen = [&] { return "\"" + Utf8(shown) + "\""; };
  // The text shown before may still be there while the program is busy (a zoom's repaint); it
  // stays the same only when the pointer was beside the point already.
  HoldsWithin([&] { return (shown = StatusPart(0)) != before; }, Seconds(2));
  WaitUntil([&] { return ParseCoordinates(shown = StatusPart(0), point); },
            "map coordinates in the status bar with the pointer on the map", seen);
  const std::wstring besideText = shown;
  MoveMouseTo(screen);
  // A changed text is the sign that the move back was handled, so the view needs a scale at which
  // 3 pixels alter the coordinates shown.
  WaitUntil([&] { return ParseCoordinates(shown = StatusPart(0), point) && shown != besideText; },
            "the status bar to show new coordinates after a move of 3 pixels", seen, Seconds(5));
  return point;
}

ViewMapping MapWindow::Calibrate() {
  RECT client{};
  GetClientRect(view_, &client);
  const POINT a{client.right / 10, client.bottom / 10}, b{client.right * 9 / 10, client.bottom * 9 / 10};
  const MapPoint ma = MapPointAt(a), mb = MapPointAt(b);
  ViewMapping mapping{};
  const RECT view = ViewOnScreen();
  mapping.ClientOrigin = {view.left, view.top};
  // In a view 1000 pixels wide a.x is 100 and b.x is 900; readings of 50 and 450 give ScaleX 400 /
  // 800 = 0.5 and OriginX 50 - 0.5 * 100 = 0.
  mapping.ScaleX = (mb.X - ma.X) / (b.x - a.x);
  mapping.ScaleY = (mb.Y - ma.Y) / (b.y - a.y);
  mapping.OriginX = ma.X - mapping.ScaleX * a.x;
  mapping.OriginY = ma.Y - mapping.ScaleY * a.y;
  Expect(mapping.ScaleX > 0 && mapping.ScaleY < 0,
         "map X growing to the right and map Y growing upwards in the view",
         "a pixel of (" + SixDigits(mapping.ScaleX) + ", " + SixDigits(mapping.ScaleY) + ") in map units");
  const POINT centre{client.right / 2, client.bottom / 2};
  const MapPoint shown = MapPointAt(centre), expected = mapping.ToMap(centre);
  // At 0.5 map units a pixel this allows 0.027, a small part of a pixel, so a bent mapping shows
  // up here.
  const double tolerance = mapping.PixelSize() * 0.05 + 0.002;
  Expect(std::fabs(shown.X - expected.X) <= tolerance && std::fabs(shown.Y - expected.Y) <= tolerance,
         "the view's centre at " + Describe(expected) + " as the corners' mapping gives it",
         Describe(shown) + ": the mapping is not linear");
  return mapping;
}

void MapWindow::BringToFront() {
  if (GetForegroundWindow() == frame_) return;
  Click(CentreOf(WindowRectOf(status_)));
  WaitUntil([&] { return GetForegroundWindow() == frame_; },
            "the frame active after a click on its status bar",
            [&] { return Describe(GetForegroundWindow()); });
}

DWORD MapWindow::WaitForExit() {
  WaitUntil([&] { return WaitForSingleObject(process_.Get(), 0) == WAIT_OBJECT_0; }, "the program to end",
            [&] { return "it running with " + DescribeTopLevel(processId_); }, Seconds(30));
  // Read only once the handle is signalled: for a running process GetExitCodeProcess gives
  // STILL_ACTIVE, not a result.
  DWORD code = 0;
  GetExitCodeProcess(process_.Get(), &code);
  return code;
}

}  // namespace driver
