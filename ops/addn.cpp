#include "ops/addn.h"

#include <cstdint>
#include <string>
#include <string_view>

#include "host/AUtils.h"
#include "host/M2Addon.h"
#include "ops/frm.h"
#include "ops/medit.h"
#include "ops/rotater.h"
#include "platform/Module.h"
#include "platform/exceptions.h"
#include "platform/text.h"

TFAd* FAd = nullptr;

namespace {

constexpr GUID kAddOnGuid = {0x64AECBE0, 0xADD6, 0x429C, {0x9C, 0x60, 0x14, 0x14, 0x3B, 0xF0, 0x5A, 0x1C}};
constexpr std::string_view kAddOnGlyph = "SHIFT";
constexpr std::string_view kAddOnCaption = " Утилиты ГИС (операции собъектом)"_cp1251;
constexpr std::int32_t kAddOnValue = 0;

constexpr std::int32_t kMoveMacro = 1;
constexpr std::int32_t kRotateMacro = 2;

TM2MacroAttrs Macro(std::int32_t id, std::string_view glyph, std::string_view caption,
                    std::string_view menuPath, std::string_view toolBar) {
  TM2MacroAttrs record{};
  record.ID = id;
  record.Glyph = ShortString<31>::From(glyph);
  record.Caption = ShortString<63>::From(caption);
  record.MenuPath = ShortString<63>::From(menuPath);
  record.ToolBar = ShortString<31>::From(toolBar);
  record.Group = ShortString<31>::From(toolBar);
  return record;
}

// The commands in the order the host lists them; only their Bitmap fields change, from the
// add-on's construction to its destruction.
TM2MacroAttrs Macros[] = {
    Macro(kMoveMacro, "SHIFT", "Перемещение"_cp1251, "Правка\\Операции с объектом\\Перемещение"_cp1251,
          "Утилиты Kestrel"_cp1251),
    Macro(kRotateMacro, "ROTATE", "Поворот"_cp1251, "Правка\\Операции с объектом\\Поворот"_cp1251,
          "Утилиты Kestrel"_cp1251),
};

#ifdef _WIN32
// Resource names are ASCII; other bytes pass unchanged.
std::u16string ResourceName(std::string_view glyph) {
  std::string upper(glyph);
  for (char& c : upper)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return platform::Cp1251ToUtf16(upper);
}

HBITMAP BitmapOf(M2Handle32 handle) { return reinterpret_cast<HBITMAP>(static_cast<std::uintptr_t>(handle)); }

// 0 when the module has no such bitmap.
M2Handle32 LoadGlyph(std::string_view glyph) {
  const std::u16string name = ResourceName(glyph);
  const HANDLE image = LoadImageW(platform::ThisModule(), reinterpret_cast<LPCWSTR>(name.c_str()),
                                  IMAGE_BITMAP, 0, 0, LR_CREATEDIBSECTION);
  return static_cast<M2Handle32>(reinterpret_cast<std::uintptr_t>(image));
}
#endif

}  // namespace

TFAd::TFAd() : TM2CustomAddon(kAddOnGuid, kAddOnGlyph, kAddOnCaption, kAddOnValue) { LoadGlyphs(); }

TFAd::~TFAd() {
  DeleteGlyphs();
  ReleasePointSelector();
}

void TFAd::LoadGlyphs() {
#ifdef _WIN32
  for (TM2MacroAttrs& record : Macros)
    if (record.ToolBar.Length != 0) record.Bitmap = LoadGlyph(record.Glyph.Text());
#endif
  // Without resources (the native build) every glyph stays 0.
}

void TFAd::DeleteGlyphs() noexcept {
  for (TM2MacroAttrs& record : Macros) {
#ifdef _WIN32
    if (record.Bitmap != 0) DeleteObject(BitmapOf(record.Bitmap));
#endif
    record.Bitmap = 0;  // a later add-on object loads its own
  }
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
  for (const TM2MacroAttrs& record : Macros) items.Add(record);
  return list;
}

void TFAd::ExecuteMacro(std::int32_t id, std::int32_t) {
  if (id == kMoveMacro)
    ShowMoveWindow();
  else if (id == kRotateMacro)
    ShowRotateWindow();
}

bool TFAd::SaveBitmap([[maybe_unused]] IStream* stream, HBITMAP bitmap) {
  if (!bitmap) return false;
#ifdef _WIN32
  SaveBitmapToStream(bitmap, stream);
  return true;
#else
  throw platform::Exception("There are no bitmaps in this build");
#endif
}

void CreateFAd() {
  if (!FAd) FAd = new TFAd;
}

void DestroyFAd() {
  TFAd* const addOn = FAd;
  FAd = nullptr;  // nothing reaches the object while it is being destroyed
  delete addOn;
}
