// Records as the bytes that cross to the host: the bytes of a record, numbers and texts
// written into a buffer at an offset, as a test lays a record out by hand, and arrays of
// records compared byte for byte.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>
#include <vector>

namespace testsupport {

using Bytes = std::vector<std::uint8_t>;

template <class Record>
Bytes BytesOf(const Record& record) {
  Bytes bytes(sizeof record);
  std::memcpy(bytes.data(), &record, sizeof record);
  return bytes;
}

// Little-endian, whatever the machine.
inline void PutInt32(Bytes& bytes, std::size_t offset, std::uint32_t value) {
  for (int i = 0; i < 4; ++i) bytes[offset + i] = static_cast<std::uint8_t>(value >> (8 * i));
}

// A length byte, then the characters.
inline void PutText(Bytes& bytes, std::size_t offset, std::string_view text) {
  bytes[offset] = static_cast<std::uint8_t>(text.size());
  std::memcpy(bytes.data() + offset + 1, text.data(), text.size());
}

// The same records with every byte the same: padding, the sign of a zero and the payload of a
// NaN included.
template <class Record>
bool SameBytes(const std::vector<Record>& a, const std::vector<Record>& b) {
  return a.size() == b.size() &&
         (a.empty() || std::memcmp(a.data(), b.data(), a.size() * sizeof(Record)) == 0);
}

}  // namespace testsupport
