// The COM objects of the reference host: the host object, the eight services, and the
// identifier lists, shape lists and contours made on demand. Each implements exactly the
// slots of its interface; a slot the add-on never calls answers E_NOTIMPL and is recorded as
// unexpected. Internal to the reference host.
#pragma once

#include <cstdint>
#include <memory>
#include <string_view>
#include <utility>
#include <vector>

#include "host/M2Addon.h"
#include "host/M2Interfaces.h"
#include "platform/text.h"
#include "refhost/State.h"

namespace refhost {

// The host's text for a call whose memory ran out.
inline constexpr std::string_view kOutOfMemoryText = "Недостаточно памяти"_cp1251;

// What a host method answers for the exception now being handled; call only from a catch
// block. std::bad_alloc: E_OUTOFMEMORY with kOutOfMemoryText, counted by the state; any other
// exception: E_FAIL with its message. The text goes into the error service with the interface's
// name as its source, and the answer into the call's journal entry when the call has a record.
HRESULT AnswerCurrentException(ObjectBase& object, CallRecord* call) noexcept;

// The one barrier of every method of every host object: no exception leaves a method that the
// add-on calls, for it would unwind into the add-on's frames across COM. The guard of the
// add-on's own methods (GuardBoundary), free while nothing is thrown; a failure reaches the
// journal entry of the call's record, when the call has one.
template <class Body>
HRESULT Barrier(ObjectBase& object, CallRecord* call, Body&& body) noexcept {
  // The second function runs while the exception is being handled, which AnswerCurrentException
  // needs in order to throw it again and see its type. The body is forwarded, so a temporary
  // lambda is not copied on the way.
  return GuardBoundary(std::forward<Body>(body), [&] { return AnswerCurrentException(object, call); });
}

// A recorded call under the barrier: journaled and screened (CallRecord::Open), answered at once
// when that stops it, else by the body with its record.
template <class WriteArgs, class Body>
HRESULT Recorded(ObjectBase& object, const char* method, WriteArgs&& writeArgs, Body&& body) noexcept {
  // Made outside the barrier so that it is still alive when an exception from the body is
  // answered; inside, unwinding would destroy it before the answer could be entered. Its
  // constructor is therefore not guarded, and an exception from it would end the process, since
  // this function is noexcept.
  CallRecord call(object);
  return Barrier(object, &call, [&] {
    // Runs inside the barrier because writing out the arguments builds text and may itself run out
    // of memory.
    call.Open(object, method, writeArgs);
    // A stopped call never reaches the body. Whatever must happen in any case, such as setting an
    // out pointer to null, has to be done by the method before it calls Recorded.
    return call.Stopped() ? call.Result() : body(call);
  });
}

// The form for methods that have no input worth journaling, such as plain getters. It is told from
// the other by its number of arguments.
template <class Body>
HRESULT Recorded(ObjectBase& object, const char* method, Body&& body) noexcept {
  // Writes nothing, so the entry carries the method name without arguments.
  const auto noArgs = [](ArgText&) {};
  return Recorded(object, method, noArgs, std::forward<Body>(body));
}

// IUnknown and accounting for an object that implements the one host interface I.
template <class I>
class CountedObject : public I, public ObjectBase {
 public:
  // The kind given here is what FindOwn is later asked for along with the class, so a class must
  // pass the kind that its lookups use. The object is registered from the constructor and needs no
  // further step before it can be handed out.
  CountedObject(State& state, ObjectKind kind, const char* name) : ObjectBase(state, kind, name) {
    // Registers the interface pointer, the one the add-on holds and passes back, and not the
    // address of the ObjectBase part, which may differ. It runs in the constructor's body, when
    // both bases are already built.
    Register(static_cast<I*>(this), I::Name);
  }

