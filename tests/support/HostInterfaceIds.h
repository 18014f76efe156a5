// The identifiers that a host and the add-on meet through, written out here apart from the
// product's declarations, so that a test that uses them checks the product's against the
// host's: the host's interfaces, the two COM interfaces that the add-on's proxy and library
// answer besides, and the add-on's class as the host's list of add-ons names it.
#pragma once

#include <cstdint>

#include "platform/com.h"

namespace testsupport {

// Every host identifier ends in -1878-11D0-9DF1-444553540000.
constexpr GUID HostIid(std::uint32_t data1) {
  return {data1, 0x1878, 0x11D0, {0x9D, 0xF1, 0x44, 0x45, 0x53, 0x54, 0x00, 0x00}};
}

// The services that the host object answers.
inline constexpr GUID kAddOnManagerIid = HostIid(0xC8F84411);
inline constexpr GUID kGISDatabaseIid = HostIid(0xC8F84412);
inline constexpr GUID kMapProjectIid = HostIid(0xC8F84413);
inline constexpr GUID kMapObjectsIid = HostIid(0xC8F84414);
inline constexpr GUID kMapViewIid = HostIid(0xC8F84415);
inline constexpr GUID kErrorInfoIid = HostIid(0xC8F84416);
inline constexpr GUID kGeometryLibIid = HostIid(0xC8F84417);
inline constexpr GUID kPreferencesIid = HostIid(0xC8F84418);

// The host's lists and the contour.
inline constexpr GUID kIDsListIid = HostIid(0xC8F84441);
inline constexpr GUID kShapeListIid = HostIid(0xC8F84452);
inline constexpr GUID kContourIid = HostIid(0xC8F84451);

// What the add-on gives the host: the lists of its commands, its map editor, itself.
inline constexpr GUID kMacroAttrsListIid = HostIid(0xC8F84442);
inline constexpr GUID kContextMacroAttrsListIid = HostIid(0xC8F84444);
inline constexpr GUID kEditorIid = HostIid(0xC8F84453);
inline constexpr GUID kAddOnIid = HostIid(0xC8F844A1);

// COM's own.
inline constexpr GUID kClassFactoryIid = {
    0x00000001, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};
inline constexpr GUID kSupportErrorInfoIid = {
    0xDF0B3D60, 0x548F, 0x101B, {0x8E, 0x65, 0x08, 0x00, 0x2B, 0x2B, 0xD1, 0x19}};

// The product's add-on class, {64AECBE0-ADD6-429C-9C60-14143BF05A1C}.
inline constexpr GUID kAddOnClass = {
    0x64AECBE0, 0xADD6, 0x429C, {0x9C, 0x60, 0x14, 0x14, 0x3B, 0xF0, 0x5A, 0x1C}};

}  // namespace testsupport
