// The window "Слои" of the map window: one row per layer of the map, in map order, with a
// check box named after the layer (ticked: the layer is drawn and can be selected), a swatch
// of its colour and a button "Цвет..." that opens the system's colour dialog. It belongs to the
// map frame (owned by it, beside it on the screen) and tells the frame of each change.
#pragma once

#include <windows.h>

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

#include "demo/interactive/MapPainter.h"
#include "platform/Handle.h"

namespace demo {

class LayerPanel {
 public:
  struct Changes {
    std::function<void(std::size_t layer, bool shown)> Shown;
    std::function<void(std::size_t layer, COLORREF colour)> Colour;
  };
  LayerPanel(HWND frame, Changes changes);
  ~LayerPanel();
  LayerPanel(const LayerPanel&) = delete;
  LayerPanel& operator=(const LayerPanel&) = delete;

  // The rows again: the layers' names (Windows-1251) and looks, in map order.
  void Show(const std::vector<std::string>& layers, const std::vector<LayerLook>& looks);
  bool Visible() const { return IsWindowVisible(window_.Get()) != FALSE; }
  // Brings the window up, beside the frame the first time.
  void Open();

 private:
  static LRESULT CALLBACK Procedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
  LRESULT Handle(UINT message, WPARAM wParam, LPARAM lParam);
  void Clicked(UINT id);
  void ChooseColour(std::size_t layer);

  HWND frame_;
  Changes changes_;
  std::vector<std::string> layers_;
  std::vector<LayerLook> looks_;
  std::vector<HWND> rows_;  // the children, rebuilt with the rows
  std::vector<platform::TOwnedHandle<HBRUSH, DeleteObject>> swatches_;
  COLORREF custom_[16] = {};
  bool placed_ = false;
  platform::TWindowHandle window_;
};

}  // namespace demo
