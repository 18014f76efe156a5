// The reference host: an in-memory implementation of the host's side of the contract, used
// by every test of the add-on. It hands out the host object with its eight services, keeps a
// small map (layers, objects made of shapes, attribute data, a selection), records every call
// the add-on makes, can make chosen calls fail, and counts every reference it hands out.
//
// All texts are Windows-1251 bytes, as they cross the boundary.
//
// How the map behaves where the contract leaves it open:
// - Object IDs are decimal numbers as text, "1" upwards, in creation order.
// - A shape list holds its contours themselves: a point added to a contour after AddShape,
//   or to a contour that GetContour returned, is in the list. The map takes the points as
//   they are at CreateObject or SetObjectShapes, so later writes never reach it.
// - FindObjectsInRect finds an object when the bounding box of all its points, of every
//   kind, meets the rectangle; touching counts. An object without points is never found.
// - A failure of the host's own (unknown object, layer or index, a list, contour or
//   semantics value it did not make) answers E_INVALIDARG, null pointers E_POINTER; both
//   put a text into the error service, with the interface name as its source. The error
//   service itself and QueryInterface answer E_POINTER without a text.
// - No exception leaves a method that the add-on calls. A method whose memory runs out answers
//   E_OUTOFMEMORY with "Недостаточно памяти" in the error service (as Windows-1251), any other
//   exception E_FAIL with its message, both with the interface name as the source; out
//   pointers stay null, and the map is left as it was. The error service answers even then,
//   without its journal entry when that cannot be kept.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "host/M2Interfaces.h"
#include "host/M2Records.h"
#include "platform/InterfacePtr.h"
#include "platform/com.h"
#include "refhost/MapTypes.h"

namespace refhost {

class State;

class Host {
 public:
  Host();
  ~Host();
  Host(const Host&) = delete;
  Host& operator=(const Host&) = delete;

  // --- what the add-on is given; no reference added ---

  IUnknown* HostObject();     // the object handed to IM2AddOn::Attach
  IM2ErrorInfo* ErrorInfo();  // the error service

  // Any of the eight services that the host object answers.
  template <class I>
  I* Service() {
    return static_cast<I*>(ServiceFor(I::Iid));
  }

  // The host object answers E_NOINTERFACE for this identifier from now on.
  void Withhold(const IID& iid);

  // --- the error service ---

  void SetError(std::string_view source, std::string_view message);  // as if the host set it
  ErrorPair Error() const;

  // The times that memory ran out in the host's own work since the host's creation: calls
  // answered E_OUTOFMEMORY, and calls of the error service answered without their journal entry.
  // How the host's user learns that a failure the add-on reported was that.
  int OutOfMemoryCount() const;

  // --- fault injection, for methods named "Interface.Method" ("Host.QueryInterface" too) ---

  // The k-th call (1-based, counted from now), or every call, fails with `result`. Before it
  // fails, (source, message) goes into the error service, unless both are empty: then the
  // service keeps what it holds.
  void FailCall(std::string_view method, int k, HRESULT result, std::string_view source = {},
                std::string_view message = {});
  void FailEvery(std::string_view method, HRESULT result, std::string_view source = {},
                 std::string_view message = {});
  void ClearFaults();

  // Every call of the add-on into the host is counted, but those to the error service: a
  // failure's text is read from there, and a report goes there. The count starts at the
  // host's creation and again at each ResetCallCount.
  void ResetCallCount();
  int CallCount() const;
  // The n-th counted call from now (1-based) fails with `result`, and with `andLater` every
  // counted call after it as well, until ClearFaults; (source, message) goes into the error
  // service before each failure.
  void FailFromCall(int n, bool andLater, HRESULT result, std::string_view source, std::string_view message);

  // --- the journal of the add-on's calls, AddRef and Release left out ---

  const std::vector<Call>& Journal() const;
  std::vector<std::string> JournalNames() const;
  void ClearJournal();
  void SetJournalling(bool on);  // off for benchmarks; unexpected calls are kept all the same
  bool Journalling() const;

