// The two command-record lists as the host calls them: through the raw method table, with
// records as plain byte buffers of the contract's sizes, and errors read back from the
// reference host's error service.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "addon/MacroLists.h"
#include "host/M2Addon.h"
#include "platform/InterfacePtr.h"
#include "platform/text.h"
#include "refhost/RefHost.h"
#include "tests/support/ErrorServiceScope.h"
#include "tests/support/HostInterfaceIds.h"
#include "tests/support/Junk.h"
#include "tests/support/RefCount.h"

namespace {

using testsupport::Junk;

// Both list interfaces as the host lays them out: entry N + 2 of the table is slot N.
struct RawListTable {
  // The three IUnknown entries come first, so the order of the members here is the layout itself:
  // moving one would send the calls to the wrong method.
  HRESULT(STDMETHODCALLTYPE* QueryInterface)(void* self, const GUID* iid, void** object);
  ULONG(STDMETHODCALLTYPE* AddRef)(void* self);
  ULONG(STDMETHODCALLTYPE* Release)(void* self);
  /* slot 1 */ HRESULT(STDMETHODCALLTYPE* GetItem)(void* self, std::int32_t index, void* record);
  /* slot 2 */ HRESULT(STDMETHODCALLTYPE* GetCount)(void* self, std::int32_t* count);
  /* slot 3 */ HRESULT(STDMETHODCALLTYPE* Clear)(void* self);
  /* slot 4 */ HRESULT(STDMETHODCALLTYPE* Insert)(void* self, std::int32_t index, const void* record);
};

// The object is seen through its first word alone, the table address; whatever follows belongs to
// the implementation.
struct RawList {
  const RawListTable* table;
};

struct MacroList {
  using Imp = IM2MacroAttrsListImp;
  using Interface = IM2MacroAttrsList;
  using Wrapper = TM2MacroAttrsList;
  using Record = TM2MacroAttrs;
  static constexpr std::size_t kRecordSize = 236;
  static constexpr GUID kIid = testsupport::kMacroAttrsListIid;
  static constexpr GUID kOtherListIid = testsupport::kContextMacroAttrsListIid;
  static constexpr std::string_view kSource = "Список макросов"_cp1251;
};

struct ContextMacroList {
  using Imp = IM2ContextMacroAttrsListImp;
  using Interface = IM2ContextMacroAttrsList;
  using Wrapper = TM2ContextMacroAttrsList;
  using Record = TM2ContextMacroAttrs;
  static constexpr std::size_t kRecordSize = 172;
  static constexpr GUID kIid = testsupport::kContextMacroAttrsListIid;
  static constexpr GUID kOtherListIid = testsupport::kMacroAttrsListIid;
  static constexpr std::string_view kSource = "Список контекстных макросов"_cp1251;
};

using Bytes = std::vector<std::uint8_t>;

// A record with no zero byte anywhere: texts whose length bytes claim any value and junk
// after every text, so that only a plain copy of all bytes brings it back unchanged.
Bytes PatternRecord(std::size_t size, int seed) {
  Bytes bytes(size);
  // The remainder lies between 0 and 254, and adding 1 gives 1 to 255. With seed 1 the record
  // starts 42, 55, 68; with seed 2 it starts at 83, so records of different seeds used here can be
  // told apart by their first byte.
  for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<std::uint8_t>((i * 13 + seed * 41) % 255 + 1);
  return bytes;
}

// Fill for output buffers, so that a byte the call didn't write can be recognized.
constexpr std::uint8_t kUntouched = 0xDE;

// The list as the host holds it: one reference, released at the end of the scope, which must
// be the last one.
template <class Kind>
class HeldList {
 public:
  // A new list starts with a count of zero, so the AddRef makes the first reference. The cast goes
  // through the interface type first, so that the address is that of the interface part of the
  // object.
  HeldList()
      : list_(reinterpret_cast<RawList*>(static_cast<typename Kind::Interface*>(new typename Kind::Imp))) {
    list_->table->AddRef(list_);
  }
  // Releases the reference and expects zero to remain, so a smart pointer or query result still
  // holding the list fails the test here.
  ~HeldList() { EXPECT_RELEASE_LEAVES(list_, 0u) << "a reference to the list is left held"; }
  // A copy would release the same single reference twice.
  HeldList(const HeldList&) = delete;
  HeldList& operator=(const HeldList&) = delete;

