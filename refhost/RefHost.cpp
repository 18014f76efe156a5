/*
 * Gives a test its handle on the reference host: nearly every method checks its arguments and then
 * reads or changes the one State that the Host points to. Setting up the map, planning faults and
 * reading back journal, counts and drawings all go through that State, which the objects given to
 * the add-on share. Bad arguments from the test throw, while calls to an attached editor answer
 * with an HRESULT. Editors are kept in the order of attachment, and input goes to the last of
 * them.
 */
#include "refhost/RefHost.h"

#include <algorithm>
#include <stdexcept>

#include "refhost/Objects.h"
#include "refhost/State.h"

namespace refhost {

namespace {

// The length is checked before the conversion, so a text that does not fit throws instead of
// reaching From. `what` opens the message, as in "a style longer than 15 characters". An empty ID
// passes.
TM2ID CheckedID(std::string_view id, const char* what) {
  if (id.size() > TM2ID::kCapacity)
    throw std::invalid_argument(std::string(what) + " longer than 15 characters");
  return TM2ID::From(id);
}

// Copies the points out, so the result stays as it is when the host later changes. Points must not
// be null here.
DrawnContour Drawn(const Drawing& drawing) {
  return {drawing.Code1,  drawing.Code2,   drawing.Style1,
          drawing.Style2, *drawing.Points, drawing.RedrawsBefore};
}

}  // namespace

// The Host holds one reference to the state. Each object with a count above 0 holds another (see
// CountedAddRef), so the state goes when both the Host and the last of those references are gone.
Host::Host() : state_(NewState()) { state_->Retain(); }

Host::~Host() {
  // Comes before Drop, because Drop may free the state that holds the editors, and an editor being
  // released may still release host objects of its own.
  DetachAllEditors();
  state_->Drop();
}

IUnknown* Host::HostObject() { return &state_->Services().Root; }

IM2ErrorInfo* Host::ErrorInfo() { return &state_->Services().ErrorInfo; }

// The address passes through void* as that of the IUnknown part, and Service casts it straight
// back to I*. This relies on IUnknown standing at the start of each service interface. The caller
// gets no reference to release.
void* Host::ServiceFor(const IID& iid) {
  IUnknown* service = state_->Services().For(iid);
  if (!service) throw std::invalid_argument("not a service of the host object");
  return service;
}

void Host::Withhold(const IID& iid) { state_->Withheld.push_back(iid); }

// --- the error service ---

void Host::SetError(std::string_view source, std::string_view message) { state_->PutError(source, message); }

ErrorPair Host::Error() const { return state_->Error(); }

int Host::OutOfMemoryCount() const { return state_->OutOfMemoryCount(); }

// --- faults ---

void Host::FailCall(std::string_view method, int k, HRESULT result, std::string_view source,
                    std::string_view message) {
  // State counts a rule down and fires it on reaching 0, so a k of 0 would go to -1 and never
  // fire. With k = 3 the rule goes 2, 1, 0 and the third call fails.
  if (k < 1) throw std::invalid_argument("calls are counted from 1");
  state_->AddFault({std::string(method), false, k, result, std::string(source), std::string(message)});
}

void Host::FailEvery(std::string_view method, HRESULT result, std::string_view source,
                     std::string_view message) {
  // With the flag for every call set, the countdown is never looked at, so the 0 has no effect.
  state_->AddFault({std::string(method), true, 0, result, std::string(source), std::string(message)});
}

void Host::ClearFaults() { state_->ClearFaults(); }

void Host::ResetCallCount() { state_->ResetCallCount(); }

int Host::CallCount() const { return state_->CallCount(); }

void Host::FailFromCall(int n, bool andLater, HRESULT result, std::string_view source,
                        std::string_view message) {
  if (n < 1) throw std::invalid_argument("calls are counted from 1");
  // State compares against the absolute number of a call, so the distance from now is added to the
  // count so far. After 7 counted calls, n = 1 gives 8, which is the very next call.
  state_->SetNumberedFault(
      {state_->CallCount() + n, andLater, result, std::string(source), std::string(message)});
}

// --- journal ---

const std::vector<Call>& Host::Journal() const { return state_->Journal(); }

std::vector<std::string> Host::JournalNames() const {
  std::vector<std::string> names;
  names.reserve(state_->Journal().size());
  for (const auto& call : state_->Journal()) names.push_back(call.Name());
  return names;
}

void Host::ClearJournal() { state_->ClearJournal(); }

void Host::SetJournalling(bool on) { state_->SetJournalling(on); }

bool Host::Journalling() const { return state_->Journalling(); }

std::vector<std::pair<std::string, int>> Host::WrittenObjects() const { return state_->Written; }

std::vector<std::pair<std::string, int>> Host::CreatedObjects() const { return state_->Created; }

void Host::ClearWrites() { state_->ClearWrites(); }

std::vector<std::string> Host::Unexpected() const { return state_->Unexpected(); }

// --- accounting ---

std::vector<std::pair<std::string, int>> Host::HeldReferences() const { return state_->HeldReferences(); }

std::vector<std::string> Host::ReferenceFaults() const { return state_->ReferenceFaults(); }

// Both halves are needed: a reference left over shows in the first, one released too often in the
// second.
bool Host::AllReleased() const { return HeldReferences().empty() && ReferenceFaults().empty(); }

// Gives text such as "IM2MapView=1 IM2Contour#3=2 ", then each fault followed by a semicolon. It
// is empty exactly when AllReleased is true.
std::string Host::HeldReferencesText() const {
  std::string text;
  for (const auto& [name, count] : HeldReferences()) {
    text += name;
    text += '=';
    text += std::to_string(count);
    text += ' ';
  }
  for (const auto& fault : ReferenceFaults()) {
    text += fault;
    text += "; ";
  }
  return text;
}

// Counts attachments per editor, told apart by address. Editors A, B, A give two entries, with 2
// and 1; both carry the same interface name.
std::vector<std::pair<std::string, int>> Host::HeldAddOnReferences() const {
  std::vector<std::pair<std::string, int>> held;
  std::vector<const IM2Editor*> seen;
  for (const auto& editor : state_->Editors) {
    const auto found = std::find(seen.begin(), seen.end(), editor.Get());
    if (found != seen.end()) {
      // `seen` and `held` grow together, so a position in one is the position in the other.
      ++held[static_cast<std::size_t>(found - seen.begin())].second;
    } else {
      seen.push_back(editor.Get());
      held.emplace_back(IM2Editor::Name, 1);
    }
  }
  return held;
}

void Host::DetachAllEditors() {
  // The list is emptied before any editor is released. A release can run the add-on's code, and if
  // that calls back into the host it finds no editors and cannot disturb the list being worked
  // through.
  auto editors = std::move(state_->Editors);
  state_->Editors.clear();
  while (!editors.empty()) editors.pop_back();  // the last attached is released first
}

// --- the map ---

void Host::AddLayer(std::string_view id) {
  // Called only for its exception; the converted ID is not needed.
  CheckedID(id, "a layer ID");
  if (state_->HasLayer(id)) throw std::invalid_argument("the layer exists");
  state_->Layers.emplace_back(id);
}

bool Host::HasLayer(std::string_view id) const { return state_->HasLayer(id); }

void Host::SetActiveLayer(std::string_view id) { state_->ActiveLayer = CheckedID(id, "a layer ID").Text(); }

std::string Host::ActiveLayer() const { return state_->ActiveLayer; }

// Adds an object as the test's own setup: it goes through NewObject and not NewCreatedObject, so
// it does not appear in CreatedObjects.
std::string Host::AddObject(std::string_view layer, std::vector<Shape> shapes, Attributes data) {
  if (!state_->HasLayer(layer)) throw std::invalid_argument("no such layer");
  // Shapes are converted before the object is made, so a style that is too long throws with the
  // map unchanged.
  std::vector<StoredShape> stored;
  for (auto& shape : shapes)
    stored.push_back(
        {std::make_shared<const PointVector>(std::move(shape.Points)), CheckedID(shape.Style, "a style")});
  // The reference points into the list of objects and holds only until another object is added.
  auto& entry = state_->NewObject(std::string(layer));
  entry.Shapes = std::move(stored);
  entry.Data = std::make_shared<const Attributes>(std::move(data));
  return std::string(entry.ID.Text());
}

// Swaps the pointer and leaves the old attributes untouched. Snapshots from SharedObjects and
// semantics values given out earlier therefore keep the data they had.
void Host::SetAttributes(std::string_view object, Attributes data) {
  auto* entry = state_->FindObject(object);
  if (!entry) throw std::out_of_range("no such object");
  entry->Data = std::make_shared<const Attributes>(std::move(data));
}

bool Host::HasObject(std::string_view id) const { return state_->FindObject(id) != nullptr; }

// Returns a full copy, points included. Data is read without a null check, because NewObject and
// RestoreObjects put NoData where there is none.
MapObject Host::Object(std::string_view id) const {
  const auto* entry = state_->FindObject(id);
  if (!entry) throw std::out_of_range("no object \"" + std::string(id) + "\"");
  MapObject object{std::string(entry->ID.Text()), entry->Layer, {}, *entry->Data};
  for (const auto& shape : entry->Shapes)
    object.Shapes.push_back({*shape.Points, std::string(shape.Style.Text())});
  return object;
}

std::vector<std::string> Host::ObjectIDs() const {
  std::vector<std::string> ids;
  ids.reserve(state_->Objects().size());
  for (const auto& entry : state_->Objects()) ids.emplace_back(entry.ID.Text());
  return ids;
}

// Copies pointers to the points and attributes, not their contents, so a snapshot of a large map
// is cheap. It stays true because the shared data is const and changes replace the pointer.
std::vector<SharedObject> Host::SharedObjects() const {
  std::vector<SharedObject> objects;
  objects.reserve(state_->Objects().size());
  for (const auto& entry : state_->Objects()) {
    SharedObject& object =
        objects.emplace_back(SharedObject{std::string(entry.ID.Text()), entry.Layer, {}, entry.Data});
    object.Shapes.reserve(entry.Shapes.size());
    for (const auto& shape : entry.Shapes)
      object.Shapes.push_back({shape.Points, std::string(shape.Style.Text())});
  }
  return objects;
}

void Host::RestoreObjects(const std::vector<SharedObject>& objects) {
  // The new list is built and checked in full beside the old one; nothing in the map changes until
  // the last object has passed.
  std::vector<MapEntry> entries(objects.size());
  for (std::size_t i = 0; i < objects.size(); ++i) {
    const SharedObject& object = objects[i];
    // FindObject takes the ID as a position in the list, so a gap would lead to the wrong object.
    // IDs "1", "3" fail at the second, where "2" is due.
    if (object.ID != std::to_string(i + 1))
      throw std::invalid_argument("the objects to restore are not numbered 1 upwards in order");
    MapEntry& entry = entries[i];
    entry.ID = TM2ID::From(object.ID);
    entry.Layer = CheckedID(object.Layer, "a layer ID").Text();
    for (const SharedShape& shape : object.Shapes) {
      // Later readers, such as Object and the rectangle search, dereference the points without a
      // check.
      if (!shape.Points) throw std::invalid_argument("a shape to restore has no points");
      entry.Shapes.push_back({shape.Points, CheckedID(shape.Style, "a style")});
    }
    entry.Data = object.Data ? object.Data : state_->NoData;
  }
  // HasLayer also sees the layers just added, so a layer named by many objects is added once.
  // Layers that no restored object uses stay.
  for (const MapEntry& entry : entries)
    if (!state_->HasLayer(entry.Layer)) state_->Layers.push_back(entry.Layer);
  state_->ReplaceObjects(std::move(entries));
}

// Keeps the given order and any duplicates; only the length of each ID is checked.
void Host::SetSelection(std::vector<std::string> ids) {
  state_->Selection.clear();
  for (const auto& id : ids) state_->Selection.push_back(CheckedID(id, "an object ID"));
}

// --- the map view ---

void Host::SetTransform(const ViewTransform& transform) { state_->Transform = transform; }

ViewTransform Host::Transform() const { return state_->Transform; }

void Host::SetMainWindow(HWND window) { state_->MainWindow = window; }

int Host::RedrawCount() const { return state_->Redraws; }

int Host::RefreshCount() const { return state_->Refreshes; }

std::vector<DrawnContour> Host::DrawnContours() const {
  std::vector<DrawnContour> drawn;
  for (const auto& drawing : state_->Drawings) drawn.push_back(Drawn(drawing));
  return drawn;
}

std::size_t Host::DrawnContourCount() const { return state_->Drawings.size(); }

// Each drawing carries the number of redraws before it, so a Redraw hides the earlier ones without
// deleting them. With 2 redraws so far, drawings marked 0 or 1 are left out and those marked 2 are
// shown.
std::vector<DrawnContour> Host::ShownContours() const {
  std::vector<DrawnContour> shown;
  for (const auto& drawing : state_->Drawings)
    if (drawing.RedrawsBefore == state_->Redraws) shown.push_back(Drawn(drawing));
  return shown;
}

// --- editors ---

std::size_t Host::EditorCount() const { return state_->Editors.size(); }

// The pointer is good only while that editor stays attached.
IM2Editor* Host::Editor() const { return state_->Editors.empty() ? nullptr : state_->Editors.back().Get(); }

namespace {

// The editor attached last, held for the length of one call even if the call detaches it.
platform::InterfacePtr<IM2Editor> Current(const State& state) {
  return state.Editors.empty() ? nullptr : state.Editors.back();
}

}  // namespace

// Without an editor, `flags` keeps its old value.
HRESULT Host::GetFlags(std::int32_t& flags) {
  const auto editor = Current(*state_);
  return editor ? editor->GetFlags(&flags) : E_UNEXPECTED;
}

// The editor's result comes back unchanged; when it fails, editors attached earlier are not tried.
HRESULT Host::MouseDown(std::int32_t button, std::int32_t shift, TPoint point) {
  const auto editor = Current(*state_);
  return editor ? editor->MouseDown(button, shift, point) : E_UNEXPECTED;
}

HRESULT Host::MouseMove(std::int32_t shift, TPoint point) {
  const auto editor = Current(*state_);
  return editor ? editor->MouseMove(shift, point) : E_UNEXPECTED;
}

HRESULT Host::MouseUp(std::int32_t button, std::int32_t shift, TPoint point) {
  const auto editor = Current(*state_);
  return editor ? editor->MouseUp(button, shift, point) : E_UNEXPECTED;
}

// Without an editor, `list` is not touched and keeps what it held.
HRESULT Host::GetContextMacros(TPoint point, platform::InterfacePtr<IM2ContextMacroAttrsList>& list) {
  const auto editor = Current(*state_);
  return editor ? editor->GetContextMacros(list.Out(), point) : E_UNEXPECTED;
}

HRESULT Host::ExecuteContextMacro(std::int32_t id, std::int32_t param) {
  const auto editor = Current(*state_);
  return editor ? editor->ExecuteContextMacro(id, param) : E_UNEXPECTED;
}

}  // namespace refhost
