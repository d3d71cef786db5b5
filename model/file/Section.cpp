#include "model/file/Section.h"

#include <algorithm>
#include <cstring>
#include <stdexcept>

#include "platform/base/LittleEndian.h"

ChunkReader::ChunkReader(io::File& file, int64_t offset)
    : file_(file), offset_(offset < 0 ? 0 : static_cast<uint64_t>(offset)), savedLimit_(file.ReadLimit()) {
  uint64_t bound = std::min<uint64_t>(savedLimit_, file_.Size());
  file_.Seek(offset_);
  if (offset < 0 || offset_ > bound || bound - offset_ < 8) {
    // Not even a head: nothing can be read, the section ends where it began.
    end_ = offset_;
    overrun_ = true;
    file_.NoteCorrupt("section head outside its bounds", offset_);
    file_.SetReadLimit(std::min(savedLimit_, offset_));
    return;
  }
  uint8_t head[8];
  file_.Read(head, 8);
  tag_ = LoadLE32(head);
  length_ = LoadLE32(head + 4);
  headOk_ = true;
  // 64-bit: offset + 8 + length cannot wrap.
  declaredEnd_ = offset_ + 8 + uint64_t(length_);
  if (declaredEnd_ > bound) {
    overrun_ = true;
    file_.NoteCorrupt("section overruns its parent or the file", offset_);
    end_ = bound;
  } else {
    end_ = declaredEnd_;
  }
  file_.SetReadLimit(end_);
}

ChunkReader::ChunkReader(io::File& file, int64_t offset, InMemory) : ChunkReader(file, offset) {
  if (!headOk_ || end_ <= BodyStart()) return;
  size_ = end_ - BodyStart();
  body_ = file_.Peek(size_);
}

ChunkReader::~ChunkReader() {
  LeaveMemory();
  file_.SetReadLimit(savedLimit_);
}

std::string ChunkReader::Text(uint64_t n) {
  LeaveMemory();
  uint64_t take = std::min(n, Remaining());
  if (take < n) Corrupt("text longer than its section");
  std::string s(static_cast<size_t>(take), '\0');
  if (take) file_.Read(s.data(), s.size());
  // A count past the end moves the position there, as a plain read would.
  if (take < n) file_.Seek(end_);
  return s;
}

namespace {

// The length of the text before its first zero; the texts of a map are short.
size_t ZLength(const uint8_t* p, size_t n) {
  if (n <= 32) {
    size_t len = 0;
    while (len < n && p[len]) ++len;
    return len;
  }
  const void* zero = std::memchr(p, 0, n);
  return zero ? size_t(static_cast<const uint8_t*>(zero) - p) : n;
}

}  // namespace

std::string_view ChunkReader::ZTextView(uint64_t n, std::string& room) {
  if (const uint8_t* p = n ? InPlace(n) : nullptr) return {reinterpret_cast<const char*>(p), ZLength(p, size_t(n))};
  room = ZText(n);
  return room;
}

std::string ChunkReader::ZText(uint64_t n) {
  if (n == 0) return std::string();
  if (const uint8_t* p = InPlace(n)) return std::string(reinterpret_cast<const char*>(p), ZLength(p, size_t(n)));
  LeaveMemory();
  // Wholly inside: straight from the file's bytes up to the first zero.
  if (n > 0 && n <= Remaining()) {
    if (const uint8_t* p = file_.Peek(n)) {
      file_.Seek(file_.Position() + n);
      return std::string(reinterpret_cast<const char*>(p), ZLength(p, size_t(n)));
    }
  }
  std::string s = Text(n);
  size_t z = s.find('\0');
  if (z != std::string::npos) s.resize(z);
  return s;
}

uint32_t ChunkReader::PeekU32(uint64_t at) {
  LeaveMemory();
  uint64_t keep = file_.Position();
  file_.Seek(at);
  uint8_t b[4] = {0, 0, 0, 0};
  file_.Read(b, 4);
  file_.Seek(keep);
  return LoadLE32(b);
}

bool ChunkReader::Advance(uint64_t& at, int64_t next) {
  if (next <= 0) {
    Corrupt("nested section failed");
    return false;
  }
  uint64_t n = static_cast<uint64_t>(next);
  if (n <= at) {
    Corrupt("nested section does not move forward");
    return false;
  }
  if (n > end_) {
    Corrupt("nested section overruns parent");
    return false;
  }
  at = n;
  return true;
}

void ChunkReader::Corrupt(const char* why) { file_.NoteCorrupt(why, Pos()); }

int64_t ChunkReader::Finish() {
  body_ = nullptr;
  file_.SetReadLimit(savedLimit_);
  file_.Seek(end_);
  if (overrun_ || failed_) return 0;
  return static_cast<int64_t>(end_);
}

ChunkWriter::ChunkWriter(io::File& file, int64_t offset, uint32_t tag)
    : file_(file), offset_(offset < 0 ? 0 : static_cast<uint64_t>(offset)), at_(offset_) {
  const uint8_t head[8] = {uint8_t(tag), uint8_t(tag >> 8), uint8_t(tag >> 16), uint8_t(tag >> 24), 0, 0, 0, 0};
  std::memcpy(pending_, head, 8);
  fill_ = 8;
}

void ChunkWriter::Flush() {
  file_.Seek(at_);
  if (fill_) file_.Write(pending_, fill_);
  at_ += fill_;
  fill_ = 0;
}

void ChunkWriter::LongBytes(const void* buf, size_t n) {
  Flush();
  file_.Write(buf, n);
  at_ += n;
  body_ += n;
}

void ChunkWriter::Child(int64_t size) {
  Flush();
  if (size > 0) body_ += static_cast<uint64_t>(size);
  at_ = offset_ + 8 + body_;
  file_.Seek(at_);
}

int64_t ChunkWriter::Finish() {
  if (body_ > 0xFFFFFFFFull) throw std::length_error("section body too large");
  const uint32_t len = static_cast<uint32_t>(body_);
  const uint8_t b[4] = {uint8_t(len), uint8_t(len >> 8), uint8_t(len >> 16), uint8_t(len >> 24)};
  if (at_ == offset_ && fill_ >= 8) {
    // The head has not gone out yet: the length goes with it.
    std::memcpy(pending_ + 4, b, 4);
    Flush();
  } else {
    Flush();
    file_.Seek(offset_ + 4);
    file_.Write(b, 4);
  }
  file_.Seek(offset_ + 8 + body_);
  return static_cast<int64_t>(8 + body_);
}
