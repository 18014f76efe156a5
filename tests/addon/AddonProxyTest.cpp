// IM2AddOn as the host calls it: through the raw method table of a proxy made by the add-on's
// class factory, attached to the reference host, with failures read back from the host's
// error service.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "addon/DllForm.h"
#include "addon/M2CustomAddon.h"
#include "host/M2Addon.h"
#include "platform/ComServer.h"
#include "platform/InterfacePtr.h"
#include "platform/exceptions.h"
#include "platform/text.h"
#include "refhost/RefHost.h"
#include "tests/support/Bytes.h"
#include "tests/support/ErrorServiceScope.h"
#include "tests/support/HostInterfaceIds.h"
#include "tests/support/Junk.h"
#include "tests/support/RawAddOnTable.h"
#include "tests/support/RefCount.h"

namespace {

using testsupport::Junk;
using testsupport::kAddOnIid;
using testsupport::kEditorIid;
using testsupport::kSupportErrorInfoIid;
using testsupport::RawAddOn;
using testsupport::RawAddOnTable;

// ISupportErrorInfo: one method after IUnknown.
struct RawSupportErrorInfoTable {
  // The order of the entries is the binary layout of the interface and must stay as it is. The
  // object is passed explicitly as the first argument, as a C caller would do it.
  HRESULT(STDMETHODCALLTYPE* QueryInterface)(void* self, const GUID* iid, void** object);
  ULONG(STDMETHODCALLTYPE* AddRef)(void* self);
  ULONG(STDMETHODCALLTYPE* Release)(void* self);
  HRESULT(STDMETHODCALLTYPE* InterfaceSupportsErrorInfo)(void* self, const GUID* iid);
};

// The two class identifiers differ by one in Data1, so two add-on objects can have factories side
// by side.
constexpr GUID kTestClass = {0x3A1F0C52, 0x7D0B, 0x4E8A, {0x9B, 0x11, 0x52, 0x6C, 0x0D, 0xE4, 0x2F, 0x93}};
constexpr GUID kOtherTestClass = {
    0x3A1F0C53, 0x7D0B, 0x4E8A, {0x9B, 0x11, 0x52, 0x6C, 0x0D, 0xE4, 0x2F, 0x93}};

constexpr std::string_view kCaption = " Проверочное расширение"_cp1251;
constexpr std::string_view kGlyph = "TESTGLYPH";
// Expected back at offset 112 of the description.
constexpr std::int32_t kAddOnValue = 7;

// Makes a handle out of a number. No window stands behind it, so it is good for passing through
// and comparing, not for window calls.
HWND Window(std::uintptr_t value) { return reinterpret_cast<HWND>(value); }

// The parts joined by blanks, built with += (the cross compiler warns falsely on + chains).
std::string Words(std::initializer_list<std::string> parts) {
  std::string text;
  for (const std::string& part : parts) {
    // The blank goes in only once there is text, so {"Notify", "1", "2"} gives "Notify 1 2" with
    // none in front. An empty later part would still leave a blank at the end.
    if (!text.empty()) text += ' ';
    text += part;
  }
  return text;
}

// A pointer as the decimal number of its address.
std::string PointerText(const void* pointer) {
  return std::to_string(reinterpret_cast<std::uintptr_t>(pointer));
}

// A journal entry of the host object's QueryInterface.
std::string Query(const std::string& interfaceName) {
  std::string entry = "Host.QueryInterface iid=";
  entry += interfaceName;
  return entry;
}

// An add-on that notes the calls of its operations and raises from them on demand.
class TestAddon : public TM2CustomAddon {
 public:
  // Caption first, unlike the base class, because the tests vary the caption more than the
  // identifier.
  explicit TestAddon(std::string_view caption = kCaption, const GUID& guid = kTestClass)
      : TM2CustomAddon(guid, kGlyph, caption, kAddOnValue) {}

