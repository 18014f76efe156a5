// The add-on's class factory and the library's COM server pieces: the table of classes, the
// counts that decide whether the library may be unloaded, aggregation of a proxy by an outer
// object, the message box of a creation that raises, and the unlinking of a factory and its
// add-on object in either order.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <new>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#ifdef _WIN32
#include <thread>
#endif

#include "addon/M2CustomAddon.h"
#include "host/M2Addon.h"
#include "platform/ComServer.h"
#include "platform/Forms.h"
#include "platform/InterfacePtr.h"
#include "platform/exceptions.h"
#include "platform/text.h"
#include "refhost/RefHost.h"
#include "refhost/User.h"
#include "tests/support/ErrorServiceScope.h"
#include "tests/support/HostInterfaceIds.h"
#include "tests/support/Junk.h"
#include "tests/support/RawAddOnTable.h"
#include "tests/support/RefCount.h"

namespace {

using platform::InterfacePtr;
using testsupport::Junk;
using testsupport::kAddOnIid;
using testsupport::kSupportErrorInfoIid;
using testsupport::RawAddOn;

// The three identifiers differ only in Data1, so a lookup that compared just the other fields
// would mix them up. No class or interface in these tests is registered under kUnknownIid.
constexpr GUID kTestClass = {0x5B20D1A4, 0x11C7, 0x4F02, {0x8A, 0x3E, 0x27, 0x90, 0xC4, 0x6D, 0x01, 0xB8}};
constexpr GUID kSecondClass = {0x5B20D1A5, 0x11C7, 0x4F02, {0x8A, 0x3E, 0x27, 0x90, 0xC4, 0x6D, 0x01, 0xB8}};
constexpr GUID kUnknownIid = {0x5B20D1A6, 0x11C7, 0x4F02, {0x8A, 0x3E, 0x27, 0x90, 0xC4, 0x6D, 0x01, 0xB8}};

// The leading blank belongs to the caption: the listing test expects it back unchanged as the
// factory's description.
constexpr std::string_view kCaption = " Расширение для проверки"_cp1251;

// An add-on object that says when it is destroyed.
class TestAddon : public TM2CustomAddon {
 public:
  // The flag is optional, and the object keeps just its address, so a flag that is passed in has
  // to outlive the add-on object.
  explicit TestAddon(const GUID& guid = kTestClass, std::string_view caption = kCaption,
                     bool* destroyed = nullptr)
      : TM2CustomAddon(guid, "TEST", caption, 0), destroyed_(destroyed) {}
  ~TestAddon() override {
    // This runs before the destructor of TM2CustomAddon, so the flag says that destruction has
    // begun, not that the unlinking is done.
    if (destroyed_) *destroyed_ = true;
  }

 private:
  bool* destroyed_;
};

// An object that aggregates a proxy, as COM expects an outer object to: it keeps the inner
// IUnknown as its handle and answers the proxy's interfaces through it.
class Outer final : public IUnknown {
 public:
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override {
    // Refused queries count as well, so a test can tell that a creation was turned down without
    // asking the outer object anything.
    ++Queries;
    // IUnknown must be answered here and not passed on: the inner object would answer with its own
    // IUnknown, and the aggregate would then show two identities.
    if (iid == IID_IUnknown) {
      *object = this;
      AddRef();
      return S_OK;
    }
    // Inner stays empty until an aggregated creation has succeeded.
    if (!Inner) {
      *object = nullptr;
      return E_NOINTERFACE;
    }
    // There is no AddRef here because the inner object counts the interface it hands out on its
    // outer object, which comes back as a call to AddRef above.
    return Inner.Get()->QueryInterface(iid, object);
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return static_cast<ULONG>(++References); }
  // The count is just recorded and nothing is deleted at zero, because the tests keep this object
  // on the stack.
  ULONG STDMETHODCALLTYPE Release() override { return static_cast<ULONG>(--References); }

  // This is the reference that keeps the aggregated proxy alive. Interfaces obtained through it
  // count on the outer object and do not hold the proxy.
  InterfacePtr<IUnknown> Inner;
  int References = 1;  // the creator's own
  int Queries = 0;
};

// A factory whose creation raises what the test gives it.
class RaisingFactory : public platform::TComObjectFactory {
 public:
  // It takes the second identifier because the fixture's add-on already has a factory under the
  // first.
  explicit RaisingFactory(std::function<void()> raise)
      : TComObjectFactory(kSecondClass, "Raising"), raise_(std::move(raise)) {}

