// The reference host's state behind the Host facade: the map, the view, the error pair, the
// journal, the injected faults and the accounting of every object handed out. Internal to
// the reference host.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <new>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "host/M2Interfaces.h"
#include "host/M2Records.h"
#include "platform/InterfacePtr.h"
#include "refhost/MapTypes.h"

namespace refhost {

using PointVector = std::vector<TM2Point>;
using SharedPoints = std::shared_ptr<const PointVector>;

// The points of one contour as contour objects and shape lists see them. The points are
// shared with the map and with other contours until someone writes: a write to shared points
// copies them first, so reading a map object costs no copy.
class ContourData {
 public:
  ContourData() : points_(std::make_shared<PointVector>()) {}
  // Only ever writes to the points after copying them, while they are shared.
  explicit ContourData(SharedPoints points)
      : points_(std::const_pointer_cast<PointVector>(std::move(points))) {}

  const PointVector& Points() const { return *points_; }
  SharedPoints Share() const { return points_; }
  PointVector& Writable() {
    if (points_.use_count() > 1) points_ = std::make_shared<PointVector>(*points_);
    return *points_;
  }

 private:
  std::shared_ptr<PointVector> points_;
};

// A shape in a shape list: the list shares the contour with every contour object on it.
struct ListShape {
  std::shared_ptr<ContourData> Contour;
  TM2ID Style;
};

// A shape of a map object.
struct StoredShape {
  SharedPoints Points;
  TM2ID Style;
};

struct MapEntry {
  TM2ID ID;
  std::string Layer;
  std::vector<StoredShape> Shapes;
  std::shared_ptr<const Attributes> Data;
  // Where Data stands among the semantics values given out, once one was given for it
  // (State::SemanticsValue): reading the object again gives the same value.
  mutable std::uint32_t SemanticsIndex = UINT32_MAX;

  // The bounding box of all points, worked out when first asked for after a change.
  bool Meets(const TM2MapRect& rect) const;
  void ShapesChanged() { boundsKnown_ = false; }

 private:
  mutable bool boundsKnown_ = false;
  mutable bool hasPoints_ = false;
  mutable TM2MapRect bounds_{};
};

struct Drawing {
  std::int32_t Code1;
  std::int32_t Code2;
  TM2DrawStyle1 Style1;
  TM2DrawStyle2 Style2;
  SharedPoints Points;
  int RedrawsBefore;
};

enum class ObjectKind { HostObject, Service, IDsList, ShapeList, Contour };

class State;

// Accounting of one COM object that the host hands out. Objects made on demand retire at
// count 0: they drop their data at once and their small shell waits among the last released
// objects, so that a late call or release is reported instead of touching freed memory.
class ObjectBase {
 public:
  // `name` is a literal: "IM2Contour"; an object made on demand adds its serial to it.
  ObjectBase(State& state, ObjectKind kind, const char* name);
  virtual ~ObjectBase() = default;
  ObjectBase(const ObjectBase&) = delete;
  ObjectBase& operator=(const ObjectBase&) = delete;

  ObjectKind Kind() const { return kind_; }
  std::string Name() const;                             // "IM2Contour#3"
  const char* Interface() const { return interface_; }  // "IM2Contour"
  // The error service: the add-on reads a failure's text there and reports through it, so its
  // calls are not counted, and it answers even when memory has run out (CallRecord).
  bool IsErrorService() const { return errorService_; }
  bool CountsCalls() const { return !errorService_; }
  int Count() const { return count_; }
  bool Retired() const { return retired_; }
  const void* Identity() const { return identity_; }
  State& HostState() const { return state_; }

  // What the object refers to; dropped when it retires.
  virtual void DropData() {}

 protected:
  void Register(const void* identity, const char* interfaceName);
  // Never throw: the add-on's destructors and its unwinding after a failure release.
  ULONG CountedAddRef() noexcept;
  ULONG CountedRelease() noexcept;

