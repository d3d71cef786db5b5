#pragma once
// The file handle of the section frame. A document is read into memory (whole or
// a window at a time), so every read is bounded by the bytes present. A file is
// written into memory, or streamed through a small buffer into a file that
// replaces its target only when whole (AtomicReplacement).
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace io {

struct Corruption {
  std::string why;
  uint64_t at;
};

class File {
 public:
  File() = default;
  explicit File(std::vector<uint8_t> bytes) : data_(std::move(bytes)) {}

  // Whole file into memory; nullopt when it cannot be opened or read.
  static std::optional<File> OpenRead(const std::string& path);
  // The same file read as it is asked for, a window of it at a time, so a
  // reader going through it once never holds all of its bytes. Writing to it
  // or asking for Bytes() reads it whole first.
  static std::optional<File> OpenWindowed(const std::string& path);

  // Absolute position; may lie past the end (reads there transfer nothing,
  // writes there extend the file with zeros).
  void Seek(uint64_t pos) { pos_ = pos; }
  uint64_t Position() const { return pos_; }
  uint64_t Size() const {
    if (source_) return sourceSize_;
    return sink_ >= 0 ? base_ + outFill_ : data_.size();
  }

  // Reads up to n bytes at the position, never past the read limit or the end;
  // returns the count transferred and advances by it. Raises nothing.
  size_t Read(void* buf, size_t n) {
    // Inline for the fixed fields, which nearly always lie wholly inside.
    if (const uint8_t* p = Inside(n)) {
      std::memcpy(buf, p, n);
      pos_ += n;
      return n;
    }
    return ReadPart(buf, n);
  }

  // The n bytes at the position when they all lie before the read limit and
  // the end, else null; moves nothing.
  const uint8_t* Peek(uint64_t n) {
    if (const uint8_t* p = Inside(n)) return p;
    return source_ ? PeekWindowed(n) : nullptr;
  }

  // Writes n bytes at the position and advances; throws std::bad_alloc (or
  // std::length_error) when memory runs out, and a streamed file throws
  // std::system_error when its file refuses a write; section writers turn each
  // into 0.
  void Write(const void* buf, size_t n) {
    if (source_) ReadWhole();
    // Appending within the room reserved is the usual case of a save.
    if (pos_ == data_.size() && data_.capacity() - data_.size() >= n) {
      const uint8_t* p = static_cast<const uint8_t*>(buf);
      data_.insert(data_.end(), p, p + n);
      pos_ += n;
      return;
    }
    WriteAt(buf, n);
  }
  // Room for a file of n bytes, so writing it never moves the bytes again.
  void Reserve(size_t n);
  // Cuts the file to n bytes when it is longer.
  void Truncate(uint64_t n);

  // n bytes over the file's own bytes at `at` (a length written after its
  // section); the position moves past them.
  void Patch(uint64_t at, const void* buf, size_t n) {
    uint8_t* to = nullptr;
    if (sink_ >= 0) {
      if (at >= base_ && at - base_ <= outFill_ && outFill_ - (at - base_) >= n) to = out_.data() + (at - base_);
    } else if (!source_ && at <= data_.size() && data_.size() - at >= n) {
      to = data_.data() + at;
    }
    if (!to) {
      Seek(at);
      Write(buf, n);
      return;
    }
    std::memcpy(to, buf, n);
    pos_ = at + n;
  }

  // From here on the file is written to the open file `fd` (empty, at its
  // start) through a buffer of `buffer` bytes that goes out each time it is
  // full; a write to bytes already out goes to their place in `fd`. A streamed
  // file is not read back. Throws std::bad_alloc.
  void StreamTo(int fd, size_t buffer = kStreamBuffer);
  // Streamed, with the position where the buffered bytes end: room for at
  // least n bytes there (the buffer goes out first when they do not fit), for
  // a writer to fill itself and then count with Wrote; `room` is how many fit.
  // Null when the file is not streamed, the position is elsewhere or n is
  // more than the buffer holds. Throws as Write does.
  uint8_t* Room(size_t n, size_t& room) {
    if (sink_ < 0 || pos_ != base_ + outFill_ || n > out_.size()) return nullptr;
    if (out_.size() - outFill_ < n) Drain();
    room = out_.size() - outFill_;
    return out_.data() + outFill_;
  }
  // Counts n bytes written into the room Room gave; the position moves past them.
  void Wrote(size_t n) {
    outFill_ += n;
    pos_ += n;
  }
  // Sends what is left in the buffer and gives the file its length; false when
  // any write to `fd` failed (the file is then incomplete).
  bool EndStream();
  static constexpr size_t kStreamBuffer = size_t(1) << 20;

  // Reads never go past this absolute offset. Section readers narrow it to
  // their own end while they read their body, so nested readers stay inside.
  uint64_t ReadLimit() const { return limit_; }
  void SetReadLimit(uint64_t limit) { limit_ = limit; }

  // Where a reader found damage; the first few are kept for tests and messages.
  void NoteCorrupt(const char* why, uint64_t at);
  const std::vector<Corruption>& Corruptions() const { return corrupt_; }
  bool HasCorruption() const { return corruptCount_ != 0; }
  void ClearCorruptions() {
    corrupt_.clear();
    corruptCount_ = 0;
  }

  const std::vector<uint8_t>& Bytes() const {
    if (source_) ReadWhole();
    return data_;
  }
  std::vector<uint8_t>& Bytes() {
    if (source_) ReadWhole();
    return data_;
  }

 private:
  struct Source;

  // The n bytes at the position in memory, when they lie before the read limit
  // and the end; else null.
  const uint8_t* Inside(uint64_t n) const {
    const uint64_t size = Size();
    const uint64_t end = limit_ < size ? limit_ : size;
    if (n == 0 || pos_ >= end || end - pos_ < n || pos_ < base_ || n > data_.size() ||
        pos_ - base_ > data_.size() - n)
      return nullptr;
    return data_.data() + (pos_ - base_);
  }
  size_t ReadPart(void* buf, size_t n);
  const uint8_t* PeekWindowed(uint64_t n);
  // Windowed: brings the bytes from `at` into memory; false when none are there.
  bool Fill(uint64_t at) const;
  void ReadWhole() const;
  void WriteAt(const void* buf, size_t n);
  void WriteStreamed(const uint8_t* p, size_t n);
  // Streamed: the buffer out to `sink_`, which then starts again empty.
  void Drain();
  void PutAt(const uint8_t* p, size_t n, uint64_t at);

  // The bytes in memory: the whole file, or (windowed) the window at base_.
  mutable std::vector<uint8_t> data_;
  mutable uint64_t base_ = 0;
  mutable std::shared_ptr<Source> source_;
  mutable uint64_t sourceSize_ = 0;
  // Streamed: the file's last bytes, from base_ on, are the first outFill_ of
  // out_ (the ones before are out in sink_); how many bytes sink_ holds, and
  // whether a write to it failed.
  std::vector<uint8_t> out_;
  size_t outFill_ = 0;
  int sink_ = -1;
  uint64_t sinkSize_ = 0;
  bool sinkFailed_ = false;
  uint64_t pos_ = 0;
  uint64_t limit_ = UINT64_MAX;
  std::vector<Corruption> corrupt_;
  uint64_t corruptCount_ = 0;
};

// A file written beside its target that takes the target's place only when it
// is complete. Open makes the temporary; the caller writes it through Fd();
// Commit flushes it and renames it over the target. On any failure, or without
// a Commit, the old file stays as it was and the temporary is removed.
class AtomicReplacement {
 public:
  AtomicReplacement() = default;
  AtomicReplacement(const AtomicReplacement&) = delete;
  AtomicReplacement& operator=(const AtomicReplacement&) = delete;
  ~AtomicReplacement();

  bool Open(const std::string& path);
  int Fd() const { return fd_; }
  bool Commit();

 private:
  void Abandon();

  std::string target_;
  std::string dir_;
  std::string temp_;
  int fd_ = -1;
};

// Writes the bytes to a temporary file beside the target, checks every write,
// flushes, then renames it over the target (AtomicReplacement). On failure the
// old file stays as it was and the temporary file is removed.
//
// A symbolic link is followed: the file it names is replaced and the link
// stays. The replaced file keeps its mode and, where the process may, its
// owner; a new file gets 0666 less the umask. A hard-linked file is replaced
// under this name only (the other names keep the old content): writing in
// place could leave it cut short. The temporary is ".<name>.vtsave-XXXXXX"
// beside the file; a save removes the ones a killed save left of the same file
// (unlocked and older than kStaleTemporaryAge seconds).
bool SaveAtomic(const std::string& path, const std::vector<uint8_t>& bytes);
// ".<name>.vtsave-" for the file `target` (its last path component).
std::string TemporaryPrefix(const std::string& target);
constexpr long kStaleTemporaryAge = 10;

}  // namespace io
