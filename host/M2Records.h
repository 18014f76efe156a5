// The records that cross the host boundary, byte for byte: little-endian, fields back to
// back, no padding. A handle inside a record is a 32-bit value in both builds.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/com.h"
#include "platform/text.h"

using platform::ShortString;

// A host boolean: one 32-bit word, true is all bits set.
using M2Bool = std::int32_t;
inline constexpr M2Bool kM2True = -1;
inline constexpr M2Bool kM2False = 0;

// A handle carried inside a record.
using M2Handle32 = std::uint32_t;

// Identifier of a map object, style or layer: a length byte and up to 15 characters.
using TM2ID = ShortString<15>;

// Source and message of the host's error service, each in a 256-byte buffer.
using TM2ErrorText = ShortString<255>;

// Point kinds that the add-on tells apart.
inline constexpr std::int32_t kPointVertex1 = 1;
inline constexpr std::int32_t kPointVertex2 = 2;
inline constexpr std::int32_t kPointAttached = 3;  // moves with the geometry, not a vertex

// A point and the two drawing records hold doubles at offsets that are not multiples of 8:
// they are packed. The other records are laid out alike with or without packing, and stay
// naturally aligned so that their fields can be used in place.
#pragma pack(push, 1)

struct TM2Point {
  std::int32_t Kind;
  double X;
  double Y;
  std::uint8_t Extra[8];  // passed through unchanged
};

// The two drawing records handed to DrawContour; the host gives their fields their meaning,
// so they are named by offset.
struct TM2DrawStyle1 {
  std::int32_t Field0;
  double Field4;
  double Field12;
  std::int32_t Field20;
};

struct TM2DrawStyle2 {
  std::int32_t Field0;
  double Field4;
  std::int32_t Field12;
};

#pragma pack(pop)

struct TM2MapPoint {
  double X;
  double Y;
};

struct TM2MapRect {
  double MinX;
  double MinY;
  double MaxX;
  double MaxY;
};

// The caller-owned value that stands for one object's attribute data.
struct TM2Semantics {
  std::uint8_t Bytes[8];
};

// The add-on's description, copied whole by GetInfo.
struct TM2AddOnInfo {
  GUID Guid;
  ShortString<31> Glyph;
  ShortString<63> Caption;
  std::int32_t AddOnValue;
  std::int32_t BaseValue;
};

// One command of the host's menus and toolbars.
struct TM2MacroAttrs {
  std::int32_t ID;
  ShortString<31> Glyph;
  ShortString<63> Caption;
  ShortString<63> MenuPath;
  std::uint32_t Reserved164;  // always zero
  ShortString<31> ToolBar;
  ShortString<31> Group;
  M2Handle32 Bitmap;
};

// One command of the map editor's context menu.
struct TM2ContextMacroAttrs {
  std::int32_t ID;
  ShortString<31> Name;
  ShortString<63> Caption;
  ShortString<63> MenuPath;
  std::uint32_t Reserved164;  // always zero
  std::uint32_t Reserved168;  // always zero
};

// A device point, passed by value: its 8 bytes lie on the stack, X first.
struct TPoint {
  std::int32_t X;
  std::int32_t Y;
};

static_assert(sizeof(TM2ID) == 16 && offsetof(TM2ID, Length) == 0 && offsetof(TM2ID, Chars) == 1);
static_assert(sizeof(TM2ErrorText) == 256);

static_assert(sizeof(TM2Point) == 28);
static_assert(offsetof(TM2Point, Kind) == 0 && offsetof(TM2Point, X) == 4 && offsetof(TM2Point, Y) == 12 &&
              offsetof(TM2Point, Extra) == 20);

static_assert(sizeof(TM2MapPoint) == 16 && offsetof(TM2MapPoint, X) == 0 && offsetof(TM2MapPoint, Y) == 8);

static_assert(sizeof(TM2MapRect) == 32);
static_assert(offsetof(TM2MapRect, MinX) == 0 && offsetof(TM2MapRect, MinY) == 8 &&
              offsetof(TM2MapRect, MaxX) == 16 && offsetof(TM2MapRect, MaxY) == 24);

static_assert(sizeof(TM2Semantics) == 8);

static_assert(sizeof(TM2DrawStyle1) == 24);
static_assert(offsetof(TM2DrawStyle1, Field0) == 0 && offsetof(TM2DrawStyle1, Field4) == 4 &&
              offsetof(TM2DrawStyle1, Field12) == 12 && offsetof(TM2DrawStyle1, Field20) == 20);
static_assert(sizeof(TM2DrawStyle2) == 16);
static_assert(offsetof(TM2DrawStyle2, Field0) == 0 && offsetof(TM2DrawStyle2, Field4) == 4 &&
              offsetof(TM2DrawStyle2, Field12) == 12);

static_assert(sizeof(GUID) == 16);
static_assert(sizeof(TM2AddOnInfo) == 120);
static_assert(offsetof(TM2AddOnInfo, Guid) == 0 && offsetof(TM2AddOnInfo, Glyph) == 16 &&
              offsetof(TM2AddOnInfo, Caption) == 48 && offsetof(TM2AddOnInfo, AddOnValue) == 112 &&
              offsetof(TM2AddOnInfo, BaseValue) == 116);

static_assert(sizeof(TM2MacroAttrs) == 236);
static_assert(offsetof(TM2MacroAttrs, ID) == 0 && offsetof(TM2MacroAttrs, Glyph) == 4 &&
              offsetof(TM2MacroAttrs, Caption) == 36 && offsetof(TM2MacroAttrs, MenuPath) == 100 &&
              offsetof(TM2MacroAttrs, Reserved164) == 164 && offsetof(TM2MacroAttrs, ToolBar) == 168 &&
              offsetof(TM2MacroAttrs, Group) == 200 && offsetof(TM2MacroAttrs, Bitmap) == 232);

static_assert(sizeof(TM2ContextMacroAttrs) == 172);
static_assert(offsetof(TM2ContextMacroAttrs, ID) == 0 && offsetof(TM2ContextMacroAttrs, Name) == 4 &&
              offsetof(TM2ContextMacroAttrs, Caption) == 36 &&
              offsetof(TM2ContextMacroAttrs, MenuPath) == 100 &&
              offsetof(TM2ContextMacroAttrs, Reserved164) == 164 &&
              offsetof(TM2ContextMacroAttrs, Reserved168) == 168);

static_assert(sizeof(TPoint) == 8);
