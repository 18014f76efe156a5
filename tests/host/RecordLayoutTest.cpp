// The records as the host sees them: sizes and the byte offsets of every field, checked on
// filled values rather than through the add-on's own field declarations.
#include <gtest/gtest.h>

#include <cstring>

#include "host/M2Records.h"

namespace {

template <class Record>
const unsigned char* BytesOf(const Record& record) {
  return reinterpret_cast<const unsigned char*>(&record);
}

std::int32_t Int32At(const unsigned char* bytes, std::size_t offset) {
  std::int32_t value;
  std::memcpy(&value, bytes + offset, 4);
  return value;
}

double DoubleAt(const unsigned char* bytes, std::size_t offset) {
  double value;
  std::memcpy(&value, bytes + offset, 8);
  return value;
}

TEST(RecordLayout, PointFieldsLieAtTheirOffsets) {
  TM2Point point{};
  point.Kind = 7;
  point.X = 1.5;
  point.Y = -2.25;
  for (int i = 0; i < 8; ++i) point.Extra[i] = static_cast<std::uint8_t>(0xA0 + i);
  ASSERT_EQ(sizeof point, 28u);
  const auto* bytes = BytesOf(point);
  EXPECT_EQ(Int32At(bytes, 0), 7);
  EXPECT_EQ(DoubleAt(bytes, 4), 1.5);
  EXPECT_EQ(DoubleAt(bytes, 12), -2.25);
  for (int i = 0; i < 8; ++i) EXPECT_EQ(bytes[20 + i], 0xA0 + i);
}

TEST(RecordLayout, IdentifierKeepsFifteenCharacters) {
  const auto id = TM2ID::From("0123456789ABCDEFGH");
  ASSERT_EQ(sizeof id, 16u);
  const auto* bytes = BytesOf(id);
  EXPECT_EQ(bytes[0], 15);
  EXPECT_EQ(std::memcmp(bytes + 1, "0123456789ABCDE", 15), 0);

  TM2ID written{};
  std::memset(&written, 'z', sizeof written);
  written.Length = 200;  // a length no identifier can have
  const auto copy = TM2ID::CopyOf(written);
  EXPECT_EQ(copy.Length, 15);
  EXPECT_EQ(copy.Text(), std::string(15, 'z'));
}

TEST(RecordLayout, ShortTextIsCutAndZeroFilled) {
  const auto text = ShortString<31>::From("SHIFT");
  const auto* bytes = BytesOf(text);
  EXPECT_EQ(bytes[0], 5);
  EXPECT_EQ(std::memcmp(bytes + 1, "SHIFT", 5), 0);
  for (std::size_t i = 6; i < sizeof text; ++i) EXPECT_EQ(bytes[i], 0) << "byte " << i;
  EXPECT_EQ(ShortString<63>::From(std::string(64, 'x')).Length, 63);
}

TEST(RecordLayout, CyrillicTextCrossesAsWindows1251) {
  const auto caption = ShortString<63>::From("Перемещение"_cp1251);
  const unsigned char expected[] = {0xCF, 0xE5, 0xF0, 0xE5, 0xEC, 0xE5, 0xF9, 0xE5, 0xED, 0xE8, 0xE5};
  EXPECT_EQ(caption.Length, sizeof expected);
  EXPECT_EQ(std::memcmp(BytesOf(caption) + 1, expected, sizeof expected), 0);
}

TEST(RecordLayout, MapPointAndRectAreDoublesBackToBack) {
  const TM2MapPoint point{3.0, 4.0};
  EXPECT_EQ(sizeof point, 16u);
  EXPECT_EQ(DoubleAt(BytesOf(point), 8), 4.0);
  const TM2MapRect rect{1.0, 2.0, 3.0, 4.0};
  EXPECT_EQ(sizeof rect, 32u);
  for (int i = 0; i < 4; ++i) EXPECT_EQ(DoubleAt(BytesOf(rect), 8 * i), 1.0 + i);
}

TEST(RecordLayout, DrawingRecords) {
  const TM2DrawStyle1 style1{0, 1.0, 0.001, 255};
  ASSERT_EQ(sizeof style1, 24u);
  EXPECT_EQ(Int32At(BytesOf(style1), 0), 0);
  EXPECT_EQ(DoubleAt(BytesOf(style1), 4), 1.0);
  EXPECT_EQ(DoubleAt(BytesOf(style1), 12), 0.001);
  EXPECT_EQ(Int32At(BytesOf(style1), 20), 255);
  const TM2DrawStyle2 style2{5, 0.0, -1};
  ASSERT_EQ(sizeof style2, 16u);
  EXPECT_EQ(Int32At(BytesOf(style2), 0), 5);
  EXPECT_EQ(Int32At(BytesOf(style2), 12), -1);
}

TEST(RecordLayout, CommandRecords) {
  TM2MacroAttrs macro{};
  macro.ID = 2;
  macro.Glyph = ShortString<31>::From("ROTATE");
  macro.Caption = ShortString<63>::From("C");
  macro.MenuPath = ShortString<63>::From("M");
  macro.ToolBar = ShortString<31>::From("T");
  macro.Group = ShortString<31>::From("G");
  macro.Bitmap = 0x12345678;
  ASSERT_EQ(sizeof macro, 236u);
  const auto* bytes = BytesOf(macro);
  EXPECT_EQ(Int32At(bytes, 0), 2);
  EXPECT_EQ(bytes[4], 6);
  EXPECT_EQ(bytes[5], 'R');
  EXPECT_EQ(bytes[36], 1);
  EXPECT_EQ(bytes[37], 'C');
  EXPECT_EQ(bytes[101], 'M');
  EXPECT_EQ(Int32At(bytes, 164), 0);
  EXPECT_EQ(bytes[169], 'T');
  EXPECT_EQ(bytes[201], 'G');
  EXPECT_EQ(static_cast<std::uint32_t>(Int32At(bytes, 232)), 0x12345678u);

  TM2ContextMacroAttrs context{};
  context.ID = 1;
  context.Name = ShortString<31>::From("Move");
  context.MenuPath = ShortString<63>::From("-");
  ASSERT_EQ(sizeof context, 172u);
  EXPECT_EQ(BytesOf(context)[5], 'M');
  EXPECT_EQ(BytesOf(context)[101], '-');
}

TEST(RecordLayout, AddOnInfo) {
  TM2AddOnInfo info{};
  info.Guid = {0x64AECBE0, 0xADD6, 0x429C, {0x9C, 0x60, 0x14, 0x14, 0x3B, 0xF0, 0x5A, 0x1C}};
  info.Glyph = ShortString<31>::From("SHIFT");
  info.Caption = ShortString<63>::From("Caption");
  info.AddOnValue = 0;
  info.BaseValue = 260;
  ASSERT_EQ(sizeof info, 120u);
  const auto* bytes = BytesOf(info);
  const unsigned char guid[] = {0xE0, 0xCB, 0xAE, 0x64, 0xD6, 0xAD, 0x9C, 0x42,
                                0x9C, 0x60, 0x14, 0x14, 0x3B, 0xF0, 0x5A, 0x1C};
  EXPECT_EQ(std::memcmp(bytes, guid, 16), 0);
  EXPECT_EQ(bytes[16], 5);
  EXPECT_EQ(bytes[48], 7);
  EXPECT_EQ(Int32At(bytes, 112), 0);
  EXPECT_EQ(Int32At(bytes, 116), 260);
}

}  // namespace
