// The add-on's tool window beside the map window, used as a person would: a click on the map
// while "Перемещение" is open leaves the tool window above the map window, and keys typed into
// it after a click on it go to its box, not to the map; and the picture of the window with the
// tool window open over it.
#pragma once

#include <windows.h>

#include <functional>
#include <optional>
#include <string>

#include "tests/interactive/MapWindow.h"
#include "tests/interactive/Scenario.h"

namespace driver {

class ToolWindowScenario {
 public:
  explicit ToolWindowScenario(const Settings& settings);

  // Opens "Перемещение" over two selected parcels, clicks on the map, and checks that the
  // tool window stays above the map window and takes what is then typed into it.
  void RunStacking();
  // Leaves the window with two parcels moved and selected, their turned copies, a marked
  // contour and "Перемещение" open over them, and writes the screen's rectangle of the map
  // window and its tool window to Output\window.bmp.
  void RunPicture();

 private:
  void Step(const std::string& name, const std::function<void()>& body);
  void Start();
  void SelectTwoParcels();
  HWND OpenMoveFromMenuBar();
  HWND WaitForToolWindow(const std::wstring& caption);
  void Run(HWND window, const std::wstring& expectedMessage);
  void Close(HWND window);
  // Alt+F4, "Нет" to saving: the program ends with 0, no reference left.
  void CloseWithoutSaving();

  Settings settings_;
  std::optional<MapWindow> window_;
  ViewMapping fitted_{};
  std::wstring decimal_;
};

}  // namespace driver
