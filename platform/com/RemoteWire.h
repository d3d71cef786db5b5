#pragma once
// The byte form of dispatch calls between processes: a frame is a 32-bit
// length, then the message kind, a sequence number and the message's fields,
// little-endian as the machine holds them. Readers are bounded: every count is
// checked against the bytes left, and a read past the end only marks the
// reader bad, so a malformed message is told apart from a good one.
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

#include "platform/com/Types.h"
#include "platform/com/Variant.h"

namespace com::remote {

// A frame longer than this ends the connection that sent it.
constexpr uint32_t kMaxMessage = 8u << 20;
// Arguments of one call; more is a malformed message.
constexpr uint32_t kMaxArgs = 4096;

enum class Kind : uint8_t {
  Reply = 0,
  GetIDsOfNames = 1,
  Invoke = 2,
  Release = 3,  // no reply
  QueryInterface = 4,
  FindConnectionPoint = 5,
  Advise = 6,
  Unadvise = 7,
  Create = 8,
  LockServer = 9,
  ConnectionInterface = 10,
};

class Writer {
 public:
  // Room for the frame's length, filled in by frame().
  Writer() { buf_.assign(4, '\0'); }
  void u8(uint8_t v) { raw(&v, 1); }
  void u16(uint16_t v) { raw(&v, 2); }
  void u32(uint32_t v) { raw(&v, 4); }
  void i32(int32_t v) { raw(&v, 4); }
  void f32(float v) { raw(&v, 4); }
  void f64(double v) { raw(&v, 8); }
  void guid(const Guid& g) {
    u32(g.d1);
    u16(g.d2);
    u16(g.d3);
    raw(g.d4, 8);
  }
  void bstr(const Bstr& s) {
    u32(static_cast<uint32_t>(s.size()));
    raw(s.data(), s.size() * 2);
  }
  // The finished frame.
  const std::string& frame() {
    uint32_t n = static_cast<uint32_t>(buf_.size() - 4);
    std::memcpy(buf_.data(), &n, 4);
    return buf_;
  }
  size_t size() const { return buf_.size() - 4; }

 private:
  void raw(const void* p, size_t n) { buf_.append(static_cast<const char*>(p), n); }
  std::string buf_;
};

class Reader {
 public:
  explicit Reader(std::string_view body) : p_(body) {}
  bool ok() const { return ok_; }
  bool atEnd() const { return pos_ == p_.size(); }
  size_t left() const { return p_.size() - pos_; }
  uint8_t u8() { return get<uint8_t>(); }
  uint16_t u16() { return get<uint16_t>(); }
  uint32_t u32() { return get<uint32_t>(); }
  int32_t i32() { return get<int32_t>(); }
  float f32() { return get<float>(); }
  double f64() { return get<double>(); }
  Guid guid() {
    Guid g;
    g.d1 = u32();
    g.d2 = u16();
    g.d3 = u16();
    if (take(8)) std::memcpy(g.d4, p_.data() + pos_ - 8, 8);
    return g;
  }
  Bstr bstr() {
    uint32_t n = u32();
    if (!ok_ || n > left() / 2) return fail<Bstr>();
    Bstr s(n, u'\0');
    std::memcpy(s.data(), p_.data() + pos_, size_t(n) * 2);
    pos_ += size_t(n) * 2;
    return s;
  }
  // A count of items each at least `minBytes` long: bounded by what is left.
  uint32_t count(size_t minBytes, uint32_t limit) {
    uint32_t n = u32();
    if (!ok_ || n > limit || (minBytes && n > left() / minBytes)) return fail<uint32_t>();
    return n;
  }
  template <class T>
  T fail() {
    ok_ = false;
    return T{};
  }

 private:
  bool take(size_t n) {
    if (!ok_ || n > left()) {
      ok_ = false;
      return false;
    }
    pos_ += n;
    return true;
  }
  template <class T>
  T get() {
    T v{};
    if (take(sizeof(T))) std::memcpy(&v, p_.data() + pos_ - sizeof(T), sizeof(T));
    return v;
  }
  std::string_view p_;
  size_t pos_ = 0;
  bool ok_ = true;
};

}  // namespace com::remote
