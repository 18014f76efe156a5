// The add-on as the library makes it and the host drives it: FAd created and destroyed as at
// load and unload, called through IM2AddOn on a proxy of its class factory, attached to the
// reference host.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "addon/M2CustomAddon.h"
#include "host/M2Addon.h"
#include "ops/addn.h"
#include "ops/frm.h"
#include "ops/medit.h"
#include "ops/rotater.h"
#include "platform/ComServer.h"
#include "platform/InterfacePtr.h"
#include "platform/text.h"
#include "refhost/RefHost.h"
#include "tests/support/Bytes.h"
#include "tests/support/RefCount.h"

namespace {

using testsupport::Bytes;
using testsupport::BytesOf;
using testsupport::PutInt32;
using testsupport::PutText;

// A quoted entry here is one byte per character in code page 1251, so the caption is 33 bytes
// long, its leading blank included. The description test compares it byte for byte, and the error
// tests expect the same text as the error source, so a change to one letter shows up in both
// places.
const std::string kCaption(" Утилиты ГИС (операции собъектом)"_cp1251);
const std::string kToolBar("Утилиты Kestrel"_cp1251);

// A command record as the host reads it, laid out by hand from the record's table of fields.
Bytes CommandRecord(std::int32_t id, std::string_view glyph, std::string_view caption,
                    std::string_view menuPath, std::uint32_t bitmap) {
  // The whole record starts as zeros, so the unused tail of each text field is expected to be zero
  // as well. The offsets leave 32 bytes for the glyph name (4 to 35), 64 for the caption (36 to
  // 99), 68 for the menu path (100 to 167) and 32 for each of the two toolbar texts. The bitmap at
  // 232 takes the last four bytes: 232 + 4 = 236.
  Bytes bytes(236, 0);
  PutInt32(bytes, 0, static_cast<std::uint32_t>(id));
  PutText(bytes, 4, glyph);
  PutText(bytes, 36, caption);
  PutText(bytes, 100, menuPath);
  PutText(bytes, 168, kToolBar);
  PutText(bytes, 200, kToolBar);
  PutInt32(bytes, 232, bitmap);
  return bytes;
}

std::vector<TM2MacroAttrs> RecordsOf(IM2MacroAttrsList* list) {
  // A GetCount that succeeds without writing its result leaves -1 here. The vector is then empty
  // and the loop does not run, so the negative number never becomes a huge size.
  std::int32_t count = -1;
  EXPECT_EQ(list->GetCount(&count), S_OK);
  std::vector<TM2MacroAttrs> records(static_cast<std::size_t>(count > 0 ? count : 0));
  for (std::int32_t i = 0; i < count; ++i) EXPECT_EQ(list->GetItem(i, &records[i]), S_OK);
  return records;
}

HBITMAP BitmapOf(std::uint32_t handle) {
  // The record keeps the handle in 32 bits. Going through uintptr_t widens it with zeros to
  // pointer size before the cast.
  return reinterpret_cast<HBITMAP>(static_cast<std::uintptr_t>(handle));
}

// A proxy as the host holds it: one reference, which must be the last one at the end.
class HostProxy {
 public:
  // A failed CreateInstance is recorded but cannot end the test from a constructor. The pointer
  // then stays null, and the first call through the proxy would use it.
  explicit HostProxy(TM2CustomAddon& addOn) {
    void* object = nullptr;
    EXPECT_EQ(addOn.Factory->CreateInstance(nullptr, IM2AddOn::Iid, &object), S_OK);
    proxy_ = static_cast<IM2AddOn*>(object);
  }
  // Gives back the one reference from the constructor and expects a count of 0. A proxy local to a
  // test body goes away before TearDown, which counts on that when it expects no live objects.
  ~HostProxy() { EXPECT_RELEASE_LEAVES(proxy_, 0u) << "a reference to the proxy is left held"; }
  // A copy would release the same single reference a second time.
  HostProxy(const HostProxy&) = delete;
  HostProxy& operator=(const HostProxy&) = delete;