  // These three allocate nothing and cannot throw (ObjectBase): they need no barrier.
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override {
    // Answers directly, without a record, so these queries leave no journal entry from here.
    if (!object) return E_POINTER;
    *object = nullptr;
    // An object knows only itself: IUnknown and its own interface. Another service cannot be
    // reached from here; the add-on has to ask the host object for it. On refusal the caller's
    // pointer is already null.
    if (iid != IID_IUnknown && iid != I::Iid) return E_NOINTERFACE;
    *object = static_cast<I*>(this);
    // The pointer handed out carries its own reference, as COM requires, so each successful query
    // must be matched by a Release.
    AddRef();
    return S_OK;
  }
  // AddRef and Release exist once in the interface's method table and pass on to the counting in
  // ObjectBase, so all objects are accounted for in the same way.
  ULONG STDMETHODCALLTYPE AddRef() override { return CountedAddRef(); }
  ULONG STDMETHODCALLTYPE Release() override { return CountedRelease(); }

 protected:
  // A slot that the add-on never calls: recorded as unexpected even when a fault stops it.
  HRESULT NotCalled(const char* method) noexcept {
    // Stands outside the barrier for the same reason as in Recorded: the failure answer needs it
    // alive.
    CallRecord call(*this);
    return Barrier(*this, &call, [&] {
      // Opened without a look at Stopped, unlike in Recorded, so the lines below run in any case.
      call.Open(*this, method, [](ArgText&) {});
      // The entry joins the interface name and the slot name with a dot, so equal slot names such
      // as Unused3 stay distinct between interfaces. Building the string can throw, which is why
      // it happens under the barrier.
      HostState().RecordUnexpected(std::string(I::Name) + "." + method);
      return call.Return(E_NOTIMPL);
    });
  }
};

// The object from which the add-on reaches the services. It does not use CountedObject, because
// its QueryInterface answers with other objects, the members of the ServiceSet, rather than with
// itself alone. It implements IUnknown directly and has no slots beyond those three.
class HostObjectImpl final : public IUnknown, public ObjectBase {
 public:
  // Registers itself as the other objects do, but under its IUnknown pointer, having no interface
  // of its own.
  explicit HostObjectImpl(State& state);
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override;
  // The same forwarding as in CountedObject, repeated because this class does not derive from it.
  ULONG STDMETHODCALLTYPE AddRef() override { return CountedAddRef(); }
  ULONG STDMETHODCALLTYPE Release() override { return CountedRelease(); }
};

// Keeps no text itself: both methods work on the one error in the State, which the barrier also
// fills when a method throws. The add-on can thus read here why a call on another object failed,
// until the next error replaces it.
class ErrorInfoImpl final : public CountedObject<IM2ErrorInfo> {
 public:
  // The base is given the interface name, which AnswerCurrentException can then use as the source
  // of an error raised in this object.
  explicit ErrorInfoImpl(State& state) : CountedObject(state, ObjectKind::Service, IM2ErrorInfo::Name) {}
  /*  1 */ HRESULT STDMETHODCALLTYPE SetError(const TM2ErrorText* source,
                                              const TM2ErrorText* message) override;
  /*  2 */ HRESULT STDMETHODCALLTYPE GetError(TM2ErrorText* source, TM2ErrorText* message) override;
};

// Gives the add-on the host's main window as stored in the state; the handle is copied and carries
// no reference to release.
class AddOnManagerImpl final : public CountedObject<IM2AddOnManager> {
 public:
  explicit AddOnManagerImpl(State& state)
      : CountedObject(state, ObjectKind::Service, IM2AddOnManager::Name) {}
  /*  1 */ HRESULT STDMETHODCALLTYPE GetMainWindow(HWND* window) override;
  /*  2 */ HRESULT STDMETHODCALLTYPE Unused2() override { return NotCalled("Unused2"); }
};

// Present so that the host object can answer for this interface, though each slot merely reports
// that it was called. The order of slots in the method table comes from the interface declaration;
// the numbers here follow it, and reordering these overrides would not move a slot.
class GISDatabaseImpl final : public CountedObject<IM2GISDatabase> {
 public:
  explicit GISDatabaseImpl(State& state) : CountedObject(state, ObjectKind::Service, IM2GISDatabase::Name) {}
  /*  1 */ HRESULT STDMETHODCALLTYPE Unused1() override { return NotCalled("Unused1"); }
  /*  2 */ HRESULT STDMETHODCALLTYPE Unused2() override { return NotCalled("Unused2"); }
  /*  3 */ HRESULT STDMETHODCALLTYPE Unused3() override { return NotCalled("Unused3"); }
  /*  4 */ HRESULT STDMETHODCALLTYPE Unused4() override { return NotCalled("Unused4"); }
  /*  5 */ HRESULT STDMETHODCALLTYPE Unused5() override { return NotCalled("Unused5"); }
  /*  6 */ HRESULT STDMETHODCALLTYPE Unused6() override { return NotCalled("Unused6"); }
  /*  7 */ HRESULT STDMETHODCALLTYPE Unused7() override { return NotCalled("Unused7"); }
  /*  8 */ HRESULT STDMETHODCALLTYPE Unused8() override { return NotCalled("Unused8"); }
  /*  9 */ HRESULT STDMETHODCALLTYPE Unused9() override { return NotCalled("Unused9"); }
  /* 10 */ HRESULT STDMETHODCALLTYPE Unused10() override { return NotCalled("Unused10"); }
  /* 11 */ HRESULT STDMETHODCALLTYPE Unused11() override { return NotCalled("Unused11"); }
  /* 12 */ HRESULT STDMETHODCALLTYPE Unused12() override { return NotCalled("Unused12"); }
  /* 13 */ HRESULT STDMETHODCALLTYPE Unused13() override { return NotCalled("Unused13"); }
  /* 14 */ HRESULT STDMETHODCALLTYPE Unused14() override { return NotCalled("Unused14"); }
  /* 15 */ HRESULT STDMETHODCALLTYPE Unused15() override { return NotCalled("Unused15"); }
  /* 16 */ HRESULT STDMETHODCALLTYPE Unused16() override { return NotCalled("Unused16"); }
  /* 17 */ HRESULT STDMETHODCALLTYPE Unused17() override { return NotCalled("Unused17"); }
  /* 18 */ HRESULT STDMETHODCALLTYPE Unused18() override { return NotCalled("Unused18"); }
  /* 19 */ HRESULT STDMETHODCALLTYPE Unused19() override { return NotCalled("Unused19"); }
  /* 20 */ HRESULT STDMETHODCALLTYPE Unused20() override { return NotCalled("Unused20"); }
  /* 21 */ HRESULT STDMETHODCALLTYPE Unused21() override { return NotCalled("Unused21"); }
  /* 22 */ HRESULT STDMETHODCALLTYPE Unused22() override { return NotCalled("Unused22"); }
  /* 23 */ HRESULT STDMETHODCALLTYPE Unused23() override { return NotCalled("Unused23"); }
};

// Answers a single question, the active layer, from the state. The remaining slots have to exist
// because the class could not be instantiated with a pure virtual method left open.
class MapProjectImpl final : public CountedObject<IM2MapProject> {
 public:
  explicit MapProjectImpl(State& state) : CountedObject(state, ObjectKind::Service, IM2MapProject::Name) {}
  /*  1 */ HRESULT STDMETHODCALLTYPE Unused1() override { return NotCalled("Unused1"); }
  /*  2 */ HRESULT STDMETHODCALLTYPE Unused2() override { return NotCalled("Unused2"); }
  /*  3 */ HRESULT STDMETHODCALLTYPE Unused3() override { return NotCalled("Unused3"); }
  /*  4 */ HRESULT STDMETHODCALLTYPE Unused4() override { return NotCalled("Unused4"); }
  /*  5 */ HRESULT STDMETHODCALLTYPE Unused5() override { return NotCalled("Unused5"); }
  /*  6 */ HRESULT STDMETHODCALLTYPE GetActiveLayerID(TM2ID* layer) override;
  /*  7 */ HRESULT STDMETHODCALLTYPE Unused7() override { return NotCalled("Unused7"); }
  /*  8 */ HRESULT STDMETHODCALLTYPE Unused8() override { return NotCalled("Unused8"); }
  /*  9 */ HRESULT STDMETHODCALLTYPE Unused9() override { return NotCalled("Unused9"); }
};

// The service through which map objects are made, found, read and changed. Shapes travel in both
// directions as shape lists: reading makes a new list, and creating or setting accepts only a list
// made by this host. The class has no fields; the objects live in the State, addressed by
// identifier, so an unknown identifier is an ordinary failure with a text.
class MapObjectsImpl final : public CountedObject<IM2MapObjects> {
 public:
  // Only passes the state on; nothing is loaded or created here, so the service can be built
  // before the state holds any layer or object.
  explicit MapObjectsImpl(State& state) : CountedObject(state, ObjectKind::Service, IM2MapObjects::Name) {}
  /*  1 */ HRESULT STDMETHODCALLTYPE CreateContour(IM2Contour** contour) override;
  /*  2 */ HRESULT STDMETHODCALLTYPE CreateShapeList(IM2ShapeList** shapes) override;
  /*  3 */ HRESULT STDMETHODCALLTYPE CreateObject(const TM2ID* layer, IM2ShapeList* shapes,
                                                  TM2ID* newObject) override;
  /*  4 */ HRESULT STDMETHODCALLTYPE Unused4() override { return NotCalled("Unused4"); }
  /*  5 */ HRESULT STDMETHODCALLTYPE GetObjectShapes(const TM2ID* object, IM2ShapeList** shapes) override;
  /*  6 */ HRESULT STDMETHODCALLTYPE Unused6() override { return NotCalled("Unused6"); }
  /*  7 */ HRESULT STDMETHODCALLTYPE SetObjectShapes(const TM2ID* object, IM2ShapeList* shapes) override;
  /*  8 */ HRESULT STDMETHODCALLTYPE Unused8() override { return NotCalled("Unused8"); }
  /*  9 */ HRESULT STDMETHODCALLTYPE FindObjectsInRect(const TM2ID* layer, std::int32_t mask,
                                                       const TM2MapRect* rect, std::int32_t options,
                                                       IM2IDsList** objects) override;
  /* 10 */ HRESULT STDMETHODCALLTYPE Unused10() override { return NotCalled("Unused10"); }
  /* 11 */ HRESULT STDMETHODCALLTYPE Unused11() override { return NotCalled("Unused11"); }
  /* 12 */ HRESULT STDMETHODCALLTYPE Unused12() override { return NotCalled("Unused12"); }
  /* 13 */ HRESULT STDMETHODCALLTYPE Unused13() override { return NotCalled("Unused13"); }
  /* 14 */ HRESULT STDMETHODCALLTYPE Unused14() override { return NotCalled("Unused14"); }
  /* 15 */ HRESULT STDMETHODCALLTYPE Unused15() override { return NotCalled("Unused15"); }
  /* 16 */ HRESULT STDMETHODCALLTYPE Unused16() override { return NotCalled("Unused16"); }
  /* 17 */ HRESULT STDMETHODCALLTYPE Unused17() override { return NotCalled("Unused17"); }
  /* 18 */ HRESULT STDMETHODCALLTYPE ReadSemantics(const TM2ID* object, M2Bool flag,
                                                   TM2Semantics* semantics) override;
  /* 19 */ HRESULT STDMETHODCALLTYPE WriteSemantics(const TM2ID* object, M2Bool flag,
                                                    TM2Semantics* semantics) override;
  /* 20 */ HRESULT STDMETHODCALLTYPE Unused20() override { return NotCalled("Unused20"); }
  /* 21 */ HRESULT STDMETHODCALLTYPE Unused21() override { return NotCalled("Unused21"); }
  /* 22 */ HRESULT STDMETHODCALLTYPE Unused22() override { return NotCalled("Unused22"); }
  /* 23 */ HRESULT STDMETHODCALLTYPE Unused23() override { return NotCalled("Unused23"); }
  /* 24 */ HRESULT STDMETHODCALLTYPE Unused24() override { return NotCalled("Unused24"); }
  /* 25 */ HRESULT STDMETHODCALLTYPE Unused25() override { return NotCalled("Unused25"); }
};

// Stands in for the map window: it holds no picture but notes in the State what the add-on does.
// Refresh and Redraw raise counters, DrawContour appends a record, and attached editors are kept
// in a list. The selection and the transformation are read from the same State, so whoever fills
// it decides what the add-on sees.
class MapViewImpl final : public CountedObject<IM2MapView> {
 public:
  explicit MapViewImpl(State& state) : CountedObject(state, ObjectKind::Service, IM2MapView::Name) {}
  /*  1 */ HRESULT STDMETHODCALLTYPE Unused1() override { return NotCalled("Unused1"); }
  /*  2 */ HRESULT STDMETHODCALLTYPE Unused2() override { return NotCalled("Unused2"); }
  /*  3 */ HRESULT STDMETHODCALLTYPE Unused3() override { return NotCalled("Unused3"); }
  /*  4 */ HRESULT STDMETHODCALLTYPE Unused4() override { return NotCalled("Unused4"); }
  /*  5 */ HRESULT STDMETHODCALLTYPE Unused5() override { return NotCalled("Unused5"); }
  /*  6 */ HRESULT STDMETHODCALLTYPE Unused6() override { return NotCalled("Unused6"); }
  /*  7 */ HRESULT STDMETHODCALLTYPE Unused7() override { return NotCalled("Unused7"); }
  /*  8 */ HRESULT STDMETHODCALLTYPE GetSelection(IM2IDsList** selection) override;
  /*  9 */ HRESULT STDMETHODCALLTYPE Unused9() override { return NotCalled("Unused9"); }
  /* 10 */ HRESULT STDMETHODCALLTYPE Unused10() override { return NotCalled("Unused10"); }
  /* 11 */ HRESULT STDMETHODCALLTYPE Unused11() override { return NotCalled("Unused11"); }
  /* 12 */ HRESULT STDMETHODCALLTYPE Unused12() override { return NotCalled("Unused12"); }
  /* 13 */ HRESULT STDMETHODCALLTYPE Unused13() override { return NotCalled("Unused13"); }
  /* 14 */ HRESULT STDMETHODCALLTYPE Unused14() override { return NotCalled("Unused14"); }
  /* 15 */ HRESULT STDMETHODCALLTYPE Unused15() override { return NotCalled("Unused15"); }
  /* 16 */ HRESULT STDMETHODCALLTYPE Unused16() override { return NotCalled("Unused16"); }
  /* 17 */ HRESULT STDMETHODCALLTYPE AttachEditor(IM2Editor* editor) override;
  /* 18 */ HRESULT STDMETHODCALLTYPE DetachEditor(IM2Editor* editor) override;
  /* 19 */ HRESULT STDMETHODCALLTYPE Unused19() override { return NotCalled("Unused19"); }
  /* 20 */ HRESULT STDMETHODCALLTYPE Refresh() override;
  /* 21 */ HRESULT STDMETHODCALLTYPE Unused21() override { return NotCalled("Unused21"); }
  /* 22 */ HRESULT STDMETHODCALLTYPE Unused22() override { return NotCalled("Unused22"); }
  /* 23 */ HRESULT STDMETHODCALLTYPE Unused23() override { return NotCalled("Unused23"); }
  /* 24 */ HRESULT STDMETHODCALLTYPE Unused24() override { return NotCalled("Unused24"); }
  /* 25 */ HRESULT STDMETHODCALLTYPE Unused25() override { return NotCalled("Unused25"); }
  /* 26 */ HRESULT STDMETHODCALLTYPE Unused26() override { return NotCalled("Unused26"); }
  /* 27 */ HRESULT STDMETHODCALLTYPE Unused27() override { return NotCalled("Unused27"); }
  /* 28 */ HRESULT STDMETHODCALLTYPE Redraw() override;
  /* 29 */ HRESULT STDMETHODCALLTYPE Unused29() override { return NotCalled("Unused29"); }
  /* 30 */ HRESULT STDMETHODCALLTYPE Unused30() override { return NotCalled("Unused30"); }
  /* 31 */ HRESULT STDMETHODCALLTYPE DeviceToMap(std::int32_t x, std::int32_t y, TM2MapPoint* point) override;
  /* 32 */ HRESULT STDMETHODCALLTYPE Unused32() override { return NotCalled("Unused32"); }
  /* 33 */ HRESULT STDMETHODCALLTYPE Unused33() override { return NotCalled("Unused33"); }
  /* 34 */ HRESULT STDMETHODCALLTYPE Unused34() override { return NotCalled("Unused34"); }
  /* 35 */ HRESULT STDMETHODCALLTYPE Unused35() override { return NotCalled("Unused35"); }
  /* 36 */ HRESULT STDMETHODCALLTYPE Unused36() override { return NotCalled("Unused36"); }
  /* 37 */ HRESULT STDMETHODCALLTYPE Unused37() override { return NotCalled("Unused37"); }
  /* 38 */ HRESULT STDMETHODCALLTYPE Unused38() override { return NotCalled("Unused38"); }
  /* 39 */ HRESULT STDMETHODCALLTYPE DrawContour(std::int32_t code1, std::int32_t code2,
                                                 const TM2DrawStyle1* style1, const TM2DrawStyle2* style2,
                                                 IM2Contour* contour) override;
  /* 40 */ HRESULT STDMETHODCALLTYPE Unused40() override { return NotCalled("Unused40"); }
  /* 41 */ HRESULT STDMETHODCALLTYPE Unused41() override { return NotCalled("Unused41"); }
  /* 42 */ HRESULT STDMETHODCALLTYPE Unused42() override { return NotCalled("Unused42"); }
  /* 43 */ HRESULT STDMETHODCALLTYPE Unused43() override { return NotCalled("Unused43"); }
  /* 44 */ HRESULT STDMETHODCALLTYPE Unused44() override { return NotCalled("Unused44"); }
};

// Has no working slot: a call to any of the six is noted as unexpected and answered with
// E_NOTIMPL, so use of this interface shows up in the record instead of crashing on a missing
// service.
class GeometryLibImpl final : public CountedObject<IM2GeometryLib> {
 public:
  explicit GeometryLibImpl(State& state) : CountedObject(state, ObjectKind::Service, IM2GeometryLib::Name) {}
  /*  1 */ HRESULT STDMETHODCALLTYPE Unused1() override { return NotCalled("Unused1"); }
  /*  2 */ HRESULT STDMETHODCALLTYPE Unused2() override { return NotCalled("Unused2"); }
  /*  3 */ HRESULT STDMETHODCALLTYPE Unused3() override { return NotCalled("Unused3"); }
  /*  4 */ HRESULT STDMETHODCALLTYPE Unused4() override { return NotCalled("Unused4"); }
  /*  5 */ HRESULT STDMETHODCALLTYPE Unused5() override { return NotCalled("Unused5"); }
  /*  6 */ HRESULT STDMETHODCALLTYPE Unused6() override { return NotCalled("Unused6"); }
};

// Like GeometryLibImpl, it can be obtained and counted but has no working slot. Giving a slot a
// real body means replacing its NotCalled with a method that runs under Recorded.
class PreferencesImpl final : public CountedObject<IM2Preferences> {
 public:
  explicit PreferencesImpl(State& state) : CountedObject(state, ObjectKind::Service, IM2Preferences::Name) {}
  /*  1 */ HRESULT STDMETHODCALLTYPE Unused1() override { return NotCalled("Unused1"); }
  /*  2 */ HRESULT STDMETHODCALLTYPE Unused2() override { return NotCalled("Unused2"); }
  /*  3 */ HRESULT STDMETHODCALLTYPE Unused3() override { return NotCalled("Unused3"); }
};

// A list of identifiers fixed when it is made.
class IDsListImpl final : public CountedObject<IM2IDsList> {
 public:
  // Takes the identifiers by value: a caller can move a finished result in, as FindObjectsInRect
  // does, or let a copy be made, as GetSelection does. Either way the list owns them.
  IDsListImpl(State& state, std::vector<TM2ID> ids);
  /*  1 */ HRESULT STDMETHODCALLTYPE GetID(std::int32_t index, TM2ID* id) override;
  /*  2 */ HRESULT STDMETHODCALLTYPE GetCount(std::int32_t* count) override;
  /*  3 */ HRESULT STDMETHODCALLTYPE Unused3() override { return NotCalled("Unused3"); }
  /*  4 */ HRESULT STDMETHODCALLTYPE Unused4() override { return NotCalled("Unused4"); }
  /*  5 */ HRESULT STDMETHODCALLTYPE Unused5() override { return NotCalled("Unused5"); }
  /*  6 */ HRESULT STDMETHODCALLTYPE Unused6() override { return NotCalled("Unused6"); }
  // Swapping with an empty temporary gives the memory back at once, whereas clear would keep the
  // capacity. The list is valid but empty afterwards.
  void DropData() override { std::vector<TM2ID>().swap(ids_); }

