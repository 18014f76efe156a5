// The framework of map editors: tool objects that the host's map view holds and calls with
// pointer and keyboard events through IM2Editor. A concrete editor derives from
// TM2CustomEditor and overrides what it uses; IM2EditorImp is the interface object that
// forwards each host call to it under the editor's guard.
#pragma once

#include <cstdint>

#include "host/AClasses.h"
#include "host/M2Addon.h"
#include "host/M2Interfaces.h"
#include "platform/ComServer.h"
#include "platform/TObject.h"

class IM2EditorImp;

// The editor and its interface object live and die together: the interface object's final
// release frees the editor, and the editor's destructor frees the interface object. From
// construction to destruction the editor is a live object of the library: the library is not
// unloaded while the host's map view holds it.
class TM2CustomEditor : public platform::TObject {
 public:
  TM2CustomEditor();
  ~TM2CustomEditor() override;
  TM2CustomEditor(const TM2CustomEditor&) = delete;
  TM2CustomEditor& operator=(const TM2CustomEditor&) = delete;

  // The interface to hand to the map view.
  IM2Editor* EditorInterface() const;

  // The reference that the constructor took, handed to the creator once: the creator drops
  // it when it has handed the interface to the host, whether or not that succeeded.
  InterfacePtr<IM2Editor> TakeCreatorReference();

  // The operations that IM2Editor forwards to, in its slot order.
  virtual std::int32_t GetFlags();
  virtual void NotifyA();
  virtual void NotifyPoint(TPoint point);
  virtual void MouseDown(std::int32_t button, std::int32_t shift, TPoint point);
  virtual void MouseMove(std::int32_t shift, TPoint point);
  virtual void MouseUp(std::int32_t button, std::int32_t shift, TPoint point);
  virtual void KeyDown(std::uint16_t key, std::int32_t shift);
  virtual void KeyUp(std::uint16_t key, std::int32_t shift);
  virtual void NotifyB();
  virtual void NotifyValue(std::int32_t value);
  virtual InterfacePtr<IM2ContextMacroAttrsList> GetContextMacros(TPoint point);
  virtual void ExecuteContextMacro(std::int32_t id, std::int32_t param);
  virtual void NotifyC();
  virtual void NotifyD();

 private:
  platform::TLiveObject live_;  // first made, last gone
  IM2EditorImp* EditorImp;      // owned, freed directly by the destructor
  bool creatorReferenceTaken_ = false;
};

class IM2EditorImp : public TControlledInterface<IM2Editor> {
 public:
  explicit IM2EditorImp(TM2CustomEditor* editor);

  /*  1 */ HRESULT STDMETHODCALLTYPE GetFlags(std::int32_t* flags) override;
  /*  2 */ HRESULT STDMETHODCALLTYPE NotifyA() override;
  /*  3 */ HRESULT STDMETHODCALLTYPE NotifyPoint(TPoint point) override;
  /*  4 */ HRESULT STDMETHODCALLTYPE MouseDown(std::int32_t button, std::int32_t shift,
                                               TPoint point) override;
  /*  5 */ HRESULT STDMETHODCALLTYPE MouseMove(std::int32_t shift, TPoint point) override;
  /*  6 */ HRESULT STDMETHODCALLTYPE MouseUp(std::int32_t button, std::int32_t shift, TPoint point) override;
  /*  7 */ HRESULT STDMETHODCALLTYPE KeyDown(std::uint16_t key, std::int32_t shift) override;
  /*  8 */ HRESULT STDMETHODCALLTYPE KeyUp(std::uint16_t key, std::int32_t shift) override;
  /*  9 */ HRESULT STDMETHODCALLTYPE NotifyB() override;
  /* 10 */ HRESULT STDMETHODCALLTYPE NotifyValue(std::int32_t value) override;
  /* 11 */ HRESULT STDMETHODCALLTYPE GetContextMacros(IM2ContextMacroAttrsList** list, TPoint point) override;
  /* 12 */ HRESULT STDMETHODCALLTYPE ExecuteContextMacro(std::int32_t id, std::int32_t param) override;
  /* 13 */ HRESULT STDMETHODCALLTYPE NotifyC() override;
  /* 14 */ HRESULT STDMETHODCALLTYPE NotifyD() override;

 private:
  template <class Body>
  HRESULT Forward(Body&& body);

  TM2CustomEditor* Editor;  // not owned: it owns this object
};
