#pragma once
// One blob: an ordered list of items. An item's identity towards URLs is its
// position; items are only appended, never removed one by one.
#include <cstdint>
#include <memory>
#include <vector>

#include "viewer/blobs/store/BlobStream.h"

class TMapBlobData {
 public:
  TMapBlobData();
  TMapBlobData(const TMapBlobData&) = delete;
  TMapBlobData& operator=(const TMapBlobData&) = delete;

  // Appends a new empty item; returns its index.
  int AddItem();
  void Clear() { items_.clear(); }
  // The item at `index`, null when out of range.
  TBlobStream* Item(int index) const;
  int Count() const { return static_cast<int>(items_.size()); }

  // Never reused, so a holder of a blob can tell it was destroyed by a clear
  // even when a new blob took its place in the list.
  uint64_t Serial() const { return serial_; }

 private:
  std::vector<std::unique_ptr<TBlobStream>> items_;
  uint64_t serial_;
};
