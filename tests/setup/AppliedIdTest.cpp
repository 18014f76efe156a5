// The key name that the package makes of APPLIEDID, against the add-on's own JoinPath, and the
// registry's limit on it.
#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "host/AUtils.h"
#include "installer/actions/AppliedId.h"

namespace {

using setup::AppliedIdKeyName;
using setup::IsTooLongForAKeyName;

struct KeyNameCase {
  std::wstring_view appliedId;
  std::wstring_view keyName;

  friend void PrintTo(const KeyNameCase& c, std::ostream* os) { *os << testing::PrintToString(c.appliedId); }
};

class AppliedIdKey : public testing::TestWithParam<KeyNameCase> {};

TEST_P(AppliedIdKey, StripsOneBackslashAtEachEnd) {
  EXPECT_EQ(AppliedIdKeyName(GetParam().appliedId), GetParam().keyName);
}

INSTANTIATE_TEST_SUITE_P(
    Ids, AppliedIdKey,
    testing::Values(KeyNameCase{L"A1", L"A1"}, KeyNameCase{L"\\A1", L"A1"}, KeyNameCase{L"A1\\", L"A1"},
                    KeyNameCase{L"\\A1\\", L"A1"}, KeyNameCase{L"\\\\A1", L"\\A1"},  // one stays: refused
                    KeyNameCase{L"A1\\\\", L"A1\\"}, KeyNameCase{L"A\\B", L"A\\B"},
                    KeyNameCase{L"\\", L"\\"},      // names no key of its own: left for the package to refuse
                    KeyNameCase{L"\\\\", L"\\\\"},  // likewise
                    KeyNameCase{L"", L""}));

// The DLL's registration (M2DllRegisterAddOn) joins the same pieces with JoinPath: for each ID
// that the package takes, the DLL writes the key of the name that the package found.
TEST(AppliedIdKeyName, NamesTheKeyThatTheAddOnsRegistrationWrites) {
  const std::string classKey = "{64AECBE0-ADD6-429C-9C60-14143BF05A1C}";
  for (std::string_view appliedId : {"A1", "\\A1", "A1\\", "\\A1\\", "Parcel 7"}) {
    const std::wstring keyName = AppliedIdKeyName(std::wstring(appliedId.begin(), appliedId.end()));
    EXPECT_EQ(JoinPath({"Software\\Albea\\GIS\\AppliedAddOns", appliedId, classKey}),
              "Software\\Albea\\GIS\\AppliedAddOns\\" + std::string(keyName.begin(), keyName.end()) + "\\" +
                  classKey)
        << appliedId;
  }
}

TEST(IsTooLongForAKeyName, PastTheRegistrysLimitOf255CharactersAfterTheBackslashesGo) {
  const std::wstring longest(setup::kMaxKeyNameLength, L'x');
  EXPECT_FALSE(IsTooLongForAKeyName(longest));
  EXPECT_TRUE(IsTooLongForAKeyName(longest + L'x'));
  EXPECT_TRUE(IsTooLongForAKeyName(std::wstring(300, L'x')));
  EXPECT_FALSE(IsTooLongForAKeyName(AppliedIdKeyName(L"\\" + longest + L"\\")));
  EXPECT_TRUE(IsTooLongForAKeyName(AppliedIdKeyName(L"\\" + longest + L"x\\")));
  EXPECT_FALSE(IsTooLongForAKeyName(L""));
}

}  // namespace
