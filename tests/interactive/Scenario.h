// The scenarios on the sample village map: each step does what a person would and fails with
// what it expected and what it saw.
#pragma once

#include <windows.h>

#include <functional>
#include <optional>
#include <string>

#include "tests/interactive/MapWindow.h"

namespace driver {

struct Settings {
  std::wstring Program;  // refhost.exe
  std::wstring Map;      // the sample village.geojson
  std::wstring Output;   // the folder for saved maps, pictures and the failure's screen
};

class VillageScenario {
 public:
  explicit VillageScenario(const Settings& settings);

  // Everything: selection, move, the marked contour, rotated copies, saving, undo, the view's
  // zoom and pan, closing with changes not saved.
  void RunAll();
  // Leaves the window in a telling state (parcels moved and selected, turned copies, a marked
  // contour) and has the program write its own picture to Output\window.bmp.
  void RunPicture();

 private:
  void Step(const std::string& name, const std::function<void()>& body);
  void Start(const std::wstring& extraArguments);
  void RubberBandTwoParcels();
  void MoveThroughMenuBar();
  void CheckMovedOnScreen();
  void MarkContourWithEditor();
  void ClearContourWithClickElsewhere();
  void RotateCopiesFromContextMenu();
  void SaveAs(const std::wstring& name);
  void UndoTwice();
  void ZoomAndPan();
  void KeysZoomAndFit();
  void MaximiseAndRestore();
  void ChangeWithToolbarAndClose();
  void WritePicture();
  void CloseWithoutSaving();
  void CopyIntoChosenLayer();
  void IdentifyOnClick();
  void HideAndShowLayer();
  void ChangeLayerColour();
  // In ScenarioFiles.cpp: redo, saving to the map's file, opening maps, zoom to the selection,
  // the pan tool, a toolbar button's tooltip.
  void RedoAndSaveToTheMapsFile();
  void OpenWhatIsNoMap();
  void SaveThatFails();
  void OpenTheSampleAgain();
  void ZoomToSelection();
  void PanWithTheTool();
  void TooltipOfAButton();

  void SelectTool(int button);
  void PressExecuteAndAnswer(HWND window, const std::wstring& expectedMessage);
  void CloseToolWindow(HWND window);
  HWND WaitForToolWindow(const std::wstring& caption);

  Settings settings_;
  std::optional<MapWindow> window_;
  ViewMapping fitted_{};
  std::wstring decimal_;  // the user's decimal separator, typed in numbers
};

}  // namespace driver
