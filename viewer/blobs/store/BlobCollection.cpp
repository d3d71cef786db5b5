/*
 * Keeps blobs in a growing list, looked up by index, by address or by serial; failed lookups give
 * null or -1.
 */
#include "viewer/blobs/store/BlobCollection.h"

int TMapBlobCollection::Add() {
  blobs_.push_back(std::make_unique<TMapBlobData>());
  return static_cast<int>(blobs_.size()) - 1;
}

TMapBlobData* TMapBlobCollection::Item(int index) const {
  if (index < 0 || static_cast<size_t>(index) >= blobs_.size()) return nullptr;
  return blobs_[static_cast<size_t>(index)].get();
}

int TMapBlobCollection::IndexOf(const TMapBlobData* blob) const {
  for (size_t i = 0; i < blobs_.size(); ++i)
    if (blobs_[i].get() == blob) return static_cast<int>(i);
  return -1;
}

// After a clear, a new blob at the old index has another serial, so it is not matched.
TMapBlobData* TMapBlobCollection::FindBySerial(uint64_t serial) const {
  for (const auto& b : blobs_)
    if (b->Serial() == serial) return b.get();
  return nullptr;
}