  // What the add-on wrote to the map, kept with the journal on or off, cheaply enough for a
  // run over millions of points: per object ID, the number of successful SetObjectShapes
  // calls, in the order of each object's first; and the objects that successful CreateObject
  // calls made, in creation order, each with 1. Since the host's creation or ClearWrites.
  std::vector<std::pair<std::string, int>> WrittenObjects() const;
  std::vector<std::pair<std::string, int>> CreatedObjects() const;
  void ClearWrites();

  // Calls of methods that the add-on never calls: placeholder slots, and every method of
  // IM2GISDatabase, IM2GeometryLib and IM2Preferences. They answer E_NOTIMPL.
  std::vector<std::string> Unexpected() const;

  // --- reference accounting over every object the host handed out ---

  // Objects whose count is not 0, in creation order: services by interface name
  // ("IM2MapView"), objects made on demand with a serial ("IM2Contour#3"), the host object
  // as "Host".
  std::vector<std::pair<std::string, int>> HeldReferences() const;
  // Releases below 0 and calls on objects after their last release: faults of the caller.
  std::vector<std::string> ReferenceFaults() const;
  // No reference held and no reference fault.
  bool AllReleased() const;
  // The held references and the reference faults as one line, for test messages.
  std::string HeldReferencesText() const;

  // The references that the host holds to the add-on's objects: attached editors.
  std::vector<std::pair<std::string, int>> HeldAddOnReferences() const;
  void DetachAllEditors();

  // --- the map ---

  void AddLayer(std::string_view id);  // an identifier of at most 15 characters
  bool HasLayer(std::string_view id) const;
  void SetActiveLayer(std::string_view id);  // need not exist: CreateObject then fails
  std::string ActiveLayer() const;
  std::string AddObject(std::string_view layer, std::vector<Shape> shapes, Attributes data = {});
  void SetAttributes(std::string_view object, Attributes data);
  bool HasObject(std::string_view id) const;
  MapObject Object(std::string_view id) const;      // throws std::out_of_range for an unknown ID
  std::vector<std::string> ObjectIDs() const;       // in creation order
  std::vector<SharedObject> SharedObjects() const;  // every object, in creation order
  // Puts back a map that SharedObjects gave: its objects replace the map's, so that objects
  // made since are gone and changed ones are as they were. The objects must be numbered
  // "1" upwards in order, as the map numbers them; their layers are added where missing.
  // The counts of writes start afresh. Throws std::invalid_argument otherwise, leaving the
  // map as it was.
  void RestoreObjects(const std::vector<SharedObject>& objects);
  void SetSelection(std::vector<std::string> ids);  // IDs need not exist

  // --- the map view ---

  void SetTransform(const ViewTransform& transform);
  ViewTransform Transform() const;
  void SetMainWindow(HWND window);
  int RedrawCount() const;
  int RefreshCount() const;
  std::vector<DrawnContour> DrawnContours() const;  // every DrawContour call, in order
  std::size_t DrawnContourCount() const;            // their number, without copying them
  std::vector<DrawnContour> ShownContours() const;  // those drawn since the last Redraw

  // --- the attached editors; calls go to the one attached last ---

  std::size_t EditorCount() const;
  IM2Editor* Editor() const;  // the one attached last, or null; no reference added
  // E_UNEXPECTED when no editor is attached.
  HRESULT GetFlags(std::int32_t& flags);
  HRESULT MouseDown(std::int32_t button, std::int32_t shift, TPoint point);
  HRESULT MouseMove(std::int32_t shift, TPoint point);
  HRESULT MouseUp(std::int32_t button, std::int32_t shift, TPoint point);
  HRESULT GetContextMacros(TPoint point, platform::InterfacePtr<IM2ContextMacroAttrsList>& list);
  HRESULT ExecuteContextMacro(std::int32_t id, std::int32_t param);

 private:
  void* ServiceFor(const IID& iid);

  State* state_;  // lives on while any of its objects is still referenced
};

}  // namespace refhost
