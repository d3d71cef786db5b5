#pragma once
// One blob item: an in-memory byte stream with a position, as scripts and the
// database object fill it. Readers that serve it take all bytes from the start,
// whatever the position.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

class TBlobStream {
 public:
  // Writes at the position, growing the stream; returns the bytes written.
  size_t Write(const void* data, size_t size);
  // Reads from the position; returns the bytes read (fewer at the end).
  size_t Read(void* data, size_t size);
  void Seek(size_t position) { position_ = position; }
  size_t Position() const { return position_; }
  size_t Size() const { return bytes_.size(); }
  void SetSize(size_t size);
  const std::vector<uint8_t>& Bytes() const { return bytes_; }
  // A copy of every byte, for a reply that is sent after the lock is released.
  std::string Copy() const { return std::string(bytes_.begin(), bytes_.end()); }

 private:
  std::vector<uint8_t> bytes_;
  size_t position_ = 0;
};
