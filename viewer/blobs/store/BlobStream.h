#pragma once
// One blob item: an in-memory byte stream with a position, as scripts and the
// database object fill it. Readers that serve it take all bytes from the start,
// whatever the position.
//
// The bytes are shared, not copied, with every reply that sends them
// (`Share`); a write while a reply still holds them copies them first, so a
// reply always sends the bytes of the moment it was answered.
#include <cstddef>
#include <cstdint>
#include <memory>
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
  size_t Size() const { return bytes_->size(); }
  void SetSize(size_t size);
  const std::vector<uint8_t>& Bytes() const { return *bytes_; }
  // A copy of every byte.
  std::string Copy() const { return std::string(bytes_->begin(), bytes_->end()); }
  // Every byte as they are now, for a reply sent after the lock is released;
  // no copy is made.
  std::shared_ptr<const std::vector<uint8_t>> Share() const { return bytes_; }

 private:
  // The bytes to change, copied first while a reply shares them.
  std::vector<uint8_t>& Own();

  std::shared_ptr<std::vector<uint8_t>> bytes_ = std::make_shared<std::vector<uint8_t>>();
  size_t position_ = 0;
};
