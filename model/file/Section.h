#pragma once
// The section frame shared by every persistent class: u32 tag, u32 body length,
// body. Writers return the size they wrote, readers the absolute offset just past
// the section; both return 0 on failure.
//
// Reading is bounded: a ChunkReader narrows the file's read limit to its own end
// for as long as it lives, so nested readers can never read past an enclosing
// section or the end of the file, and every missing byte of a fixed field reads
// as zero.
#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

#include "platform/base/LittleEndian.h"
#include "platform/io/File.h"

namespace sectiontext {

// The first zero byte among eight read lowest first, or 8.
inline size_t ZeroIn(const uint8_t* p) {
  uint64_t w;
  std::memcpy(&w, p, 8);
  if constexpr (std::endian::native == std::endian::big) w = __builtin_bswap64(w);
  // The first zero byte sets the lowest of these bits.
  const uint64_t zero = (w - 0x0101010101010101ull) & ~w & 0x8080808080808080ull;
  return zero ? size_t(__builtin_ctzll(zero) >> 3) : 8;
}

// The length of the text before its first zero. The texts of a map are short
// and end in their zero: they are looked through eight bytes at a time, the
// last eight of them (overlapping what went before) at once.
inline size_t ZLength(const uint8_t* p, size_t n) {
  if (n < 8) {
    size_t len = 0;
    while (len < n && p[len]) ++len;
    return len;
  }
  if (n > 64) {
    const void* zero = std::memchr(p, 0, n);
    return zero ? size_t(static_cast<const uint8_t*>(zero) - p) : n;
  }
  size_t len = 0;
  for (; n - len > 8; len += 8)
    if (const size_t z = ZeroIn(p + len); z < 8) return len + z;
  // Bytes before `len` hold no zero, so the first of the last eight is the text's end.
  const size_t z = ZeroIn(p + n - 8);
  return z < 8 ? n - 8 + z : n;
}

}  // namespace sectiontext

class ChunkReader {
 public:
  ChunkReader(io::File& file, int64_t offset)
      : file_(file), offset_(offset < 0 ? 0 : static_cast<uint64_t>(offset)), savedLimit_(file.ReadLimit()) {
    const uint64_t bound = std::min<uint64_t>(savedLimit_, file_.Size());
    file_.Seek(offset_);
    if (offset < 0 || offset_ > bound || bound - offset_ < 8) {
      NoHead();
      return;
    }
    uint8_t head[8];
    file_.Read(head, 8);
    tag_ = LoadLE32(head);
    length_ = LoadLE32(head + 4);
    headOk_ = true;
    // 64-bit: offset + 8 + length cannot wrap.
    declaredEnd_ = offset_ + 8 + uint64_t(length_);
    if (declaredEnd_ > bound)
      Overran(bound);
    else
      end_ = declaredEnd_;
    file_.SetReadLimit(end_);
  }
  // Fields read straight from memory when the body is wholly there, with the
  // same bounds and results, until ChildAt: nothing else may read the file
  // meanwhile, so a nested section's reader is given the offset ChildAt hands out.
  struct InMemory {};
  ChunkReader(io::File& file, int64_t offset, InMemory) : ChunkReader(file, offset) {
    if (!headOk_ || end_ <= BodyStart()) return;
    size_ = end_ - BodyStart();
    body_ = file_.Peek(size_);
  }
  ChunkReader(const ChunkReader&) = delete;
  ChunkReader& operator=(const ChunkReader&) = delete;
  ~ChunkReader();

  // False when not even the 8-byte head lies inside the enclosing bounds.
  bool HeadOk() const { return headOk_; }
  uint32_t Tag() const { return tag_; }
  uint32_t Length() const { return length_; }
  uint64_t Offset() const { return offset_; }
  uint64_t BodyStart() const { return offset_ + 8; }
  // End of the body as far as it may be read: the declared end, cut at the end
  // of the enclosing section and of the file.
  uint64_t End() const { return end_; }
  // The declared end lies past the enclosing section or the file.
  bool Overrun() const { return overrun_; }

  uint64_t Pos() const { return body_ ? BodyStart() + rel_ : file_.Position(); }
  void Seek(uint64_t pos) {
    if (body_)
      rel_ = pos - BodyStart();  // a place before the body wraps and is read from the file
    else
      file_.Seek(pos);
  }
  // The position, for a nested section read from there; the fields after it
  // are read through the file.
  uint64_t ChildAt() {
    LeaveMemory();
    return file_.Position();
  }
  uint64_t Remaining() const {
    const uint64_t p = Pos();
    return p >= end_ ? 0 : end_ - p;
  }