 private:
  // Not changed by the interface's methods, so an index stays valid from GetCount to GetID.
  std::vector<TM2ID> ids_;
};

// A growing list of pairs, contour data and style, that share one index: GetContour and GetStyleID
// for the same number belong together. It is the carrier between contours and map objects: filled
// by AddShape or by GetObjectShapes, and read by CreateObject and SetObjectShapes. Nothing done to
// a list changes an object until one of those two calls takes it.
class ShapeListImpl final : public CountedObject<IM2ShapeList> {
 public:
  // CreateShapeList passes an empty vector, GetObjectShapes a filled one. The pointers to contour
  // data inside are shared, not copied.
  ShapeListImpl(State& state, std::vector<ListShape> shapes);
  /*  1 */ HRESULT STDMETHODCALLTYPE Unused1() override { return NotCalled("Unused1"); }
  /*  2 */ HRESULT STDMETHODCALLTYPE AddShape(IM2Contour* contour, const TM2ID* style) override;
  /*  3 */ HRESULT STDMETHODCALLTYPE Unused3() override { return NotCalled("Unused3"); }
  /*  4 */ HRESULT STDMETHODCALLTYPE Unused4() override { return NotCalled("Unused4"); }
  /*  5 */ HRESULT STDMETHODCALLTYPE GetCount(std::int32_t* count) override;
  /*  6 */ HRESULT STDMETHODCALLTYPE GetContour(std::int32_t index, IM2Contour** contour) override;
  /*  7 */ HRESULT STDMETHODCALLTYPE GetStyleID(std::int32_t index, TM2ID* style) override;
  /*  8 */ HRESULT STDMETHODCALLTYPE Unused8() override { return NotCalled("Unused8"); }
  // Frees the vector's memory as in IDsListImpl and with it this list's hold on the contour data.
  // Data that a contour still shares lives on.
  void DropData() override { std::vector<ListShape>().swap(shapes_); }

