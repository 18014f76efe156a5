// Reference counting and interface lookup of the interface-object bases.
#include <gtest/gtest.h>

#include "host/AClasses.h"
#include "tests/support/Junk.h"
#include "tests/support/RefCount.h"

namespace {

using testsupport::Junk;

struct ISample : IUnknown {
  static constexpr GUID Iid = {0x5A3E0001, 0x0000, 0x0000, {1, 2, 3, 4, 5, 6, 7, 8}};
  virtual HRESULT STDMETHODCALLTYPE Touch() = 0;
};
// Differs from ISample::Iid in the last digit of Data1 alone, so a lookup that skipped that field
// would take one for the other.
constexpr GUID kOtherIid = {0x5A3E0002, 0x0000, 0x0000, {1, 2, 3, 4, 5, 6, 7, 8}};

// Counts the objects alive so that a test sees exactly when one is freed.
struct Lifetimes {
  // Sample moves both counters, Controlled only raises freed and Holder only moves alive. In the
  // owner test alive therefore speaks of the owner and freed of the interface object.
  int alive = 0;
  int freed = 0;
};

class Sample : public TInterface<ISample> {
 public:
  explicit Sample(Lifetimes& lifetimes) : lifetimes_(lifetimes) { ++lifetimes_.alive; }
  ~Sample() override {
    --lifetimes_.alive;
    ++lifetimes_.freed;
  }
  HRESULT STDMETHODCALLTYPE Touch() override { return S_OK; }

 private:
  Lifetimes& lifetimes_;
};

TEST(InterfaceBase, CountsUpAndDownAndFreesAtZero) {
  Lifetimes lifetimes;
  ISample* sample = new Sample(lifetimes);
  // A new object starts at 0, not 1: the first AddRef gives 1, and whoever creates the object must
  // take that reference before releasing any.
  EXPECT_EQ(sample->AddRef(), 1u);
  EXPECT_EQ(sample->AddRef(), 2u);
  EXPECT_RELEASE_LEAVES(sample, 1u);
  EXPECT_EQ(lifetimes.freed, 0);
  EXPECT_RELEASE_LEAVES(sample, 0u);
  EXPECT_EQ(lifetimes.freed, 1);
  EXPECT_EQ(lifetimes.alive, 0);
}

TEST(InterfaceBase, UnknownInterfaceLeavesNullAndCountUnchanged) {
  Lifetimes lifetimes;
  auto* object = new Sample(lifetimes);
  object->AddRef();
  void* out = Junk();
  // A failed lookup must still write null to out, so that a caller can't go on with a stale
  // pointer, and must add no reference: the count stays 1 and the single Release below frees the
  // object.
  EXPECT_EQ(object->QueryInterface(kOtherIid, &out), E_NOINTERFACE);
  EXPECT_EQ(out, nullptr);
  EXPECT_EQ(object->CurrentRefCount(), 1);
  object->Release();
  EXPECT_EQ(lifetimes.freed, 1);
}

TEST(InterfaceBase, UnknownAndOwnInterfaceEachAddAReference) {
  Lifetimes lifetimes;
  auto* object = new Sample(lifetimes);
  ISample* sample = object;
  sample->AddRef();

  void* unknown = nullptr;
  ASSERT_EQ(sample->QueryInterface(IID_IUnknown, &unknown), S_OK);
  EXPECT_EQ(object->CurrentRefCount(), 2);
  void* own = nullptr;
  ASSERT_EQ(static_cast<IUnknown*>(unknown)->QueryInterface(ISample::Iid, &own), S_OK);
  EXPECT_EQ(own, static_cast<void*>(sample));
  EXPECT_EQ(object->CurrentRefCount(), 3);

  // The IUnknown pointer is the object's identity, the same whichever interface is asked.
  void* unknownAgain = nullptr;
  ASSERT_EQ(static_cast<ISample*>(own)->QueryInterface(IID_IUnknown, &unknownAgain), S_OK);
  EXPECT_EQ(unknownAgain, unknown);

  // With the test's own reference the three lookups brought the count to 4. These releases bring
  // it down to 1, and the last one to 0.
  static_cast<IUnknown*>(unknownAgain)->Release();
  static_cast<IUnknown*>(own)->Release();
  static_cast<IUnknown*>(unknown)->Release();
  EXPECT_RELEASE_LEAVES(sample, 0u);
  EXPECT_EQ(lifetimes.freed, 1);
}

TEST(InterfaceBase, NullOutLocationIsRefused) {
  Lifetimes lifetimes;
  auto* object = new Sample(lifetimes);
  object->AddRef();
  // The null location must be noticed before a result is written, even though the interface asked
  // for is supported.
  EXPECT_EQ(object->QueryInterface(ISample::Iid, nullptr), E_POINTER);
  object->Release();
}

// An owner that frees its interface object in its destructor, as an editor does.
class Holder;

class Controlled : public TControlledInterface<ISample> {
 public:
  Controlled(Holder* owner, Lifetimes& lifetimes);
  ~Controlled() override { ++lifetimes_.freed; }
  HRESULT STDMETHODCALLTYPE Touch() override { return S_OK; }