 private:
  friend class State;
  State& state_;
  ObjectKind kind_;
  const char* name_;
  int serial_ = 0;  // of an object made on demand
  const char* interface_ = "";
  bool errorService_ = false;
  const void* identity_ = nullptr;
  std::uint64_t order_ = 0;  // creation order
  int count_ = 0;
  bool retired_ = false;
};

// The arguments of a call as journal text: `name=value, name=value`.
class ArgText {
 public:
  explicit ArgText(const State& state) : state_(state) {}
  ArgText& operator()(const char* name, std::int32_t value);
  ArgText& operator()(const char* name, const TM2ID* id);
  ArgText& operator()(const char* name, const TM2ErrorText* text);
  ArgText& operator()(const char* name, const TM2Point* point);
  ArgText& operator()(const char* name, const TM2MapRect* rect);
  ArgText& operator()(const char* name, const TM2Semantics* semantics);
  ArgText& operator()(const char* name, const IUnknown* object);
  ArgText& Given(const char* name, const void* record);  // a record: "null" or "given"
  ArgText& Text(const char* name, std::string_view text);
  std::string Take() { return std::move(text_); }

 private:
  void Name(const char* name);
  const State& state_;
  std::string text_;
};

struct FaultRule {
  std::string Method;
  bool Every;     // fails every call, or only
  int Remaining;  // the call that brings this to 0
  HRESULT Result;
  std::string Source;
  std::string Message;
};

// A failure of the counted call with the number At, and with AndLater of every one after it.
struct NumberedFault {
  int At;
  bool AndLater;
  HRESULT Result;
  std::string Source;
  std::string Message;
};

struct ServiceSet;

// The host object and the services. The state owns them but does not know them: the objects
// above it make them (NewState) and say how they go.
using OwnedServices = std::unique_ptr<ServiceSet, void (*)(ServiceSet*)>;

class State {
 public:
  State();
  ~State();

  // The state lives while the Host lives and while any of its objects is referenced.
  void Retain() { ++holds_; }
  void Drop() {
    if (--holds_ == 0) delete this;
  }

  // --- accounting ---
  void Register(ObjectBase& object);
  void Retire(ObjectBase& object) noexcept;
  // A fault of the caller's on the object: its name, ".method" when one is given, and what
  // happened. Never throws, as AddRef and Release must not: when memory has run out, the fault
  // is counted without its text.
  void ReferenceFault(const ObjectBase& object, std::string_view method, std::string_view what) noexcept;
  std::vector<std::string> ReferenceFaults() const;
  std::vector<std::pair<std::string, int>> HeldReferences() const;
  int NextSerial(ObjectKind kind) { return ++serials_[static_cast<int>(kind)]; }
  std::uint64_t NextOrder() { return ++lastOrder_; }
  // Our own object of type T behind an interface pointer, or null for a foreign or dead one.
  template <class T>
  T* FindOwn(const void* pointer, ObjectKind kind) const {
    const auto it = live_.find(pointer);
    return it != live_.end() && it->second->Kind() == kind ? static_cast<T*>(it->second) : nullptr;
  }
  std::string Describe(const void* pointer) const;

  // --- journal ---
  bool Journalling() const { return journalling_; }
  void SetJournalling(bool on) {
    journalling_ = on;
    NoteQuiet();
  }
  std::size_t Record(Call call);  // its index
  void SetResult(std::size_t entry, std::uint64_t generation, HRESULT result);
  std::uint64_t JournalGeneration() const { return journalGeneration_; }
  const std::vector<Call>& Journal() const { return journal_; }
  void ClearJournal();
  void RecordUnexpected(std::string name) { unexpected_.push_back(std::move(name)); }
  const std::vector<std::string>& Unexpected() const { return unexpected_; }