  // For the host's own code, which gets here through FindOwn. The reference points into the list,
  // so it must not be kept across AddShape or DropData.
  const std::vector<ListShape>& Shapes() const { return shapes_; }

 private:
  // Each entry points to ContourData that the original contour and any views from GetContour may
  // be changing as well.
  std::vector<ListShape> shapes_;
};

// A view onto contour data that it may share with shape lists and other contours; it has
// its own walking position.
class ContourImpl final : public CountedObject<IM2Contour> {
 public:
  // Takes shared data, which the point methods follow without a null check, so a null pointer must
  // not be passed. The walk starts at the first point even when the data has been walked through
  // another view.
  ContourImpl(State& state, std::shared_ptr<ContourData> data);
  /*  1 */ HRESULT STDMETHODCALLTYPE Unused1() override { return NotCalled("Unused1"); }
  /*  2 */ HRESULT STDMETHODCALLTYPE GetFirstPoint(TM2Point* point) override;
  /*  3 */ HRESULT STDMETHODCALLTYPE GetNextPoint(TM2Point* point) override;
  /*  4 */ HRESULT STDMETHODCALLTYPE AddPoint(const TM2Point* point) override;
  /*  5 */ HRESULT STDMETHODCALLTYPE Unused5() override { return NotCalled("Unused5"); }
  /*  6 */ HRESULT STDMETHODCALLTYPE Unused6() override { return NotCalled("Unused6"); }
  /*  7 */ HRESULT STDMETHODCALLTYPE Unused7() override { return NotCalled("Unused7"); }
  /*  8 */ HRESULT STDMETHODCALLTYPE GetPoint(std::int32_t index, TM2Point* point) override;
  /*  9 */ HRESULT STDMETHODCALLTYPE GetPointCount(std::int32_t* count) override;
  /* 10 */ HRESULT STDMETHODCALLTYPE Unused10() override { return NotCalled("Unused10"); }
  // Lets go of this view's share only; lists and other views keep theirs. From then on data_ is
  // null, so the point methods must not reach their bodies afterwards.
  void DropData() override { data_.reset(); }