  // Hands out the address without adding a reference; it is valid while this object lives.
  typename Kind::Interface* Intf() const { return reinterpret_cast<typename Kind::Interface*>(list_); }

  HRESULT GetItem(std::int32_t index, void* record) const {
    return list_->table->GetItem(list_, index, record);
  }
  HRESULT GetCount(std::int32_t* count) const { return list_->table->GetCount(list_, count); }
  HRESULT Clear() const { return list_->table->Clear(list_); }
  HRESULT Insert(std::int32_t index, const void* record) const {
    return list_->table->Insert(list_, index, record);
  }
  // The length isn't passed on, so the buffer must hold at least kRecordSize bytes.
  HRESULT Insert(std::int32_t index, const Bytes& record) const { return Insert(index, record.data()); }

  std::int32_t Count() const {
    // Starts at -1, which is no valid count, in case the call writes nothing.
    std::int32_t count = -1;
    EXPECT_EQ(GetCount(&count), S_OK);
    return count;
  }
  Bytes Item(std::int32_t index) const {
    // Exactly one record long, so the call must not write more than kRecordSize bytes.
    Bytes record(Kind::kRecordSize, kUntouched);
    EXPECT_EQ(GetItem(index, record.data()), S_OK) << "index " << index;
    return record;
  }
  std::vector<Bytes> Items() const {
    std::vector<Bytes> items;
    // The count is read once, before the loop.
    for (std::int32_t i = 0, count = Count(); i < count; ++i) items.push_back(Item(i));
    return items;
  }

 private:
  RawList* list_;
};

template <class Kind>
class RecordList : public testing::Test {
 protected:
  using List = HeldList<Kind>;
  // Size in bytes of one record of the kind under test.
  static constexpr std::size_t R = Kind::kRecordSize;

  void TearDown() override {
    // Ended before the host is checked, so that the error service isn't still held when
    // AllReleased is asked.
    errorService_.reset();
    EXPECT_TRUE(host_.AllReleased());
  }

  Bytes Record(int seed) const { return PatternRecord(R, seed); }

  // A list of records made from the seeds, in this order.
  void Fill(const List& list, std::initializer_list<int> seeds) {
    // Index -1 appends. A failed ASSERT leaves this helper but not the calling test, which goes on
    // with a shorter list.
    for (int seed : seeds) ASSERT_EQ(list.Insert(-1, Record(seed)), S_OK);
  }

  // Called before a step that should fail, so that an earlier report can't pass for the new one.
  void ForgetError() { host_.SetError("", ""); }
  // The source must be the list's own name in code page 1251, and the message must match exactly.
  void ExpectReported(std::string_view message) {
    EXPECT_EQ(host_.Error(), (refhost::ErrorPair{std::string(Kind::kSource), std::string(message)}));
  }

