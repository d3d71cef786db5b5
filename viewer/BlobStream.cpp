#include "viewer/BlobStream.h"

#include <algorithm>
#include <cstring>

size_t TBlobStream::Write(const void* data, size_t size) {
  if (size == 0) return 0;
  // A position past the end leaves a zero-filled gap, as a memory stream does.
  if (position_ > bytes_.size() || size > bytes_.size() - position_) bytes_.resize(position_ + size);
  std::memcpy(bytes_.data() + position_, data, size);
  position_ += size;
  return size;
}

size_t TBlobStream::Read(void* data, size_t size) {
  if (position_ >= bytes_.size()) return 0;
  const size_t n = std::min(size, bytes_.size() - position_);
  if (n) std::memcpy(data, bytes_.data() + position_, n);
  position_ += n;
  return n;
}

void TBlobStream::SetSize(size_t size) {
  bytes_.resize(size);
  position_ = std::min(position_, size);
}
