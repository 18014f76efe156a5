// The add-on object: the add-on's identity, the host services taken at attach, and the
// add-on's open windows. A concrete add-on derives from it and overrides its operations. The
// host reaches it through TM2AddonProxy, the COM object behind IM2AddOn, which the add-on's
// class factory TM2AddonFactory creates. The three live and die together.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "host/M2Addon.h"
#include "host/M2Interfaces.h"
#include "host/M2Records.h"
#include "platform/ComServer.h"

namespace platform {
class TForm;
}
class TM2AddonFactory;

class TM2CustomAddon {
 public:
  // Enters AddOns, creates the add-on's class factory and becomes CurrentAddOn. The glyph
  // name is cut to 31 characters and the caption to 63. The framework and the table of COM
  // classes must be initialised.
  TM2CustomAddon(const GUID& guid, std::string_view glyph, std::string_view caption, std::int32_t addOnValue);
  // Unlinks itself from its factory, destroys its windows and leaves AddOns; CurrentAddOn is
  // emptied whichever object it referred to.
  virtual ~TM2CustomAddon();
  TM2CustomAddon(const TM2CustomAddon&) = delete;
  TM2CustomAddon& operator=(const TM2CustomAddon&) = delete;

  // The operations that IM2AddOn forwards to, in its slot order.
  virtual void GetInfo(TM2AddOnInfo& info);
  // Takes the error service, then the seven services, then the host's main window. A service
  // that the host does not answer raises EIntfCastError; what was taken before stays held.
  virtual void Attach(IUnknown* host);
  // Destroys the windows and releases every host service.
  virtual void Detach();
  // A new, empty command list, with one reference for the caller.
  virtual InterfacePtr<IM2MacroAttrsList> GetMacros();
  virtual void ExecuteMacro(std::int32_t id, std::int32_t param);
  virtual void Notify(std::int32_t value1, std::int32_t value2);
  // Writes the bitmap into the stream when it answers true; the base writes nothing.
  virtual bool SaveBitmap(IStream* stream, HBITMAP bitmap);

  // The add-on's windows (TM2AddonForm) register and unregister themselves.
  void AddWindow(platform::TForm* window);
  void RemoveWindow(platform::TForm* window);
  // Destroys every open window, the last opened first.
  void CloseWindows();

  const TM2AddOnInfo& Info() const { return Info_; }
  std::string_view Caption() const { return Info_.Caption.Text(); }
  bool Attached() const { return Attached_; }
  const std::vector<platform::TForm*>& Windows() const { return Windows_; }

  // A reference that holds no count and finds the object gone once it is destroyed: what
  // the proxies keep.
  std::weak_ptr<TM2CustomAddon> WeakReference() const { return self_; }

  // The add-on's class factory, which normally outlives it; a factory destroyed first empties
  // this and destroys the object.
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
  // The object's place in AddOns, held from the start of construction to the very end of
  // destruction, so that a construction that fails leaves no entry behind.
  class TAddOnsEntry {
   public:
    explicit TAddOnsEntry(TM2CustomAddon* addOn);
    ~TAddOnsEntry();
    TAddOnsEntry(const TAddOnsEntry&) = delete;
    TAddOnsEntry& operator=(const TAddOnsEntry&) = delete;

   private:
    TM2CustomAddon* addOn_;
  };

  // Declared in the order of construction; destroyed in reverse after the destructor's body.
  TM2AddOnInfo Info_{};
  TAddOnsEntry Entry_;
  bool Attached_ = false;
  std::vector<platform::TForm*> Windows_;
  // Owns nothing: it only gives the weak references something to watch.
  std::shared_ptr<TM2CustomAddon> self_;
};

// The class factory of an add-on object: registered in the library's table of classes under
// the add-on's class identifier, with its caption as description, it makes the proxies
// through which the host calls the add-on object.
class TM2AddonFactory : public platform::TComObjectFactory {
 public:
  // Made by the add-on object's constructor.
  explicit TM2AddonFactory(TM2CustomAddon& addOn);
  // Destroys the add-on object too, if it is still alive, after unlinking it.
  ~TM2AddonFactory() override;

  // The add-on object served; null once it is destroyed.
  TM2CustomAddon* AddOn = nullptr;

 protected:
  platform::TComObjectBase* CreateComObject(IUnknown* outer) override;
};

// The COM object behind IM2AddOn: every call goes to the add-on object's operation of the
// same name, under the guard that reports failures to the host's error service under the
// add-on's caption and answers E_FAIL.
class TM2AddonProxy : public platform::TComObject<IM2AddOn> {
 public:
  // Forwards to addOn, without holding a count on it; outer, if given, aggregates the proxy.
  TM2AddonProxy(IUnknown* outer, TM2CustomAddon* addOn);

  // A null buffer or out location answers E_POINTER.
  /* 1 */ HRESULT STDMETHODCALLTYPE GetInfo(TM2AddOnInfo* info) override;
  /* 2 */ HRESULT STDMETHODCALLTYPE Attach(IUnknown* host) override;
  /* 3 */ HRESULT STDMETHODCALLTYPE Detach() override;
  /* 4 */ HRESULT STDMETHODCALLTYPE GetMacros(IM2MacroAttrsList** list) override;
  /* 5 */ HRESULT STDMETHODCALLTYPE ExecuteMacro(std::int32_t id, std::int32_t param) override;
  /* 6 */ HRESULT STDMETHODCALLTYPE Notify(std::int32_t value1, std::int32_t value2) override;
  // S_OK when the add-on object wrote the bitmap, S_FALSE when it did not.
  /* 7 */ HRESULT STDMETHODCALLTYPE SaveBitmap(IStream* stream, HBITMAP bitmap) override;

 private:
  // The add-on object; raises when it has been destroyed since.
  TM2CustomAddon& AddOn() const;

  std::weak_ptr<TM2CustomAddon> addOn_;
  std::string caption_;  // the error source, still known when the add-on object is gone
};

// Creates AddOns; the library calls it at load, after the table of COM classes and before
// any add-on object is made.
void InitializeAddOnFramework();
// Destroys AddOns at unload, after the add-on objects. It owns none of them.
void FinalizeAddOnFramework();

// Every live add-on object, in creation order; read by the registration export. Null
// outside InitializeAddOnFramework / FinalizeAddOnFramework.
extern std::vector<TM2CustomAddon*>* AddOns;
// The add-on object with which new add-on windows register.
extern TM2CustomAddon* CurrentAddOn;
// The host's main window while the add-on is attached, else null: the owner of its windows.
extern HWND HostMainWindow;
