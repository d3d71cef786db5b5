/*
 * Gives each blob a process-wide serial on construction and appends streams that are addressed by
 * index.
 */
#include "viewer/blobs/store/BlobData.h"

#include <atomic>

namespace {
// Starts at 1 because serial 0 means no blob in BlobRef.
std::atomic<uint64_t> g_nextSerial{1};
}

TMapBlobData::TMapBlobData() : serial_(g_nextSerial.fetch_add(1)) {}

int TMapBlobData::AddItem() {
  items_.push_back(std::make_unique<TBlobStream>());
  return static_cast<int>(items_.size()) - 1;
}

TBlobStream* TMapBlobData::Item(int index) const {
  if (index < 0 || static_cast<size_t>(index) >= items_.size()) return nullptr;
  return items_[static_cast<size_t>(index)].get();
}
