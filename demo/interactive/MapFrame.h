// The interactive map window: a frame of class RefhostMapFrame with the program's menus (and
// the add-on's items in them), a toolbar, the map view and a status bar. The frame is the
// host's main window, the owner of the add-on's tool windows. It keeps the map's history for
// undo, notices the add-on's runs and redraws, saves the map and takes the window's picture.
#pragma once

#include <windows.h>
// after windows.h
#include <commctrl.h>

#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "demo/AddOnSession.h"
#include "demo/interactive/HitTest.h"
#include "demo/interactive/IdentifyWindow.h"
#include "demo/interactive/LayerPanel.h"
#include "demo/interactive/MapHistory.h"
#include "demo/interactive/MapPainter.h"
#include "demo/interactive/MapViewWindow.h"
#include "demo/interactive/Selection.h"
#include "platform/Handle.h"
#include "refhost/RefHost.h"

namespace demo {

struct MapFrameOptions {
  std::filesystem::path MapFile;        // the title names it; Save writes it, Save As suggests it
  std::string LabelProperty = "label";  // UTF-8
  std::filesystem::path WindowPicture;  // F12 writes here; empty: asks for a file
};

class MapFrame final : public MapViewOwner {
 public:
  // Shows the window on the host's map as it is now; the add-on is not attached yet.
  MapFrame(refhost::Host& host, MapFrameOptions options);
  ~MapFrame() override;
  MapFrame(const MapFrame&) = delete;
  MapFrame& operator=(const MapFrame&) = delete;

  HWND Handle() const { return window_.Get(); }

  // The add-on attached: its commands go through it, its items into the menus and toolbar.
  void AddCommands(AddOnSession& addOn, const std::vector<HostCommand>& commands);
  // Runs the window's message loop until the user has closed it; the window is then hidden,
  // not yet destroyed, so that the add-on can be detached with its owner window still there.
  void Run();
  // The add-on is going: nothing more goes to it.
  void ForgetAddOn() { addOn_ = nullptr; }

 private:
  static LRESULT CALLBACK Procedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
  LRESULT Handle(UINT message, WPARAM wParam, LPARAM lParam);

  void BuildMenus();
  void BuildToolbar();
  void Layout();
  // A menu item or toolbar button chosen: the add-on's, a layer's item or the program's own.
  void Command(UINT id);
  void ExecuteAddOnCommand(std::int32_t id);
  void ProgramCommand(UINT id);
  void SelectLayer(const std::string& layer);
  void SelectAll();
  void FitMap();
  bool WholeMapInView() const;
  void PanTowards(UINT id);  // one of the four arrows
  void Idle();
  // Looks at what the add-on did: a run that wrote, a redraw or refresh, a marked contour.
  void NoticeAddOn();
  void MapChanged();
  void SelectionChanged();
  void UpdateTitle();
  void UpdateLayerMenu();
  void SetTool(UINT tool);
  void ZoomAtCentre(double factor);
  // The view's transform changed: the host told and the map drawn again.
  void ShowMovedView();
  bool SaveAs();
  void TakePicture();
  // The file commands, redo, zoom to the selection and the pan tool (their own ID block).
  void FilesCommand(UINT id);
  // Another map from a file: asks about unsaved changes, then replaces the map, its history
  // and the selection; a file that is no map leaves all as it was and says why.
  void OpenMap();
  // To the current file, without a dialog; Save As when there is none.
  bool Save();
  // The map written whole to the file, which is then the one saved; a failure is shown.
  bool WriteMap(const std::filesystem::path& file);
  void ZoomToSelection();
  void PanWithPointer(TPoint device, bool leftDown);  // the pan tool's drag
  // A toolbar button's tooltip: its menu item's text.
  void ShowTip(NMTTDISPINFOW& tip);
  // Whether the window may close: asks about unsaved changes.
  bool MayClose();
  void Close();

  // --- MapViewOwner ---
  void ViewChanged() override;
  void CursorAt(std::optional<TPoint> device) override;
  void LeftDown(TPoint device, std::int32_t shift) override;
  void MouseMoved(TPoint device, std::int32_t shift, bool leftDown) override;
  void LeftUp(TPoint device, std::int32_t shift) override;
  void RightClick(TPoint device) override;
  void Draw(HDC dc, const ViewGeometry& view) override;

  // --- the layers: the window "Слои", the layer for new objects, the last run, "Сведения" ---
  struct RunWrites {
    std::vector<std::pair<std::string, int>> Written, Created;
  };
  void BuildLayerMenus();
  // One of the layers' commands or items; false for any other.
  bool LayerCommand(UINT id);
  // What the host counts as written and made since the last look, before the history takes it.
  RunWrites WritesNow() const;
  // The objects that the run changed or made outlined, until the map changes otherwise.
  void MarkLastRun(const RunWrites& writes);
  // The layers' looks, the hidden objects, the panel and the new objects' menu, after a change.
  void LayersChanged();
  void SetLayerShown(std::size_t layer, bool shown);
  void SetLayerColour(std::size_t layer, COLORREF colour);
  void UpdateNewObjectsLayerMenu();
  void Identified(std::optional<std::size_t> object);

  std::optional<std::size_t> ObjectUnder(TPoint device) const;
  std::vector<std::vector<TM2Point>> MarkedContours() const;

  refhost::Host& host_;
  MapFrameOptions options_;
  AddOnSession* addOn_ = nullptr;
  MapHistory history_;
  ObjectBounds bounds_;
  refmap::LabelPoints labelPoints_;         // of the map as it is now
  std::vector<std::string> layers_;         // in map order
  std::map<std::string, LayerLook> looks_;  // of each layer met so far
  std::vector<LayerLook> layerLooks_;       // those of layers_, in its order (LayersChanged)
  std::set<std::size_t> lastRun_;           // what the add-on's last run changed or made
  HiddenObjects hidden_;                    // per object: its layer hidden
  std::vector<std::string> newLayerItems_;  // the items of "Слой для новых объектов"
  HMENU newLayerMenu_ = nullptr;
  Selection selection_;
  UINT tool_;
  std::optional<TPoint> pressedAt_;  // the selection tool's left press
  std::optional<TPoint> panFrom_;    // the pan tool's left press, where it is now
  std::wstring tipText_;             // the tooltip shown
  bool banding_ = false;
  // What the add-on's view calls were when last looked at.
  int redraws_ = 0;
  int refreshes_ = 0;
  std::size_t drawnContours_ = 0;
  std::size_t contoursFrom_ = 0;  // those drawn before the last change of the map are not shown
  bool closed_ = false;
  bool maximised_ = false;

  HMENU menuBar_ = nullptr;  // owned by the window
  HMENU editMenu_ = nullptr;
  HMENU layerMenu_ = nullptr;
  HMENU toolMenu_ = nullptr;
  std::vector<platform::TBitmapHandle> glyphs_;
  platform::TOwnedHandle<HACCEL, DestroyAcceleratorTable> accelerators_;
  platform::TWindowHandle window_;
  HWND toolbar_ = nullptr;  // children of the window
  HWND status_ = nullptr;
  std::unique_ptr<MapViewWindow> view_;
  std::unique_ptr<LayerPanel> layerPanel_;  // owned windows: they go before the frame
  std::unique_ptr<IdentifyWindow> identify_;
};

}  // namespace demo
