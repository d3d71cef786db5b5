#pragma once
// The blob collection: an ordered list of blobs whose positions are their
// identities towards scripts and URLs. A clear invalidates every URL handed out
// before; blobs added afterwards take the indices 0, 1, ... again.
#include <cstdint>
#include <memory>
#include <vector>

#include "viewer/blobs/store/BlobData.h"

class TMapBlobCollection {
 public:
  TMapBlobCollection() = default;
  TMapBlobCollection(const TMapBlobCollection&) = delete;
  TMapBlobCollection& operator=(const TMapBlobCollection&) = delete;

  // Appends a new empty blob; returns its index.
  int Add();
  void Clear() { blobs_.clear(); }
  // The blob at `index`, null when out of range.
  TMapBlobData* Item(int index) const;
  // The blob's index, -1 when it is not in the list.
  int IndexOf(const TMapBlobData* blob) const;
  int Count() const { return static_cast<int>(blobs_.size()); }
  // The blob with this serial, null when it was destroyed.
  TMapBlobData* FindBySerial(uint64_t serial) const;

 private:
  std::vector<std::unique_ptr<TMapBlobData>> blobs_;
};