  IM2AddOn* operator->() const { return proxy_; }

  // The commands of a new list, which is released again.
  std::vector<TM2MacroAttrs> Commands() const {
    // The list is released on return while the records live on. Tests that use the bitmap handles
    // afterwards therefore also depend on the glyphs outliving the list they came from.
    platform::InterfacePtr<IM2MacroAttrsList> list;
    EXPECT_EQ(proxy_->GetMacros(list.Out()), S_OK);
    return list ? RecordsOf(list.Get()) : std::vector<TM2MacroAttrs>{};
  }

 private:
  IM2AddOn* proxy_ = nullptr;
};

// Each test runs a whole load and unload: SetUp builds the COM server, the framework and FAd in
// that order, and TearDown takes them down in reverse and then looks for leftovers. A test may
// destroy FAd itself, but it must leave no window open and no reference held, or it fails in
// TearDown rather than in its own body.
class AddonTest : public ::testing::Test {
 protected:
  void SetUp() override {
    platform::InitializeComServer();
    InitializeAddOnFramework();
    CreateFAd();
    ASSERT_NE(FAd, nullptr);
  }

  void TearDown() override {
    // Some tests have already called DestroyFAd, so the object is checked before use, and the
    // DestroyFAd call below has to bear being made a second time.
    if (FAd) {
      FAd->Detach();
      EXPECT_TRUE(FAd->Windows().empty()) << "a window was left open";
    }
    DestroyFAd();
    // The host may still hold the selector after the add-on is gone. Its references have to be
    // dropped before the checks on PointSelector and on live objects, or a selector that is
    // rightly held would count as a leak.
    host.DetachAllEditors();
    EXPECT_EQ(PointSelector, nullptr) << "the host's last release leaves the selector alive";
    ErrorService.Reset();  // as the library's unload does last
    FinalizeAddOnFramework();
    platform::FinalizeComServer();
    // These counts mean something only once the add-on, the editors, the error service and the
    // framework have all been let go.
    EXPECT_EQ(platform::LiveObjectCount(), 0);
    EXPECT_EQ(VisibleWindows(), 0) << "a window is left on the screen";
    EXPECT_TRUE(host.AllReleased()) << HeldText();
  }

  std::string HeldText() const { return host.HeldReferencesText(); }

  int CallsOf(std::string_view method) const {
    // Journal names have the form "Interface.Method", so the argument must be the full name, as in
    // "IM2MapView.AttachEditor"; a bare method name would count 0. Each comparison adds 0 or 1.
    int calls = 0;
    for (const auto& name : host.JournalNames()) calls += name == method;
    return calls;
  }

  // Looks at the windows of the calling thread only. On other platforms the answer is a constant
  // 0, so the checks built on it hold there without testing anything.
  static int VisibleWindows() {
#ifdef _WIN32
    int count = 0;
    EnumThreadWindows(GetCurrentThreadId(), CountVisible, reinterpret_cast<LPARAM>(&count));
    return count;
#else
    return 0;
#endif
  }

#ifdef _WIN32
  // Static because EnumThreadWindows takes a plain function pointer; the counter travels in the
  // LPARAM. Returning FALSE would end the enumeration at the first window.
  static BOOL CALLBACK CountVisible(HWND window, LPARAM count) {
    if (IsWindowVisible(window)) ++*reinterpret_cast<int*>(count);
    return TRUE;
  }
#endif