  void GetInfo(TM2AddOnInfo& info) override {
    // Noting comes before the base operation here and in most of the others, so a failure raised
    // on demand stops the call before it has changed anything.
    Note("GetInfo");
    TM2CustomAddon::GetInfo(info);
  }
  void Attach(IUnknown* host) override {
    Note("Attach", host);
    TM2CustomAddon::Attach(host);
  }
  void Detach() override {
    Note("Detach");
    TM2CustomAddon::Detach();
  }
  InterfacePtr<IM2MacroAttrsList> GetMacros() override {
    auto list = TM2CustomAddon::GetMacros();
    Note("GetMacros");  // raises with the new list in hand
    return list;
  }
  void ExecuteMacro(std::int32_t id, std::int32_t param) override {
    Note(Words({"ExecuteMacro", std::to_string(id), std::to_string(param)}));
    TM2CustomAddon::ExecuteMacro(id, param);
  }
  void Notify(std::int32_t value1, std::int32_t value2) override {
    Note(Words({"Notify", std::to_string(value1), std::to_string(value2)}));
    TM2CustomAddon::Notify(value1, value2);
  }
  bool SaveBitmap(IStream* stream, HBITMAP bitmap) override {
    Note("SaveBitmap", stream, bitmap);
    // When the flag is set the base is not asked. Otherwise its answer is passed on, which the
    // proxy turns into S_FALSE when it is false.
    return WritesBitmaps || TM2CustomAddon::SaveBitmap(stream, bitmap);
  }

  std::vector<std::string> Calls;
  std::function<void()> Raise;  // run by every operation after noting its call
  bool WritesBitmaps = false;

 private:
  void Note(std::string call, const void* first = nullptr, const void* second = nullptr) {
    // Null arguments are left out, so SaveBitmap with two nulls is noted as plain "SaveBitmap".
    for (const void* argument : {first, second})
      if (argument) call = Words({call, PointerText(argument)});
    // Recorded before raising, so that a failing operation still shows up in Calls.
    Calls.push_back(call);
    if (Raise) Raise();
  }
};

// A window that notes its destruction under its number.
class NumberedWindow : public TM2AddonForm {
 public:
  // The list is held by reference and written in the destructor, so it must be declared before
  // whatever ends up destroying the window.
  NumberedWindow(int number, std::vector<int>& destroyed) : number_(number), destroyed_(destroyed) {}
  ~NumberedWindow() override { destroyed_.push_back(number_); }

 private:
  int number_;
  std::vector<int>& destroyed_;
};

// A proxy as the host holds it: one reference, released at the end of the scope, which must
// be the last one.
class HeldProxy {
 public:
  // Goes through the factory, as a host would, so the proxy under test is made in the same way as
  // a real one.
  explicit HeldProxy(TM2CustomAddon& addOn) {
    void* object = Junk();
    // EXPECT, because ASSERT cannot be used in a constructor.
    EXPECT_EQ(addOn.Factory->CreateInstance(nullptr, kAddOnIid, &object), S_OK);
    raw_ = static_cast<RawAddOn*>(object);
  }
  // A test that takes further references must give them back before the scope ends. The check also
  // fails if the count had already fallen too low.
  ~HeldProxy() { EXPECT_RELEASE_LEAVES(raw_, 0u) << "a reference to the proxy is left held"; }
  // A copy would release the same single reference twice.
  HeldProxy(const HeldProxy&) = delete;
  HeldProxy& operator=(const HeldProxy&) = delete;

  RawAddOn* Raw() const { return raw_; }
  // The first field of the object is the pointer to its method table, so calls go through the same
  // slots that a host uses.
  const RawAddOnTable& T() const { return *raw_->table; }

  HRESULT GetInfo(void* info) const { return T().GetInfo(raw_, info); }
  HRESULT Attach(refhost::Host& host) const { return T().Attach(raw_, host.HostObject()); }
  HRESULT Detach() const { return T().Detach(raw_); }
  HRESULT GetMacros(void** list) const { return T().GetMacros(raw_, list); }
  HRESULT ExecuteMacro(std::int32_t id, std::int32_t param) const {
    return T().ExecuteMacro(raw_, id, param);
  }
  HRESULT Notify(std::int32_t value1, std::int32_t value2) const { return T().Notify(raw_, value1, value2); }
  // The arguments are untyped so that a test can pass values that are no real stream or bitmap.
  HRESULT SaveBitmap(void* stream, void* bitmap) const { return T().SaveBitmap(raw_, stream, bitmap); }

