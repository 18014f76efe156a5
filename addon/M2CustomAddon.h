// The add-on object: the add-on's identity, the host services taken at attach, and the
// add-on's open windows. A concrete add-on derives from it and overrides its operations;
// the host reaches it through TM2AddonProxy, which the add-on's TM2AddonFactory creates.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "host/M2Addon.h"
#include "host/M2Records.h"

class TM2AddonForm;
class TM2AddonFactory;

class TM2CustomAddon {
 public:
  TM2CustomAddon(const GUID& guid, std::string_view glyph, std::string_view caption, std::int32_t addOnValue);
  virtual ~TM2CustomAddon();
  TM2CustomAddon(const TM2CustomAddon&) = delete;
  TM2CustomAddon& operator=(const TM2CustomAddon&) = delete;

  // The operations that IM2AddOn forwards to, in its slot order.
  virtual void GetInfo(TM2AddOnInfo& info);
  virtual void Attach(IUnknown* host);
  virtual void Detach();
  virtual InterfacePtr<IM2MacroAttrsList> GetMacros();
  virtual void ExecuteMacro(std::int32_t id, std::int32_t param);
  virtual void Notify(std::int32_t value1, std::int32_t value2);
  virtual bool SaveBitmap(IStream* stream, HBITMAP bitmap);

  void AddWindow(TM2AddonForm* window);
  void RemoveWindow(TM2AddonForm* window);
  // Destroys every open window, the last opened first.
  void CloseWindows();

  const TM2AddOnInfo& Info() const { return Info_; }
  std::string_view Caption() const { return Info_.Caption.Text(); }
  bool Attached() const { return Attached_; }
  const std::vector<TM2AddonForm*>& Windows() const { return Windows_; }

  TM2AddonFactory* Factory = nullptr;

  // The host services, held from attach to detach.
  TM2AddOnManager AddOnManager;
  TM2GISDatabase GISDatabase;
  TM2MapProject MapProject;
  TM2MapObjects MapObjects;
  TM2MapView MapView;
  TM2GeometryLib GeometryLib;
  TM2Preferences Preferences;

 private:
  TM2AddOnInfo Info_{};
  bool Attached_ = false;
  std::vector<TM2AddonForm*> Windows_;
};

// Every live add-on object, in creation order; read by the registration export.
extern std::vector<TM2CustomAddon*>* AddOns;
// The add-on object with which new add-on windows register.
extern TM2CustomAddon* CurrentAddOn;
// The host's main window while the add-on is attached, else null: the owner of its windows.
extern HWND HostMainWindow;