 protected:
  platform::TComObjectBase* CreateComObject(IUnknown*) override {
    raise_();
    // Reached only if the given function returns without raising, which none of the cases here
    // does.
    return nullptr;
  }

 private:
  std::function<void()> raise_;
};

// MB_OK is zero, so the expected value is simply 0x10.
constexpr unsigned kOkAndStopIcon = 0x00000000 | 0x00000010;  // MB_OK | MB_ICONSTOP

// Holds the set-up that the tests share. The table of classes comes first, then the framework,
// then the add-on object, whose constructor needs both; TearDown goes the opposite way. Some tests
// finalize one of the two themselves, so the finalizers have to bear being called twice.
class AddonFactory : public testing::Test {
 protected:
  AddonFactory() {
    platform::InitializeComServer();
    InitializeAddOnFramework();
    addOn_ = std::make_unique<TestAddon>();
  }

  void TearDown() override {
    addOn_.reset();
    FinalizeAddOnFramework();
    platform::FinalizeComServer();
    // The counts are read after everything has been taken down, so a reference that a test forgot
    // shows up here.
    EXPECT_EQ(platform::LiveObjectCount(), 0);
    EXPECT_EQ(platform::FactoryReferenceCount(), 0);
    EXPECT_TRUE(platform::CanUnloadNow());
    EXPECT_FALSE(ErrorService);
    // ErrorService is global. Clearing it after the check keeps a failed test from disturbing the
    // next one, and lets go of the host before its references are checked.
    ErrorService.Reset();
    EXPECT_TRUE(host_.AllReleased());
  }

  // The factory as the class-object export will hand it out: found by class identifier and
  // asked for IClassFactory, with one reference for the caller.
  static InterfacePtr<IClassFactory> ClassObject(const GUID& classId) {
    InterfacePtr<IClassFactory> factory;
    platform::TComObjectFactory* found = platform::FindFactory(classId);
    // EXPECT and not ASSERT, because ASSERT returns without a value and cannot stand in a function
    // that returns one. For an unknown class the result is an empty pointer.
    EXPECT_NE(found, nullptr);
    if (found) {
      EXPECT_EQ(found->QueryInterface(IID_IClassFactory, reinterpret_cast<void**>(factory.Out())), S_OK);
    }
    return factory;
  }