  refhost::Host host_;
  // Declared after host_, which it is built on, and optional so that TearDown can end it early.
  std::optional<testsupport::ErrorServiceScope> errorService_{std::in_place, host_};
};

using ListKinds = testing::Types<MacroList, ContextMacroList>;
// Runs each test below once per list kind.
TYPED_TEST_SUITE(RecordList, ListKinds);

TYPED_TEST(RecordList, InsertAppendsOrPlacesBeforeTheGivenPosition) {
  // A negative index appends, and so does one equal to the count, as with 2 here. A smaller index
  // places the record before that position: 1 turns {1, 2} into {1, 3, 2}.
  struct Case {
    std::int32_t index;
    std::vector<int> order;  // the seeds after inserting record 3 into records 1, 2
  };
  for (const Case& c : {Case{-1, {1, 2, 3}}, Case{-5, {1, 2, 3}}, Case{2, {1, 2, 3}}, Case{0, {3, 1, 2}},
                        Case{1, {1, 3, 2}}}) {
    // A fresh list per case, so that the cases don't build on one another.
    typename TestFixture::List list;
    this->Fill(list, {1, 2});
    EXPECT_EQ(list.Insert(c.index, this->Record(3)), S_OK) << "index " << c.index;
    std::vector<Bytes> expected;
    for (int seed : c.order) expected.push_back(this->Record(seed));
    EXPECT_EQ(list.Items(), expected) << "index " << c.index;
  }
}

TYPED_TEST(RecordList, InsertBeyondTheCountFailsAndLeavesTheListAlone) {
  typename TestFixture::List list;
  this->Fill(list, {1, 2});
  this->ForgetError();

  // The count is 2, so 2 would still append and 3 is the first index refused.
  EXPECT_EQ(list.Insert(3, this->Record(3)), E_FAIL);

  this->ExpectReported("List index out of bounds (3)");
  EXPECT_EQ(list.Items(), (std::vector<Bytes>{this->Record(1), this->Record(2)}));
}

TYPED_TEST(RecordList, GetItemCopiesExactlyTheRecordsBytes) {
  typename TestFixture::List list;
  Bytes record = this->Record(7);
  ASSERT_EQ(list.Insert(-1, record), S_OK);
  const Bytes inserted = record;
  std::fill(record.begin(), record.end(), 0);  // the list keeps a copy, not the caller's buffer

  // Eight spare bytes behind the record catch a copy that runs too long.
  Bytes buffer(TestFixture::R + 8, kUntouched);
  ASSERT_EQ(list.GetItem(0, buffer.data()), S_OK);

  EXPECT_EQ(Bytes(buffer.begin(), buffer.begin() + TestFixture::R), inserted);
  EXPECT_EQ(Bytes(buffer.begin() + TestFixture::R, buffer.end()), Bytes(8, kUntouched))
      << "written past the record";
}

TYPED_TEST(RecordList, GetItemOutsideTheListFailsAndLeavesTheBufferUntouched) {
  typename TestFixture::List list;
  this->Fill(list, {1, 2});
  // The valid range is 0 to 1 here. Unlike Insert, GetItem gives -1 and the count itself no
  // special meaning: both fail.
  for (std::int32_t index : {-1, 2, 1000}) {
    this->ForgetError();
    Bytes buffer(TestFixture::R, kUntouched);
    EXPECT_EQ(list.GetItem(index, buffer.data()), E_FAIL) << "index " << index;
    // The index is checked before anything is copied, so the caller's buffer keeps its fill.
    EXPECT_EQ(buffer, Bytes(TestFixture::R, kUntouched)) << "index " << index;
    this->ExpectReported("List index out of bounds (" + std::to_string(index) + ")");
  }
}

TYPED_TEST(RecordList, ClearEmptiesTheListForRefilling) {
  typename TestFixture::List list;
  // Clearing a list that is already empty succeeds too.
  EXPECT_EQ(list.Clear(), S_OK);
  this->Fill(list, {1, 2, 3});

  EXPECT_EQ(list.Clear(), S_OK);
  EXPECT_EQ(list.Count(), 0);

  // Record 4 must come out alone, at position 0, with nothing left of the first three.
  this->Fill(list, {4});
  EXPECT_EQ(list.Items(), std::vector<Bytes>{this->Record(4)});
}

TYPED_TEST(RecordList, NullAddressesAreReportedNotFollowed) {
  typename TestFixture::List list;
  this->Fill(list, {1});
  // A plain function pointer is enough for the call, since the lambdas capture nothing.
  struct Case {
    const char* call;
    HRESULT (*run)(const typename TestFixture::List&);
  };
  for (const Case& c :
       {Case{"GetItem", [](const auto& l) { return l.GetItem(0, nullptr); }},
        Case{"GetCount", [](const auto& l) { return l.GetCount(nullptr); }},
        Case{"Insert", [](const auto& l) { return l.Insert(0, static_cast<const void*>(nullptr)); }}}) {
    this->ForgetError();
    // A null address gives E_FAIL with a report, where the editor's methods answer E_POINTER.
    EXPECT_EQ(c.run(list), E_FAIL) << c.call;
    EXPECT_EQ(this->host_.Error().Source, TypeParam::kSource) << c.call;
    // Just some text is asked for; its wording is left open.
    EXPECT_FALSE(this->host_.Error().Message.empty()) << c.call;
  }
  // The refused Insert must not have added a record.
  EXPECT_EQ(list.Items(), std::vector<Bytes>{this->Record(1)});
}

TYPED_TEST(RecordList, WrapperAddAppendsAndAFailureComesBackWithTheListsName) {
  typename TestFixture::List list;
  this->Fill(list, {1});
  typename TypeParam::Record record{};
  // Fills the typed record with the raw pattern, so that what the wrapper inserts can be compared
  // as bytes.
  std::memcpy(&record, this->Record(2).data(), TestFixture::R);
  {
    // The wrapper holds its own reference. The inner block ends it before the list's destructor
    // expects to release the last one.
    const typename TypeParam::Wrapper wrapper(InterfacePtr<typename TypeParam::Interface>(list.Intf()));
    wrapper.Add(record);
    try {
      // The list holds two records by now, so 5 is out of range. The wrapper turns the failed
      // result back into an exception.
      wrapper.Insert(5, record);
      ADD_FAILURE() << "Insert beyond the count raised nothing";
    } catch (const EHResultError& e) {
      // The message joins both halves of the report: the text, then the source in square brackets.
      EXPECT_EQ(e.Message(), "List index out of bounds (5). [" + std::string(TypeParam::kSource) + "]");
    }
  }
  EXPECT_EQ(list.Items(), (std::vector<Bytes>{this->Record(1), this->Record(2)}));
}

// Counts its own destruction, so that a test sees when the final release frees the list.
template <class Imp>
class WatchedList : public Imp {
 public:
  // Keeps a reference to the counter, which must outlive the list.
  explicit WatchedList(int& freed) : freed_(freed) {}
  ~WatchedList() override { ++freed_; }

