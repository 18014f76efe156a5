/*
 * Holds what all objects of one reference host share: their registration and reference counts, the
 * journal, planned faults, the error text, the map's objects and the semantics values given out.
 * For a call from the add-on, CallRecord writes the journal entry and screens the call, which may
 * end it early with a planned failure. Each object with a count above 0 keeps the State alive, so
 * the last release can free everything. Bookkeeping that must work when memory has run out avoids
 * allocating or catches the failure.
 */
#include "refhost/State.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstring>
#include <initializer_list>
#include <utility>

#include "refhost/ShortestDecimal.h"

namespace refhost {

namespace {

// Released objects whose shells are kept to catch late calls; older ones are freed.
constexpr std::size_t kKeptRetired = 1024;

// These kinds get a serial number in their name and are retired at their last release. Any other
// kind may fall to 0 and be taken again.
bool MadeOnDemand(ObjectKind kind) {
  return kind == ObjectKind::IDsList || kind == ObjectKind::ShapeList || kind == ObjectKind::Contour;
}

// Appends rather than chains of +, which GCC 12 misreads as overlapping copies (-Wrestrict).
std::string Quoted(std::string_view text) {
  std::string quoted;
  quoted.reserve(text.size() + 2);
  quoted += '"';
  quoted += text;
  quoted += '"';
  return quoted;
}

std::string Joined(std::initializer_list<std::string> parts) {
  std::string text = "(";
  for (const auto& part : parts) {
    // A size above 1 means that something already follows the bracket, so "1" and "2" give "(1,
    // 2)" and no parts give "()".
    if (text.size() > 1) text += ", ";
    text += part;
  }
  text += ')';
  return text;
}

// Compares without building the joined name. The length test comes first: it keeps the index of
// the dot in range and stops the two parts from overlapping. "Host.QueryInterface" has 19
// characters, 4 + 1 + 14.
bool IsMethod(std::string_view name, std::string_view interfaceName, std::string_view method) {
  return name.size() == interfaceName.size() + 1 + method.size() && name.starts_with(interfaceName) &&
         name[interfaceName.size()] == '.' && name.ends_with(method);
}

}  // namespace

// --- MapEntry ---

bool MapEntry::Meets(const TM2MapRect& rect) const {
  // The box is worked out at the first question and then kept, so that later searches skip the
  // points. It is right only while Shapes stays as it was.
  if (!boundsKnown_) {
    // Plain doubles: the records are packed, and std::min would bind references to them.
    double minX = 0, minY = 0, maxX = 0, maxY = 0;
    hasPoints_ = false;
    for (const auto& shape : Shapes) {
      for (const auto& point : *shape.Points) {
        const double x = point.X, y = point.Y;
        // The first point sets all four sides. Starting from the zeros instead would stretch the
        // box to the origin: (5, 5) and (7, 9) must give 5 to 7 by 5 to 9.
        if (!hasPoints_) {
          minX = maxX = x;
          minY = maxY = y;
          hasPoints_ = true;
        }
        minX = std::min(minX, x);
        minY = std::min(minY, y);
        maxX = std::max(maxX, x);
        maxY = std::max(maxY, y);
      }
    }
    bounds_ = {minX, minY, maxX, maxY};
    boundsKnown_ = true;
  }
  // Equal sides count as meeting, so a box ending at X = 7 meets a rectangle starting there.
  // Without points the zero box must not be compared.
  return hasPoints_ && bounds_.MinX <= rect.MaxX && bounds_.MaxX >= rect.MinX && bounds_.MinY <= rect.MaxY &&
         bounds_.MaxY >= rect.MinY;
}

// --- ObjectBase ---

ObjectBase::ObjectBase(State& state, ObjectKind kind, const char* name)
    : state_(state), kind_(kind), name_(name), serial_(MadeOnDemand(kind) ? state.NextSerial(kind) : 0) {}

// Put together when asked for (a report, the journal): a run makes millions of these objects.
std::string ObjectBase::Name() const { return serial_ ? name_ + ('#' + std::to_string(serial_)) : name_; }

// Must run before the object is handed out: `identity` is the address by which Describe recognises
// it in arguments, and the order number sorts the reports.
void ObjectBase::Register(const void* identity, const char* interfaceName) {
  identity_ = identity;
  interface_ = interfaceName;
  errorService_ = std::string_view(interfaceName) == IM2ErrorInfo::Name;
  order_ = state_.NextOrder();
  state_.Register(*this);
}

ULONG ObjectBase::CountedAddRef() noexcept {
  if (retired_) {
    state_.ReferenceFault(*this, {}, ": AddRef after its last Release");
    return 0;
  }
  // Only the step from 0 to 1 retains the state, so an object holds one reference to it however
  // high its own count is. CountedRelease gives it back at 0.
  if (count_++ == 0) state_.Retain();
  return static_cast<ULONG>(count_);
}

ULONG ObjectBase::CountedRelease() noexcept {
  // Caught before the decrement, so the count never goes below 0. From a count of 2, an on-demand
  // object answers 1, then 0 and is retired; a third Release lands here.
  if (retired_ || count_ == 0) {
    state_.ReferenceFault(*this, {}, ": Release without a reference left");
    return 0;
  }
  if (--count_ > 0) return static_cast<ULONG>(count_);
  // Taken into a local so that the last steps do not depend on this object's members.
  State& state = state_;
  // Retire writes into the state and so must come before Drop.
  if (MadeOnDemand(kind_)) state.Retire(*this);
  state.Drop();  // may free the state, and this object with it
  return 0;
}

// --- ArgText ---

void ArgText::Name(const char* name) {
  // Separates every argument but the first, so chained calls give "button=1, shift=0".
  if (!text_.empty()) text_ += ", ";
  text_ += name;
  text_ += '=';
}

ArgText& ArgText::operator()(const char* name, std::int32_t value) {
  Name(name);
  text_ += std::to_string(value);
  return *this;
}

// A null pointer is written without quotes, so it cannot be confused with an ID whose text is
// null.
ArgText& ArgText::operator()(const char* name, const TM2ID* id) {
  Name(name);
  text_ += id ? Quoted(id->Text()) : "null";
  return *this;
}

ArgText& ArgText::operator()(const char* name, const TM2ErrorText* text) {
  Name(name);
  text_ += text ? Quoted(text->Text()) : "null";
  return *this;
}

// Gives, for example, "point=(kind 1, 12.5, -4)".
ArgText& ArgText::operator()(const char* name, const TM2Point* point) {
  Name(name);
  text_ += point ? Joined({"kind " + std::to_string(point->Kind), ShortestDecimal(point->X),
                           ShortestDecimal(point->Y)})
                 : "null";
  return *this;
}

ArgText& ArgText::operator()(const char* name, const TM2MapRect* rect) {
  Name(name);
  text_ += rect ? Joined({ShortestDecimal(rect->MinX), ShortestDecimal(rect->MinY),
                          ShortestDecimal(rect->MaxX), ShortestDecimal(rect->MaxY)})
                : "null";
  return *this;
}

ArgText& ArgText::operator()(const char* name, const TM2Semantics* semantics) {
  Name(name);
  if (!semantics) {
    text_ += "null";
    return *this;
  }
  for (const std::uint8_t byte : semantics->Bytes) {
    // Two hex digits and the terminator; a byte of 10 becomes "0A".
    char hex[3];
    std::snprintf(hex, sizeof hex, "%02X", byte);
    text_ += hex;
  }
  return *this;
}

// Writes the object's name instead of its address, so the journal does not change with where
// objects happen to lie in memory.
ArgText& ArgText::operator()(const char* name, const IUnknown* object) {
  Name(name);
  text_ += state_.Describe(object);
  return *this;
}

// Tells only whether a record was passed, not what is in it.
ArgText& ArgText::Given(const char* name, const void* record) {
  Name(name);
  text_ += record ? "given" : "null";
  return *this;
}

ArgText& ArgText::Text(const char* name, std::string_view text) {
  Name(name);
  text_ += text;
  return *this;
}

// --- State ---

State::State() : retired_(kKeptRetired) {
  // Shared by all hosts in the process, and atomic so that hosts made on different threads get
  // different numbers.
  static std::atomic<std::uint32_t> hosts{0};
  // Marks the semantics values of this host, so that SemanticsData can refuse those of another.
  // The first host gets 0x53454C00, the second 0x53454F00.
  stamp_ = 0x53454D00u ^ (++hosts << 8);
  Layers.emplace_back(kDefaultLayer);
  // Room for the longest texts is taken now, so that PutError can store a message later without
  // allocating, even to report that memory ran out.
  error_.Source.reserve(TM2ErrorText::kCapacity);
  error_.Message.reserve(TM2ErrorText::kCapacity);
}

State::~State() = default;

// Does not take ownership. An address already present would keep its old entry, which is why
// Retire removes the object before its memory can be reused.
void State::Register(ObjectBase& object) { live_.emplace(object.Identity(), &object); }

// Takes ownership of the object, which must come from new. Once out of live_, it is "foreign" to
// Describe and absent from HeldReferences; its data goes at once and only the shell stays.
void State::Retire(ObjectBase& object) noexcept {
  live_.erase(object.Identity());
  object.retired_ = true;
  object.DropData();
  retired_[nextRetired_].reset(&object);  // frees the oldest shell
  // Wraps round: after slot 1023 comes slot 0, so the 1025th retired object replaces the first.
  nextRetired_ = (nextRetired_ + 1) % kKeptRetired;
}

void State::ReferenceFault(const ObjectBase& object, std::string_view method,
                           std::string_view what) noexcept {
  // Building the text can run out of memory, and an exception must not leave this noexcept
  // function. The fault is then only counted.
  try {
    std::string text = object.Name();
    if (!method.empty()) {
      text += '.';
      text += method;
    }
    text += what;
    referenceFaults_.push_back(std::move(text));
  } catch (...) {
    ++untoldReferenceFaults_;
  }
}

std::vector<std::string> State::ReferenceFaults() const {
  std::vector<std::string> faults = referenceFaults_;
  // Makes the list non-empty even if no fault could be written down, so AllReleased still answers
  // false.
  if (untoldReferenceFaults_ > 0)
    faults.push_back(std::to_string(untoldReferenceFaults_) + " more, not told: memory ran out");
  return faults;
}

std::vector<std::pair<std::string, int>> State::HeldReferences() const {
  std::vector<const ObjectBase*> held;
  for (const auto& [identity, object] : live_)
    if (object->Count() != 0) held.push_back(object);
  // live_ is keyed by address, so its own order says nothing about which object came first.
  std::sort(held.begin(), held.end(),
            [](const ObjectBase* a, const ObjectBase* b) { return a->order_ < b->order_; });
  std::vector<std::pair<std::string, int>> result;
  for (const auto* object : held) result.emplace_back(object->Name(), object->Count());
  return result;
}

std::string State::Describe(const void* pointer) const {
  if (!pointer) return "null";
  const auto it = live_.find(pointer);
  return it != live_.end() ? it->second->Name() : "foreign";
}

std::size_t State::Record(Call call) {
  journal_.push_back(std::move(call));
  return journal_.size() - 1;
}

void State::SetResult(std::size_t entry, std::uint64_t generation, HRESULT result) {
  // Drops the result of a call whose entry was cleared while it ran. If entry 0 was made in
  // generation 4 and the journal is then cleared, a new entry 0 belongs to generation 5 and must
  // not receive the old result.
  if (generation == journalGeneration_ && entry < journal_.size()) journal_[entry].Result = result;
}

void State::ClearJournal() {
  journal_.clear();
  ++journalGeneration_;
}

bool State::InjectedFault(std::string_view interfaceName, std::string_view method, HRESULT& result) {
  bool fired = false;
  for (auto& rule : faults_) {
    if (!IsMethod(rule.Method, interfaceName, method)) continue;
    // The loop goes on after a hit so that later rules count this call too. With k = 1 and k = 2
    // on one method, the first call fires the first rule and takes the second from 2 to 1. If
    // several fire at once, the earliest in the list decides the result.
    const bool fires = rule.Every || --rule.Remaining == 0;  // every rule counts the call
    if (fires && !fired) {
      fired = true;
      result = rule.Result;
      if (!rule.Source.empty() || !rule.Message.empty()) PutError(rule.Source, rule.Message);
    }
  }
  // A spent rule goes at once; rules for every call stay.
  std::erase_if(faults_, [](const FaultRule& rule) { return !rule.Every && rule.Remaining <= 0; });
  NoteQuiet();
  return fired;
}

bool State::CountedCallFails(HRESULT& result) {
  // Counts even when no fault is set, since CallCount reports this number and FailFromCall builds
  // on it.
  const int number = ++countedCalls_;
  if (!numberedFault_) return false;
  const NumberedFault& fault = *numberedFault_;
  // With At = 5, only call 5 fails, or with AndLater calls 5, 6, 7 and so on. The fault is not
  // removed after it fires.
  if (number != fault.At && !(fault.AndLater && number > fault.At)) return false;
  result = fault.Result;
  if (!fault.Source.empty() || !fault.Message.empty()) PutError(fault.Source, fault.Message);
  return true;
}

// Both texts pass through the fixed-size record first, so what is kept is what that record can
// carry and fits the space reserved in the constructor.
void State::PutError(std::string_view source, std::string_view message) noexcept {
  error_.Source.assign(TM2ErrorText::From(source).Text());
  error_.Message.assign(TM2ErrorText::From(message).Text());
}

bool State::HasLayer(std::string_view id) const {
  return std::find(Layers.begin(), Layers.end(), id) != Layers.end();
}

// Objects are numbered from 1 in the order they were made, and a restored map keeps that
// numbering (ReplaceObjects): the ID "n" is the n-th object, and any other text (a leading zero,
// a sign, a space) is no object's ID.
const MapEntry* State::FindObject(std::string_view id) const {
  // Nine digits at most keep the number far from overflow. Refusing a leading 0 also means the
  // number is at least 1, so the subtraction below cannot wrap.
  if (id.empty() || id.size() > 9 || id[0] == '0') return nullptr;
  std::size_t number = 0;
  for (const char digit : id) {
    if (digit < '0' || digit > '9') return nullptr;
    // "12" becomes 1, then 1 * 10 + 2 = 12, which is element 11 of the list.
    number = number * 10 + static_cast<std::size_t>(digit - '0');
  }
  return number <= objects_.size() ? &objects_[number - 1] : nullptr;
}

MapEntry* State::FindObject(std::string_view id) {
  // as_const picks the const overload; without it this function would call itself without end.
  // Casting const away is allowed because this State is not const.
  return const_cast<MapEntry*>(std::as_const(*this).FindObject(id));
}

MapEntry& State::NewObject(std::string layer) {
  // Taken before the entry is added, so the first object gets "1". The numbering holds only as
  // long as no object is removed from the middle of the list.
  const std::string id = std::to_string(objects_.size() + 1);
  auto& entry = objects_.emplace_back();
  entry.ID = TM2ID::From(id);
  entry.Layer = std::move(layer);
  entry.Data = NoData;
  return entry;
}

MapEntry& State::NewCreatedObject(std::string layer, std::vector<StoredShape> shapes) {
  MapEntry& entry = NewObject(std::move(layer));
  try {
    Created.emplace_back(entry.ID.Text(), 1);
  } catch (...) {
    // If the creation cannot be noted, the new entry is taken back, which leaves the map as it was
    // and frees its number for the next object.
    objects_.pop_back();
    throw;
  }
  entry.Shapes = std::move(shapes);
  return entry;
}

void State::ReplaceObjects(std::vector<MapEntry> objects) {
  objects_ = std::move(objects);
  // The write counts refer to positions in the old list and would otherwise be credited to the
  // wrong objects.
  ClearWrites();
}

void State::CountWritten(const MapEntry& entry) {
  // The position comes from the entry's address, so `entry` must be an element of objects_ and not
  // a copy.
  const auto object = static_cast<std::size_t>(&entry - objects_.data());
  if (writtenIndex_.size() <= object) writtenIndex_.resize(objects_.size());
  std::uint32_t& place = writtenIndex_[object];
  // The index holds the place in Written plus 1, and 0 means not written yet. If the fifth object
  // is written first, its place becomes 1 and Written[0] goes from 0 to 1; its next write makes
  // that 2.
  if (place == 0) {
    Written.emplace_back(entry.ID.Text(), 0);
    place = static_cast<std::uint32_t>(Written.size());
  }
  ++Written[place - 1].second;
}

TM2Semantics State::SemanticsValue(const MapEntry& entry) {
  // The entry's last index is used again while its Data is the same pointer. After new attributes
  // are set the pointers differ and a new index is given, so values handed out before still lead
  // to the old data.
  if (entry.SemanticsIndex >= semantics_.size() || semantics_[entry.SemanticsIndex] != entry.Data) {
    entry.SemanticsIndex = static_cast<std::uint32_t>(semantics_.size());
    semantics_.push_back(entry.Data);
  }
  const std::uint32_t index = entry.SemanticsIndex;
  TM2Semantics value;
  // The value carries the stamp in its first 4 bytes and the index in the next 4; memcpy avoids
  // any demand on the alignment of Bytes.
  std::memcpy(value.Bytes, &stamp_, 4);
  std::memcpy(value.Bytes + 4, &index, 4);
  return value;
}

std::shared_ptr<const Attributes> State::SemanticsData(const TM2Semantics& value) const {
  std::uint32_t stamp;
  std::uint32_t index;
  std::memcpy(&stamp, value.Bytes, 4);
  std::memcpy(&index, value.Bytes + 4, 4);
  // A value with another host's stamp or an index never given out yields null. The shared pointer
  // returned otherwise keeps the data alive for the caller.
  if (stamp != stamp_ || index >= semantics_.size()) return nullptr;
  return semantics_[index];
}

// --- CallRecord ---

void CallRecord::Journal(const ObjectBase& object, const char* method, std::string args) {
  // The object's name is stored as text, so the entry can still be read after the object is gone.
  entry_ = state_.Record({object.Interface(), method, std::move(args), object.Name()});
  generation_ = state_.JournalGeneration();
}

void CallRecord::Screen(ObjectBase& object, const char* method) {
  // Tested first, so a call on a retired object is neither counted nor taken off any rule.
  if (object.Retired()) {
    state_.ReferenceFault(object, method, " called after its last Release");
    stopped_ = true;
    early_ = E_UNEXPECTED;
  } else {
    if (object.CountsCalls()) stopped_ = state_.CountedCallFails(early_);
    // A call already stopped by the numbered fault does not reach the named rules, so their
    // countdowns do not move.
    if (!stopped_ && state_.HasFaults()) stopped_ = state_.InjectedFault(interface_, method, early_);
  }
  if (stopped_) Return(early_);
}

HRESULT CallRecord::Fail(HRESULT result, std::string_view message) {
  // The text is in place before the result goes back, so the caller can read it as soon as it sees
  // the failure.
  state_.PutError(interface_, message);
  return Return(result);
}

}  // namespace refhost
