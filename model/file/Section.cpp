/*
 * Carries the paths of the section reader and writer that go through the file when bytes in memory
 * do not serve. A reader narrows the file's read limit, and Finish or the destructor puts the
 * saved one back, so nested readers must end before their parent goes on. Damage is noted and
 * reading continues within bounds. On the writing side offset_ + size_ is where the next uncounted
 * byte belongs, and gathered bytes join size_ only when synced.
 */
#include "model/file/Section.h"

#include <algorithm>
#include <cstring>
#include <stdexcept>

#include "platform/base/LittleEndian.h"

void ChunkReader::NoHead() {
  // Not even a head: nothing can be read, the section ends where it began.
  end_ = offset_;
  overrun_ = true;
  file_.NoteCorrupt("section head outside its bounds", offset_);
  // The offset may lie past the enclosing limit; the smaller value keeps this reader from widening
  // it.
  file_.SetReadLimit(std::min(savedLimit_, offset_));
}

void ChunkReader::Overran(uint64_t bound) {
  overrun_ = true;
  file_.NoteCorrupt("section overruns its parent or the file", offset_);
  end_ = bound;
}

ChunkReader::~ChunkReader() {
  LeaveMemory();
  file_.SetReadLimit(savedLimit_);
}

std::string ChunkReader::Text(uint64_t n) {
  LeaveMemory();
  // Clamped before the allocation, so a damaged count of 4000000000 with 10 bytes left allocates
  // 10.
  uint64_t take = std::min(n, Remaining());
  if (take < n) Corrupt("text longer than its section");
  std::string s(static_cast<size_t>(take), '\0');
  if (take) file_.Read(s.data(), s.size());
  // A count past the end moves the position there, as a plain read would.
  if (take < n) file_.Seek(end_);
  return s;
}

std::string_view ChunkReader::ZTextThrough(uint64_t n, std::string& room) {
  room = ZText(n);
  return room;
}

std::string ChunkReader::ZText(uint64_t n) {
  if (n == 0) return std::string();
  if (const uint8_t* p = InPlace(n)) return std::string(reinterpret_cast<const char*>(p), sectiontext::ZLength(p, size_t(n)));
  LeaveMemory();
  // Wholly inside: straight from the file's bytes up to the first zero.
  if (n > 0 && n <= Remaining()) {
    if (const uint8_t* p = file_.Peek(n)) {
      file_.Seek(file_.Position() + n);
      return std::string(reinterpret_cast<const char*>(p), sectiontext::ZLength(p, size_t(n)));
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
  // A child ending where it began would be read again without end: at 100, a next of 100 stops the
  // run.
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
  // Damage only noted by Corrupt still yields the end, so the parent can go on to the next
  // section.
  if (overrun_ || failed_) return 0;
  return static_cast<int64_t>(end_);
}

// Call only after a sync: start_ and cur_ are overwritten, and bytes not yet counted would be
// lost.
bool ChunkWriter::Take(size_t n) {
  file_.Seek(offset_ + size_);
  size_t room = 0;
  if (uint8_t* at = file_.Room(n, room)) {
    start_ = cur_ = at;
    end_ = at + room;
    return true;
  }
  if (n > sizeof pending_) return false;
  start_ = cur_ = pending_;
  end_ = pending_ + sizeof pending_;
  return true;
}

void ChunkWriter::SyncPending() {
  const size_t n = size_t(cur_ - start_);
  file_.Seek(offset_ + size_);
  file_.Write(pending_, n);
  size_ += n;
  // With no room left, the next field goes through LongBytes, which looks for room again.
  start_ = cur_ = end_ = nullptr;
}

void ChunkWriter::LongBytes(const void* buf, size_t n) {
  Sync();
  // A field that fits the file's buffer goes there; a longer one to the file.
  if (n <= io::File::kStreamBuffer / 4 && Take(n)) {
    std::memcpy(cur_, buf, n);
    cur_ += n;
    return;
  }
  file_.Seek(offset_ + size_);
  file_.Write(buf, n);
  size_ += n;
}

void ChunkWriter::TooLarge() { throw std::length_error("section body too large"); }
