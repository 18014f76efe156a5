/*
 * Connects a map editor to the host through a pair of objects: IM2EditorImp receives the host's
 * calls and passes them, inside Guarded, to the virtual operations of TM2CustomEditor. The base
 * operations ignore events and give default answers. The two share one lifetime governed by the
 * interface's reference count, so the creator has to take its starting reference and drop it after
 * the hand-over; otherwise the count never reaches zero.
 */
#include "addon/M2Editor.h"

#include <utility>

#include "addon/MacroLists.h"
#include "platform/text.h"

namespace {

constexpr std::string_view kEditorSource = "Редактор карты"_cp1251;

}  // namespace

// This reference keeps the editor alive during the hand-over: a host that takes and releases the
// interface at once would otherwise bring the count to zero and free the editor.
TM2CustomEditor::TM2CustomEditor() : EditorImp(new IM2EditorImp(this)) { EditorImp->AddRef(); }

// The reference count is not consulted here, so no interface pointer may be used afterwards.
TM2CustomEditor::~TM2CustomEditor() { delete EditorImp; }

IM2Editor* TM2CustomEditor::EditorInterface() const { return EditorImp; }

// Adopt takes over the constructor's reference without adding one. A second call gets an empty
// pointer, since adopting again would release the same reference twice.
InterfacePtr<IM2Editor> TM2CustomEditor::TakeCreatorReference() {
  if (creatorReferenceTaken_) return {};
  creatorReferenceTaken_ = true;
  return InterfacePtr<IM2Editor>::Adopt(EditorImp);
}

std::int32_t TM2CustomEditor::GetFlags() { return 4; }
void TM2CustomEditor::NotifyA() {}
void TM2CustomEditor::NotifyPoint(TPoint) {}
void TM2CustomEditor::MouseDown(std::int32_t, std::int32_t, TPoint) {}
void TM2CustomEditor::MouseMove(std::int32_t, TPoint) {}
void TM2CustomEditor::MouseUp(std::int32_t, std::int32_t, TPoint) {}
void TM2CustomEditor::KeyDown(std::uint16_t, std::int32_t) {}
void TM2CustomEditor::KeyUp(std::uint16_t, std::int32_t) {}
void TM2CustomEditor::NotifyB() {}
void TM2CustomEditor::NotifyValue(std::int32_t) {}

// The base answers an empty list rather than a null pointer.
InterfacePtr<IM2ContextMacroAttrsList> TM2CustomEditor::GetContextMacros(TPoint) {
  return InterfacePtr<IM2ContextMacroAttrsList>(new IM2ContextMacroAttrsListImp);
}

void TM2CustomEditor::ExecuteContextMacro(std::int32_t, std::int32_t) {}
void TM2CustomEditor::NotifyC() {}
void TM2CustomEditor::NotifyD() {}

IM2EditorImp::IM2EditorImp(TM2CustomEditor* editor) : TControlledInterface(editor), Editor(editor) {}

// Needs no definition in the header because it is private and called only in this file.
template <class Body>
HRESULT IM2EditorImp::Forward(Body&& body) {
  return Guarded(kEditorSource, std::forward<Body>(body));
}

HRESULT IM2EditorImp::GetFlags(std::int32_t* flags) {
  if (!flags) return E_POINTER;
  // If the editor raises, the assignment is not reached and the caller's value stays as it was.
  return Forward([&] { *flags = Editor->GetFlags(); });
}

HRESULT IM2EditorImp::NotifyA() {
  return Forward([&] { Editor->NotifyA(); });
}

HRESULT IM2EditorImp::NotifyPoint(TPoint point) {
  return Forward([&] { Editor->NotifyPoint(point); });
}

HRESULT IM2EditorImp::MouseDown(std::int32_t button, std::int32_t shift, TPoint point) {
  return Forward([&] { Editor->MouseDown(button, shift, point); });
}

HRESULT IM2EditorImp::MouseMove(std::int32_t shift, TPoint point) {
  return Forward([&] { Editor->MouseMove(shift, point); });
}

HRESULT IM2EditorImp::MouseUp(std::int32_t button, std::int32_t shift, TPoint point) {
  return Forward([&] { Editor->MouseUp(button, shift, point); });
}

HRESULT IM2EditorImp::KeyDown(std::uint16_t key, std::int32_t shift) {
  return Forward([&] { Editor->KeyDown(key, shift); });
}

HRESULT IM2EditorImp::KeyUp(std::uint16_t key, std::int32_t shift) {
  return Forward([&] { Editor->KeyUp(key, shift); });
}

HRESULT IM2EditorImp::NotifyB() {
  return Forward([&] { Editor->NotifyB(); });
}

HRESULT IM2EditorImp::NotifyValue(std::int32_t value) {
  return Forward([&] { Editor->NotifyValue(value); });
}

// The out location is overwritten, never released: it is an out parameter.
HRESULT IM2EditorImp::GetContextMacros(IM2ContextMacroAttrsList** list, TPoint point) {
  if (!list) return E_POINTER;
  *list = nullptr;
  // Calls Guarded directly because Forward takes no failure action. The location is filled only
  // after the editor has returned, so a raise in the editor leaves no list to release.
  return Guarded(
      kEditorSource, [&] { *list = Editor->GetContextMacros(point).Detach(); }, [&] { *list = nullptr; });
}

HRESULT IM2EditorImp::ExecuteContextMacro(std::int32_t id, std::int32_t param) {
  return Forward([&] { Editor->ExecuteContextMacro(id, param); });
}

HRESULT IM2EditorImp::NotifyC() {
  return Forward([&] { Editor->NotifyC(); });
}

HRESULT IM2EditorImp::NotifyD() {
  return Forward([&] { Editor->NotifyD(); });
}
