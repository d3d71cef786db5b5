#pragma once
// Little-endian words from bytes, the byte order of every file and stream
// format the system reads.
#include <cstddef>
#include <cstdint>

inline uint16_t LoadLE16(const void* at) {
  const auto* b = static_cast<const uint8_t*>(at);
  return static_cast<uint16_t>(b[0] | b[1] << 8);
}

inline uint32_t LoadLE32(const void* at) {
  const auto* b = static_cast<const uint8_t*>(at);
  return uint32_t(b[0]) | uint32_t(b[1]) << 8 | uint32_t(b[2]) << 16 | uint32_t(b[3]) << 24;
}

// The first `size` bytes (at most 8), lowest first.
inline uint64_t LoadLE(const void* at, size_t size) {
  const auto* b = static_cast<const uint8_t*>(at);
  uint64_t v = 0;
  for (size_t i = size; i-- > 0;) v = (v << 8) | b[i];
  return v;
}