  // Fixed fields at the current position; missing bytes read as zero.
  uint32_t U32() {
    if (const uint8_t* p = InPlace(4)) return LoadLE32(p);
    uint8_t b[4];
    Bytes(b, 4);
    return LoadLE32(b);
  }
  int32_t I32() { return static_cast<int32_t>(U32()); }
  uint16_t U16() {
    if (const uint8_t* p = InPlace(2)) return LoadLE16(p);
    uint8_t b[2];
    Bytes(b, 2);
    return LoadLE16(b);
  }
  uint8_t U8() {
    if (const uint8_t* p = InPlace(1)) return *p;
    uint8_t b = 0;
    Bytes(&b, 1);
    return b;
  }
  float F32() {
    const uint32_t v = U32();
    float f;
    std::memcpy(&f, &v, 4);
    return f;
  }
  // Reads up to n bytes, zero-filling what is missing; returns the count read.
  size_t Bytes(void* buf, size_t n) {
    if (const uint8_t* p = InPlace(n)) {
      std::memcpy(buf, p, n);
      return n;
    }
    LeaveMemory();
    const size_t got = file_.Read(buf, n);
    if (got < n) std::memset(static_cast<uint8_t*>(buf) + got, 0, n - got);
    return got;
  }
  // n bytes of text as stored, never more than remain in the section.
  std::string Text(uint64_t n);
  // A terminated text: the bytes before the first zero among the n stored ones.
  std::string ZText(uint64_t n);
  // The same without a copy where it can: a view of the bytes in memory (valid
  // until the next read) or of `room`, which then holds the text.
  std::string_view ZTextView(uint64_t n, std::string& room) {
    if (const uint8_t* p = n ? InPlace(n) : nullptr)
      return {reinterpret_cast<const char*>(p), sectiontext::ZLength(p, size_t(n))};
    return ZTextThrough(n, room);
  }
  // Peeks the u32 at an absolute offset without moving (0 when it is not there).
  uint32_t PeekU32(uint64_t at);

  // Runs of child sections. Given the child offset and what its reader returned,
  // advances `at` and answers whether the run goes on: a failed child (0), one
  // that does not move forward, or one that ends past this section ends the run.
  bool Advance(uint64_t& at, int64_t next);
  // Whether a run reads a child at `at`: only where a section head fits and,
  // in a section that overran its bounds, only while the children are sound
  // (a tag `accepts`), so the sections that follow it are not read as its
  // children and nothing is made up for them.
  template <class Accepts>
  bool TakesChild(uint64_t at, Accepts&& accepts) {
    if (at >= end_ || end_ - at < 8) {
      Corrupt("no room for a section head");
      return false;
    }
    if (!overrun_ || accepts(PeekU32(at))) return true;
    Corrupt("section past its bounds ends at a section of another class");
    return false;
  }

  // Marks the section as damaged and records why; the reader still ends at its
  // own end unless the damage is fatal (see Finish).
  void Corrupt(const char* why);
  bool Failed() const { return failed_; }
  void Fail(const char* why) {
    Corrupt(why);
    failed_ = true;
  }

  // Seeks just past the section and returns that offset, or 0 when the section
  // overran its bounds or was marked failed.
  int64_t Finish();

  io::File& File() {
    LeaveMemory();
    return file_;
  }

 private:
  void NoHead();
  void Overran(uint64_t bound);
  std::string_view ZTextThrough(uint64_t n, std::string& room);

  // The n bytes at the position, when the body is read in memory and they lie
  // inside it; the position moves past them.
  const uint8_t* InPlace(uint64_t n) {
    if (!body_ || rel_ > size_ || size_ - rel_ < n) return nullptr;
    const uint8_t* p = body_ + rel_;
    rel_ += n;
    return p;
  }
  // From here on through the file, from the same position.
  void LeaveMemory() {
    if (!body_) return;
    file_.Seek(BodyStart() + rel_);
    body_ = nullptr;
  }

  io::File& file_;
  // Leaf sections read in memory: the body's bytes, their count, the position in them.
  const uint8_t* body_ = nullptr;
  uint64_t size_ = 0;
  uint64_t rel_ = 0;
  uint64_t offset_;
  uint64_t end_ = 0;
  uint64_t declaredEnd_ = 0;
  uint64_t savedLimit_;
  uint32_t tag_ = 0;
  uint32_t length_ = 0;
  bool headOk_ = false;
  bool overrun_ = false;
  bool failed_ = false;
};

