#include "ops/addn.h"

#include <cstdint>
#include <string_view>

#include "host/AUtils.h"
#include "host/M2Addon.h"
#include "ops/commands.h"
#include "ops/medit.h"
#include "platform/Module.h"
#include "platform/text.h"

TFAd* FAd = nullptr;

namespace {

constexpr GUID kAddOnGuid = {0x64AECBE0, 0xADD6, 0x429C, {0x9C, 0x60, 0x14, 0x14, 0x3B, 0xF0, 0x5A, 0x1C}};
constexpr std::string_view kAddOnGlyph = "SHIFT";
constexpr std::string_view kAddOnCaption = " Утилиты ГИС (операции собъектом)"_cp1251;
constexpr std::int32_t kAddOnValue = 0;

M2Handle32 Handle32(HBITMAP bitmap) {
  return static_cast<M2Handle32>(reinterpret_cast<std::uintptr_t>(bitmap));
}

}  // namespace

TFAd::TFAd() : TM2CustomAddon(kAddOnGuid, kAddOnGlyph, kAddOnCaption, kAddOnValue) {
  for (const TCommand& command : Commands())
    Glyphs_.push_back(command.ToolBar.empty() ? platform::TBitmapHandle()
                                              : platform::LoadModuleBitmap(command.Glyph));
}

TFAd::~TFAd() {
  Glyphs_.clear();
  ReleasePointSelector();
}

void TFAd::ReleasePointSelector() noexcept {
  TPointSelector* const selector = PointSelector;
  if (!selector) return;
  // First cut it loose, then let go: the host's release below may free it at once, and a
  // host that keeps it finds its calls refused instead of reaching this object.
  selector->ForgetAddOn();
  PointSelector = nullptr;
  // After Detach there is no map view to take it off; it stays with the host.
  if (!MapView.Assigned()) return;
  Guarded(Caption(), [&] { MapView.DetachEditor(selector->EditorInterface()); });
}

void TFAd::Attach(IUnknown* host) {
  TM2CustomAddon::Attach(host);
  if (PointSelector) return;
  PointSelector = new TPointSelector(*this);
  // Once this reference is gone only the map view's keeps the selector: if AttachEditor
  // fails, the selector is freed at once and PointSelector is empty again.
  const InterfacePtr<IM2Editor> creatorReference = PointSelector->TakeCreatorReference();
  MapView.AttachEditor(creatorReference.Get());
}

InterfacePtr<IM2MacroAttrsList> TFAd::GetMacros() {
  InterfacePtr<IM2MacroAttrsList> list = TM2CustomAddon::GetMacros();
  const TM2MacroAttrsList items(list);
  const std::span<const TCommand> commands = Commands();
  for (std::size_t i = 0; i < commands.size(); ++i)
    items.Add(MacroRecord(commands[i], Handle32(Glyphs_[i].Get())));
  return list;
}

void TFAd::ExecuteMacro(std::int32_t id, std::int32_t) { ExecuteCommand(id); }

bool TFAd::SaveBitmap(IStream* stream, HBITMAP bitmap) {
  if (!bitmap) return false;
  SaveBitmapToStream(bitmap, stream);
  return true;
}

void CreateFAd() {
  if (!FAd) FAd = new TFAd;
}

void DestroyFAd() {
  TFAd* const addOn = FAd;
  FAd = nullptr;  // nothing reaches the object while it is being destroyed
  delete addOn;
}
