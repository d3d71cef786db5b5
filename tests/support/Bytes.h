#pragma once
// Little-endian byte builder for hand-made sections in tests.
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "platform/base/LittleEndian.h"
#include "platform/io/File.h"

struct Bytes {
  std::vector<uint8_t> b;

  Bytes& u8(uint8_t v) {
    b.push_back(v);
    return *this;
  }
  Bytes& u32(uint32_t v);
  Bytes& i32(int32_t v) { return u32(static_cast<uint32_t>(v)); }
  Bytes& f32(float f) {
    uint32_t v;
    std::memcpy(&v, &f, 4);
    return u32(v);
  }
  Bytes& raw(const std::string& s) {
    b.insert(b.end(), s.begin(), s.end());
    return *this;
  }
  Bytes& raw(const Bytes& o) {
    b.insert(b.end(), o.b.begin(), o.b.end());
    return *this;
  }
  // A terminated text: count including the zero, the bytes, the zero.
  Bytes& ztext(const std::string& s) {
    u32(uint32_t(s.size() + 1));
    raw(s);
    return u8(0);
  }
  // A section with the given tag around the body; `length` overrides the true length.
  Bytes& section(uint32_t tag, const Bytes& body) { return section(tag, body, uint32_t(body.b.size())); }
  Bytes& section(uint32_t tag, const Bytes& body, uint32_t length) {
    u32(tag);
    u32(length);
    return raw(body);
  }
  size_t size() const { return b.size(); }
  io::File file() const { return io::File(b); }
};

// A whole section as bytes.
inline Bytes Section(uint32_t tag, const Bytes& body) { return Bytes().section(tag, body); }

inline uint32_t ReadU32(const std::vector<uint8_t>& b, size_t at) { return LoadLE32(b.data() + at); }

// Overwrites the four bytes at `at` with v, lowest first.
inline void PutU32(std::vector<uint8_t>& b, size_t at, uint32_t v) {
  for (int k = 0; k < 4; ++k) b[at + size_t(k)] = uint8_t(v >> (8 * k));
}

inline Bytes& Bytes::u32(uint32_t v) {
  b.resize(b.size() + 4);
  PutU32(b, b.size() - 4, v);
  return *this;
}
