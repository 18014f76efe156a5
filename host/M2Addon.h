// The add-on's side of the host contract: the checked call, the exchange of error texts with
// the host's error service, and the wrappers through which all of the add-on's code calls
// the host.
#pragma once

#include <concepts>
#include <cstdint>
#include <string>
#include <string_view>
#include <type_traits>

#include "host/AClasses.h"
#include "host/M2Interfaces.h"
#include "host/M2Records.h"
#include "platform/InterfacePtr.h"
#include "platform/com.h"

using platform::InterfacePtr;

// The host's error service, set while the add-on is attached.
extern InterfacePtr<IM2ErrorInfo> ErrorService;

// The host's current error as "Message. [Source]", or empty without a service or when
// GetError fails.
std::string GetHostErrorText();

// Raises EHResultError with the host's error text.
[[noreturn]] void ThrowHostError();

// A failing result (bit 31 set) raises EHResultError with the host's error text; any other
// result is handed back unchanged. Only an HRESULT is accepted. The raise is out of line, so
// that the check stays inline in a loop over millions of points.
template <class Result>
requires std::same_as<Result, HRESULT> HRESULT HostCheck(Result result) {
  if (result < 0) [[unlikely]]
    ThrowHostError();
  return result;
}

// Hands (Source, Message), each cut to 255 characters, to the error service when there is
// one; E_FAIL in every case.
HRESULT ReportHostError(std::string_view message, std::string_view source) noexcept;

// Reports the exception now being handled under `source`, whatever its type, and answers
// E_FAIL. Call only from a catch block.
HRESULT ReportCurrentException(std::string_view source) noexcept;

// The one shape of every guard at the library's boundary: runs the body and answers S_OK (or
// the body's own HRESULT); any exception is handed to onException, which runs inside the
// catch block and gives the answer.
template <class Body, class OnException>
HRESULT GuardBoundary(Body&& body, OnException&& onException) noexcept {
  try {
    if constexpr (std::is_void_v<std::invoke_result_t<Body>>) {
      body();
      return S_OK;
    } else {
      return body();
    }
  } catch (...) {
    return onException();
  }
}

// The guard of every method that the host calls into the add-on: any exception is reported
// under `source` (ReportCurrentException) and answered with E_FAIL. onFailure runs first, to
// put out parameters right.
template <class Body, class OnFailure>
HRESULT Guarded(std::string_view source, Body&& body, OnFailure&& onFailure) noexcept {
  return GuardBoundary(std::forward<Body>(body), [&] {
    onFailure();
    return ReportCurrentException(source);
  });
}

template <class Body>
HRESULT Guarded(std::string_view source, Body&& body) noexcept {
  return Guarded(source, std::forward<Body>(body), [] {});
}

// An operation through an empty wrapper: the host interface was never obtained or has been
// released.
class EInterfaceMissing : public platform::Exception {
 public:
  explicit EInterfaceMissing(std::string_view interfaceName)
      : Exception("Host interface " + std::string(interfaceName) + " is not available") {}
};

// Holds one counted reference to a host interface, or none.
template <class I>
class THostInterface {
 public:
  THostInterface() = default;
  explicit THostInterface(InterfacePtr<I> intf) : intf_(std::move(intf)) {}

  bool Assigned() const { return static_cast<bool>(intf_); }
  I* Intf() const { return intf_.Get(); }
  void Reset() { intf_.Reset(); }
  // The address for a query or an out parameter; the reference held is released first.
  I** Out() { return intf_.Out(); }

 protected:
  I* Checked() const {
    if (!intf_) throw EInterfaceMissing(I::Name);
    return intf_.Get();
  }

 private:
  InterfacePtr<I> intf_;
};

// Keeps at most 15 characters of an identifier that the host wrote.
inline TM2ID CopyID(const TM2ID& written) { return TM2ID::CopyOf(written); }

class TM2IDsList : public THostInterface<IM2IDsList> {
 public:
  using THostInterface::THostInterface;
  TM2ID GetID(std::int32_t index) const;
  std::int32_t GetCount() const;
};