class ChunkWriter {
 public:
  // Starts a section at the offset: the tag and a placeholder length. Fields
  // go straight into a streamed file's buffer, or else gather in a small
  // buffer of their own that goes to the file in one write before a nested
  // section and at the end, so the file sees few writes per section.
  ChunkWriter(io::File& file, int64_t offset, uint32_t tag)
      : file_(file), offset_(offset < 0 ? 0 : static_cast<uint64_t>(offset)) {
    file_.Seek(offset_);
    TakeRoom();
    Words(tag, uint32_t(0));
  }

  void U32(uint32_t v) { Words(v); }
  void I32(int32_t v) { Words(v); }
  void U16(uint16_t v) {
    const uint8_t b[2] = {uint8_t(v), uint8_t(v >> 8)};
    Bytes(b, 2);
  }
  void U8(uint8_t v) { Bytes(&v, 1); }
  void F32(float v) {
    uint32_t u;
    std::memcpy(&u, &v, 4);
    U32(u);
  }
  // 32-bit fields one after another (each an int32_t, a uint32_t or a field
  // class of one of them), with one check for room.
  template <class... W>
  void Words(const W&... v) {
    static_assert(((sizeof(W) == 4) && ...), "32-bit fields only");
    constexpr size_t n = 4 * sizeof...(W);
    // Straight into the room: words gathered elsewhere first would be read
    // back as a block before their stores are done.
    if (size_t(end_ - cur_) >= n) {
      uint8_t* p = cur_;
      ((Store32(p, static_cast<uint32_t>(v)), p += 4), ...);
      cur_ = p;
      return;
    }
    uint8_t b[n];
    uint8_t* p = b;
    ((Store32(p, static_cast<uint32_t>(v)), p += 4), ...);
    LongBytes(b, n);
  }
  void Bytes(const void* buf, size_t n) {
    if (size_t(end_ - cur_) >= n) {
      std::memcpy(cur_, buf, n);
      cur_ += n;
      return;
    }
    LongBytes(buf, n);
  }

  // Offset at which the next nested section goes (what is gathered goes first).
  int64_t ChildOffset() {
    Sync();
    return static_cast<int64_t>(offset_ + size_);
  }
  // Counts a nested section of `size` bytes and moves past it.
  void Child(int64_t size) {
    Sync();
    if (size > 0) size_ += static_cast<uint64_t>(size);
    file_.Seek(offset_ + size_);
    TakeRoom();
  }

  // Patches the length and seeks past the section; returns 8 + length.
  // Throws std::length_error when the body does not fit a u32 length.
  int64_t Finish() {
    Sync();
    const uint64_t body = size_ - 8;
    if (body > 0xFFFFFFFFull) TooLarge();
    uint8_t b[4];
    Store32(b, uint32_t(body));
    file_.Patch(offset_ + 4, b, 4);
    file_.Seek(offset_ + size_);
    return static_cast<int64_t>(size_);
  }

  io::File& File() { return file_; }

 private:
  static void Store32(uint8_t* p, uint32_t v) {
    if constexpr (std::endian::native == std::endian::little) {
      std::memcpy(p, &v, 4);
    } else {
      p[0] = uint8_t(v);
      p[1] = uint8_t(v >> 8);
      p[2] = uint8_t(v >> 16);
      p[3] = uint8_t(v >> 24);
    }
  }
  // Counts the bytes written since the last Sync and hands them to the file,
  // whose position is then the section's end.
  void Sync() {
    if (start_ == pending_) {
      SyncPending();
      return;
    }
    const size_t n = size_t(cur_ - start_);
    file_.Wrote(n);
    size_ += n;
    start_ = cur_ = end_ = nullptr;
  }
  void SyncPending();
  // With the file at the section's end: the room of its buffer there, if any.
  void TakeRoom() {
    size_t room = 0;
    if (uint8_t* at = file_.Room(0, room)) {
      start_ = cur_ = at;
      end_ = at + room;
    }
  }
  // Room for n bytes at the section's end: in the file's buffer, else in
  // pending_; false when neither holds them.
  bool Take(size_t n);
  void LongBytes(const void* buf, size_t n);
  [[noreturn]] static void TooLarge();

  io::File& file_;
  uint64_t offset_;
  // Bytes of the section counted so far, the head's eight among them.
  uint64_t size_ = 0;
  // The bytes since the last Sync are [start_, cur_), in the file's buffer or
  // in pending_; end_ is where their room ends.
  uint8_t* start_ = nullptr;
  uint8_t* cur_ = nullptr;
  uint8_t* end_ = nullptr;
  uint8_t pending_[240];
};

// Runs a reader or writer body, turning every exception into the result 0.
template <class Fn>
int64_t GuardChunk(Fn&& fn) noexcept {
  try {
    return fn();
  } catch (...) {
    return 0;
  }
}
