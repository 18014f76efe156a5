// Shared pieces of the reference host's tests: a fixture whose every test must end with all
// references released, typed access to the services, and a counting editor.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "host/M2Interfaces.h"
#include "platform/InterfacePtr.h"
#include "refhost/RefHost.h"
#include "tests/support/Junk.h"
#include "tests/support/Query.h"

namespace refhost::testing {

using platform::InterfacePtr;
using testsupport::Junk;

// Every test gets its own host, so object numbers, faults and the journal start afresh and tests
// can't affect each other.
class HostTest : public ::testing::Test {
 protected:
  // This runs after the test body has returned, when its local InterfacePtr objects have already
  // released. A reference still held at this point is a leak, and the text names it.
  void TearDown() override { EXPECT_TRUE(host.AllReleased()) << HeldText(); }

  std::string HeldText() const { return host.HeldReferencesText(); }

  template <class I>
  InterfacePtr<I> Query() {
    // The qualification is needed: the member's own name hides the function in testsupport, and an
    // unqualified call would look for the member again.
    return testsupport::Query<I>(host.HostObject());
  }

  // EXPECT is used in these helpers because ASSERT returns without a value and does not compile in
  // a function that returns one. Points are added in the order given, so positions in the vector
  // are the indexes for GetPoint.
  InterfacePtr<IM2Contour> NewContour(const std::vector<TM2Point>& points) {
    InterfacePtr<IM2Contour> contour;
    EXPECT_EQ(host.Service<IM2MapObjects>()->CreateContour(contour.Out()), S_OK);
    for (const auto& point : points) EXPECT_EQ(contour->AddPoint(&point), S_OK);
    return contour;
  }

  // Each call gets a new list from the host, so changes made through one list are not seen in the
  // next until SetObjectShapes.
  InterfacePtr<IM2ShapeList> ShapesOf(std::string_view object) {
    InterfacePtr<IM2ShapeList> shapes;
    const auto id = TM2ID::From(object);
    EXPECT_EQ(host.Service<IM2MapObjects>()->GetObjectShapes(&id, shapes.Out()), S_OK) << object;
    return shapes;
  }

  // The contour stays tied to its list: a point added through it is there when the list is asked
  // for the same index again.
  InterfacePtr<IM2Contour> ContourOf(IM2ShapeList* shapes, std::int32_t index) {
    InterfacePtr<IM2Contour> contour;
    EXPECT_EQ(shapes->GetContour(index, contour.Out()), S_OK);
    return contour;
  }

  Host host;
};

// An editor that the tests hand to the map view: it counts its references and notes calls.
class CountingEditor final : public IM2Editor {
 public:
  // No interface is answered, not even IUnknown, so a host has to work with the pointer it was
  // handed.
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID, void** object) override {
    *object = nullptr;
    return E_NOINTERFACE;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return static_cast<ULONG>(++References); }
  // Reaching zero deletes nothing, because the tests own the editor and read the count afterwards.
  ULONG STDMETHODCALLTYPE Release() override { return static_cast<ULONG>(--References); }

  HRESULT STDMETHODCALLTYPE GetFlags(std::int32_t* flags) override {
    *flags = Flags;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE NotifyA() override { return S_OK; }
  HRESULT STDMETHODCALLTYPE NotifyPoint(TPoint) override { return S_OK; }
  // The note holds the name and the arguments in order, so button 0, shift 2 at (10, 20) gives
  // "MouseDown 0 2 10 20". Tests compare these strings exactly.
  HRESULT STDMETHODCALLTYPE MouseDown(std::int32_t button, std::int32_t shift, TPoint point) override {
    Calls.push_back("MouseDown " + std::to_string(button) + " " + std::to_string(shift) + " " +
                    std::to_string(point.X) + " " + std::to_string(point.Y));
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE MouseMove(std::int32_t shift, TPoint point) override {
    Calls.push_back("MouseMove " + std::to_string(shift) + " " + std::to_string(point.X) + " " +
                    std::to_string(point.Y));
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE MouseUp(std::int32_t button, std::int32_t shift, TPoint point) override {
    Calls.push_back("MouseUp " + std::to_string(button) + " " + std::to_string(shift) + " " +
                    std::to_string(point.X) + " " + std::to_string(point.Y));
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE KeyDown(std::uint16_t, std::int32_t) override { return S_OK; }
  HRESULT STDMETHODCALLTYPE KeyUp(std::uint16_t, std::int32_t) override { return S_OK; }
  HRESULT STDMETHODCALLTYPE NotifyB() override { return S_OK; }
  HRESULT STDMETHODCALLTYPE NotifyValue(std::int32_t) override { return S_OK; }
  // Success with a null list means that there are no macros, and callers must accept that pair.
  HRESULT STDMETHODCALLTYPE GetContextMacros(IM2ContextMacroAttrsList** list, TPoint point) override {
    *list = nullptr;
    Calls.push_back("GetContextMacros " + std::to_string(point.X) + " " + std::to_string(point.Y));
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE ExecuteContextMacro(std::int32_t id, std::int32_t param) override {
    Calls.push_back("ExecuteContextMacro " + std::to_string(id) + " " + std::to_string(param));
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE NotifyC() override { return S_OK; }
  HRESULT STDMETHODCALLTYPE NotifyD() override { return S_OK; }

  // Starts at zero, not at one as is usual for COM objects, so that it counts the host's
  // references alone.
  int References = 0;
  std::int32_t Flags = 4;
  std::vector<std::string> Calls;
};

}  // namespace refhost::testing
