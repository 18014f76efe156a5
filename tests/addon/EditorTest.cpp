// The editor framework as the host's map view sees it: every IM2Editor method called
// through its entry of the method table, with parameter types declared here from the
// contract rather than taken from the add-on's headers.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <stdexcept>
#include <string>
#include <vector>

#include "addon/M2Editor.h"
#include "platform/ComServer.h"
#include "refhost/RefHost.h"
#include "tests/support/ErrorServiceScope.h"
#include "tests/support/Junk.h"
#include "tests/support/RefCount.h"

namespace {

using testsupport::Junk;

#ifdef _WIN32
// On 32-bit Windows the callee clears the stack under this convention, so a pointer type declared
// without it would upset the stack on return.
#define RAW_CALL __stdcall
#else
#define RAW_CALL
#endif

// Passed by value in the signatures below, as two 32-bit words with x first.
struct RawPoint {
  std::int32_t x;
  std::int32_t y;
};

// Entry N + 2 of the table is slot N.
template <class Function>
Function Entry(IM2Editor* editor, int slot) {
  // The first word of the object is the address of its method table. QueryInterface, AddRef and
  // Release take entries 0 to 2, so slot 1 is entry 3 and slot 11 is entry 13. The caller picks
  // the matching function type; nothing here checks it.
  void** table = *reinterpret_cast<void***>(editor);
  return reinterpret_cast<Function>(table[slot + 2]);
}

using NoArgs = HRESULT(RAW_CALL*)(void*);
using OneInt = HRESULT(RAW_CALL*)(void*, std::int32_t);
using TwoInts = HRESULT(RAW_CALL*)(void*, std::int32_t, std::int32_t);
using OutInt = HRESULT(RAW_CALL*)(void*, std::int32_t*);
using PointOnly = HRESULT(RAW_CALL*)(void*, RawPoint);
using IntPoint = HRESULT(RAW_CALL*)(void*, std::int32_t, RawPoint);
using IntIntPoint = HRESULT(RAW_CALL*)(void*, std::int32_t, std::int32_t, RawPoint);
using OutListPoint = HRESULT(RAW_CALL*)(void*, void**, RawPoint);

// Records what reached each operation, and raises where asked.
class RecordingEditor : public TM2CustomEditor {
 public:
  // The counter is optional. Where it is given, it must outlive the last reference to the editor.
  explicit RecordingEditor(int* destroyed = nullptr) : destroyed_(destroyed) {}
  ~RecordingEditor() override {
    if (destroyed_) ++*destroyed_;
  }

  // The texts keep the order of the parameters, so two swapped arguments show up as a different
  // string.
  void MouseDown(std::int32_t button, std::int32_t shift, TPoint point) override {
    seen.push_back("MouseDown " + std::to_string(button) + " " + std::to_string(shift) + " " + Text(point));
  }
  void MouseUp(std::int32_t button, std::int32_t shift, TPoint point) override {
    seen.push_back("MouseUp " + std::to_string(button) + " " + std::to_string(shift) + " " + Text(point));
  }
  void MouseMove(std::int32_t shift, TPoint point) override {
    seen.push_back("MouseMove " + std::to_string(shift) + " " + Text(point));
  }
  void NotifyPoint(TPoint point) override { seen.push_back("NotifyPoint " + Text(point)); }
  void KeyDown(std::uint16_t key, std::int32_t shift) override {
    seen.push_back("KeyDown " + std::to_string(key) + " " + std::to_string(shift));
  }
  void ExecuteContextMacro(std::int32_t id, std::int32_t param) override {
    // Raises before recording, so a failed call leaves no entry in seen. The message is in code
    // page 1251 and is expected back from the error service byte for byte.
    if (raise) throw platform::Exception("Нет объекта"_cp1251);
    seen.push_back("ExecuteContextMacro " + std::to_string(id) + " " + std::to_string(param));
  }
  InterfacePtr<IM2ContextMacroAttrsList> GetContextMacros(TPoint point) override {
    // The list is fetched before the raise, so the exception passes while a reference is held;
    // unwinding has to release it through the smart pointer.
    auto list = TM2CustomEditor::GetContextMacros(point);
    if (raise) throw std::runtime_error("context list failed");
    seen.push_back("GetContextMacros " + Text(point));
    return list;
  }

  std::vector<std::string> seen;
  // Makes the two context macro operations raise; the others ignore it.
  bool raise = false;

