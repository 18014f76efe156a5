// The host's method tables as the host lays them out: each wrapper operation must reach the
// entry of its slot with its arguments in the right stack words. The fake below is built
// from the contract's own table of slots and parameter counts, not from the add-on's
// interface declarations: entry N + 2 of the table is slot N.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "host/M2Addon.h"

namespace {

using Word = std::uintptr_t;  // one stack word on i686; one argument register natively

// The entry is the index in the whole table, counted from 0 with the three IUnknown methods
// included. The words are the arguments after the object pointer, in order.
struct RecordedCall {
  int entry;
  std::vector<Word> words;
};

// An object whose first field is its method table, as every COM object's is.
struct RawObject {
  // Must stay the first field: a call through an interface pointer reads the table's address from
  // the start of the object.
  void** table;
  std::vector<RecordedCall> calls;
  // The one reference stands for the test's own. Reaching 0 frees nothing, so the count can still
  // be read after the wrappers are gone.
  int references = 1;
  std::function<void(const RecordedCall&)> onCall;  // sees the arguments while they are alive
};

#ifdef _WIN32
// COM methods on 32-bit Windows are stdcall, where the called function removes its arguments from
// the stack. A word count that differs from the interface's declaration would leave the stack
// unbalanced.
#define RAW_CALL __stdcall
#else
#define RAW_CALL
#endif

// Entry is a template argument so that each table entry gets a function of its own that knows its
// number. The general template has no body, so a word count without a specialization below, such
// as 4, does not compile.
template <int Entry, int Words>
struct RawEntry;

// The params argument brings its own leading comma, which lets the version without words leave it
// empty. The call is stored before the hook runs, and the hook gets a reference into calls, so it
// must not cause another recorded call on the same object.
#define M2_RAW_ENTRY(words, params, values)                     \
  template <int Entry>                                          \
  struct RawEntry<Entry, words> {                               \
    static HRESULT RAW_CALL Call(RawObject* self params) {      \
      self->calls.push_back({Entry, std::vector<Word> values}); \
      if (self->onCall) self->onCall(self->calls.back());       \
      return S_OK;                                              \
    }                                                           \
  };
// Braces do not protect commas in macro arguments. This name becomes a comma only after the
// arguments have been split, so a whole parameter list passes as one argument.
#define M2_COMMA ,
M2_RAW_ENTRY(0, , {})
M2_RAW_ENTRY(1, M2_COMMA Word a, {a})
M2_RAW_ENTRY(2, M2_COMMA Word a M2_COMMA Word b, ({a M2_COMMA b}))
M2_RAW_ENTRY(3, M2_COMMA Word a M2_COMMA Word b M2_COMMA Word c, ({a M2_COMMA b M2_COMMA c}))
M2_RAW_ENTRY(5, M2_COMMA Word a M2_COMMA Word b M2_COMMA Word c M2_COMMA Word d M2_COMMA Word e,
             ({a M2_COMMA b M2_COMMA c M2_COMMA d M2_COMMA e}))
#undef M2_RAW_ENTRY
#undef M2_COMMA

HRESULT RAW_CALL RawQueryInterface(RawObject*, Word, Word) { return E_NOINTERFACE; }
ULONG RAW_CALL RawAddRef(RawObject* self) { return ++self->references; }
ULONG RAW_CALL RawRelease(RawObject* self) { return --self->references; }

// A method table of the given size whose contract slots record their calls.
class RawTable {
 public:
  // Entries that no WithSlot call fills stay null, so an operation that goes to a wrong slot is
  // not quietly accepted. A table for 44 own methods has 47 entries.
  explicit RawTable(int ownMethods) : entries_(3 + ownMethods, nullptr) {
    entries_[0] = reinterpret_cast<void*>(&RawQueryInterface);
    entries_[1] = reinterpret_cast<void*>(&RawAddRef);
    entries_[2] = reinterpret_cast<void*>(&RawRelease);
    // The object points into the vector's storage, so entries_ must not be resized after this, nor
    // the RawTable copied.
    object_.table = entries_.data();
  }

