// The utility routines that both builds share: registry paths, freeing owned object lists,
// GUID text and the checked result with a fixed message.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "host/AUtils.h"
#include "host/M2Addon.h"
#include "platform/text.h"
#include "refhost/RefHost.h"
#include "tests/support/ErrorServiceScope.h"

namespace {

// Holds two pieces and the exact text expected from joining them. The views point at string
// literals, which live as long as the program, so the stored parameters stay valid. PrintTo makes
// a failing case show its two pieces in quotes.
struct JoinCase {
  std::string_view first;
  std::string_view second;
  std::string_view joined;

  friend void PrintTo(const JoinCase& c, std::ostream* os) {
    *os << '"' << c.first << "\" + \"" << c.second << '"';
  }
};

class JoinPathJoint : public testing::TestWithParam<JoinCase> {};

TEST_P(JoinPathJoint, LeavesExactlyOneBackslash) {
  const JoinCase& c = GetParam();
  EXPECT_EQ(JoinPath({c.first, c.second}), c.joined);
}

// A backslash is added or dropped only where two non-empty pieces meet: "A\" and "\B" lose one,
// "A" and "B" gain one. An empty piece brings no separator, so "A" with "" stays "A". A second
// piece that is only a backslash merges with the one before it.
INSTANTIATE_TEST_SUITE_P(
    TwoPieces, JoinPathJoint,
    testing::Values(JoinCase{"\\Software\\Albea\\GIS\\AddOns", "{64AECBE0-ADD6-429C-9C60-14143BF05A1C}",
                             "\\Software\\Albea\\GIS\\AddOns\\{64AECBE0-ADD6-429C-9C60-14143BF05A1C}"},
                    JoinCase{"A\\", "\\B", "A\\B"}, JoinCase{"A\\", "B", "A\\B"},
                    JoinCase{"A", "\\B", "A\\B"}, JoinCase{"A", "B", "A\\B"}, JoinCase{"A\\", "\\", "A\\"},
                    JoinCase{"\\A\\", "B\\", "\\A\\B\\"},  // outer backslashes stay
                    JoinCase{"", "\\B", "\\B"}, JoinCase{"A", "", "A"}, JoinCase{"", "", ""}));

TEST(JoinPath, SkipsEmptyPiecesAnywhere) {
  EXPECT_EQ(JoinPath({}), "");
  // The empty pieces at the start, middle and end add nothing, and the two backslashes between
  // Albea and GIS become one.
  EXPECT_EQ(JoinPath({"", "Software", "", "Albea\\", "\\GIS", ""}), "Software\\Albea\\GIS");
}

// Notes, when destroyed, its number and whether its list still held it.
class TrackedObject {
 public:
  struct Freed {
    int id;
    bool stillListed;
    bool operator==(const Freed&) const = default;
  };

  // Keeps references to both vectors, so they must outlive every object made with them.
  TrackedObject(int id, const std::vector<TrackedObject*>& list, std::vector<Freed>& freed)
      : id_(id), list_(list), freed_(freed) {}
  // Looks itself up by address while being destroyed, so a list that still holds the pointer at
  // that moment is recorded as true.
  ~TrackedObject() { freed_.push_back({id_, std::ranges::find(list_, this) != list_.end()}); }

 private:
  int id_;
  const std::vector<TrackedObject*>& list_;
  std::vector<Freed>& freed_;
};

TEST(FreeListObjects, FreesLastAddedFirstAfterTakingEachOutOfTheList) {
  std::vector<TrackedObject*> list;
  std::vector<TrackedObject::Freed> freed;
  // The list owns these raw pointers until FreeListObjects deletes them; the ids follow the order
  // of adding, so the record of ids shows the order of freeing.
  for (int id = 1; id <= 3; ++id) list.push_back(new TrackedObject(id, list, freed));

  FreeListObjects(&list);

  EXPECT_TRUE(list.empty());
  EXPECT_EQ(freed, (std::vector<TrackedObject::Freed>{{3, false}, {2, false}, {1, false}}));
}

TEST(FreeListObjects, NullAndEmptyListsAreLeftAlone) {
  // The type is spelled out because nullptr gives the template nothing to deduce it from.
  FreeListObjects<TrackedObject>(nullptr);
  std::vector<TrackedObject*> empty;
  FreeListObjects(&empty);
  EXPECT_TRUE(empty.empty());
}

TEST(GuidToText, GivesTheRegistryFormInCapitals) {
  // The first two bytes of the last array, 9C and 60, form the fourth group of the text and the
  // other six form the fifth.
  constexpr GUID addOn = {0x64AECBE0, 0xADD6, 0x429C, {0x9C, 0x60, 0x14, 0x14, 0x3B, 0xF0, 0x5A, 0x1C}};
  EXPECT_EQ(GuidToText(addOn), "{64AECBE0-ADD6-429C-9C60-14143BF05A1C}");
  // Leading zeros of every group are kept.
  EXPECT_EQ(GuidToText(IID_IClassFactory), "{00000001-0000-0000-C000-000000000046}");
}

TEST(CheckHResult, HandsBackEveryResultWithBit31Clear) {
  // 0x7FFFFFFF is the largest value with bit 31 clear, so it marks the upper edge of success.
  for (HRESULT result : {S_OK, S_FALSE, HRESULT{2}, HRESULT{0x7FFFFFFF}}) {
    EXPECT_EQ(CheckHResult(result, "unused"), result);
  }
}

TEST(CheckHResult, RaisesTheGivenMessageAloneForAFailure) {
  // The host holds an error of its own; CheckHResult must not mix it in.
  refhost::Host host;
  {
    // The inner block ends this scope before AllReleased is asked below, so the host is checked
    // only after the scope's destructor has run.
    testsupport::ErrorServiceScope scope(host);
    host.SetError("Source"_cp1251, "Held message"_cp1251);
    const std::string message(std::string("Ошибка при записи в OLE-поток"_cp1251));
    // 0x80000000 has only bit 31 set, so it is recognised as a failure by that bit alone.
    for (HRESULT result : {E_FAIL, STG_E_WRITEFAULT, static_cast<HRESULT>(0x80000000u)}) {
      try {
        CheckHResult(result, message);
        ADD_FAILURE() << "no exception for 0x" << std::hex << result;
      } catch (const EHResultError& e) {
        EXPECT_EQ(e.Message(), message);
      }
    }
  }
  EXPECT_TRUE(host.AllReleased());
}

}  // namespace
