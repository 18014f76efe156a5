/*
 * Carries out the calls an add-on makes on the reference host: asking for services, reading and
 * changing map objects, tracking editors and drawings, and building contours and lists. A method
 * normally hands its body to Recorded, which opens a journal entry and may stop the call before
 * the body runs; the body checks its arguments, works on the shared State and answers through the
 * call's record. Interface pointers coming back from the add-on are matched to the host's own
 * objects with FindOwn before their data is used. Exceptions end in AnswerCurrentException, which
 * turns them into an HRESULT and an error text. Three point methods of the contour have a quick
 * path that makes no record and falls back to a recorded twin.
 */
#include "refhost/Objects.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <exception>
#include <new>

namespace refhost {

namespace {

// The host answers an out interface with a new reference of its own.
template <class I>
HRESULT HandOut(CallRecord& call, I* object, I** out) {
  // This is the reference the caller receives and must release. The callers here pass a freshly
  // made object and keep no pointer to it themselves.
  object->AddRef();
  *out = object;
  return call.Return(S_OK);
}

// The quotes around the identifier keep an empty one visible: the text then reads Object "" does
// not exist.
std::string UnknownObject(const TM2ID& id) {
  return "Object \"" + std::string(id.Text()) + "\" does not exist";
}
std::string UnknownLayer(const TM2ID& id) {
  return "Layer \"" + std::string(id.Text()) + "\" does not exist";
}
// The index is printed as the add-on passed it, sign included, so -1 gives "List index out of
// bounds (-1)".
std::string OutOfBounds(std::int32_t index) {
  return "List index out of bounds (" + std::to_string(index) + ")";
}

// Turns the shapes of a list into the form a map object keeps. Each stored shape holds what Share
// returns, not the list's pointer to the ContourData, and GetObjectShapes later builds new
// ContourData from it. The result is complete before the caller changes any object.
std::vector<StoredShape> Stored(const std::vector<ListShape>& shapes) {
  std::vector<StoredShape> stored;
  stored.reserve(shapes.size());
  for (const auto& shape : shapes) stored.push_back({shape.Contour->Share(), shape.Style});
  return stored;
}

// Gives the journal a readable name for an interface: the known name if the table has one,
// otherwise the identifier in the usual braced hexadecimal form.
std::string InterfaceName(const IID& iid) {
  // Built once, on the first call. An interface left out of the table still works and is merely
  // journaled by its number.
  static const std::pair<IID, const char*> kKnown[] = {
      {IID_IUnknown, "IUnknown"},
      {IM2ErrorInfo::Iid, IM2ErrorInfo::Name},
      {IM2AddOnManager::Iid, IM2AddOnManager::Name},
      {IM2GISDatabase::Iid, IM2GISDatabase::Name},
      {IM2MapProject::Iid, IM2MapProject::Name},
      {IM2MapObjects::Iid, IM2MapObjects::Name},
      {IM2MapView::Iid, IM2MapView::Name},
      {IM2GeometryLib::Iid, IM2GeometryLib::Name},
      {IM2Preferences::Iid, IM2Preferences::Name},
  };
  for (const auto& [known, name] : kKnown)
    if (known == iid) return name;
  // The text takes 38 characters: 32 hexadecimal digits, 4 hyphens and 2 braces. With the closing
  // zero that is 39, so 40 bytes are enough.
  char text[40];
  // Data1 is an unsigned long on Windows, so the cast makes it match the %X format. The shorter
  // fields are promoted to int by the call itself.
  std::snprintf(text, sizeof text, "{%08X-%04X-%04X-%02X%02X-%02X%02X%02X%02X%02X%02X}",
                static_cast<unsigned>(iid.Data1), iid.Data2, iid.Data3, iid.Data4[0], iid.Data4[1],
                iid.Data4[2], iid.Data4[3], iid.Data4[4], iid.Data4[5], iid.Data4[6], iid.Data4[7]);
  return text;
}

// Accepts 0 to size - 1: for a size of 3, index 2 passes while 3 and -1 do not, and an empty list
// accepts nothing. The sign is tested before the cast because a negative number would turn into a
// huge unsigned one.
bool InRange(std::int32_t index, std::size_t size) {
  return index >= 0 && static_cast<std::size_t>(index) < size;
}

}  // namespace

// --- the barrier ---

HRESULT AnswerCurrentException(ObjectBase& object, CallRecord* call) noexcept {
  State& state = object.HostState();
  // Stays the answer for whatever is thrown, except for std::bad_alloc, which replaces it below.
  HRESULT answer = E_FAIL;
  try {
    // Throws the exception being handled once more so that the clauses below can sort it by type.
    // With no exception in hand, a bare throw ends the process, hence the rule to call this from a
    // catch block only.
    throw;
  } catch (const std::bad_alloc&) {
    // This clause must stand before the one for std::exception, the base class of std::bad_alloc,
    // or running out of memory would be answered as E_FAIL.
    answer = E_OUTOFMEMORY;
    state.CountOutOfMemory();
    state.PutError(object.Interface(), kOutOfMemoryText);
  } catch (const std::exception& error) {
    state.PutError(object.Interface(), error.what());
  } catch (...) {
    state.PutError(object.Interface(), "Unknown exception");
  }
  // The quick paths pass no record, so their answer goes back directly; a recorded call answers
  // through its record.
  return call ? call->Return(answer) : answer;
}

// --- the host object ---

HostObjectImpl::HostObjectImpl(State& state) : ObjectBase(state, ObjectKind::HostObject, "Host") {
  // The registered pointer is the IUnknown the add-on sees, which need not have the same address
  // as the ObjectBase part of this object.
  Register(static_cast<IUnknown*>(this), "Host");
}

// Unlike the QueryInterface of the other objects, this one is recorded, can be stopped, and leads
// from one object to the different objects of the service set.
HRESULT HostObjectImpl::QueryInterface(REFIID iid, void** object) {
  // Done outside the recorded body, because that body does not run when the call is stopped; the
  // caller then still finds null.
  if (object) *object = nullptr;
  const auto args = [&](ArgText& a) { a.Text("iid", InterfaceName(iid)); };
  return Recorded(*this, "QueryInterface", args, [&](CallRecord& call) {
    if (!object) return call.Return(E_POINTER);
    auto& state = HostState();
    // An identifier listed in Withheld is refused as if the host had no such service.
    const bool withheld =
        std::find(state.Withheld.begin(), state.Withheld.end(), iid) != state.Withheld.end();
    // IUnknown is decided first, so listing it in Withheld has no effect and the host object
    // always answers it with itself.
    IUnknown* answer = iid == IID_IUnknown ? this : withheld ? nullptr : state.Services().For(iid);
    if (!answer) return call.Return(E_NOINTERFACE);
    // For gives a plain pointer without a reference, so the caller's reference is added here.
    answer->AddRef();
    *object = answer;
    return call.Return(S_OK);
  });
}

// Looks the identifier up in two parallel arrays. The result reaches the add-on as an untyped
// pointer to the requested interface, which holds as long as each interface derives singly from
// IUnknown and so shares its address.
IUnknown* ServiceSet::For(const IID& iid) {
  IUnknown* const services[] = {&ErrorInfo,  &AddOnManager, &GISDatabase, &MapProject,
                                &MapObjects, &MapView,      &GeometryLib, &Preferences};
  // Must keep the order of the array above: position i here names the service at position i there.
  // A swap would hand out an object with the wrong method table.
  const IID* const iids[] = {&IM2ErrorInfo::Iid,   &IM2AddOnManager::Iid, &IM2GISDatabase::Iid,
                             &IM2MapProject::Iid,  &IM2MapObjects::Iid,   &IM2MapView::Iid,
                             &IM2GeometryLib::Iid, &IM2Preferences::Iid};
  for (std::size_t i = 0; i < std::size(iids); ++i)
    if (*iids[i] == iid) return services[i];
  // The host object answers this null with E_NOINTERFACE.
  return nullptr;
}

State* NewState() {
  // The state has to exist first, since the services take a reference to it. Until release, the
  // unique_ptr deletes it if making the services throws.
  auto state = std::make_unique<State>();
  // The deleter is written here, where ServiceSet is a complete type, and travels with the
  // pointer, so the state's holder can destroy the set through it.
  state->SetServices(OwnedServices(new ServiceSet(*state), [](ServiceSet* services) { delete services; }));
  return state.release();
}

// --- IM2ErrorInfo ---

HRESULT ErrorInfoImpl::SetError(const TM2ErrorText* source, const TM2ErrorText* message) {
  const auto args = [&](ArgText& a) { a("source", source)("message", message); };
  return Recorded(*this, "SetError", args, [&](CallRecord& call) {
    // Its own failures leave the error it holds alone.
    if (!source || !message) return call.Return(E_POINTER);
    // The same single error is also written by AnswerCurrentException, so a later failure replaces
    // what the add-on set here.
    HostState().PutError(source->Text(), message->Text());
    return call.Return(S_OK);
  });
}

// Reads the stored error without clearing it, so asking twice gives the same texts until something
// else is put there.
HRESULT ErrorInfoImpl::GetError(TM2ErrorText* source, TM2ErrorText* message) {
  return Recorded(*this, "GetError", [&](CallRecord& call) {
    // Both pointers are checked before either is written, so a refused call fills neither.
    if (!source || !message) return call.Return(E_POINTER);
    const auto& error = HostState().Error();
    *source = TM2ErrorText::From(error.Source);
    *message = TM2ErrorText::From(error.Message);
    return call.Return(S_OK);
  });
}

// --- IM2AddOnManager, IM2MapProject ---

HRESULT AddOnManagerImpl::GetMainWindow(HWND* window) {
  return Recorded(*this, "GetMainWindow", [&](CallRecord& call) {
    if (!window) return call.NullPointer();
    *window = HostState().MainWindow;
    return call.Return(S_OK);
  });
}

HRESULT MapProjectImpl::GetActiveLayerID(TM2ID* layer) {
  // The identifier is made from the state at each call, so a change of the active layer shows at
  // the next call.
  return Recorded(*this, "GetActiveLayerID", [&](CallRecord& call) {
    if (!layer) return call.NullPointer();
    *layer = TM2ID::From(HostState().ActiveLayer);
    return call.Return(S_OK);
  });
}

// --- IM2MapObjects ---

HRESULT MapObjectsImpl::CreateContour(IM2Contour** contour) {
  // Cleared before Recorded, so the caller finds null also when the call is stopped or an
  // exception cuts the body short.
  if (contour) *contour = nullptr;
  return Recorded(*this, "CreateContour", [&](CallRecord& call) {
    if (!contour) return call.NullPointer();
    // Each contour made here starts with ContourData of its own and no points. If memory runs out,
    // the exception leaves through the barrier and the caller's pointer stays null.
    return HandOut<IM2Contour>(call, new ContourImpl(HostState(), std::make_shared<ContourData>()), contour);
  });
}

HRESULT MapObjectsImpl::CreateShapeList(IM2ShapeList** shapes) {
  if (shapes) *shapes = nullptr;
  return Recorded(*this, "CreateShapeList", [&](CallRecord& call) {
    if (!shapes) return call.NullPointer();
    return HandOut<IM2ShapeList>(call, new ShapeListImpl(HostState(), {}), shapes);
  });
}

HRESULT MapObjectsImpl::CreateObject(const TM2ID* layer, IM2ShapeList* shapes, TM2ID* newObject) {
  const auto args = [&](ArgText& a) { a("layer", layer)("shapes", shapes); };
  return Recorded(*this, "CreateObject", args, [&](CallRecord& call) {
    // The place for the new identifier is checked with the inputs, so no object is created whose
    // identifier could not be given back.
    if (!layer || !shapes || !newObject) return call.NullPointer();
    auto& state = HostState();
    if (!state.HasLayer(layer->Text())) return call.Fail(E_INVALIDARG, UnknownLayer(*layer));
    // Maps the interface pointer back to the host's own object, whose shapes can then be read
    // directly. The kind passed must be the one that ShapeListImpl registers with.
    const auto* list = state.FindOwn<ShapeListImpl>(shapes, ObjectKind::ShapeList);
    if (!list) return call.Fail(E_INVALIDARG, "The shape list was not made by this host");
    // Stored runs before NewCreatedObject is entered, so a failure while collecting the shapes
    // adds no object.
    const auto& entry = state.NewCreatedObject(std::string(layer->Text()), Stored(list->Shapes()));
    *newObject = entry.ID;
    return call.Return(S_OK);
  });
}

HRESULT MapObjectsImpl::GetObjectShapes(const TM2ID* object, IM2ShapeList** shapes) {
  if (shapes) *shapes = nullptr;
  const auto args = [&](ArgText& a) { a("object", object); };
  return Recorded(*this, "GetObjectShapes", args, [&](CallRecord& call) {
    if (!object || !shapes) return call.NullPointer();
    const auto* entry = HostState().FindObject(object->Text());
    if (!entry) return call.Fail(E_INVALIDARG, UnknownObject(*object));
    std::vector<ListShape> listed;
    listed.reserve(entry->Shapes.size());
    // Every shape gets new ContourData, so two lists read from one object do not share theirs.
    // SetObjectShapes is the call that replaces the shapes of the object.
    for (const auto& shape : entry->Shapes)
      listed.push_back({std::make_shared<ContourData>(shape.Points), shape.Style});
    return HandOut<IM2ShapeList>(call, new ShapeListImpl(HostState(), std::move(listed)), shapes);
  });
}

HRESULT MapObjectsImpl::SetObjectShapes(const TM2ID* object, IM2ShapeList* shapes) {
  const auto args = [&](ArgText& a) { a("object", object)("shapes", shapes); };
  return Recorded(*this, "SetObjectShapes", args, [&](CallRecord& call) {
    if (!object || !shapes) return call.NullPointer();
    auto& state = HostState();
    auto* entry = state.FindObject(object->Text());
    if (!entry) return call.Fail(E_INVALIDARG, UnknownObject(*object));
    const auto* list = state.FindOwn<ShapeListImpl>(shapes, ObjectKind::ShapeList);
    if (!list) return call.Fail(E_INVALIDARG, "The shape list was not made by this host");
    // What can run out of memory comes first: a failed call leaves the object as it was.
    auto stored = Stored(list->Shapes());
    // Called while the entry still holds its old shapes; the order of these three lines matters.
    state.CountWritten(*entry);
    entry->Shapes = std::move(stored);
    // Comes after the move, so that the entry reacts to the new shapes and not to the old ones.
    entry->ShapesChanged();
    return call.Return(S_OK);
  });
}

HRESULT MapObjectsImpl::FindObjectsInRect(const TM2ID* layer, std::int32_t mask, const TM2MapRect* rect,
                                          std::int32_t options, IM2IDsList** objects) {
  if (objects) *objects = nullptr;
  const auto args = [&](ArgText& a) { a("layer", layer)("mask", mask)("rect", rect)("options", options); };
  return Recorded(*this, "FindObjectsInRect", args, [&](CallRecord& call) {
    if (!layer || !rect || !objects) return call.NullPointer();
    auto& state = HostState();
    const auto layerID = layer->Text();
    // An empty layer identifier means all layers and is not looked up; any other must name an
    // existing layer.
    if (!layerID.empty() && !state.HasLayer(layerID)) return call.Fail(E_INVALIDARG, UnknownLayer(*layer));
    std::vector<TM2ID> found;
    // A plain pass over all objects, so the result keeps their order. Finding nothing is a success
    // with an empty list.
    for (const auto& entry : state.Objects())
      if ((layerID.empty() || entry.Layer == layerID) && entry.Meets(*rect)) found.push_back(entry.ID);
    return HandOut<IM2IDsList>(call, new IDsListImpl(state, std::move(found)), objects);
  });
}

HRESULT MapObjectsImpl::ReadSemantics(const TM2ID* object, M2Bool flag, TM2Semantics* semantics) {
  const auto args = [&](ArgText& a) { a("object", object)("flag", flag); };
  return Recorded(*this, "ReadSemantics", args, [&](CallRecord& call) {
    if (!object || !semantics) return call.NullPointer();
    auto& state = HostState();
    const auto* entry = state.FindObject(object->Text());
    if (!entry) return call.Fail(E_INVALIDARG, UnknownObject(*object));
    *semantics = state.SemanticsValue(*entry);
    return call.Return(S_OK);
  });
}

HRESULT MapObjectsImpl::WriteSemantics(const TM2ID* object, M2Bool flag, TM2Semantics* semantics) {
  const auto args = [&](ArgText& a) { a("object", object)("flag", flag)("semantics", semantics); };
  return Recorded(*this, "WriteSemantics", args, [&](CallRecord& call) {
    if (!object || !semantics) return call.NullPointer();
    auto& state = HostState();
    auto* entry = state.FindObject(object->Text());
    if (!entry) return call.Fail(E_INVALIDARG, UnknownObject(*object));
    // Accepts a value that the state can trace to its data, as ReadSemantics gives out; otherwise
    // the result is null and the object keeps its old data.
    auto data = state.SemanticsData(*semantics);
    if (!data) return call.Fail(E_INVALIDARG, "The semantics value was not given out by this host");
    entry->Data = std::move(data);
    return call.Return(S_OK);
  });
}

// --- IM2MapView ---

HRESULT MapViewImpl::GetSelection(IM2IDsList** selection) {
  if (selection) *selection = nullptr;
  return Recorded(*this, "GetSelection", [&](CallRecord& call) {
    if (!selection) return call.NullPointer();
    // The list gets a copy of the selection as it is now, so later changes to the selection do not
    // alter a list already given out.
    return HandOut<IM2IDsList>(call, new IDsListImpl(HostState(), HostState().Selection), selection);
  });
}

HRESULT MapViewImpl::AttachEditor(IM2Editor* editor) {
  const auto args = [&](ArgText& a) { a("editor", editor); };
  return Recorded(*this, "AttachEditor", args, [&](CallRecord& call) {
    if (!editor) return call.NullPointer();
    // Duplicates are not filtered: an editor attached twice has two entries and needs two calls of
    // DetachEditor.
    HostState().Editors.emplace_back(editor);
    return call.Return(S_OK);
  });
}

HRESULT MapViewImpl::DetachEditor(IM2Editor* editor) {
  const auto args = [&](ArgText& a) { a("editor", editor); };
  return Recorded(*this, "DetachEditor", args, [&](CallRecord& call) {
    if (!editor) return call.NullPointer();
    auto& editors = HostState().Editors;
    // Searches from the end, so the latest attachment goes first: from A, B, A, detaching A leaves
    // A, B. Editors are compared by pointer, so the add-on must pass the same interface pointer it
    // attached.
    const auto it = std::find_if(editors.rbegin(), editors.rend(),
                                 [&](const auto& held) { return held.Get() == editor; });
    if (it == editors.rend()) return call.Fail(E_INVALIDARG, "The editor is not attached");
    // Released after the list is consistent again: the release may run the add-on's code.
    auto dropped = std::move(*it);
    // The base of a reverse iterator lies one element further on, so the step is needed to erase
    // the found element. In A, B, A the match at index 2 has base 3, and the next one has base 2.
    // The iterator is invalid afterwards.
    editors.erase(std::next(it).base());
    dropped.Reset();
    return call.Return(S_OK);
  });
}

HRESULT MapViewImpl::Refresh() {
  return Recorded(*this, "Refresh", [&](CallRecord& call) {
    ++HostState().Refreshes;
    return call.Return(S_OK);
  });
}

HRESULT MapViewImpl::Redraw() {
  return Recorded(*this, "Redraw", [&](CallRecord& call) {
    // DrawContour stamps this count on each drawing, so drawings can be told apart by the redraw
    // they followed: after two calls, a new drawing carries 2.
    ++HostState().Redraws;
    return call.Return(S_OK);
  });
}

HRESULT MapViewImpl::DeviceToMap(std::int32_t x, std::int32_t y, TM2MapPoint* point) {
  const auto args = [&](ArgText& a) { a("x", x)("y", y); };
  return Recorded(*this, "DeviceToMap", args, [&](CallRecord& call) {
    if (!point) return call.NullPointer();
    *point = HostState().Transform.ToMap({static_cast<double>(x), static_cast<double>(y)});
    return call.Return(S_OK);
  });
}

HRESULT MapViewImpl::DrawContour(std::int32_t code1, std::int32_t code2, const TM2DrawStyle1* style1,
                                 const TM2DrawStyle2* style2, IM2Contour* contour) {
  const auto args = [&](ArgText& a) {
    a("code1", code1)("code2", code2).Given("style1", style1).Given("style2", style2)("contour", contour);
  };
  return Recorded(*this, "DrawContour", args, [&](CallRecord& call) {
    if (!style1 || !style2 || !contour) return call.NullPointer();
    auto& state = HostState();
    const auto* own = state.FindOwn<ContourImpl>(contour, ObjectKind::Contour);
    if (!own) return call.Fail(E_INVALIDARG, "The contour was not made by this host");
    // The styles start zeroed and are filled below. The points are kept through Share, so the
    // record does not depend on the contour object staying alive.
    Drawing drawing{code1, code2, {}, {}, own->Data()->Share(), state.Redraws};
    // Copies the style as raw bytes without interpreting it. The length is that of the record's
    // field, so the field must not be larger than the structure the add-on passes.
    std::memcpy(&drawing.Style1, style1, sizeof drawing.Style1);
    std::memcpy(&drawing.Style2, style2, sizeof drawing.Style2);
    state.Drawings.push_back(std::move(drawing));
    return call.Return(S_OK);
  });
}

// --- IM2IDsList ---

IDsListImpl::IDsListImpl(State& state, std::vector<TM2ID> ids)
    : CountedObject(state, ObjectKind::IDsList, IM2IDsList::Name), ids_(std::move(ids)) {}

HRESULT IDsListImpl::GetID(std::int32_t index, TM2ID* id) {
  const auto args = [&](ArgText& a) { a("index", index); };
  return Recorded(*this, "GetID", args, [&](CallRecord& call) {
    if (!id) return call.NullPointer();
    // An empty list refuses every index, and a refused call leaves the caller's identifier
    // untouched.
    if (!InRange(index, ids_.size())) return call.Fail(E_INVALIDARG, OutOfBounds(index));
    *id = ids_[static_cast<std::size_t>(index)];
    return call.Return(S_OK);
  });
}

HRESULT IDsListImpl::GetCount(std::int32_t* count) {
  return Recorded(*this, "GetCount", [&](CallRecord& call) {
    if (!count) return call.NullPointer();
    *count = static_cast<std::int32_t>(ids_.size());
    return call.Return(S_OK);
  });
}

// --- IM2ShapeList ---

ShapeListImpl::ShapeListImpl(State& state, std::vector<ListShape> shapes)
    : CountedObject(state, ObjectKind::ShapeList, IM2ShapeList::Name), shapes_(std::move(shapes)) {}

HRESULT ShapeListImpl::AddShape(IM2Contour* contour, const TM2ID* style) {
  const auto args = [&](ArgText& a) { a("contour", contour)("style", style); };
  return Recorded(*this, "AddShape", args, [&](CallRecord& call) {
    if (!contour || !style) return call.NullPointer();
    const auto* own = HostState().FindOwn<ContourImpl>(contour, ObjectKind::Contour);
    if (!own) return call.Fail(E_INVALIDARG, "The contour was not made by this host");
    // The list shares the contour's data itself, so points added to the contour after this call
    // also appear in the list. Only Stored takes the step away from that sharing.
    shapes_.push_back({own->Data(), TM2ID::CopyOf(*style)});
    return call.Return(S_OK);
  });
}

HRESULT ShapeListImpl::GetCount(std::int32_t* count) {
  return Recorded(*this, "GetCount", [&](CallRecord& call) {
    if (!count) return call.NullPointer();
    *count = static_cast<std::int32_t>(shapes_.size());
    return call.Return(S_OK);
  });
}

HRESULT ShapeListImpl::GetContour(std::int32_t index, IM2Contour** contour) {
  if (contour) *contour = nullptr;
  const auto args = [&](ArgText& a) { a("index", index); };
  return Recorded(*this, "GetContour", args, [&](CallRecord& call) {
    if (!contour) return call.NullPointer();
    if (!InRange(index, shapes_.size())) return call.Fail(E_INVALIDARG, OutOfBounds(index));
    // Each call makes a new contour object over the same data: two calls for index 0 give separate
    // walking positions but one set of points, and a point added through either shows in both and
    // in the list.
    auto* view = new ContourImpl(HostState(), shapes_[static_cast<std::size_t>(index)].Contour);
    return HandOut<IM2Contour>(call, view, contour);
  });
}

HRESULT ShapeListImpl::GetStyleID(std::int32_t index, TM2ID* style) {
  const auto args = [&](ArgText& a) { a("index", index); };
  return Recorded(*this, "GetStyleID", args, [&](CallRecord& call) {
    if (!style) return call.NullPointer();
    if (!InRange(index, shapes_.size())) return call.Fail(E_INVALIDARG, OutOfBounds(index));
    *style = shapes_[static_cast<std::size_t>(index)].Style;
    return call.Return(S_OK);
  });
}

// --- IM2Contour ---

namespace {

// In the pieces that the add-on reads a point in: the kind, the coordinates (together or one by
// one), the extra bytes. A copy of the packed record in other pieces makes each later read of a
// coordinate wait until the copy has left the store buffer (a failed store-to-load forwarding,
// some 15 cycles a point under every call).
void CopyPoint(TM2Point& to, const TM2Point& from) {
  to.Kind = from.Kind;
  // One copy takes both coordinates, which relies on Y following X directly in the packed record.
  std::memcpy(&to.X, &from.X, sizeof to.X + sizeof to.Y);
  std::memcpy(to.Extra, from.Extra, sizeof to.Extra);
}

}  // namespace

ContourImpl::ContourImpl(State& state, std::shared_ptr<ContourData> data)
    : CountedObject(state, ObjectKind::Contour, IM2Contour::Name), data_(std::move(data)) {}

// The point calls come millions of times in a run over a large map: each answers a valid call
// on a quiet host at once, and leaves the rest to its recorded form, out of line. Either runs
// under the barrier once.

HRESULT ContourImpl::Walk(CallRecord& call, TM2Point* point) {
  const auto& points = data_->Points();
  // At the end S_FALSE is returned, the caller's point stays untouched and the position does not
  // move. A point added later is therefore given by the next call.
  if (next_ >= points.size()) return call.Return(S_FALSE);
  CopyPoint(*point, points[next_++]);
  return call.Return(S_OK);
}

HRESULT ContourImpl::GetFirstPoint(TM2Point* point) {
  return Recorded(*this, "GetFirstPoint", [&](CallRecord& call) {
    if (!point) return call.NullPointer();
    // With three points, this call gives point 0, GetNextPoint then gives 1 and 2, and the call
    // after that answers S_FALSE. A null pointer is refused before the reset and leaves the walk
    // where it was.
    next_ = 0;
    return Walk(call, point);
  });
}

HRESULT ContourImpl::GetNextPoint(TM2Point* point) {
  // QuietCall is asked first, so the data is not touched unless it agrees. The end of the contour
  // fails the last test and is answered by the recorded form.
  if (QuietCall(*this) && point && next_ < data_->Points().size()) [[likely]]
    return Barrier(*this, nullptr, [&] {
      // The quick path makes no CallRecord, so the call is counted here by hand.
      CountCallOf(*this);
      CopyPoint(*point, data_->Points()[next_++]);
      return S_OK;
    });
  return RecordedGetNextPoint(point);
}

HRESULT ContourImpl::RecordedGetNextPoint(TM2Point* point) {
  return Recorded(*this, "GetNextPoint", [&](CallRecord& call) {
    if (!point) return call.NullPointer();
    return Walk(call, point);
  });
}

HRESULT ContourImpl::AddPoint(const TM2Point* point) {
  if (QuietCall(*this) && point) [[likely]]
    return Barrier(*this, nullptr, [&] {
      CountCallOf(*this);
      // Makes an empty point at the end and fills it in place. If growing the storage throws, the
      // barrier answers and no point has been added.
      CopyPoint(data_->Writable().emplace_back(), *point);
      return S_OK;
    });
  return RecordedAddPoint(point);
}

HRESULT ContourImpl::RecordedAddPoint(const TM2Point* point) {
  const auto args = [&](ArgText& a) { a("point", point); };
  return Recorded(*this, "AddPoint", args, [&](CallRecord& call) {
    if (!point) return call.NullPointer();
    CopyPoint(data_->Writable().emplace_back(), *point);
    return call.Return(S_OK);
  });
}

HRESULT ContourImpl::GetPoint(std::int32_t index, TM2Point* point) {
  // Only a call that will succeed takes this path; a bad index or null pointer goes to the
  // recorded form, which writes the error. Reading by index does not move the walk of
  // GetNextPoint.
  if (QuietCall(*this) && point && InRange(index, data_->Points().size())) [[likely]]
    return Barrier(*this, nullptr, [&] {
      CountCallOf(*this);
      CopyPoint(*point, data_->Points()[static_cast<std::size_t>(index)]);
      return S_OK;
    });
  return RecordedGetPoint(index, point);
}

HRESULT ContourImpl::RecordedGetPoint(std::int32_t index, TM2Point* point) {
  const auto args = [&](ArgText& a) { a("index", index); };
  return Recorded(*this, "GetPoint", args, [&](CallRecord& call) {
    if (!point) return call.NullPointer();
    const auto& points = data_->Points();
    // Checked again, because this form also serves valid calls when the host is not quiet.
    if (!InRange(index, points.size())) return call.Fail(E_INVALIDARG, OutOfBounds(index));
    CopyPoint(*point, points[static_cast<std::size_t>(index)]);
    return call.Return(S_OK);
  });
}

HRESULT ContourImpl::GetPointCount(std::int32_t* count) {
  return Recorded(*this, "GetPointCount", [&](CallRecord& call) {
    if (!count) return call.NullPointer();
    *count = static_cast<std::int32_t>(data_->Points().size());
    return call.Return(S_OK);
  });
}

}  // namespace refhost