  template <int N, int Words>
  RawTable& WithSlot() {
    // Slot 1 is entry 3, the first after QueryInterface, AddRef and Release. A slot beyond the
    // table's size makes at() throw.
    entries_.at(N + 2) = reinterpret_cast<void*>(&RawEntry<N + 2, Words>::Call);
    return *this;
  }

  template <class I>
  I* As() {
    return reinterpret_cast<I*>(&object_);
  }
  const std::vector<RecordedCall>& Calls() const { return object_.calls; }
  void OnCall(std::function<void(const RecordedCall&)> hook) { object_.onCall = std::move(hook); }
  int References() const { return object_.references; }

 private:
  std::vector<void*> entries_;
  RawObject object_;
};

// A 32-bit argument may leave the upper half of a 64-bit register undefined, so only the low half
// is compared: 0xFFFFFFFB gives -5.
std::int32_t Low32(Word word) { return static_cast<std::int32_t>(word & 0xFFFFFFFFu); }

template <class Wrapper, class I>
Wrapper Wrap(RawTable& table) {
  return Wrapper(InterfacePtr<I>(table.template As<I>()));
}

TEST(HostSlots, MapViewOperationsReachTheirSlots) {
  RawTable table(44);
  // The word counts include the place for a result: GetSelection is called without arguments, yet
  // its slot takes one word.
  table.WithSlot<8, 1>()
      .WithSlot<17, 1>()
      .WithSlot<18, 1>()
      .WithSlot<20, 0>()
      .WithSlot<28, 0>()
      .WithSlot<31, 3>()
      .WithSlot<39, 5>();
  {
    auto view = Wrap<TM2MapView, IM2MapView>(table);
    // A mere marker to recognise among the recorded words; nothing may be called through it.
    auto* editor = reinterpret_cast<IM2Editor*>(0x1234);
    view.GetSelection();
    view.AttachEditor(editor);
    view.DetachEditor(editor);
    view.Refresh();
    view.Redraw();
    view.DeviceToMap(-5, 7);
    const TM2DrawStyle1 style1{};
    const TM2DrawStyle2 style2{};
    view.DrawContour(13, 7, style1, style2, reinterpret_cast<IM2Contour*>(0x4321));

    const auto& calls = table.Calls();
    ASSERT_EQ(calls.size(), 7u);
    // In the order of the calls above, each is the slot plus 2: slot 8 is entry 10 and slot 39 is
    // entry 41.
    const int entries[] = {10, 19, 20, 22, 30, 33, 41};
    // A mismatch stops the test here, because the checks below index words by the count that
    // belongs to the expected entry.
    for (std::size_t i = 0; i < calls.size(); ++i) ASSERT_EQ(calls[i].entry, entries[i]) << "call " << i;
    EXPECT_EQ(calls[1].words[0], Word{0x1234});
    EXPECT_EQ(calls[2].words[0], Word{0x1234});
    EXPECT_EQ(Low32(calls[5].words[0]), -5);
    EXPECT_EQ(Low32(calls[5].words[1]), 7);
    EXPECT_EQ(Low32(calls[6].words[0]), 13);
    EXPECT_EQ(Low32(calls[6].words[1]), 7);
    // The styles must arrive as the addresses of the caller's own records, not of copies.
    EXPECT_EQ(calls[6].words[2], reinterpret_cast<Word>(&style1));
    EXPECT_EQ(calls[6].words[3], reinterpret_cast<Word>(&style2));
    EXPECT_EQ(calls[6].words[4], Word{0x4321});
  }
  EXPECT_EQ(table.References(), 1);  // the wrapper's own reference went back
}

TEST(HostSlots, MapObjectsOperationsReachTheirSlots) {
  RawTable table(25);
  table.WithSlot<1, 1>()
      .WithSlot<2, 1>()
      .WithSlot<3, 3>()
      .WithSlot<5, 2>()
      .WithSlot<7, 2>()
      .WithSlot<9, 5>()
      .WithSlot<18, 3>()
      .WithSlot<19, 3>();
  {
    auto objects = Wrap<TM2MapObjects, IM2MapObjects>(table);
    const auto id = TM2ID::From("7");
    const TM2MapRect rect{1, 2, 3, 4};
    TM2Semantics semantics{};
    objects.CreateContour();
    objects.CreateShapeList();
    objects.CreateObject(id, reinterpret_cast<IM2ShapeList*>(0x55));
    objects.GetObjectShapes(id);
    objects.SetObjectShapes(id, reinterpret_cast<IM2ShapeList*>(0x66));
    objects.FindObjectsInRect(id, -1, rect, 0);
    objects.ReadSemantics(id, kM2True, semantics);
    objects.WriteSemantics(id, kM2True, semantics);

    const auto& calls = table.Calls();
    ASSERT_EQ(calls.size(), 8u);
    const int entries[] = {3, 4, 5, 7, 9, 11, 20, 21};
    for (std::size_t i = 0; i < calls.size(); ++i) ASSERT_EQ(calls[i].entry, entries[i]) << "call " << i;
    EXPECT_EQ(calls[2].words[0], reinterpret_cast<Word>(&id));
    EXPECT_EQ(calls[2].words[1], Word{0x55});
    EXPECT_EQ(calls[4].words[1], Word{0x66});
    EXPECT_EQ(Low32(calls[5].words[1]), -1);
    EXPECT_EQ(calls[5].words[2], reinterpret_cast<Word>(&rect));
    EXPECT_EQ(Low32(calls[5].words[3]), 0);
    // ReadSemantics and WriteSemantics take the same words in the same order, so one loop checks
    // both.
    for (int i : {6, 7}) {
      EXPECT_EQ(Low32(calls[i].words[1]), -1) << "true is all bits set";
      EXPECT_EQ(calls[i].words[2], reinterpret_cast<Word>(&semantics));
    }
  }
  EXPECT_EQ(table.References(), 1);
}

TEST(HostSlots, ListShapeAndContourOperationsReachTheirSlots) {
  RawTable ids(6), shapes(8), contour(10), project(9), manager(2);
  ids.WithSlot<1, 2>().WithSlot<2, 1>();
  shapes.WithSlot<2, 2>().WithSlot<5, 1>().WithSlot<6, 2>().WithSlot<7, 2>();
  contour.WithSlot<4, 1>().WithSlot<8, 2>().WithSlot<9, 1>();
  project.WithSlot<6, 1>();
  manager.WithSlot<1, 1>();

  // Each wrapper here is a temporary that is gone at the end of its statement, so every count is
  // back at 1 for the check at the end.
  Wrap<TM2IDsList, IM2IDsList>(ids).GetID(3);
  Wrap<TM2IDsList, IM2IDsList>(ids).GetCount();
  const auto style = TM2ID::From("s");
  Wrap<TM2ShapeList, IM2ShapeList>(shapes).AddShape(reinterpret_cast<IM2Contour*>(0x77), style);
  Wrap<TM2ShapeList, IM2ShapeList>(shapes).GetCount();
  Wrap<TM2ShapeList, IM2ShapeList>(shapes).GetContour(1);
  Wrap<TM2ShapeList, IM2ShapeList>(shapes).GetStyleID(2);
  TM2Point point{};
  Wrap<TM2Contour, IM2Contour>(contour).AddPoint(point);
  Wrap<TM2Contour, IM2Contour>(contour).GetPoint(4, point);
  Wrap<TM2Contour, IM2Contour>(contour).GetPointCount();
  Wrap<TM2MapProject, IM2MapProject>(project).GetActiveLayerID();
  Wrap<TM2AddOnManager, IM2AddOnManager>(manager).GetMainWindow();

  auto entriesOf = [](const RawTable& table) {
    std::vector<int> entries;
    for (const auto& call : table.Calls()) entries.push_back(call.entry);
    return entries;
  };
  ASSERT_EQ(entriesOf(ids), (std::vector<int>{3, 4}));
  EXPECT_EQ(Low32(ids.Calls()[0].words[0]), 3);
  ASSERT_EQ(entriesOf(shapes), (std::vector<int>{4, 7, 8, 9}));
  EXPECT_EQ(shapes.Calls()[0].words[0], Word{0x77});
  EXPECT_EQ(shapes.Calls()[0].words[1], reinterpret_cast<Word>(&style));
  EXPECT_EQ(Low32(shapes.Calls()[2].words[0]), 1);
  EXPECT_EQ(Low32(shapes.Calls()[3].words[0]), 2);
  ASSERT_EQ(entriesOf(contour), (std::vector<int>{6, 10, 11}));
  EXPECT_EQ(contour.Calls()[0].words[0], reinterpret_cast<Word>(&point));
  EXPECT_EQ(Low32(contour.Calls()[1].words[0]), 4);
  EXPECT_EQ(entriesOf(project), (std::vector<int>{8}));
  EXPECT_EQ(entriesOf(manager), (std::vector<int>{3}));
  for (const RawTable* table : {&ids, &shapes, &contour, &project, &manager})
    EXPECT_EQ(table->References(), 1);
}

TEST(HostSlots, IdentifierWrittenByTheHostKeepsAtMostFifteenCharacters) {
  RawTable ids(6);
  ids.WithSlot<1, 2>();
  // Plays the host filling in the result: word 0 is the index and word 1 the address of the
  // identifier. It must write during the call, while that address is valid.
  ids.OnCall([](const RecordedCall& call) {
    auto* written = reinterpret_cast<TM2ID*>(call.words[1]);
    written->Length = 20;  // more than the buffer can hold
    std::memset(written->Chars, 'x', sizeof written->Chars);
  });
  const auto id = Wrap<TM2IDsList, IM2IDsList>(ids).GetID(0);
  EXPECT_EQ(id.Length, 15);
  EXPECT_EQ(id.Text(), std::string(15, 'x'));
}

TEST(HostSlots, CommandListInsertIsSlotFourWithIndexMinusOne) {
  RawTable macros(4), context(4);
  // Slot 4 is the last of the four own methods and so entry 6, the end of a table of seven.
  macros.WithSlot<4, 2>();
  context.WithSlot<4, 2>();
  const TM2MacroAttrs macro{};
  const TM2ContextMacroAttrs contextMacro{};
  Wrap<TM2MacroAttrsList, IM2MacroAttrsList>(macros).Add(macro);
  Wrap<TM2ContextMacroAttrsList, IM2ContextMacroAttrsList>(context).Add(contextMacro);
  ASSERT_EQ(macros.Calls().size(), 1u);
  EXPECT_EQ(macros.Calls()[0].entry, 6);
  EXPECT_EQ(Low32(macros.Calls()[0].words[0]), -1);
  EXPECT_EQ(macros.Calls()[0].words[1], reinterpret_cast<Word>(&macro));
  ASSERT_EQ(context.Calls().size(), 1u);
  EXPECT_EQ(context.Calls()[0].entry, 6);
  EXPECT_EQ(Low32(context.Calls()[0].words[0]), -1);
}

TEST(HostSlots, ErrorServiceIsCalledAtSlotsOneAndTwo) {
  RawTable table(2);
  table.WithSlot<1, 2>().WithSlot<2, 2>();
  std::vector<std::string> texts;
  // One hook serves both directions: at entry 3 it copies the texts out while they are alive, at
  // entry 4 it fills them in, "S" at the first address and "M" at the second.
  table.OnCall([&](const RecordedCall& call) {
    for (Word word : call.words) {
      auto* text = reinterpret_cast<TM2ErrorText*>(word);
      if (call.entry == 3) texts.emplace_back(text->Text());
      if (call.entry == 4) *text = TM2ErrorText::From(word == call.words[0] ? "S" : "M");
    }
  });
  ErrorService = InterfacePtr<IM2ErrorInfo>(table.As<IM2ErrorInfo>());
  // The message comes first here, but the host's method takes the source first; the order of texts
  // below shows the exchange.
  ReportHostError("message", "source");
  const auto hostText = GetHostErrorText();
  // ErrorService outlives this test, so it must let go of the table before the table is destroyed,
  // and before the reference count is checked.
  ErrorService.Reset();
  ASSERT_EQ(table.Calls().size(), 2u);
  EXPECT_EQ(table.Calls()[0].entry, 3);  // SetError(Source, Message)
  EXPECT_EQ(texts, (std::vector<std::string>{"source", "message"}));
  EXPECT_EQ(table.Calls()[1].entry, 4);  // GetError(Source, Message)
  EXPECT_EQ(hostText, "M. [S]");
  EXPECT_EQ(table.References(), 1);
}

}  // namespace