 private:
  RawAddOn* raw_ = nullptr;
};

using Held = std::map<std::string, int>;
using testsupport::Bytes;
using testsupport::PutInt32;
using testsupport::PutText;

// The 120 bytes of the description, laid out by hand from the record's table of fields.
Bytes ExpectedInfo(const GUID& guid, std::string_view glyph, std::string_view caption) {
  // Starting from zeros demands that the unused rest of both text fields is zero as well, not left
  // over from memory.
  Bytes bytes(120, 0);
  PutInt32(bytes, 0, guid.Data1);
  // Data2 and Data3 go in with the low byte first: 0x7D0B becomes 0B 7D.
  bytes[4] = static_cast<std::uint8_t>(guid.Data2);
  bytes[5] = static_cast<std::uint8_t>(guid.Data2 >> 8);
  bytes[6] = static_cast<std::uint8_t>(guid.Data3);
  bytes[7] = static_cast<std::uint8_t>(guid.Data3 >> 8);
  // Data4 is an array of bytes already and keeps its order.
  std::memcpy(bytes.data() + 8, guid.Data4, 8);
  PutText(bytes, 16, glyph);
  // The next field begins at 112, which leaves the caption 64 bytes; the test of cut texts expects
  // 63 characters of it to survive.
  PutText(bytes, 48, caption);
  PutInt32(bytes, 112, kAddOnValue);
  PutInt32(bytes, 116, 260);
  return bytes;
}

// A filler for buffers: where it is still found after a call, the call has not written.
constexpr std::uint8_t kUntouched = 0xDE;

// The shared set-up: the table of classes, then the framework, then the add-on object, which needs
// both, and a host that records its calls and references. Proxies are made inside the tests and
// are gone before TearDown checks that no object, factory reference or service is left.
class AddonProxy : public testing::Test {
 protected:
  AddonProxy() {
    platform::InitializeComServer();
    InitializeAddOnFramework();
    addOn_ = std::make_unique<TestAddon>();
  }

  void TearDown() override {
    // The reverse of the set-up. This also closes windows that the add-on object still owns.
    addOn_.reset();
    FinalizeAddOnFramework();
    platform::FinalizeComServer();
    EXPECT_EQ(platform::LiveObjectCount(), 0);
    EXPECT_EQ(platform::FactoryReferenceCount(), 0);
    EXPECT_FALSE(ErrorService) << "the error service is left set";
    // Cleared before the host is checked, because a service left here would hold a reference to
    // it. Both globals are reset so that a failure does not carry over into the next test.
    ErrorService.Reset();
    HostMainWindow = nullptr;
    EXPECT_TRUE(host_.AllReleased()) << host_.HeldReferencesText();
  }

  static Held HeldBy(const refhost::Host& host) {
    // Copied into a sorted map, so that comparisons do not depend on the order in which the host
    // lists its references.
    const auto held = host.HeldReferences();
    return Held(held.begin(), held.end());
  }

  // The journal with arguments; only the calls of the host object itself, if asked so.
  static std::vector<std::string> Asked(const refhost::Host& host, bool hostObjectOnly = false) {
    // A call without arguments is written as its bare name; joining an empty text would leave a
    // blank at the end and spoil the comparison.
    std::vector<std::string> asked;
    for (const auto& call : host.Journal())
      if (!hostObjectOnly || call.Interface == "Host")
        asked.push_back(call.Args.empty() ? call.Name() : Words({call.Name(), call.Args}));
    return asked;
  }

  void ExpectReported(std::string_view message, std::string_view source = kCaption) {
    // Compares source and message together, so a right text under a wrong caption fails too. The
    // host_ of the fixture is the one looked at.
    EXPECT_EQ(host_.Error(), (refhost::ErrorPair{std::string(source), std::string(message)}));
  }