 private:
  Lifetimes& lifetimes_;
};

class Holder : public platform::TObject {
 public:
  explicit Holder(Lifetimes& lifetimes) : lifetimes_(lifetimes), Imp(new Controlled(this, lifetimes)) {
    ++lifetimes_.alive;
  }
  ~Holder() override {
    // The owner holds Imp by plain pointer, whatever its reference count. When the final Release
    // of Imp destroys the owner, Imp is deleted here while that Release is still running, so
    // Release must not touch its members afterwards.
    delete Imp;
    --lifetimes_.alive;
  }
  Lifetimes& lifetimes_;
  Controlled* Imp;
};

Controlled::Controlled(Holder* owner, Lifetimes& lifetimes)
    : TControlledInterface(owner), lifetimes_(lifetimes) {}

TEST(InterfaceBase, FinalReleaseOfControlledInterfaceFreesItsOwnerOnce) {
  Lifetimes lifetimes;
  auto* owner = new Holder(lifetimes);
  ISample* sample = owner->Imp;
  sample->AddRef();
  sample->AddRef();
  EXPECT_RELEASE_LEAVES(sample, 1u);
  EXPECT_EQ(lifetimes.alive, 1);
  EXPECT_RELEASE_LEAVES(sample, 0u);
  EXPECT_EQ(lifetimes.alive, 0);  // the owner is gone
  EXPECT_EQ(lifetimes.freed, 1);  // and took the interface object with it, once
}

TEST(InterfaceBase, ControlledInterfaceWithoutOwnerFreesItself) {
  Lifetimes lifetimes;
  // With no owner to destroy, the final Release has to delete the interface object itself.
  ISample* sample = new Controlled(nullptr, lifetimes);
  sample->AddRef();
  EXPECT_RELEASE_LEAVES(sample, 0u);
  EXPECT_EQ(lifetimes.freed, 1);
}

// A controlling object that records what is delegated to it.
class Controller : public IUnknown {
 public:
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID, void** object) override {
    // Any identifier succeeds here, even kOtherIid, which a lookup in the inner object would
    // refuse. No reference is added, so count moves only through AddRef and Release.
    ++queries;
    *object = this;
    return S_OK;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return ++count; }
  ULONG STDMETHODCALLTYPE Release() override { return --count; }
  int queries = 0;
  // Starting at 10 tells the two counts apart: a delegated AddRef gives 11, while the inner
  // object's own count would give 1.
  ULONG count = 10;
};

class Aggregated : public TAggregatedInterface<ISample> {
 public:
  explicit Aggregated(IUnknown* controller) : TAggregatedInterface(controller) {}
  HRESULT STDMETHODCALLTYPE Touch() override { return S_OK; }
};

TEST(InterfaceBase, ControlledObjectDelegatesAllThreeMethods) {
  Controller controller;
  Aggregated inner(&controller);
  ISample* sample = &inner;
  EXPECT_EQ(sample->AddRef(), 11u);
  void* out = nullptr;
  EXPECT_EQ(sample->QueryInterface(kOtherIid, &out), S_OK);
  EXPECT_EQ(out, &controller);
  EXPECT_EQ(controller.queries, 1);
  EXPECT_RELEASE_LEAVES(sample, 10u);
  EXPECT_EQ(inner.CurrentRefCount(), 0);  // its own count is never touched
}

}  // namespace
