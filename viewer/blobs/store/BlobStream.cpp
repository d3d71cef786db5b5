#include "viewer/blobs/store/BlobStream.h"

#include <algorithm>
#include <cstring>

std::vector<uint8_t>& TBlobStream::Own() {
  // Copies are only ever made under the store's lock, which the writer holds:
  // a count of 1 cannot grow meanwhile.
  if (bytes_.use_count() > 1) bytes_ = std::make_shared<std::vector<uint8_t>>(*bytes_);
  return *bytes_;
}

size_t TBlobStream::Write(const void* data, size_t size) {
  if (size == 0) return 0;
  std::vector<uint8_t>& bytes = Own();
  // A position past the end leaves a zero-filled gap, as a memory stream does.
  if (position_ > bytes.size() || size > bytes.size() - position_) bytes.resize(position_ + size);
  std::memcpy(bytes.data() + position_, data, size);
  position_ += size;
  return size;
}

size_t TBlobStream::Read(void* data, size_t size) {
  const std::vector<uint8_t>& bytes = *bytes_;
  if (position_ >= bytes.size()) return 0;
  const size_t n = std::min(size, bytes.size() - position_);
  if (n) std::memcpy(data, bytes.data() + position_, n);
  position_ += n;
  return n;
}

void TBlobStream::SetSize(size_t size) {
  Own().resize(size);
  position_ = std::min(position_, size);
}