  // --- faults ---
  bool HasFaults() const { return !faults_.empty(); }
  // No fault of any kind is injected: a call is then only counted.
  bool Undisturbed() const { return !numberedFault_ && faults_.empty(); }
  // No journal and no fault: a call that the host answers at once needs no record.
  bool Quiet() const { return quiet_; }
  void CountCall() { ++countedCalls_; }
  void AddFault(FaultRule rule) {
    faults_.push_back(std::move(rule));
    NoteQuiet();
  }
  void ClearFaults() {
    faults_.clear();
    numberedFault_.reset();
    NoteQuiet();
  }
  void ResetCallCount() { countedCalls_ = 0; }
  int CallCount() const { return countedCalls_; }
  void SetNumberedFault(NumberedFault fault) {
    numberedFault_ = std::move(fault);
    NoteQuiet();
  }
  // Counts a call; true when the numbered fault fires for it: `result` is its answer, and its
  // texts are in place.
  bool CountedCallFails(HRESULT& result);
  // Counts the call against every rule for the method. True when one fires: `result` is its
  // answer, and its texts are in place.
  bool InjectedFault(std::string_view interfaceName, std::string_view method, HRESULT& result);

  // --- the error pair ---
  const ErrorPair& Error() const { return error_; }
  // Each text cut to the 255 characters of the error service's records. Never throws: the pair
  // keeps room for the longest texts, so that an answer of a host method whose memory has run
  // out can still say so.
  void PutError(std::string_view source, std::string_view message) noexcept;

  // --- the times that memory ran out in the host's own work: calls answered E_OUTOFMEMORY
  // (AnswerCurrentException), and calls of the error service answered without their journal
  // entry (CallRecord) ---
  void CountOutOfMemory() noexcept { ++outOfMemory_; }
  int OutOfMemoryCount() const { return outOfMemory_; }

  // --- the map ---
  std::vector<std::string> Layers;
  std::string ActiveLayer{kDefaultLayer};
  std::vector<TM2ID> Selection;
  bool HasLayer(std::string_view id) const;
  MapEntry* FindObject(std::string_view id);
  const MapEntry* FindObject(std::string_view id) const;
  MapEntry& NewObject(std::string layer);
  // The object that a CreateObject call makes, with its shapes, counted in Created. When memory
  // runs out on the way, the map and the counts are left as they were.
  MapEntry& NewCreatedObject(std::string layer, std::vector<StoredShape> shapes);
  const std::vector<MapEntry>& Objects() const { return objects_; }
  // The whole map at once, numbered as NewObject numbers; the counts of writes start afresh.
  void ReplaceObjects(std::vector<MapEntry> objects);

  // --- successful SetObjectShapes and CreateObject calls, per object, journal or not ---
  using WriteCounts = std::vector<std::pair<std::string, int>>;
  // Counted before the write, which cannot fail then: a count that cannot be kept leaves the
  // counts as they were.
  void CountWritten(const MapEntry& entry);
  WriteCounts Written;  // SetObjectShapes, in the order of each object's first
  WriteCounts Created;  // CreateObject, each object once
  void ClearWrites() {
    Written.clear();
    Created.clear();
    writtenIndex_.clear();
  }

  // --- semantics values: each stands for a snapshot of one object's attribute data ---
  // The value for the entry's data as it is now: one value for each data an object had when
  // read, however often it was read.
  TM2Semantics SemanticsValue(const MapEntry& entry);
  std::shared_ptr<const Attributes> SemanticsData(const TM2Semantics& value) const;

  // --- the view ---
  ViewTransform Transform;
  HWND MainWindow = nullptr;
  int Redraws = 0;
  int Refreshes = 0;
  std::vector<Drawing> Drawings;
  std::vector<platform::InterfacePtr<IM2Editor>> Editors;
  std::vector<IID> Withheld;

  const std::shared_ptr<const Attributes> NoData = std::make_shared<const Attributes>();

  // Given once, by the code that made the state, when the rest of the state exists.
  void SetServices(OwnedServices services) { services_ = std::move(services); }
  ServiceSet& Services() { return *services_; }

 private:
  int holds_ = 0;