  refhost::Host host_;
  std::unique_ptr<TestAddon> addOn_;
};

TEST_F(AddonFactory, TheTableOfClassesFindsAndListsTheFactoriesOfTheAddOns) {
  TestAddon second(kSecondClass, "Второе"_cp1251);

  EXPECT_EQ(platform::FindFactory(kTestClass), addOn_->Factory);
  EXPECT_EQ(platform::FindFactory(kSecondClass), second.Factory);
  EXPECT_EQ(platform::FindFactory(kUnknownIid), nullptr);
  // The link goes both ways: the add-on knows its factory, and the factory its add-on.
  EXPECT_EQ(addOn_->Factory->AddOn, addOn_.get());

  std::vector<std::pair<GUID, std::string>> listed;
  platform::ForEachFactory([&](platform::TComObjectFactory& factory) {
    listed.emplace_back(factory.ClassID(), factory.Description());
  });
  // ASSERT, since the lines below index the list. The factories are expected in the order of their
  // creation.
  ASSERT_EQ(listed.size(), 2u);
  EXPECT_TRUE(listed[0].first == kTestClass);
  EXPECT_EQ(listed[0].second, kCaption);
  EXPECT_TRUE(listed[1].first == kSecondClass);
  EXPECT_EQ(listed[1].second, "Второе"_cp1251);

  EXPECT_EQ(*AddOns, (std::vector<TM2CustomAddon*>{addOn_.get(), &second}));
  // The add-on object made last is the current one.
  EXPECT_EQ(CurrentAddOn, &second);
}

TEST_F(AddonFactory, AHeldProxyKeepsTheLibraryLoaded) {
  for (const GUID* iid : {&IID_IUnknown, &kAddOnIid, &kSupportErrorInfoIid}) {
    // The out pointer starts as junk, so a call that left it unwritten would be noticed.
    void* object = Junk();
    // The class object is a temporary and is released at the end of this statement. What blocks
    // unloading below is therefore the proxy alone, not a factory reference.
    EXPECT_EQ(ClassObject(kTestClass)->CreateInstance(nullptr, *iid, &object), S_OK);
    ASSERT_NE(object, nullptr);
    ASSERT_NE(object, Junk());
    EXPECT_EQ(platform::LiveObjectCount(), 1);
    EXPECT_FALSE(platform::CanUnloadNow());

    // The cast holds for all three interfaces, since every COM interface begins with the IUnknown
    // methods.
    EXPECT_RELEASE_LEAVES(static_cast<IUnknown*>(object), 0u);
    EXPECT_EQ(platform::LiveObjectCount(), 0);
    EXPECT_TRUE(platform::CanUnloadNow());
  }
}

TEST_F(AddonFactory, ARefusedCreationLeavesNullAndNothingAlive) {
  Outer outer;
  struct Case {
    const char* what;
    IUnknown* outer;
    const GUID* iid;
    HRESULT result;
  };
  // The last two interfaces are ones the proxy does support. They are refused because an
  // aggregated creation may ask for IUnknown only, hence CLASS_E_NOAGGREGATION and not
  // E_NOINTERFACE.
  const Case cases[] = {
      {"an unknown interface", nullptr, &kUnknownIid, E_NOINTERFACE},
      {"IClassFactory of a proxy", nullptr, &IID_IClassFactory, E_NOINTERFACE},
      {"IM2AddOn with an outer object", &outer, &kAddOnIid, CLASS_E_NOAGGREGATION},
      {"ISupportErrorInfo with an outer object", &outer, &kSupportErrorInfoIid, CLASS_E_NOAGGREGATION},
  };
  const auto factory = ClassObject(kTestClass);
  for (const Case& c : cases) {
    void* object = Junk();
    EXPECT_EQ(factory->CreateInstance(c.outer, *c.iid, &object), c.result) << c.what;
    EXPECT_EQ(object, nullptr) << c.what;
    EXPECT_EQ(platform::LiveObjectCount(), 0) << c.what;
  }
  // Without a place for the result the call has to fail and leave no object behind.
  EXPECT_EQ(factory->CreateInstance(nullptr, kAddOnIid, nullptr), E_POINTER);
  EXPECT_EQ(platform::LiveObjectCount(), 0);
  EXPECT_EQ(outer.References, 1);
  EXPECT_EQ(outer.Queries, 0);
}

TEST_F(AddonFactory, AnAggregatedProxyDelegatesItsIUnknownToTheOuterObject) {
  Outer outer;
  // The result goes straight into Inner, so the outer object can forward queries from here on.
  ASSERT_EQ(ClassObject(kTestClass)
                ->CreateInstance(&outer, IID_IUnknown, reinterpret_cast<void**>(outer.Inner.Out())),
            S_OK);
  ASSERT_TRUE(outer.Inner);
  EXPECT_EQ(platform::LiveObjectCount(), 1);
  EXPECT_EQ(outer.References, 1) << "the inner IUnknown must not count on the outer object";

  // The outer object answers the proxy's interface through the inner IUnknown.
  void* object = Junk();
  ASSERT_EQ(outer.QueryInterface(kAddOnIid, &object), S_OK);
  auto* addOn = static_cast<RawAddOn*>(object);
  EXPECT_EQ(outer.References, 2) << "the proxy's interface counts on the outer object";

  // Its IUnknown methods all reach the outer object.
  EXPECT_REFCOUNT(addOn, 2u);
  void* unknown = Junk();
  // Taken as a difference, because the query for the add-on interface above has already been
  // counted.
  const int queries = outer.Queries;
  ASSERT_EQ(addOn->table->QueryInterface(addOn, &IID_IUnknown, &unknown), S_OK);
  EXPECT_EQ(unknown, static_cast<IUnknown*>(&outer)) << "the identity is the outer object's";
  EXPECT_EQ(outer.Queries, queries + 1);
  // Gives back the reference from the query just made: the outer count goes from 3 to 2, the
  // creator's and the one of addOn.
  EXPECT_RELEASE_LEAVES(&outer, 2u);

  // The inner IUnknown keeps the proxy's own identity.
  void* inner = Junk();
  ASSERT_EQ(outer.Inner->QueryInterface(IID_IUnknown, &inner), S_OK);
  EXPECT_EQ(inner, outer.Inner.Get());
  // The query through Inner raised the proxy's own count to 2; releasing it leaves the one that
  // Inner holds.
  EXPECT_RELEASE_LEAVES(outer.Inner.Get(), 1u);

  unsigned char info[120] = {};
  EXPECT_EQ(addOn->table->GetInfo(addOn, info), S_OK);
  // Data1 is 0x5B20D1A4 and is stored with its low byte first.
  EXPECT_EQ(info[0], 0xA4);  // the first byte of the class identifier

  // Must come before Inner is reset: this interface counts on the outer object, so it would not
  // keep the proxy alive for the call.
  EXPECT_RELEASE_LEAVES(addOn, 1u);
  outer.Inner.Reset();
  EXPECT_EQ(platform::LiveObjectCount(), 0);
  EXPECT_EQ(outer.References, 1);
}

TEST_F(AddonFactory, LockServerCountsAsOneLiveObject) {
  {
    const auto factory = ClassObject(kTestClass);
    EXPECT_EQ(platform::FactoryReferenceCount(), 1);
    // The factory reference goes at the end of this block, so the lock alone keeps the library
    // loaded afterwards.
    EXPECT_EQ(factory->LockServer(1), S_OK);
  }
  EXPECT_EQ(platform::LiveObjectCount(), 1);
  EXPECT_FALSE(platform::CanUnloadNow());

  // Unlocking goes through another pointer than locking did: the lock belongs to the library, not
  // to the reference that set it.
  EXPECT_EQ(addOn_->Factory->LockServer(0), S_OK);
  EXPECT_EQ(platform::LiveObjectCount(), 0);
  EXPECT_TRUE(platform::CanUnloadNow());
}

TEST_F(AddonFactory, FactoryReferencesKeepTheLibraryLoaded) {
  platform::TComObjectFactory* factory = addOn_->Factory;
  void* asked = Junk();
  ASSERT_EQ(factory->QueryInterface(IID_IUnknown, &asked), S_OK);
  EXPECT_EQ(asked, static_cast<IClassFactory*>(factory));
  for (const GUID* other : {&kAddOnIid, &kSupportErrorInfoIid, &kUnknownIid}) {
    void* object = Junk();
    EXPECT_EQ(factory->QueryInterface(*other, &object), E_NOINTERFACE);
    EXPECT_EQ(object, nullptr);
  }
  // One reference, from the IUnknown query; the three refused queries have added none.
  EXPECT_EQ(platform::FactoryReferenceCount(), 1);
  EXPECT_FALSE(platform::CanUnloadNow());

  auto classFactory = ClassObject(kTestClass);
  EXPECT_EQ(platform::FactoryReferenceCount(), 2);
  classFactory.Reset();
  EXPECT_RELEASE_LEAVES(static_cast<IClassFactory*>(asked), 0u);
  EXPECT_EQ(platform::FactoryReferenceCount(), 0);
  EXPECT_TRUE(platform::CanUnloadNow());
  // The reference count serves only the unload decision. The factory's life is tied to its add-on
  // object and the table.
  EXPECT_EQ(platform::FindFactory(kTestClass), factory) << "a factory is not freed by its last release";
}

TEST_F(AddonFactory, ACreationThatRaisesShowsTheDaxErrorBoxAndAnswersEUnexpected) {
  struct Case {
    std::function<void()> raise;
    std::string text;
  };
  // A period is added unless the text is empty or ends in a period, an exclamation mark or a
  // closing parenthesis. A question mark does not count as an end, so "What?" becomes "What?.".
  const Case cases[] = {
      {[] { throw std::bad_alloc(); }, "Out of memory."},
      {[] { throw platform::Exception("Нет памяти"_cp1251); }, std::string("Нет памяти."_cp1251)},
      {[] { throw platform::Exception("Готово."); }, "Готово."},
      {[] { throw platform::Exception("Stop!"); }, "Stop!"},
      {[] { throw platform::Exception("(1)"); }, "(1)"},
      {[] { throw platform::Exception("What?"); }, "What?."},
      {[] { throw platform::Exception(""); }, ""},
      {[] { throw 7; }, "Unknown exception."},
  };
  for (const Case& c : cases) {
    // A new factory for each case, gone at the end of the turn, so the identifier is free again
    // for the next.
    RaisingFactory factory(c.raise);
    void* object = Junk();
    HRESULT result = S_OK;
    // The creation waits inside the box until it is answered, so it has to run as an action of the
    // simulated user.
    const auto boxes =
        refhost::BoxesShownBy([&] { result = factory.CreateInstance(nullptr, kAddOnIid, &object); });
    EXPECT_EQ(result, E_UNEXPECTED) << c.text;
    EXPECT_EQ(object, nullptr) << c.text;
    ASSERT_EQ(boxes.size(), 1u) << c.text;
    EXPECT_EQ(boxes[0].Text, c.text);
    EXPECT_EQ(boxes[0].Caption, "DAX Error");
    EXPECT_EQ(boxes[0].Flags, kOkAndStopIcon) << c.text;
  }
}

TEST_F(AddonFactory, TheAddOnObjectDestroyedFirstLeavesItsFactoryInTheTable) {
  // Kept aside because the add-on object, through which it is reached, goes in the next line.
  TM2AddonFactory* factory = addOn_->Factory;
  addOn_.reset();

  EXPECT_EQ(factory->AddOn, nullptr);
  EXPECT_EQ(platform::FindFactory(kTestClass), factory);
  EXPECT_TRUE(AddOns->empty());
  EXPECT_EQ(CurrentAddOn, nullptr);

  // Its proxies are made all the same, and report that there is nobody to forward to.
  testsupport::ErrorServiceScope errorService(host_);
  void* object = Junk();
  ASSERT_EQ(factory->CreateInstance(nullptr, kAddOnIid, &object), S_OK);
  auto* proxy = static_cast<RawAddOn*>(object);
  unsigned char info[120] = {};
  // The creation succeeds without an add-on object; the missing object is noticed when a method is
  // called.
  EXPECT_EQ(proxy->table->GetInfo(proxy, info), E_FAIL);
  EXPECT_EQ(host_.Error().Message, "The add-on object has been destroyed");
  EXPECT_RELEASE_LEAVES(proxy, 0u);
  // The table destroys the factory at the end; the sanitizer build sees a double free.
}

TEST_F(AddonFactory, TheFactoryDestroyedFirstTakesItsAddOnObjectWithIt) {
  bool destroyed = false;
  // A bare pointer on purpose: deleting the factory below deletes this object, and a smart pointer
  // would free it a second time.
  auto* second = new TestAddon(kSecondClass, "Второе"_cp1251, &destroyed);

  delete second->Factory;

  EXPECT_TRUE(destroyed);
  EXPECT_EQ(platform::FindFactory(kSecondClass), nullptr);
  EXPECT_EQ(*AddOns, std::vector<TM2CustomAddon*>{addOn_.get()});
  // The current add-on becomes null and does not fall back to the fixture's object, although that
  // is still alive.
  EXPECT_EQ(CurrentAddOn, nullptr);

  // So at unload the table takes along every add-on object that is still alive.
  addOn_.reset(new TestAddon(kSecondClass, kCaption, &destroyed));
  // Cleared again because the first half left it true; from here only the new object can set it.
  destroyed = false;
  // Ownership passes to the table. Without this, TearDown would delete the object again.
  addOn_.release();
  platform::FinalizeComServer();
  EXPECT_TRUE(destroyed);
  EXPECT_TRUE(AddOns->empty());
}

TEST_F(AddonFactory, AnAddOnMadeBeforeTheFrameworkIsReadyLeavesNothingBehind) {
  // The fixture's object has to go first, or finalizing the table would destroy it while addOn_
  // still points to it.
  addOn_.reset();

  platform::FinalizeComServer();
  EXPECT_THROW(TestAddon{kSecondClass}, platform::Exception) << "without the table of classes";
  EXPECT_TRUE(AddOns->empty());
  EXPECT_EQ(CurrentAddOn, nullptr);

  // The second half turns the situation round: the table of classes is back, and the framework's
  // list is gone.
  platform::InitializeComServer();
  FinalizeAddOnFramework();
  EXPECT_THROW(TestAddon{kSecondClass}, platform::Exception) << "without AddOns";
  // The factory that the failed constructor may have registered must not stay behind in the table.
  EXPECT_EQ(platform::FindFactory(kSecondClass), nullptr);
  EXPECT_EQ(CurrentAddOn, nullptr);
}

}  // namespace