// The two calls of every point of a run, for a loop over a contour's points. It keeps the
// interface pointer by value, so that a loop holds it in a register: through a wrapper the
// loop would read it from the wrapper again after every host call, as any call might have
// changed the wrapper. Checked at every call, as the wrapper's own calls are; valid while the
// contour's wrapper holds its reference. Inline, so that a point costs the host's calls and no
// calls of our own around them.
class TM2ContourPoints {
 public:
  explicit TM2ContourPoints(IM2Contour* intf) : intf_(intf) {}

  void AddPoint(const TM2Point& point) const { HostCheck(Checked()->AddPoint(&point)); }
  // Into the caller's record, which a run of millions of points reads field by field.
  void GetPoint(std::int32_t index, TM2Point& point) const { HostCheck(Checked()->GetPoint(index, &point)); }

 private:
  IM2Contour* Checked() const {
    if (!intf_) [[unlikely]]
      throw EInterfaceMissing(IM2Contour::Name);
    return intf_;
  }

  IM2Contour* intf_;
};

class TM2Contour : public THostInterface<IM2Contour> {
 public:
  using THostInterface::THostInterface;
  TM2ContourPoints Points() const { return TM2ContourPoints(Intf()); }
  void AddPoint(const TM2Point& point) const { Points().AddPoint(point); }
  void GetPoint(std::int32_t index, TM2Point& point) const { Points().GetPoint(index, point); }
  std::int32_t GetPointCount() const;
};

class TM2ShapeList : public THostInterface<IM2ShapeList> {
 public:
  using THostInterface::THostInterface;
  void AddShape(IM2Contour* contour, const TM2ID& style) const;
  std::int32_t GetCount() const;
  TM2Contour GetContour(std::int32_t index) const;
  TM2ID GetStyleID(std::int32_t index) const;
};

class TM2MacroAttrsList : public THostInterface<IM2MacroAttrsList> {
 public:
  using THostInterface::THostInterface;
  void Insert(std::int32_t index, const TM2MacroAttrs& record) const;
  void Add(const TM2MacroAttrs& record) const { Insert(-1, record); }
};

class TM2ContextMacroAttrsList : public THostInterface<IM2ContextMacroAttrsList> {
 public:
  using THostInterface::THostInterface;
  void Insert(std::int32_t index, const TM2ContextMacroAttrs& record) const;
  void Add(const TM2ContextMacroAttrs& record) const { Insert(-1, record); }
};

class TM2AddOnManager : public THostInterface<IM2AddOnManager> {
 public:
  using THostInterface::THostInterface;
  HWND GetMainWindow() const;
};

class TM2GISDatabase : public THostInterface<IM2GISDatabase> {
 public:
  using THostInterface::THostInterface;
};

class TM2MapProject : public THostInterface<IM2MapProject> {
 public:
  using THostInterface::THostInterface;
  TM2ID GetActiveLayerID() const;
};

class TM2MapObjects : public THostInterface<IM2MapObjects> {
 public:
  using THostInterface::THostInterface;
  TM2Contour CreateContour() const;
  TM2ShapeList CreateShapeList() const;
  TM2ID CreateObject(const TM2ID& layer, IM2ShapeList* shapes) const;
  TM2ShapeList GetObjectShapes(const TM2ID& object) const;
  void SetObjectShapes(const TM2ID& object, IM2ShapeList* shapes) const;
  TM2IDsList FindObjectsInRect(const TM2ID& layer, std::int32_t mask, const TM2MapRect& rect,
                               std::int32_t options) const;
  void ReadSemantics(const TM2ID& object, M2Bool flag, TM2Semantics& semantics) const;
  void WriteSemantics(const TM2ID& object, M2Bool flag, TM2Semantics& semantics) const;
};

class TM2MapView : public THostInterface<IM2MapView> {
 public:
  using THostInterface::THostInterface;
  TM2IDsList GetSelection() const;
  void AttachEditor(IM2Editor* editor) const;
  void DetachEditor(IM2Editor* editor) const;
  void Refresh() const;
  void Redraw() const;
  TM2MapPoint DeviceToMap(std::int32_t x, std::int32_t y) const;
  void DrawContour(std::int32_t code1, std::int32_t code2, const TM2DrawStyle1& style1,
                   const TM2DrawStyle2& style2, IM2Contour* contour) const;
};

class TM2GeometryLib : public THostInterface<IM2GeometryLib> {
 public:
  using THostInterface::THostInterface;
};

class TM2Preferences : public THostInterface<IM2Preferences> {
 public:
  using THostInterface::THostInterface;
};