  refhost::Host host_;
  std::unique_ptr<TestAddon> addOn_;
};

// One reference per service. A count of 2 would mean that an attach added to an old reference
// without releasing it.
const Held kAllServices = {{"IM2ErrorInfo", 1},   {"IM2AddOnManager", 1}, {"IM2GISDatabase", 1},
                           {"IM2MapProject", 1},  {"IM2MapObjects", 1},   {"IM2MapView", 1},
                           {"IM2GeometryLib", 1}, {"IM2Preferences", 1}};

// The order matters: it is the sequence in which Attach is expected to query the host, and the
// tests use the index of an entry to work out what was taken before a failure.
const std::vector<std::pair<std::string, GUID>> kAttachOrder = {
    {"IM2ErrorInfo", testsupport::kErrorInfoIid},     {"IM2AddOnManager", testsupport::kAddOnManagerIid},
    {"IM2GISDatabase", testsupport::kGISDatabaseIid}, {"IM2MapProject", testsupport::kMapProjectIid},
    {"IM2MapObjects", testsupport::kMapObjectsIid},   {"IM2MapView", testsupport::kMapViewIid},
    {"IM2GeometryLib", testsupport::kGeometryLibIid}, {"IM2Preferences", testsupport::kPreferencesIid}};

TEST_F(AddonProxy, GetInfoCopiesTheWhole120ByteDescriptionAndNothingMore) {
  HeldProxy proxy(*addOn_);
  // One guard byte in front and four behind the 120 of the record, so writing on either side is
  // noticed.
  Bytes buffer(1 + 120 + 4, kUntouched);  // at an odd address: the host's buffer need not be aligned
  ASSERT_EQ(proxy.GetInfo(buffer.data() + 1), S_OK);

  EXPECT_EQ(Bytes(buffer.begin() + 1, buffer.begin() + 121), ExpectedInfo(kTestClass, kGlyph, kCaption));
  EXPECT_EQ(buffer[0], kUntouched);
  EXPECT_EQ(Bytes(buffer.begin() + 121, buffer.end()), Bytes(4, kUntouched)) << "written past the record";
  EXPECT_EQ(proxy.GetInfo(nullptr), E_POINTER);
}

TEST_F(AddonProxy, AttachTakesTheErrorServiceThenTheSevenServicesThenTheMainWindow) {
  // Made after the fixture's object, so the check of CurrentAddOn further down proves that Attach
  // itself switches it back.
  TestAddon other(kCaption, kOtherTestClass);  // now the current add-on object
  host_.SetMainWindow(Window(0x10020));
  HeldProxy proxy(*addOn_);

  ASSERT_EQ(proxy.Attach(host_), S_OK);

  std::vector<std::string> expected;
  for (const auto& [name, iid] : kAttachOrder) expected.push_back(Query(name));
  expected.push_back("IM2AddOnManager.GetMainWindow");
  // Compares the whole journal, so an additional call or another order fails as well.
  EXPECT_EQ(Asked(host_), expected);
  EXPECT_EQ(HeldBy(host_), kAllServices);
  EXPECT_EQ(addOn_->Calls, std::vector<std::string>{Words({"Attach", PointerText(host_.HostObject())})});
  EXPECT_TRUE(addOn_->Attached());
  EXPECT_EQ(HostMainWindow, Window(0x10020));
  EXPECT_EQ(CurrentAddOn, addOn_.get());
  EXPECT_EQ(ErrorService.Get(), host_.ErrorInfo());
  // The wrapper has to hold the very interface that this host offers, not just some assigned one.
  EXPECT_EQ(addOn_->MapView.Intf(), host_.Service<IM2MapView>());

  // Again without a detach: every reference is taken anew, none is added.
  host_.SetMainWindow(Window(0x10030));
  // The second window differs from the first, so a skipped second attach would be seen.
  ASSERT_EQ(proxy.Attach(host_), S_OK);
  // Still one reference each: the new one replaces the old.
  EXPECT_EQ(HeldBy(host_), kAllServices);
  EXPECT_EQ(HostMainWindow, Window(0x10030));

  ASSERT_EQ(proxy.Detach(), S_OK);
  EXPECT_FALSE(addOn_->Attached());
  EXPECT_EQ(HostMainWindow, nullptr);
  EXPECT_FALSE(ErrorService);
  EXPECT_FALSE(addOn_->AddOnManager.Assigned() || addOn_->GISDatabase.Assigned() ||
               addOn_->MapProject.Assigned() || addOn_->MapObjects.Assigned() || addOn_->MapView.Assigned() ||
               addOn_->GeometryLib.Assigned() || addOn_->Preferences.Assigned());
  EXPECT_TRUE(host_.AllReleased()) << host_.HeldReferencesText();
}

TEST_F(AddonProxy, AttachStopsAtTheFirstMissingServiceKeepingWhatItTook) {
  HeldProxy proxy(*addOn_);
  // One proxy and one add-on object serve all eight turns, with a new host for each. The Detach at
  // the end of a turn has to bring them back to the starting state.
  for (std::size_t missing = 0; missing < kAttachOrder.size(); ++missing) {
    const std::string& name = kAttachOrder[missing].first;
    refhost::Host host;
    host.SetMainWindow(Window(0x10020));
    host.Withhold(kAttachOrder[missing].second);

    EXPECT_EQ(proxy.Attach(host), E_FAIL) << name;

    Held expected;
    std::vector<std::string> asked;
    // With missing at 2, three services are asked for, but only the first two, the error service
    // and the manager, are held.
    for (std::size_t i = 0; i <= missing; ++i) {
      if (i < missing) expected[kAttachOrder[i].first] = 1;
      asked.push_back(Query(kAttachOrder[i].first));
    }
    EXPECT_EQ(HeldBy(host), expected) << name;
    // Restricted to the host object, because reporting the failure may add calls of the error
    // service to the journal.
    EXPECT_EQ(Asked(host, true), asked) << name;
    const auto names = host.JournalNames();
    // The manager may already be held at this point, but the window is asked for only after the
    // last service.
    EXPECT_EQ(std::count(names.begin(), names.end(), "IM2AddOnManager.GetMainWindow"), 0) << name;
    EXPECT_FALSE(addOn_->Attached()) << name;
    EXPECT_EQ(HostMainWindow, nullptr) << name;
    // Without the error service there is nobody to tell.
    const std::string reported = missing == 0 ? "" : "Interface not supported";
    const std::string source = missing == 0 ? "" : std::string(kCaption);
    EXPECT_EQ(host.Error(), (refhost::ErrorPair{source, reported})) << name;

    // An attach that failed halfway still needs a detach: the services it took stay held until
    // then. It also has to happen while this turn's host is alive.
    EXPECT_EQ(proxy.Detach(), S_OK) << name;
    EXPECT_TRUE(host.AllReleased()) << name << ": " << host.HeldReferencesText();
  }
}

TEST_F(AddonProxy, AFailedAttachKeepsTheStateOfTheAttachBefore) {
  HeldProxy proxy(*addOn_);
  host_.SetMainWindow(Window(0x10020));
  ASSERT_EQ(proxy.Attach(host_), S_OK);
  host_.SetMainWindow(Window(0x10030));
  // The last service in the order is withheld, so the others have been taken anew by the time the
  // failure comes.
  host_.Withhold(testsupport::kPreferencesIid);

  EXPECT_EQ(proxy.Attach(host_), E_FAIL);

  Held expected = kAllServices;
  expected.erase("IM2Preferences");  // released before the query that failed
  EXPECT_EQ(HeldBy(host_), expected);
  // The state comes from the first attach, which the failed one does not undo.
  EXPECT_TRUE(addOn_->Attached());
  // The old window and not 0x10030, since the failed attach did not get as far as asking for it.
  EXPECT_EQ(HostMainWindow, Window(0x10020));
  ExpectReported("Interface not supported");
  EXPECT_EQ(proxy.Detach(), S_OK);
}

TEST_F(AddonProxy, AFailingGetMainWindowIsReportedWithTheHostsText) {
  HeldProxy proxy(*addOn_);
  host_.SetMainWindow(Window(0x10020));
  host_.FailCall("IM2AddOnManager.GetMainWindow", 1, E_UNEXPECTED, "Главное окно"_cp1251,
                 "Окно недоступно"_cp1251);

  EXPECT_EQ(proxy.Attach(host_), E_FAIL);

  // The host's text comes first, then a period, then the host's source in brackets. The source of
  // the report itself remains the add-on's caption.
  ExpectReported("Окно недоступно. [Главное окно]"_cp1251);
  // The window is asked for last, so all the services are held although the attach has failed.
  EXPECT_EQ(HeldBy(host_), kAllServices);
  EXPECT_FALSE(addOn_->Attached());
  EXPECT_EQ(HostMainWindow, nullptr);
  EXPECT_EQ(proxy.Detach(), S_OK);
}

TEST_F(AddonProxy, DetachWithoutAttachClosesTheWindowsAndHoldsNothing) {
  std::vector<int> destroyed;
  // Nothing here deletes these windows: the add-on object lists them and destroys them on Detach.
  new NumberedWindow(1, destroyed);
  new NumberedWindow(2, destroyed);
  new NumberedWindow(3, destroyed);
  ASSERT_EQ(addOn_->Windows().size(), 3u);
  HeldProxy proxy(*addOn_);

  EXPECT_EQ(proxy.Detach(), S_OK);

  // The reverse of the order in which they were opened.
  EXPECT_EQ(destroyed, (std::vector<int>{3, 2, 1}));
  EXPECT_TRUE(addOn_->Windows().empty());
  EXPECT_FALSE(addOn_->Attached());
  EXPECT_EQ(HostMainWindow, nullptr);
  EXPECT_EQ(CurrentAddOn, addOn_.get());  // Detach leaves it alone
}

TEST_F(AddonProxy, DestroyingTheAddOnClosesItsWindowsLastOpenedFirst) {
  std::vector<int> destroyed;
  auto* first = new NumberedWindow(1, destroyed);
  new NumberedWindow(2, destroyed);
  new NumberedWindow(3, destroyed);
  delete first;  // a window destroyed directly leaves the list at once
  EXPECT_EQ(addOn_->Windows().size(), 2u);

  addOn_.reset();

  // Window 1 was deleted by hand; the remaining two follow from the last opened back.
  EXPECT_EQ(destroyed, (std::vector<int>{1, 3, 2}));
  EXPECT_EQ(CurrentAddOn, nullptr);
}

TEST_F(AddonProxy, TwoProxiesShareOneAddOnObject) {
  // Declared before the proxies, so it outlives them.
  refhost::Host second;
  second.SetMainWindow(Window(0x20020));
  host_.SetMainWindow(Window(0x10020));
  HeldProxy first(*addOn_);
  HeldProxy other(*addOn_);
  ASSERT_NE(first.Raw(), other.Raw());

  ASSERT_EQ(first.Attach(host_), S_OK);
  // The services belong to the add-on object and not to the proxy, so attaching through the second
  // proxy replaces what the first one had obtained.
  ASSERT_EQ(other.Attach(second), S_OK);

  EXPECT_TRUE(host_.AllReleased()) << "the first host's services are not replaced: "
                                   << host_.HeldReferencesText();
  EXPECT_EQ(HeldBy(second), kAllServices);
  EXPECT_EQ(HostMainWindow, Window(0x20020));

  // For the same reason a detach through the first proxy releases the services of the second host.
  ASSERT_EQ(first.Detach(), S_OK);
  EXPECT_FALSE(addOn_->Attached());
  EXPECT_TRUE(second.AllReleased()) << second.HeldReferencesText();
  // Two attaches and one detach, all of which arrived at the same object.
  EXPECT_EQ(addOn_->Calls.size(), 3u);
}

TEST_F(AddonProxy, TextsAreCutWhereTheyCrossToTheHost) {
  std::string caption(" ");
  // One byte per letter in Windows-1251, so the caption is 71 bytes long with its blank.
  for (int i = 0; i < 70; ++i) caption += "Щ"_cp1251;
  // The blank and 62 letters remain.
  const std::string cutCaption = caption.substr(0, 63);
  TestAddon longNamed(caption, kOtherTestClass);
  HeldProxy proxy(longNamed);

  Bytes info(120, kUntouched);
  ASSERT_EQ(proxy.GetInfo(info.data()), S_OK);
  EXPECT_EQ(info, ExpectedInfo(kOtherTestClass, kGlyph, cutCaption));

  std::string message;
  // The running alphabet makes a text that starts or ends at the wrong place differ from the
  // expected one, which a repeated single letter would not.
  for (int i = 0; i < 300; ++i) message += static_cast<char>('a' + i % 26);
  longNamed.Raise = [&] { throw platform::Exception(message); };
  testsupport::ErrorServiceScope errorService(host_);
  EXPECT_EQ(proxy.ExecuteMacro(1, 0), E_FAIL);
  // Of the 300 characters 255 arrive, and the caption is cut in its role as the source of the
  // error just as in the description.
  ExpectReported(message.substr(0, 255), cutCaption);
}

TEST_F(AddonProxy, GetMacrosHandsOverANewListWithOneReference) {
  HeldProxy proxy(*addOn_);
  void* list = Junk();
  ASSERT_EQ(proxy.GetMacros(&list), S_OK);
  ASSERT_NE(list, nullptr);
  ASSERT_NE(list, Junk());

  auto* macros = static_cast<IM2MacroAttrsList*>(list);
  std::int32_t count = -1;
  EXPECT_EQ(macros->GetCount(&count), S_OK);
  EXPECT_EQ(count, 0);
  // Falling to zero shows that neither the proxy nor the add-on object has kept a reference to the
  // list.
  EXPECT_RELEASE_LEAVES(macros, 0u) << "the caller is not the only holder";

  EXPECT_EQ(proxy.GetMacros(nullptr), E_POINTER);
}

TEST_F(AddonProxy, AFailedGetMacrosLeavesNull) {
  HeldProxy proxy(*addOn_);
  testsupport::ErrorServiceScope errorService(host_);
  addOn_->Raise = [] { throw platform::Exception("Список не составлен"_cp1251); };

  void* list = Junk();
  EXPECT_EQ(proxy.GetMacros(&list), E_FAIL);

  // The junk must have been replaced: a caller that looks at the pointer after a failure finds
  // null.
  EXPECT_EQ(list, nullptr);
  ExpectReported("Список не составлен"_cp1251);
  // The list made before the failure is freed: the sanitizer build reports a leak otherwise.
}

TEST_F(AddonProxy, TheBaseOperationsAnswerTheirDefaultsWithTheArgumentsPassedOn) {
  HeldProxy proxy(*addOn_);
  // Neither value is a real object, so nothing on the way may use them; they are only passed
  // through.
  void* const stream = Junk();
  void* const bitmap = reinterpret_cast<void*>(std::uintptr_t{0x0A0B0C0D});

  EXPECT_EQ(proxy.ExecuteMacro(2, -7), S_OK);
  // The largest positive value and a negative one, to show that all 32 bits and the sign arrive.
  EXPECT_EQ(proxy.Notify(0x7FFFFFFF, -1), S_OK);
  // S_FALSE tells the host that no bitmap was written; it is not a failure, and no error is raised
  // for it.
  EXPECT_EQ(proxy.SaveBitmap(stream, bitmap), S_FALSE);
  addOn_->WritesBitmaps = true;
  EXPECT_EQ(proxy.SaveBitmap(stream, bitmap), S_OK);

  const std::string saved = Words({"SaveBitmap", PointerText(stream), PointerText(bitmap)});
  EXPECT_EQ(addOn_->Calls,
            (std::vector<std::string>{"ExecuteMacro 2 -7", "Notify 2147483647 -1", saved, saved}));
}

TEST_F(AddonProxy, EveryMethodReportsAFailureUnderTheCaptionAndAnswersEFail) {
  HeldProxy proxy(*addOn_);
  testsupport::ErrorServiceScope errorService(host_);
  struct Case {
    const char* method;
    std::function<HRESULT()> call;
  };
  Bytes info(120, kUntouched);
  void* list = Junk();
  const Case cases[] = {
      {"GetInfo", [&] { return proxy.GetInfo(info.data()); }},
      {"Attach", [&] { return proxy.Attach(host_); }},
      {"Detach", [&] { return proxy.Detach(); }},
      {"GetMacros", [&] { return proxy.GetMacros(&list); }},
      {"ExecuteMacro", [&] { return proxy.ExecuteMacro(1, 0); }},
      {"Notify", [&] { return proxy.Notify(1, 2); }},
      {"SaveBitmap", [&] { return proxy.SaveBitmap(nullptr, nullptr); }},
  };
  // Raise runs before the base operation, GetMacros excepted. So Attach takes nothing from the
  // host and Detach does not drop the error service that the next cases report through.
  addOn_->Raise = [] { throw platform::Exception("Операция не удалась"_cp1251); };
  for (const Case& c : cases) {
    // Cleared for each case, or the report of the one before would satisfy the check.
    host_.SetError("", "");
    EXPECT_EQ(c.call(), E_FAIL) << c.method;
    ExpectReported("Операция не удалась"_cp1251);
  }
  EXPECT_EQ(info, Bytes(120, kUntouched)) << "a failed GetInfo wrote into the buffer";
  EXPECT_EQ(list, nullptr);
}

TEST_F(AddonProxy, ExceptionsOfOtherTypesAreReportedWithAPlainMessage) {
  HeldProxy proxy(*addOn_);
  testsupport::ErrorServiceScope errorService(host_);
  struct Case {
    std::function<void()> raise;
    std::string message;
  };
  // The messages pass without an added period, unlike the texts in the box of a failed creation. A
  // thrown value that is no exception object gets a fixed text.
  const Case cases[] = {
      {[] { throw std::runtime_error("Вне библиотеки"); }, "Вне библиотеки"},
      {[] { throw std::bad_alloc(); }, "Out of memory"},
      {[] { throw 42; }, "Unknown exception"},
  };
  for (const Case& c : cases) {
    addOn_->Raise = c.raise;
    EXPECT_EQ(proxy.Notify(0, 0), E_FAIL) << c.message;
    ExpectReported(c.message);
  }
}

TEST_F(AddonProxy, AnswersIUnknownISupportErrorInfoAndIM2AddOnOnly) {
  HeldProxy proxy(*addOn_);
  const RawAddOnTable& t = proxy.T();

  void* unknown = Junk();
  ASSERT_EQ(t.QueryInterface(proxy.Raw(), &IID_IUnknown, &unknown), S_OK);
  void* addOn = Junk();
  ASSERT_EQ(t.QueryInterface(proxy.Raw(), &kAddOnIid, &addOn), S_OK);
  // Asking for the interface already held gives the same pointer.
  EXPECT_EQ(addOn, proxy.Raw());
  void* support = Junk();
  ASSERT_EQ(t.QueryInterface(proxy.Raw(), &kSupportErrorInfoIid, &support), S_OK);
  ASSERT_NE(support, nullptr);

  // One identity, whichever interface is asked.
  auto* supportTable = *static_cast<const RawSupportErrorInfoTable**>(support);
  void* again = Junk();
  ASSERT_EQ(supportTable->QueryInterface(support, &IID_IUnknown, &again), S_OK);
  // COM compares objects by their IUnknown, so the pointer must be the same from both interfaces.
  EXPECT_EQ(again, unknown);

  for (const GUID* other : {&IID_IClassFactory, &kEditorIid, &kOtherTestClass}) {
    void* object = Junk();
    EXPECT_EQ(t.QueryInterface(proxy.Raw(), other, &object), E_NOINTERFACE);
    EXPECT_EQ(object, nullptr);
    // The answer has to agree with QueryInterface: S_FALSE for what is refused, S_OK for what is
    // given.
    EXPECT_EQ(supportTable->InterfaceSupportsErrorInfo(support, other), S_FALSE);
  }
  for (const GUID* own : {&IID_IUnknown, &kSupportErrorInfoIid, &kAddOnIid})
    EXPECT_EQ(supportTable->InterfaceSupportsErrorInfo(support, own), S_OK);
  // This refused query must not add a reference either; the count below would show it.
  EXPECT_EQ(t.QueryInterface(proxy.Raw(), &kAddOnIid, nullptr), E_POINTER);

  // Each query added one reference: the held one plus four.
  EXPECT_REFCOUNT(proxy.Raw(), 5u);
  // The references came from different interfaces but share one count, so all four can be given
  // back through this one. The last is left for the destructor of HeldProxy.
  for (unsigned left : {4u, 3u, 2u, 1u}) EXPECT_RELEASE_LEAVES(proxy.Raw(), left);
}

TEST_F(AddonProxy, AProxyWhoseAddOnIsGoneReportsInsteadOfCrashing) {
  HeldProxy proxy(*addOn_);
  // The proxy stays usable because it does not own the add-on object and has to check for it on
  // every call.
  addOn_.reset();
  testsupport::ErrorServiceScope errorService(host_);

  Bytes info(120, kUntouched);
  EXPECT_EQ(proxy.GetInfo(info.data()), E_FAIL);
  // The report still carries the add-on's caption, although the object that was given it no longer
  // exists.
  ExpectReported("The add-on object has been destroyed");
  EXPECT_EQ(info, Bytes(120, kUntouched));

  void* list = Junk();
  EXPECT_EQ(proxy.GetMacros(&list), E_FAIL);
  EXPECT_EQ(list, nullptr);
  // The attach has to fail before it takes anything, since there would be nobody to release it;
  // TearDown checks that the host holds no references.
  EXPECT_EQ(proxy.Attach(host_), E_FAIL);
  EXPECT_EQ(proxy.Detach(), E_FAIL);
  EXPECT_EQ(proxy.SaveBitmap(nullptr, nullptr), E_FAIL);
}

}  // namespace
