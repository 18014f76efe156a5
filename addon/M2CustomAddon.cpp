#include "addon/M2CustomAddon.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include "addon/MacroLists.h"
#include "host/AUtils.h"
#include "platform/Forms.h"
#include "platform/exceptions.h"

std::vector<TM2CustomAddon*>* AddOns = nullptr;
TM2CustomAddon* CurrentAddOn = nullptr;
HWND HostMainWindow = nullptr;

namespace {

// The info block's BaseValue, the same for every add-on: the host reads it from GetInfo with
// the rest of the description and gives it its meaning; the add-on only sends it.
constexpr std::int32_t kBaseValue = 0x0104;  // 260

// Asks the host object for the service I into its place, which the caller has emptied. Not a
// checked host call: whatever the host answers, a missing service is an interface-cast
// error. A failed query's out value is never taken over.
template <class I>
void QueryService(IUnknown* host, I** place) {
  void* answer = nullptr;
  if (!host || host->QueryInterface(I::Iid, &answer) < 0 || !answer) throw platform::EIntfCastError();
  *place = static_cast<I*>(answer);
}

}  // namespace

void InitializeAddOnFramework() {
  if (!AddOns) AddOns = new std::vector<TM2CustomAddon*>;
}

void FinalizeAddOnFramework() {
  delete AddOns;
  AddOns = nullptr;
}

TM2CustomAddon::TAddOnsEntry::TAddOnsEntry(TM2CustomAddon* addOn) : addOn_(addOn) {
  if (!AddOns) throw platform::Exception("The add-on framework is not initialised");
  AddOns->push_back(addOn_);
}

TM2CustomAddon::TAddOnsEntry::~TAddOnsEntry() {
  if (!AddOns) return;
  const auto place = std::find(AddOns->begin(), AddOns->end(), addOn_);
  if (place != AddOns->end()) AddOns->erase(place);
}

TM2CustomAddon::TM2CustomAddon(const GUID& guid, std::string_view glyph, std::string_view caption,
                               std::int32_t addOnValue)
    : Info_{guid, ShortString<31>::From(glyph), ShortString<63>::From(caption), addOnValue, kBaseValue},
      Entry_(this),
      self_(this, [](TM2CustomAddon*) {}) {
  Factory = new TM2AddonFactory(*this);
  // Current only once nothing can fail any more, so that a failed construction leaves no
  // dangling current object.
  CurrentAddOn = this;
}

TM2CustomAddon::~TM2CustomAddon() {
  self_.reset();  // from here on the proxies find the object gone
  if (Factory) Factory->AddOn = nullptr;
  CloseWindows();
  CurrentAddOn = nullptr;
}

void TM2CustomAddon::GetInfo(TM2AddOnInfo& info) { info = Info_; }

void TM2CustomAddon::Attach(IUnknown* host) {
  QueryService(host, ErrorService.Out());
  QueryService(host, AddOnManager.Out());
  QueryService(host, GISDatabase.Out());
  QueryService(host, MapProject.Out());
  QueryService(host, MapObjects.Out());
  QueryService(host, MapView.Out());
  QueryService(host, GeometryLib.Out());
  QueryService(host, Preferences.Out());
  HostMainWindow = AddOnManager.GetMainWindow();
  Attached_ = true;
  CurrentAddOn = this;
}

void TM2CustomAddon::Detach() {
  CloseWindows();
  Attached_ = false;
  HostMainWindow = nullptr;
  AddOnManager.Reset();
  GISDatabase.Reset();
  MapProject.Reset();
  MapObjects.Reset();
  MapView.Reset();
  GeometryLib.Reset();
  Preferences.Reset();
  ErrorService.Reset();
}

InterfacePtr<IM2MacroAttrsList> TM2CustomAddon::GetMacros() {
  return InterfacePtr<IM2MacroAttrsList>(new IM2MacroAttrsListImp);
}

void TM2CustomAddon::ExecuteMacro(std::int32_t, std::int32_t) {}

void TM2CustomAddon::Notify(std::int32_t, std::int32_t) {}

bool TM2CustomAddon::SaveBitmap(IStream*, HBITMAP) { return false; }

void TM2CustomAddon::AddWindow(platform::TForm* window) { Windows_.push_back(window); }

void TM2CustomAddon::RemoveWindow(platform::TForm* window) {
  const auto place = std::find(Windows_.begin(), Windows_.end(), window);
  if (place != Windows_.end()) Windows_.erase(place);
}

void TM2CustomAddon::CloseWindows() { FreeListObjects(&Windows_); }

// --- TM2AddonFactory ---

TM2AddonFactory::TM2AddonFactory(TM2CustomAddon& addOn)
    : TComObjectFactory(addOn.Info().Guid, addOn.Caption()), AddOn(&addOn) {}

TM2AddonFactory::~TM2AddonFactory() {
  if (!AddOn) return;
  AddOn->Factory = nullptr;
  delete AddOn;
}

platform::TComObjectBase* TM2AddonFactory::CreateComObject(IUnknown* outer) {
  return new TM2AddonProxy(outer, AddOn);
}

// --- TM2AddonProxy ---

TM2AddonProxy::TM2AddonProxy(IUnknown* outer, TM2CustomAddon* addOn) : TComObject(outer) {
  if (!addOn) return;
  addOn_ = addOn->WeakReference();
  caption_ = addOn->Caption();
}

TM2CustomAddon& TM2AddonProxy::AddOn() const {
  const auto addOn = addOn_.lock();
  if (!addOn) throw platform::Exception("The add-on object has been destroyed");
  return *addOn;
}

HRESULT TM2AddonProxy::GetInfo(TM2AddOnInfo* info) {
  if (!info) return E_POINTER;
  return Guarded(caption_, [&] {
    TM2AddOnInfo copy{};
    AddOn().GetInfo(copy);
    std::memcpy(info, &copy, sizeof copy);  // the host's buffer need not be aligned
  });
}

HRESULT TM2AddonProxy::Attach(IUnknown* host) {
  return Guarded(caption_, [&] { AddOn().Attach(host); });
}

HRESULT TM2AddonProxy::Detach() {
  return Guarded(caption_, [&] { AddOn().Detach(); });
}

HRESULT TM2AddonProxy::GetMacros(IM2MacroAttrsList** list) {
  if (!list) return E_POINTER;
  *list = nullptr;
  return Guarded(
      caption_, [&] { *list = AddOn().GetMacros().Detach(); },
      // Whatever the location holds after a failure is released; the caller gets null.
      [&] { InterfacePtr<IM2MacroAttrsList>::Adopt(std::exchange(*list, nullptr)); });
}

HRESULT TM2AddonProxy::ExecuteMacro(std::int32_t id, std::int32_t param) {
  return Guarded(caption_, [&] { AddOn().ExecuteMacro(id, param); });
}

HRESULT TM2AddonProxy::Notify(std::int32_t value1, std::int32_t value2) {
  return Guarded(caption_, [&] { AddOn().Notify(value1, value2); });
}

HRESULT TM2AddonProxy::SaveBitmap(IStream* stream, HBITMAP bitmap) {
  return Guarded(caption_, [&]() -> HRESULT { return AddOn().SaveBitmap(stream, bitmap) ? S_OK : S_FALSE; });
}