  std::unordered_map<const void*, ObjectBase*> live_;
  // The shells of the last released objects, oldest first from nextRetired_ on: of a fixed
  // size, so that a release never allocates.
  std::vector<std::unique_ptr<ObjectBase>> retired_;
  std::size_t nextRetired_ = 0;
  std::vector<std::string> referenceFaults_;
  int untoldReferenceFaults_ = 0;  // those whose text could not be kept

  ErrorPair error_;
  int outOfMemory_ = 0;
  int serials_[5] = {};
  std::uint64_t lastOrder_ = 0;

  void NoteQuiet() { quiet_ = !journalling_ && Undisturbed(); }

  bool journalling_ = true;
  bool quiet_ = false;
  std::vector<Call> journal_;
  std::uint64_t journalGeneration_ = 0;
  std::vector<std::string> unexpected_;

  std::vector<FaultRule> faults_;
  int countedCalls_ = 0;
  std::optional<NumberedFault> numberedFault_;

  std::vector<MapEntry> objects_;
  std::vector<std::uint32_t> writtenIndex_;  // per object: 1 + its place in Written, or 0

  std::uint32_t stamp_;  // tells this host's semantics values from another's
  std::vector<std::shared_ptr<const Attributes>> semantics_;

  // Last: the services register with the members above when they are made, and go first.
  OwnedServices services_{nullptr, nullptr};
};

// True when a call of the add-on into the object needs no record: the host is quiet and the
// object not released. Only for a call that is sure to succeed, which CountCallOf then
// counts: a failure needs its record for the error service.
[[gnu::always_inline]] inline bool QuietCall(const ObjectBase& object) {
  return object.HostState().Quiet() && !object.Retired();
}
// Counts a call that no fault answers, recorded or not (the error service's are not counted).
[[gnu::always_inline]] inline void CountCallOf(const ObjectBase& object) {
  if (object.CountsCalls()) object.HostState().CountCall();
}

// One call of the add-on into a host object: journals it, answers it at once when the object
// is already released or a fault is injected, and records the final result. Made before the
// call is opened, so that the barrier (Recorded) can still give a failure to the call's journal
// entry.
class CallRecord {
 public:
  explicit CallRecord(ObjectBase& object) noexcept
      : state_(object.HostState()), interface_(object.Interface()) {}

  // Inline whole, with the journal and the screening out of line: the common case is millions
  // of point calls in a run of a large map, with no journal and no fault.
  template <class WriteArgs>
  [[gnu::always_inline]] void Open(ObjectBase& object, const char* method, WriteArgs&& writeArgs) {
    if (state_.Journalling()) [[unlikely]] {
      try {
        ArgText args(state_);
        writeArgs(args);
        Journal(object, method, args.Take());
      } catch (const std::bad_alloc&) {
        // Any other call then fails for want of memory (Barrier); the error service, through
        // which that failure is told, answers all the same.
        if (!object.IsErrorService()) throw;
        state_.CountOutOfMemory();
      }
    }
    if (object.Retired() || !state_.Undisturbed()) [[unlikely]] {
      Screen(object, method);
      return;
    }
    CountCallOf(object);
  }

  // True when the call has been answered already; Result() then is the answer.
  bool Stopped() const { return stopped_; }
  HRESULT Result() const { return early_; }

  HRESULT Return(HRESULT result) {
    if (entry_ != static_cast<std::size_t>(-1)) state_.SetResult(entry_, generation_, result);
    return result;
  }
  // A failure of the host's own, with its text in the error service.
  HRESULT Fail(HRESULT result, std::string_view message);
  HRESULT NullPointer() { return Fail(E_POINTER, "A required pointer argument is null"); }

 private:
  void Journal(const ObjectBase& object, const char* method, std::string args);
  void Screen(ObjectBase& object, const char* method);

  State& state_;
  const char* interface_;
  std::size_t entry_ = static_cast<std::size_t>(-1);
  std::uint64_t generation_ = 0;
  bool stopped_ = false;
  HRESULT early_ = S_OK;
};

}  // namespace refhost
