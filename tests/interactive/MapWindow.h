// The program's map window as its user meets it: the frame with its title, menu bar, toolbar
// and status bar, and the map view whose device-to-map mapping is read off the status bar by
// pointing at places and reading the coordinates shown.
#pragma once

#include <windows.h>

#include <string>

#include "tests/interactive/Windows.h"

namespace driver {

struct MapPoint {
  double X, Y;
};
std::string Describe(MapPoint point);

// The map view's mapping, found by pointing: map = origin + scale * client point (device
// coordinates), Y growing upwards on the map and downwards on the screen.
struct ViewMapping {
  POINT ClientOrigin;  // the view's client (0, 0) on the screen
  double OriginX, OriginY, ScaleX, ScaleY;

  MapPoint ToMap(POINT client) const;
  POINT ToClient(MapPoint map) const;
  POINT ToScreen(MapPoint map) const;
  // The map size of one pixel.
  double PixelSize() const;
};

class MapWindow {
 public:
  // Starts the program with the arguments and waits for its frame, titled after the map file.
  MapWindow(const std::wstring& program, const std::wstring& arguments, const std::wstring& mapFileName);
  // A program that is still running when its window leaves the test is ended, so that a failed
  // step never leaves it behind.
  ~MapWindow();
  MapWindow(const MapWindow&) = delete;
  MapWindow& operator=(const MapWindow&) = delete;

  DWORD ProcessId() const { return processId_; }
  HANDLE Process() const { return process_.Get(); }
  HWND Frame() const { return frame_; }
  HWND View() const { return view_; }
  HWND Toolbar() const { return toolbar_; }

  std::wstring Title() const { return TextOf(frame_); }
  std::wstring StatusPart(int part) const;
  // Waits for the status part to show the text.
  void ExpectStatus(int part, const std::wstring& text) const;
  // Waits for the frame's title.
  void ExpectTitle(const std::wstring& title) const;
  RECT ViewOnScreen() const { return ClientRectOnScreen(view_); }

  // Points at a client point of the view and reads the map coordinates shown for it.
  MapPoint MapPointAt(POINT client);
  // Points at two far corners of the view and reads the mapping; a third point checks it.
  ViewMapping Calibrate();

  // The frame active, its map view under the keyboard: a click on the status bar if not.
  void BringToFront();
  // The program's exit code, once it has ended by itself.
  DWORD WaitForExit();

 private:
  TKernelHandle process_;
  TKernelHandle thread_;
  DWORD processId_ = 0;
  HWND frame_ = nullptr;
  HWND view_ = nullptr;
  HWND status_ = nullptr;
  HWND toolbar_ = nullptr;
};

}  // namespace driver