 private:
  int& freed_;
};

TYPED_TEST(RecordList, CountsReferencesAndFreesItselfAndItsRecordsAtTheLast) {
  int freed = 0;
  // Held raw rather than through HeldList, because this test does the final release itself and
  // looks at the counter afterwards.
  auto* list = reinterpret_cast<RawList*>(
      static_cast<typename TypeParam::Interface*>(new WatchedList<typename TypeParam::Imp>(freed)));
  const RawListTable& t = *list->table;
  // Returning 1 shows that the constructor leaves the count at zero and the creator has to take
  // the first reference.
  EXPECT_EQ(t.AddRef(list), 1u);
  for (int seed : {1, 2, 3}) ASSERT_EQ(t.Insert(list, -1, this->Record(seed).data()), S_OK);

  void* out = Junk();
  EXPECT_EQ(t.QueryInterface(list, &IID_IUnknown, &out), S_OK);
  // Both successful queries give the very address they were asked on, and each adds a reference.
  EXPECT_EQ(out, list);
  EXPECT_EQ(t.QueryInterface(list, &TypeParam::kIid, &out), S_OK);
  EXPECT_EQ(out, list);
  for (const GUID& other : {TypeParam::kOtherListIid, IID_IClassFactory}) {
    // Set anew for each id; otherwise the null from the first refusal would satisfy the second
    // check.
    out = Junk();
    EXPECT_EQ(t.QueryInterface(list, &other, &out), E_NOINTERFACE);
    EXPECT_EQ(out, nullptr);
  }
  EXPECT_REFCOUNT(list, 3u);  // one of the creator, two of the queries
  EXPECT_RELEASE_LEAVES(list, 2u);
  EXPECT_RELEASE_LEAVES(list, 1u);
  // Two releases have brought the count from 3 to 1, and the list must still be alive.
  EXPECT_EQ(freed, 0);
  EXPECT_RELEASE_LEAVES(list, 0u);  // the records go with it: the sanitizer build reports a leak
  EXPECT_EQ(freed, 1);
}

}  // namespace