  // A member of the fixture, so it is built before SetUp and outlives TearDown, where its held
  // references are still examined.
  refhost::Host host;
};

TEST_F(AddonTest, DescriptionIsTheAddOnsIdentityByteForByte) {
  // The description is 120 bytes: the identifier at 0, two texts at 16 and 48, and two 32-bit
  // numbers at 112 and 116. What lies between them is expected to be zero.
  Bytes expected(120, 0);
  const Bytes guid = {0xE0, 0xCB, 0xAE, 0x64, 0xD6, 0xAD, 0x9C, 0x42,
                      0x9C, 0x60, 0x14, 0x14, 0x3B, 0xF0, 0x5A, 0x1C};
  std::memcpy(expected.data(), guid.data(), guid.size());
  PutText(expected, 16, "SHIFT");
  PutText(expected, 48, kCaption);
  PutInt32(expected, 112, 0);
  PutInt32(expected, 116, 260);

  const HostProxy proxy(*FAd);
  // The buffer is filled with a value other than zero, so any byte GetInfo leaves unwritten
  // differs from the zeros expected there.
  Bytes info(120, 0xDE);
  EXPECT_EQ(proxy->GetInfo(reinterpret_cast<TM2AddOnInfo*>(info.data())), S_OK);
  EXPECT_EQ(info, expected);
  EXPECT_EQ(info[48], 33) << "the caption's length byte";
  EXPECT_EQ(info[49], ' ') << "the caption begins with a blank";
}

TEST_F(AddonTest, CommandsAreMoveThenRotateByteForByteInEveryNewList) {
  const HostProxy proxy(*FAd);
  platform::InterfacePtr<IM2MacroAttrsList> first, second;
  ASSERT_EQ(proxy->GetMacros(first.Out()), S_OK);
  ASSERT_EQ(proxy->GetMacros(second.Out()), S_OK);
  ASSERT_TRUE(first && second);
  EXPECT_NE(first.Get(), second.Get());

  const auto records = RecordsOf(first.Get());
  ASSERT_EQ(records.size(), 2u);
  // Handle values differ from run to run, so they are taken from the first list and put into the
  // expected records. As both lists are compared with those records, the second must carry the
  // same handles as the first.
  const std::uint32_t moveGlyph = records[0].Bitmap;
  const std::uint32_t rotateGlyph = records[1].Bitmap;
#ifdef _WIN32
  EXPECT_NE(moveGlyph, 0u);
  EXPECT_NE(rotateGlyph, 0u);
  EXPECT_NE(moveGlyph, rotateGlyph);
#else
  EXPECT_EQ(moveGlyph, 0u);  // no resources in this build
  EXPECT_EQ(rotateGlyph, 0u);
#endif
  const std::vector<Bytes> expected = {
      CommandRecord(1, "SHIFT", "Перемещение"_cp1251, "Правка\\Операции с объектом\\Перемещение"_cp1251,
                    moveGlyph),
      CommandRecord(2, "ROTATE", "Поворот"_cp1251, "Правка\\Операции с объектом\\Поворот"_cp1251,
                    rotateGlyph),
  };
  for (IM2MacroAttrsList* list : {first.Get(), second.Get()}) {
    std::vector<Bytes> bytes;
    for (const auto& record : RecordsOf(list)) bytes.push_back(BytesOf(record));
    EXPECT_EQ(bytes, expected);
  }

  // Independent: emptying one leaves the other whole.
  EXPECT_EQ(first->Clear(), S_OK);
  EXPECT_EQ(RecordsOf(first.Get()).size(), 0u);
  EXPECT_EQ(RecordsOf(second.Get()).size(), 2u);
}

TEST_F(AddonTest, FirstAttachInstallsThePointSelectorAndLaterAttachesKeepIt) {
  const HostProxy proxy(*FAd);
  ASSERT_EQ(proxy->Attach(host.HostObject()), S_OK);
  ASSERT_NE(PointSelector, nullptr);
  // Remembered so that the later checks can tell the same selector from a new one at the same
  // global.
  TPointSelector* const selector = PointSelector;
  EXPECT_EQ(host.EditorCount(), 1u);
  EXPECT_EQ(host.Editor(), selector->EditorInterface());

  ASSERT_EQ(proxy->Detach(), S_OK);
  EXPECT_EQ(PointSelector, selector) << "detach leaves the selector alone";
  // Drops the AttachEditor call of the first attach, so the count of 0 below covers only the two
  // that follow. The second of those comes without a Detach in between, which must be harmless
  // too.
  host.ClearJournal();
  ASSERT_EQ(proxy->Attach(host.HostObject()), S_OK);
  ASSERT_EQ(proxy->Attach(host.HostObject()), S_OK);
  EXPECT_EQ(PointSelector, selector);
  EXPECT_EQ(host.EditorCount(), 1u);
  EXPECT_EQ(CallsOf("IM2MapView.AttachEditor"), 0);
}

TEST_F(AddonTest, SelectorReleasedByTheHostIsReplacedAtTheNextAttach) {
  FAd->Attach(host.HostObject());
  // The host's references are the last ones, so this destroys the selector and the global becomes
  // null. That null is what lets the next attach, made here without a Detach, put a new selector
  // in place.
  host.DetachAllEditors();
  EXPECT_EQ(PointSelector, nullptr);
  FAd->Attach(host.HostObject());
  ASSERT_NE(PointSelector, nullptr);
  EXPECT_EQ(host.Editor(), PointSelector->EditorInterface());
}

TEST_F(AddonTest, FailingAttachEditorFreesTheNewSelectorAndFailsTheAttach) {
  const HostProxy proxy(*FAd);
  // The 1 picks the first call of the method. Later calls go through, which is why the second
  // attach below succeeds without clearing the fault.
  host.FailCall("IM2MapView.AttachEditor", 1, E_FAIL, "IM2MapView", "no editors today");
  EXPECT_EQ(proxy->Attach(host.HostObject()), E_FAIL);
  EXPECT_EQ(PointSelector, nullptr);
  EXPECT_EQ(host.EditorCount(), 0u);
  EXPECT_EQ(platform::LiveObjectCount(), 1) << "only the proxy is alive";
  // The fault was raised under the source "IM2MapView", yet the host ends up with the add-on's
  // caption: the failure is reported again on the way out of the proxy.
  EXPECT_EQ(host.Error().Source, kCaption);

  // The next attach tries again.
  EXPECT_EQ(proxy->Attach(host.HostObject()), S_OK);
  EXPECT_NE(PointSelector, nullptr);
  EXPECT_EQ(host.EditorCount(), 1u);
}

TEST_F(AddonTest, CommandsOpenANewWindowEachAndOtherIDsNothing) {
  FAd->Attach(host.HostObject());
  const HostProxy proxy(*FAd);
  struct Case {
    std::int32_t id;
    std::int32_t param;
    int moveWindows;  // afterwards, counted from the start
    int rotateWindows;
  };
  // The counts are cumulative. ID 1 adds a move window whatever the parameter, so 0 and -5 give 1
  // and then 2; ID 2 adds a rotate window. IDs 3 and 0 leave 2 and 1 as they were and still answer
  // S_OK.
  const Case cases[] = {{1, 0, 1, 0}, {1, -5, 2, 0}, {2, 7, 2, 1}, {3, 0, 2, 1}, {0, 0, 2, 1}};
  for (const Case& c : cases) {
    EXPECT_EQ(proxy->ExecuteMacro(c.id, c.param), S_OK) << c.id;
    int move = 0, rotate = 0;
    for (platform::TForm* window : FAd->Windows()) {
      // The rotate type is asked first, so a window that is of both types counts as a rotate
      // window and not as a move window.
      if (dynamic_cast<TfRotater*>(window))
        ++rotate;
      else if (dynamic_cast<TMainForm*>(window))
        ++move;
    }
    EXPECT_EQ(move, c.moveWindows) << "after ID " << c.id;
    EXPECT_EQ(rotate, c.rotateWindows) << "after ID " << c.id;
  }
  ASSERT_EQ(proxy->Detach(), S_OK);
  EXPECT_TRUE(FAd->Windows().empty());
}

TEST_F(AddonTest, SaveBitmapOfNoBitmapWritesNothingAndAnswersSFalse) {
  const HostProxy proxy(*FAd);
#ifdef _WIN32
  platform::InterfacePtr<IStream> stream;
  ASSERT_EQ(CreateStreamOnHGlobal(nullptr, TRUE, stream.Out()), S_OK);
  EXPECT_EQ(proxy->SaveBitmap(stream.Get(), nullptr), S_FALSE);
  STATSTG stat{};
  ASSERT_EQ(stream->Stat(&stat, STATFLAG_NONAME), S_OK);
  EXPECT_EQ(stat.cbSize.QuadPart, 0u);
#else
  EXPECT_EQ(proxy->SaveBitmap(nullptr, nullptr), S_FALSE);
  // No bitmap can exist here: a handle that claims to be one is refused, not touched.
  EXPECT_EQ(proxy->SaveBitmap(nullptr, BitmapOf(0x1234)), E_FAIL);
#endif
}

#ifdef _WIN32

std::uint32_t Int32At(const Bytes& bytes, std::size_t offset) {
  std::uint32_t value = 0;
  // Puts the value together from its lowest byte up, whatever the alignment: the bytes 36 01 00 00
  // in hex give 0x36 + 0x100 = 310.
  for (int i = 0; i < 4; ++i) value |= std::uint32_t{bytes[offset + i]} << (8 * i);
  return value;
}

TEST_F(AddonTest, GlyphsAreSixteenBySixteenAtFourAndEightBitsPerPixel) {
  const HostProxy proxy(*FAd);
  const auto records = proxy.Commands();
  ASSERT_EQ(records.size(), 2u);
  // In the order of the commands: the move glyph has 4 bits per pixel, the rotate glyph 8.
  const WORD depths[] = {4, 8};
  for (std::size_t i = 0; i < 2; ++i) {
    BITMAP description{};
    ASSERT_EQ(GetObjectW(BitmapOf(records[i].Bitmap), sizeof description, &description),
              int{sizeof description});
    EXPECT_EQ(description.bmWidth, 16) << i;
    EXPECT_EQ(description.bmHeight, 16) << i;
    EXPECT_EQ(description.bmBitsPixel, depths[i]) << i;
  }
}

TEST_F(AddonTest, SaveBitmapWritesEachGlyphAsLengthAndBmpImage) {
  const HostProxy proxy(*FAd);
  const auto records = proxy.Commands();
  ASSERT_EQ(records.size(), 2u);
  const WORD depths[] = {4, 8};
  for (std::size_t i = 0; i < 2; ++i) {
    platform::InterfacePtr<IStream> stream;
    ASSERT_EQ(CreateStreamOnHGlobal(nullptr, TRUE, stream.Out()), S_OK);
    const HBITMAP glyph = BitmapOf(records[i].Bitmap);
    ASSERT_EQ(proxy->SaveBitmap(stream.Get(), glyph), S_OK) << i;

    STATSTG stat{};
    ASSERT_EQ(stream->Stat(&stat, STATFLAG_NONAME), S_OK);
    Bytes written(static_cast<std::size_t>(stat.cbSize.QuadPart));
    // The length and the two headers take 4 + 14 + 40 = 58 bytes. Anything shorter would make the
    // reads below run past the end of the buffer.
    ASSERT_GT(written.size(), 4u + sizeof(BITMAPFILEHEADER) + sizeof(BITMAPINFOHEADER));
    // Writing left the stream's position at its end, so without going back the read would return
    // nothing.
    ASSERT_EQ(stream->Seek(LARGE_INTEGER{}, STREAM_SEEK_SET, nullptr), S_OK);
    ULONG read = 0;
    ASSERT_EQ(stream->Read(written.data(), static_cast<ULONG>(written.size()), &read), S_OK);

    // The length does not count its own four bytes.
    EXPECT_EQ(Int32At(written, 0), written.size() - 4) << i;
    EXPECT_EQ(written[4], 'B');
    EXPECT_EQ(written[5], 'M');
    BITMAPINFOHEADER info{};
    // The header starts at offset 18, which is not aligned for its 32-bit fields, so it is copied
    // out instead of being read through a cast pointer.
    std::memcpy(&info, &written[4 + sizeof(BITMAPFILEHEADER)], sizeof info);
    EXPECT_EQ(info.biWidth, 16) << i;
    EXPECT_EQ(info.biHeight, 16) << i;
    EXPECT_EQ(info.biBitCount, depths[i]) << i;
    EXPECT_EQ(GetObjectType(glyph), static_cast<DWORD>(OBJ_BITMAP)) << "the glyph stays the add-on's";
  }
}

#endif

TEST_F(AddonTest, DestroyedWhileAttachedTakesTheSelectorOffTheMapView) {
  FAd->Attach(host.HostObject());
  host.ClearJournal();
  DestroyFAd();
  // Destruction has to do the detaching itself here, as no Detach came first. With the host's
  // reference gone the selector dies too.
  EXPECT_EQ(CallsOf("IM2MapView.DetachEditor"), 1);
  EXPECT_EQ(host.EditorCount(), 0u);
  EXPECT_EQ(PointSelector, nullptr);
}

TEST_F(AddonTest, AFailingDetachEditorAtTheEndIsReportedUnderTheCaptionAndGoesNoFurther) {
  FAd->Attach(host.HostObject());
  host.ClearJournal();
  // DestroyFAd returns no result, so the failure can show only in the host's error: the add-on
  // reads the error that was set, and writes it back under its caption with the first source in
  // brackets.
  host.FailCall("IM2MapView.DetachEditor", 1, E_FAIL, "Map view", "Cannot detach");
  DestroyFAd();
  ASSERT_EQ(host.JournalNames(), (std::vector<std::string>{"IM2MapView.DetachEditor", "IM2ErrorInfo.GetError",
                                                           "IM2ErrorInfo.SetError"}));
  EXPECT_EQ(host.Error(), (refhost::ErrorPair{kCaption, "Cannot detach. [Map view]"}));
  ASSERT_EQ(host.EditorCount(), 1u) << "the host keeps the selector it did not let go";
  // The selector outlives the add-on it served, so a call to it must answer with an error and not
  // reach for the destroyed object. TearDown's DetachAllEditors releases it afterwards.
  EXPECT_EQ(host.ExecuteContextMacro(1, 0), E_FAIL) << "and finds it cut loose from the add-on";
}

TEST_F(AddonTest, DestroyedAfterDetachLeavesTheHostsSelectorHarmless) {
  FAd->Attach(host.HostObject());
  // Detach gives up the map view but leaves the selector with the host, so DestroyFAd has no view
  // through which to take it off.
  FAd->Detach();
  host.ClearJournal();
  DestroyFAd();
  EXPECT_TRUE(host.Journal().empty()) << "there is no map view to call";
  ASSERT_EQ(host.EditorCount(), 1u);

  // The host calls the selector it still holds: refused, without touching the add-on.
  const HRESULT clicked = host.MouseDown(0, 0, TPoint{5, 5});
  // Either result will do for a click; what counts is that the call returns and, as checked below,
  // shows no window and makes no host call.
  EXPECT_TRUE(clicked == E_FAIL || clicked == S_OK) << clicked;
  platform::InterfacePtr<IM2ContextMacroAttrsList> menu;
  EXPECT_EQ(host.GetContextMacros(TPoint{5, 5}, menu), E_FAIL);
  EXPECT_FALSE(menu);
  EXPECT_EQ(host.ExecuteContextMacro(1, 0), E_FAIL);
  EXPECT_EQ(VisibleWindows(), 0);
  EXPECT_TRUE(host.Journal().empty());
}

TEST_F(AddonTest, CreateFAdKeepsTheObjectThatExists) {
  TFAd* const existing = FAd;
  CreateFAd();
  EXPECT_EQ(FAd, existing);
  // A second object would have registered itself as a second entry.
  ASSERT_EQ(AddOns->size(), 1u);
}

}  // namespace
