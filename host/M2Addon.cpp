/*
 * Carries calls and error texts between the add-on and the host. A wrapper method first gets its
 * interface pointer through Checked, which raises EInterfaceMissing when the wrapper is empty,
 * then makes the host call and passes the result to HostCheck. A failing result goes to
 * ThrowHostError, which turns the text held by the shared ErrorService into an EHResultError. In
 * the other direction, ReportCurrentException turns an exception caught at the boundary into a
 * SetError call and E_FAIL.
 */
#include "host/M2Addon.h"

// Empty until it is set, and again once FinalizeUnits resets it as its last step, so the functions
// below test it before each use.
InterfacePtr<IM2ErrorInfo> ErrorService;

// A message "No layer" with source "Map" gives "No layer. [Map]". The square brackets appear even
// when the source is empty.
std::string GetHostErrorText() {
  if (!ErrorService) return {};
  TM2ErrorText source{};
  TM2ErrorText message{};
  // Compared directly instead of through HostCheck, whose failure path leads back into this
  // function and would recurse.
  if (ErrorService->GetError(&source, &message) < 0) return {};
  std::string text(message.Text());
  text += ". [";
  text += source.Text();
  text += "]";
  return text;
}

void ThrowHostError() { throw EHResultError(GetHostErrorText()); }

HRESULT ReportHostError(std::string_view message, std::string_view source) noexcept {
  if (ErrorService) {
    // Named locals, because SetError takes addresses that must stay valid during the call. The
    // service expects the source first, the reverse of this function's parameters.
    const auto sourceText = TM2ErrorText::From(source);
    const auto messageText = TM2ErrorText::From(message);
    ErrorService->SetError(&sourceText, &messageText);  // its result is of no use here
  }
  return E_FAIL;
}

HRESULT ReportCurrentException(std::string_view source) noexcept {
  // Building the message may itself throw, and an exception leaving a noexcept function would
  // terminate the host's process.
  try {
    return ReportHostError(platform::CurrentExceptionMessage(), source);
  } catch (...) {
    return E_FAIL;  // no memory left even for the message
  }
}

// --- wrapper operations: each is one checked host call ---

TM2ID TM2IDsList::GetID(std::int32_t index) const {
  TM2ID id{};
  HostCheck(Checked()->GetID(index, &id));
  return CopyID(id);
}

std::int32_t TM2IDsList::GetCount() const {
  // Starts at 0 because a success code such as S_FALSE (1) also passes HostCheck, and the value is
  // then returned even if the host wrote nothing.
  std::int32_t count = 0;
  HostCheck(Checked()->GetCount(&count));
  return count;
}

std::int32_t TM2Contour::GetPointCount() const {
  std::int32_t count = 0;
  HostCheck(Checked()->GetPointCount(&count));
  return count;
}

void TM2ShapeList::AddShape(IM2Contour* contour, const TM2ID& style) const {
  HostCheck(Checked()->AddShape(contour, &style));
}

std::int32_t TM2ShapeList::GetCount() const {
  std::int32_t count = 0;
  HostCheck(Checked()->GetCount(&count));
  return count;
}

TM2Contour TM2ShapeList::GetContour(std::int32_t index) const {
  // The host writes its reference straight into this empty wrapper, which the caller then owns. If
  // the host succeeds but leaves null, the error surfaces only at the next call through the
  // wrapper, as EInterfaceMissing.
  TM2Contour contour;
  HostCheck(Checked()->GetContour(index, contour.Out()));
  return contour;
}

TM2ID TM2ShapeList::GetStyleID(std::int32_t index) const {
  TM2ID style{};
  HostCheck(Checked()->GetStyleID(index, &style));
  return CopyID(style);
}

// The index reaches the host unchanged, including the -1 that Add passes.
void TM2MacroAttrsList::Insert(std::int32_t index, const TM2MacroAttrs& record) const {
  HostCheck(Checked()->Insert(index, &record));
}

void TM2ContextMacroAttrsList::Insert(std::int32_t index, const TM2ContextMacroAttrs& record) const {
  HostCheck(Checked()->Insert(index, &record));
}

HWND TM2AddOnManager::GetMainWindow() const {
  HWND window = nullptr;
  HostCheck(Checked()->GetMainWindow(&window));
  return window;
}

TM2ID TM2MapProject::GetActiveLayerID() const {
  TM2ID layer{};
  HostCheck(Checked()->GetActiveLayerID(&layer));
  return CopyID(layer);
}

TM2Contour TM2MapObjects::CreateContour() const {
  TM2Contour contour;
  HostCheck(Checked()->CreateContour(contour.Out()));
  return contour;
}

TM2ShapeList TM2MapObjects::CreateShapeList() const {
  TM2ShapeList shapes;
  HostCheck(Checked()->CreateShapeList(shapes.Out()));
  return shapes;
}

TM2ID TM2MapObjects::CreateObject(const TM2ID& layer, IM2ShapeList* shapes) const {
  TM2ID created{};
  HostCheck(Checked()->CreateObject(&layer, shapes, &created));
  return CopyID(created);
}

TM2ShapeList TM2MapObjects::GetObjectShapes(const TM2ID& object) const {
  TM2ShapeList shapes;
  HostCheck(Checked()->GetObjectShapes(&object, shapes.Out()));
  return shapes;
}

void TM2MapObjects::SetObjectShapes(const TM2ID& object, IM2ShapeList* shapes) const {
  HostCheck(Checked()->SetObjectShapes(&object, shapes));
}

TM2IDsList TM2MapObjects::FindObjectsInRect(const TM2ID& layer, std::int32_t mask, const TM2MapRect& rect,
                                            std::int32_t options) const {
  TM2IDsList objects;
  HostCheck(Checked()->FindObjectsInRect(&layer, mask, &rect, options, objects.Out()));
  return objects;
}

void TM2MapObjects::ReadSemantics(const TM2ID& object, M2Bool flag, TM2Semantics& semantics) const {
  HostCheck(Checked()->ReadSemantics(&object, flag, &semantics));
}

// The record is passed by non-const address here too, so the caller should not assume that it is
// unchanged after a write.
void TM2MapObjects::WriteSemantics(const TM2ID& object, M2Bool flag, TM2Semantics& semantics) const {
  HostCheck(Checked()->WriteSemantics(&object, flag, &semantics));
}

TM2IDsList TM2MapView::GetSelection() const {
  TM2IDsList selection;
  HostCheck(Checked()->GetSelection(selection.Out()));
  return selection;
}

void TM2MapView::AttachEditor(IM2Editor* editor) const { HostCheck(Checked()->AttachEditor(editor)); }

void TM2MapView::DetachEditor(IM2Editor* editor) const { HostCheck(Checked()->DetachEditor(editor)); }

void TM2MapView::Refresh() const { HostCheck(Checked()->Refresh()); }

void TM2MapView::Redraw() const { HostCheck(Checked()->Redraw()); }

TM2MapPoint TM2MapView::DeviceToMap(std::int32_t x, std::int32_t y) const {
  TM2MapPoint point{};
  HostCheck(Checked()->DeviceToMap(x, y, &point));
  return point;
}

void TM2MapView::DrawContour(std::int32_t code1, std::int32_t code2, const TM2DrawStyle1& style1,
                             const TM2DrawStyle2& style2, IM2Contour* contour) const {
  HostCheck(Checked()->DrawContour(code1, code2, &style1, &style2, contour));
}