 private:
  static std::string Text(TPoint p) { return std::to_string(p.X) + "," + std::to_string(p.Y); }
  int* destroyed_;
};

// Overrides nothing, so the calls reach the base class's own answers.
class DefaultEditor : public TM2CustomEditor {};

class Editor : public ::testing::Test {
 protected:
  void TearDown() override {
    // Done before the host is questioned, so that a reference kept for error reporting doesn't
    // count as a leak.
    ErrorService.Reset();
    EXPECT_TRUE(host.AllReleased());
    EXPECT_EQ(platform::LiveObjectCount(), 0) << "an editor is left alive";
  }
  refhost::Host host;
};

TEST_F(Editor, DefaultsAnswerFlagsFourAnEmptyListAndSOkEverywhere) {
  auto* editor = new DefaultEditor;
  // Takes over the reference the constructor made. The editor is freed when this goes out of
  // scope, and the raw pointer is valid only until then.
  const auto reference = editor->TakeCreatorReference();
  IM2Editor* e = reference.Get();
  const RawPoint p{3, 4};

  // Starts from a value that can't be mistaken for the answer, so a 4 must have been written by
  // the call.
  std::int32_t flags = static_cast<std::int32_t>(0xDEADBEEF);
  EXPECT_EQ(Entry<OutInt>(e, 1)(e, &flags), S_OK);
  EXPECT_EQ(flags, 4);
  // The slots that take nothing but the object itself.
  for (int slot : {2, 9, 13, 14}) EXPECT_EQ(Entry<NoArgs>(e, slot)(e), S_OK) << "slot " << slot;
  EXPECT_EQ(Entry<PointOnly>(e, 3)(e, p), S_OK);
  EXPECT_EQ(Entry<IntIntPoint>(e, 4)(e, 0, 0, p), S_OK);
  EXPECT_EQ(Entry<IntPoint>(e, 5)(e, 0, p), S_OK);
  EXPECT_EQ(Entry<IntIntPoint>(e, 6)(e, 0, 0, p), S_OK);
  EXPECT_EQ(Entry<TwoInts>(e, 7)(e, 13, 0), S_OK);
  EXPECT_EQ(Entry<TwoInts>(e, 8)(e, 13, 0), S_OK);
  EXPECT_EQ(Entry<OneInt>(e, 10)(e, 5), S_OK);
  EXPECT_EQ(Entry<TwoInts>(e, 12)(e, 1, 0), S_OK);

  // Starts as a non-null junk pointer, so the call has to overwrite the location without reading
  // or releasing what was there.
  void* list = Junk();
  ASSERT_EQ(Entry<OutListPoint>(e, 11)(e, &list, p), S_OK);
  ASSERT_NE(list, nullptr);
  // Adopt takes the reference that came with the call instead of adding one; otherwise the count
  // check below would find two.
  auto contextList =
      InterfacePtr<IM2ContextMacroAttrsList>::Adopt(static_cast<IM2ContextMacroAttrsList*>(list));
  std::int32_t count = -1;
  EXPECT_EQ(contextList->GetCount(&count), S_OK);
  EXPECT_EQ(count, 0);
  EXPECT_RELEASE_LEAVES(contextList.Get(), 0u) << "the caller holds exactly one reference";
  // The check above has already released the last reference, so the pointer is dropped without a
  // second release.
  contextList.Detach();
}

TEST_F(Editor, ArgumentsArriveUnchangedAtTheirOperations) {
  auto* editor = new RecordingEditor;
  const auto reference = editor->TakeCreatorReference();
  IM2Editor* e = reference.Get();
  // One negative and one large coordinate, so a lost sign or a value cut to 16 bits would show.
  EXPECT_EQ(Entry<IntIntPoint>(e, 4)(e, 0, 8, RawPoint{-7, 1000000}), S_OK);
  EXPECT_EQ(Entry<IntPoint>(e, 5)(e, 1, RawPoint{5, 6}), S_OK);
  EXPECT_EQ(Entry<IntIntPoint>(e, 6)(e, 2, 3, RawPoint{7, 8}), S_OK);
  EXPECT_EQ(Entry<PointOnly>(e, 3)(e, RawPoint{9, 10}), S_OK);
  // A key travels as the low 16 bits of its stack word.
  EXPECT_EQ(Entry<TwoInts>(e, 7)(e, 0x00010041, 4), S_OK);
  EXPECT_EQ(Entry<TwoInts>(e, 12)(e, 2, 99), S_OK);
  void* list = nullptr;
  EXPECT_EQ(Entry<OutListPoint>(e, 11)(e, &list, RawPoint{11, 12}), S_OK);
  // The contents don't matter here, but the call handed over a reference that must be given back.
  static_cast<IUnknown*>(list)->Release();

  // The entries appear in call order. The key 0x00010041 arrives as 0x0041, which is 65: the upper
  // word is dropped.
  EXPECT_EQ(editor->seen, (std::vector<std::string>{"MouseDown 0 8 -7,1000000", "MouseMove 1 5,6",
                                                    "MouseUp 2 3 7,8", "NotifyPoint 9,10", "KeyDown 65 4",
                                                    "ExecuteContextMacro 2 99", "GetContextMacros 11,12"}));
}

TEST_F(Editor, FailingOperationAnswersEFailWithTheEditorsSource) {
  auto* editor = new RecordingEditor;
  // Set through the concrete type, before the calls go through the table.
  editor->raise = true;
  const auto reference = editor->TakeCreatorReference();
  IM2Editor* e = reference.Get();

  // Without an error service the answer is the same; nothing is reported.
  EXPECT_EQ(Entry<TwoInts>(e, 12)(e, 1, 0), E_FAIL);

  // From here on failures also reach the host's error service, so the same call can be checked for
  // its report.
  testsupport::ErrorServiceScope scope(host);
  EXPECT_EQ(Entry<TwoInts>(e, 12)(e, 1, 0), E_FAIL);
  EXPECT_EQ(host.Error(),
            (refhost::ErrorPair{std::string("Редактор карты"_cp1251), std::string("Нет объекта"_cp1251)}));

  // A failed context list leaves null, overwriting what the location held without a release.
  void* list = Junk();
  // This operation raises a std::runtime_error, not the platform's exception, so it shows that
  // standard exceptions are also turned into E_FAIL and that their text is reported.
  EXPECT_EQ(Entry<OutListPoint>(e, 11)(e, &list, RawPoint{0, 0}), E_FAIL);
  EXPECT_EQ(list, nullptr);
  EXPECT_EQ(host.Error().Message, "context list failed");
}

TEST_F(Editor, NullOutLocationsAreRefused) {
  auto* editor = new DefaultEditor;
  const auto reference = editor->TakeCreatorReference();
  IM2Editor* e = reference.Get();
  // The two methods with an out location answer E_POINTER, not the E_FAIL that a raising operation
  // gives.
  EXPECT_EQ(Entry<OutInt>(e, 1)(e, nullptr), E_POINTER);
  EXPECT_EQ(Entry<OutListPoint>(e, 11)(e, nullptr, RawPoint{0, 0}), E_POINTER);
}

TEST_F(Editor, LastReleaseFreesTheEditorAndItsInterfaceObjectOnce) {
  int destroyed = 0;
  auto* editor = new RecordingEditor(&destroyed);
  auto reference = editor->TakeCreatorReference();
  // A second call returns an empty pointer. If it handed out the same reference again, two owners
  // would each release it and the editor would be freed too early.
  EXPECT_FALSE(editor->TakeCreatorReference()) << "the constructor's reference is handed out once";
  IM2Editor* e = reference.Get();
  EXPECT_REFCOUNT(e, 1u);
  EXPECT_EQ(destroyed, 0);
  // Drops the only reference, so the destructor runs inside this call and the counter goes from 0
  // to 1.
  reference.Reset();
  EXPECT_EQ(destroyed, 1);  // ASan reports a second free or a leak of the interface object
}

TEST_F(Editor, InterfaceAnswersUnknownAndEditorOnly) {
  auto* editor = new DefaultEditor;
  const auto reference = editor->TakeCreatorReference();
  // Junk at the start proves that a refused query writes null and doesn't just leave the location
  // alone.
  void* out = Junk();
  EXPECT_EQ(reference->QueryInterface(IM2ContextMacroAttrsList::Iid, &out), E_NOINTERFACE);
  EXPECT_EQ(out, nullptr);
  ASSERT_EQ(reference->QueryInterface(IM2Editor::Iid, &out), S_OK);
  // The query gives back the same address, but it also added a reference, which the next line
  // returns.
  EXPECT_EQ(out, reference.Get());
  static_cast<IUnknown*>(out)->Release();
}

TEST_F(Editor, HostKeepsTheEditorAliveAndTheLibraryLoadedUntilItLetsGo) {
  int destroyed = 0;
  const TM2MapView view(InterfacePtr<IM2MapView>(host.Service<IM2MapView>()));
  {
    // The block drops the creator's reference at its end, which leaves the host's as the one that
    // keeps the editor alive.
    auto* editor = new RecordingEditor(&destroyed);
    EXPECT_EQ(platform::LiveObjectCount(), 1) << "a live object from its construction on";
    const auto reference = editor->TakeCreatorReference();
    view.AttachEditor(reference.Get());
  }
  // Still 0 after the block: attaching made the host take a reference of its own.
  EXPECT_EQ(destroyed, 0);
  EXPECT_EQ(platform::LiveObjectCount(), 1);
  EXPECT_FALSE(platform::CanUnloadNow()) << "the map view holds the editor";
  // The host can still call into the editor though the add-on side holds nothing.
  EXPECT_EQ(host.MouseDown(0, 0, TPoint{1, 2}), S_OK);
  // The host lets go of the last reference, so the editor is destroyed within this call and the
  // library may unload.
  host.DetachAllEditors();
  EXPECT_EQ(destroyed, 1);
  EXPECT_EQ(platform::LiveObjectCount(), 0);
  EXPECT_TRUE(platform::CanUnloadNow());
}

TEST_F(Editor, FailedAttachFreesTheEditorBeforeTheFailureLeaves) {
  int destroyed = 0;
  const TM2MapView view(InterfacePtr<IM2MapView>(host.Service<IM2MapView>()));
  host.FailCall("IM2MapView.AttachEditor", 1, E_FAIL);
  // A lambda gives the failing attach its own scope: the exception unwinds it, and the reference
  // there frees the editor before EXPECT_THROW catches.
  auto attach = [&] {
    auto* editor = new RecordingEditor(&destroyed);
    const auto reference = editor->TakeCreatorReference();
    view.AttachEditor(reference.Get());
  };
  EXPECT_THROW(attach(), EHResultError);
  EXPECT_EQ(destroyed, 1);
  // The failed call must not leave the host with a reference to the freed editor.
  EXPECT_TRUE(host.HeldAddOnReferences().empty());
}

}  // namespace