  // Returns the pointer itself so that the caller can choose: AddShape copies it and shares the
  // live data, while DrawContour calls Share on it and keeps only that result.
  const std::shared_ptr<ContourData>& Data() const { return data_; }

 private:
  // The common end of GetFirstPoint and the recorded GetNextPoint: gives the point at next_ and
  // steps on, or answers S_FALSE at the end. The callers have checked the pointer for null.
  HRESULT Walk(CallRecord& call, TM2Point* point);
  // Kept out of line so that the lambdas and the record do not burden the quick path in
  // GetNextPoint. It must give the same result as that path for a valid call, since the state of
  // the host decides which of the two runs.
  [[gnu::noinline]] HRESULT RecordedGetNextPoint(TM2Point* point);
  // Does the same append as the quick path in AddPoint; a change to how points are added has to be
  // made in both.
  [[gnu::noinline]] HRESULT RecordedAddPoint(const TM2Point* point);
  // Besides serving valid calls on a host that is not quiet, this is where a null pointer or an
  // index out of range gets its failure answer.
  [[gnu::noinline]] HRESULT RecordedGetPoint(std::int32_t index, TM2Point* point);

  // Shared ownership keeps the points alive for whichever of the contour and the lists lasts
  // longest, so the add-on may release a contour right after AddShape.
  std::shared_ptr<ContourData> data_;
  // Belongs to the view and not to the data, so two contours over the same points walk
  // independently. It ranges from 0 to the number of points, where the latter means the walk is
  // over; adding points does not change it.
  std::size_t next_ = 0;  // the point that GetNextPoint gives
};

// Holds the host object and the services as members of one allocation, so they are built and
// destroyed together and not one by one when their reference counts fall. The State owns the set,
// and the members refer back to that State.
struct ServiceSet {
  // Each constructor registers its object with the state, so the state must be ready for that
  // before the set is made. Members are built in the order of their declaration below, and the
  // list here follows it.
  explicit ServiceSet(State& state)
      : Root(state),
        ErrorInfo(state),
        AddOnManager(state),
        GISDatabase(state),
        MapProject(state),
        MapObjects(state),
        MapView(state),
        GeometryLib(state),
        Preferences(state) {}

  // The service that the host object answers for an identifier, or null.
  IUnknown* For(const IID& iid);

  // Declared first, so it is built before the services and destroyed after them. For does not list
  // it: the host object answers IUnknown with itself.
  HostObjectImpl Root;
  // To add a service, declare a member here, initialise it in the constructor and enter it at the
  // same position in both arrays of For.
  ErrorInfoImpl ErrorInfo;
  AddOnManagerImpl AddOnManager;
  GISDatabaseImpl GISDatabase;
  MapProjectImpl MapProject;
  MapObjectsImpl MapObjects;
  MapViewImpl MapView;
  GeometryLibImpl GeometryLib;
  PreferencesImpl Preferences;
};

// A new state with its host object and services, which register with it once the rest of it
// exists. It holds nothing yet: its first Retain is the caller's.
State* NewState();

}  // namespace refhost
