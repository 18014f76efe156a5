// The map frame's layers: the menu "Слой" with the window "Слои" (each layer shown or hidden,
// its colour), the layer for new objects (the host's setting, which the add-on reads for its
// copies), the objects of the add-on's last run outlined, and "Сведения".
#include <algorithm>
#include <unordered_set>

#include "demo/interactive/LayerCommands.h"
#include "demo/interactive/MapFrame.h"
#include "platform/text.h"

namespace demo {

void MapFrame::BuildLayerMenus() {
  // Destroying the menu bar also destroys the submenus attached to it. newLayerMenu_ stays empty
  // here, and UpdateNewObjectsLayerMenu fills it.
  const HMENU layers = CreatePopupMenu();
  AppendMenuW(menuBar_, MF_POPUP | MF_STRING, reinterpret_cast<UINT_PTR>(layers), L"&Слой");
  AppendMenuW(layers, MF_STRING, kLayersWindow, L"&Слои...\tF9");
  newLayerMenu_ = CreatePopupMenu();
  AppendMenuW(layers, MF_POPUP | MF_STRING, reinterpret_cast<UINT_PTR>(newLayerMenu_),
              L"Слой для &новых объектов");
  AppendMenuW(layers, MF_SEPARATOR, 0, nullptr);
  AppendMenuW(layers, MF_STRING, kIdentifyWindow, L"Св&едения об объекте\tCtrl+I");
}

bool MapFrame::LayerCommand(UINT id) {
  if (id == kLayersWindow) {
    layerPanel_->Show(layers_, layerLooks_);
    layerPanel_->Open();
    return true;
  }
  if (id == kIdentifyWindow) {
    identify_->Open();
    return true;
  }
  // Item i has the ID kNewLayerItemBase + i, so with three items the offsets 0 to 2 are taken here
  // and offset 3 is left to the caller.
  if (id >= kNewLayerItemBase && id < kNewLayerItemBase + newLayerItems_.size()) {
    host_.SetActiveLayer(newLayerItems_[id - kNewLayerItemBase]);
    UpdateNewObjectsLayerMenu();
    return true;
  }
  return false;
}

MapFrame::RunWrites MapFrame::WritesNow() const { return {host_.WrittenObjects(), host_.CreatedObjects()}; }

// The IDs are looked up in history_.Current(), so the history must already have noticed the run,
// or objects it created are not found. `writes` has to be fetched before that, because
// NoticeWrites clears the host's lists. An ID both created and written marks its object once.
void MapFrame::MarkLastRun(const RunWrites& writes) {
  std::unordered_set<std::string> ids;
  for (const auto& [id, count] : writes.Written) ids.insert(id);
  for (const auto& [id, count] : writes.Created) ids.insert(id);
  const auto& objects = history_.Current();
  lastRun_.clear();
  for (std::size_t i = 0; i < objects.size(); ++i)
    if (ids.count(objects[i].ID)) lastRun_.insert(i);
  view_->Redraw();
}

void MapFrame::LayersChanged() {
  layerLooks_.clear();
  // at() throws for a layer without an entry, so looks_ must cover all of layers_ before this
  // call.
  for (const std::string& layer : layers_) layerLooks_.push_back(looks_.at(layer));
  const auto& objects = history_.Current();
  hidden_.assign(objects.size(), false);
  for (std::size_t i = 0; i < objects.size(); ++i) {
    const auto found = looks_.find(objects[i].Layer);
    // An object whose layer has no look counts as shown.
    hidden_[i] = found != looks_.end() && !found->second.Shown;
  }
  if (layerPanel_) layerPanel_->Show(layers_, layerLooks_);
  UpdateNewObjectsLayerMenu();
}

void MapFrame::SetLayerShown(std::size_t layer, bool shown) {
  if (layer >= layers_.size()) return;
  // The look is stored under the layer's name, not its index, so it still fits when the order of
  // layers_ changes. LayersChanged then rebuilds the copies in layerLooks_ and hidden_ before the
  // redraw.
  looks_[layers_[layer]].Shown = shown;
  LayersChanged();
  view_->Redraw();
}

void MapFrame::SetLayerColour(std::size_t layer, COLORREF colour) {
  if (layer >= layers_.size()) return;
  looks_[layers_[layer]].Colour = colour;
  LayersChanged();
  view_->Redraw();
}

void MapFrame::UpdateNewObjectsLayerMenu() {
  // The map's layers, and the host's setting when it names a layer that holds no object yet.
  newLayerItems_.assign(layers_.begin(), layers_.begin() + std::min(layers_.size(), kNewLayerItems));
  const std::string active = host_.ActiveLayer();
  // With layers A and B and the setting C, the items become A, B, C. When the list is already
  // full, C is left out and no item gets the mark.
  if (std::find(newLayerItems_.begin(), newLayerItems_.end(), active) == newLayerItems_.end() &&
      newLayerItems_.size() < kNewLayerItems)
    newLayerItems_.push_back(active);
  while (GetMenuItemCount(newLayerMenu_) > 0) DeleteMenu(newLayerMenu_, 0, MF_BYPOSITION);
  for (std::size_t i = 0; i < newLayerItems_.size(); ++i) {
    const UINT id = kNewLayerItemBase + static_cast<UINT>(i);
    AppendMenuW(newLayerMenu_, MF_STRING, id, platform::Cp1251ToWide(newLayerItems_[i]).c_str());
    // The range may end at this item, since those after it are appended later and start unmarked.
    if (newLayerItems_[i] == active)
      CheckMenuRadioItem(newLayerMenu_, kNewLayerItemBase, id, id, MF_BYCOMMAND);
  }
}

void MapFrame::Identified(std::optional<std::size_t> object) {
  if (!identify_->Visible()) return;
  const auto& objects = history_.Current();
  // An index beyond the current map, such as one kept from a larger map, shows no object instead
  // of reading past the end.
  identify_->ShowObject(object && *object < objects.size() ? &objects[*object] : nullptr);
}

}  // namespace demo
