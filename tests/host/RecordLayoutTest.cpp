// The records as the host reads them: each filled through the add-on's own field names and
// compared byte for byte with its layout written out by hand, little-endian, doubles as their
// IEEE bytes, texts as a length byte and their Windows-1251 characters. A field that moves,
// grows, changes places with another or loses its packing changes the bytes, and so does a
// text whose length byte or trailing zeros are written wrongly.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "host/M2Records.h"
#include "tests/support/Bytes.h"

namespace {

using testsupport::Bytes;
using testsupport::BytesOf;

// Bytes given at an offset; every other byte of the record is zero.
struct Run {
  std::size_t Offset;
  Bytes Values;
};

Bytes Laid(std::size_t size, std::initializer_list<Run> runs) {
  Bytes bytes(size, 0);
  for (const Run& run : runs) {
    if (run.Offset + run.Values.size() > size) {
      ADD_FAILURE() << "a run at " << run.Offset << " ends beyond the record's " << size << " bytes";
      continue;
    }
    std::copy(run.Values.begin(), run.Values.end(), bytes.begin() + static_cast<std::ptrdiff_t>(run.Offset));
  }
  return bytes;
}

// "" when the same; else the sizes and the first byte that differs.
std::string Difference(const Bytes& filled, const Bytes& expected) {
  if (filled == expected) return "";
  std::string text = std::to_string(filled.size()) + " bytes, expected " + std::to_string(expected.size());
  for (std::size_t i = 0; i < filled.size() && i < expected.size(); ++i) {
    if (filled[i] == expected[i]) continue;
    char at[80];
    std::snprintf(at, sizeof at, "; byte %zu is 0x%02X, expected 0x%02X", i, filled[i], expected[i]);
    return text + at;
  }
  return text;
}

struct Case {
  const char* Record;
  Bytes Filled;
  Bytes Expected;
};

TEST(RecordLayout, EachRecordFilledByItsFieldsGivesTheHostsBytes) {
  const Case cases[] = {
      {"TM2ID, a text cut to 15 characters", BytesOf(TM2ID::From("0123456789ABCDEFGH")),
       Laid(16, {{0, {0x0F, '0', '1', '2', '3', '4', '5', '6', '7', '8', '9', 'A', 'B', 'C', 'D', 'E'}}})},
      {"TM2ErrorText", BytesOf(TM2ErrorText::From("Нет окна"_cp1251)),
       Laid(256, {{0, {0x08, 0xCD, 0xE5, 0xF2, 0x20, 0xEE, 0xEA, 0xED, 0xE0}}})},
      {"TM2Point",
       [] {
         TM2Point point{};
         point.Kind = 3;
         point.X = 123.456;
         point.Y = -0.1;
         for (int i = 0; i < 8; ++i) point.Extra[i] = static_cast<std::uint8_t>(0xA0 + i);
         return BytesOf(point);
       }(),
       Laid(28, {{0, {0x03, 0x00, 0x00, 0x00,                          // Kind
                      0x77, 0xBE, 0x9F, 0x1A, 0x2F, 0xDD, 0x5E, 0x40,  // X = 123.456
                      0x9A, 0x99, 0x99, 0x99, 0x99, 0x99, 0xB9, 0xBF,  // Y = -0.1
                      0xA0, 0xA1, 0xA2, 0xA3, 0xA4, 0xA5, 0xA6, 0xA7}}})},
      {"TM2MapPoint",
       [] {
         TM2MapPoint point{};
         point.X = 1.5;
         point.Y = -2.25;
         return BytesOf(point);
       }(),
       Laid(16, {{0, {0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0xF8, 0x3F,     // X = 1.5
                      0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x02, 0xC0}}})},  // Y = -2.25
      {"TM2MapRect",
       [] {
         TM2MapRect rect{};
         rect.MinX = -1.0;
         rect.MinY = 0.25;
         rect.MaxX = 10.0;
         rect.MaxY = 100.0;
         return BytesOf(rect);
       }(),
       Laid(32, {{0, {0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0xF0, 0xBF,     // MinX = -1
                      0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0xD0, 0x3F,     // MinY = 0.25
                      0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x24, 0x40,     // MaxX = 10
                      0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x59, 0x40}}})},  // MaxY = 100
      // The host's value at 0 is zero; a marker shows where the field lies.
      {"TM2DrawStyle1",
       [] {
         TM2DrawStyle1 style{};
         style.Field0 = 0x11121314;
         style.Field4 = 1.0;
         style.Field12 = 0.001;
         style.Field20 = 255;
         return BytesOf(style);
       }(),
       Laid(24, {{0, {0x14, 0x13, 0x12, 0x11,                          // Field0
                      0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0xF0, 0x3F,  // Field4 = 1
                      0xFC, 0xA9, 0xF1, 0xD2, 0x4D, 0x62, 0x50, 0x3F,  // Field12 = 0.001
                      0xFF, 0x00, 0x00, 0x00}}})},                     // Field20 = 255
      {"TM2DrawStyle2",
       [] {
         TM2DrawStyle2 style{};
         style.Field0 = 5;
         style.Field4 = 2.5;
         style.Field12 = -1;
         return BytesOf(style);
       }(),
       Laid(16, {{0, {0x05, 0x00, 0x00, 0x00,                          // Field0 = 5
                      0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x04, 0x40,  // Field4 = 2.5
                      0xFF, 0xFF, 0xFF, 0xFF}}})},                     // Field12 = -1
      {"TM2Semantics",
       [] {
         TM2Semantics semantics{};
         for (int i = 0; i < 8; ++i) semantics.Bytes[i] = static_cast<std::uint8_t>(i + 1);
         return BytesOf(semantics);
       }(),
       Laid(8, {{0, {0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08}}})},
      {"TM2AddOnInfo",
       [] {
         TM2AddOnInfo info{};
         info.Guid = {0x64AECBE0, 0xADD6, 0x429C, {0x9C, 0x60, 0x14, 0x14, 0x3B, 0xF0, 0x5A, 0x1C}};
         info.Glyph = ShortString<31>::From("SHIFT");
         info.Caption = ShortString<63>::From("Перемещение"_cp1251);
         info.AddOnValue = 7;
         info.BaseValue = 260;
         return BytesOf(info);
       }(),
       Laid(120, {{0, {0xE0, 0xCB, 0xAE, 0x64, 0xD6, 0xAD, 0x9C, 0x42,  // Data1, Data2, Data3
                       0x9C, 0x60, 0x14, 0x14, 0x3B, 0xF0, 0x5A, 0x1C}},  // Data4
                  {16, {0x05, 'S', 'H', 'I', 'F', 'T'}},
                  {48, {0x0B, 0xCF, 0xE5, 0xF0, 0xE5, 0xEC, 0xE5, 0xF9, 0xE5, 0xED, 0xE8, 0xE5}},
                  {112, {0x07, 0x00, 0x00, 0x00}},
                  {116, {0x04, 0x01, 0x00, 0x00}}})},
      // The host's value of the reserved word is zero; a marker shows where it lies.
      {"TM2MacroAttrs",
       [] {
         TM2MacroAttrs macro{};
         macro.ID = 2;
         macro.Glyph = ShortString<31>::From("ROTATE");
         macro.Caption = ShortString<63>::From("Поворот"_cp1251);
         macro.MenuPath = ShortString<63>::From("Edit\\Rotate");
         macro.Reserved164 = 0xA1A2A3A4;
         macro.ToolBar = ShortString<31>::From("Tools");
         macro.Group = ShortString<31>::From("Kestrel");
         macro.Bitmap = 0x12345678;
         return BytesOf(macro);
       }(),
       Laid(236, {{0, {0x02, 0x00, 0x00, 0x00}},
                  {4, {0x06, 'R', 'O', 'T', 'A', 'T', 'E'}},
                  {36, {0x07, 0xCF, 0xEE, 0xE2, 0xEE, 0xF0, 0xEE, 0xF2}},
                  {100, {0x0B, 'E', 'd', 'i', 't', '\\', 'R', 'o', 't', 'a', 't', 'e'}},
                  {164, {0xA4, 0xA3, 0xA2, 0xA1}},
                  {168, {0x05, 'T', 'o', 'o', 'l', 's'}},
                  {200, {0x07, 'K', 'e', 's', 't', 'r', 'e', 'l'}},
                  {232, {0x78, 0x56, 0x34, 0x12}}})},
      {"TM2ContextMacroAttrs",
       [] {
         TM2ContextMacroAttrs context{};
         context.ID = 1;
         context.Name = ShortString<31>::From("Move");
         context.Caption = ShortString<63>::From("Переместить..."_cp1251);
         context.MenuPath = ShortString<63>::From("-");
         context.Reserved164 = 0xB1B2B3B4;
         context.Reserved168 = 0xC1C2C3C4;
         return BytesOf(context);
       }(),
       Laid(172, {{0, {0x01, 0x00, 0x00, 0x00}},
                  {4, {0x04, 'M', 'o', 'v', 'e'}},
                  {36, {0x0E, 0xCF, 0xE5, 0xF0, 0xE5, 0xEC, 0xE5, 0xF1, 0xF2, 0xE8, 0xF2, 0xFC, 0x2E, 0x2E, 0x2E}},
                  {100, {0x01, '-'}},
                  {164, {0xB4, 0xB3, 0xB2, 0xB1}},
                  {168, {0xC4, 0xC3, 0xC2, 0xC1}}})},
  };
  for (const Case& c : cases) EXPECT_EQ(Difference(c.Filled, c.Expected), "") << c.Record;
}

TEST(RecordLayout, ATextKeepsAtMostItsCapacityWhateverItsLengthByteClaims) {
  EXPECT_EQ(ShortString<63>::From(std::string(64, 'x')).Text(), std::string(63, 'x'));

  TM2ID written{};
  std::memset(&written, 'z', sizeof written);
  written.Length = 200;  // a length no identifier can have
  const auto copy = TM2ID::CopyOf(written);
  EXPECT_EQ(copy.Length, 15);
  EXPECT_EQ(copy.Text(), std::string(15, 'z'));
}

}  // namespace
