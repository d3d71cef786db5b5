/*
 * Guards one optional collection with a mutex and hands out only values: indices, serials, URLs
 * and shared byte buffers. Blobs are found either by serial, for script references, or by index,
 * for URLs and the database object; both ways of adding meet in AddItemLocked. The mutex is not
 * recursive, so a method holding it must not call another public method.
 */
#include "viewer/blobs/store/BlobStore.h"

std::string BlobUrl(int blob, int item, uint16_t port) {
  return "http://127.0.0.1:" + std::to_string(port) + "/blob?" + std::to_string(blob) + "&" +
         std::to_string(item);
}

void TBlobStore::Create() {
  // Allocated before the lock is taken; if a collection already exists it is kept and this spare
  // one is freed after unlocking.
  auto fresh = std::make_unique<TMapBlobCollection>();
  std::lock_guard lock(mutex_);
  if (!collection_) collection_ = std::move(fresh);
}

void TBlobStore::Destroy() {
  std::unique_ptr<TMapBlobCollection> old;
  {
    std::lock_guard lock(mutex_);
    old = std::move(collection_);
  }
  // Freed outside the lock: nothing can reach it any more.
}

bool TBlobStore::Exists() const {
  std::lock_guard lock(mutex_);
  return collection_ != nullptr;
}

uint16_t TBlobStore::Port() const {
  std::lock_guard lock(mutex_);
  return port_;
}

void TBlobStore::SetPort(uint16_t port) {
  std::lock_guard lock(mutex_);
  port_ = port;
}

void TBlobStore::Clear() {
  std::lock_guard lock(mutex_);
  if (collection_) collection_->Clear();
}

int TBlobStore::AddBlob() {
  std::lock_guard lock(mutex_);
  return collection_ ? collection_->Add() : -1;
}

int TBlobStore::Count() const {
  std::lock_guard lock(mutex_);
  return collection_ ? collection_->Count() : 0;
}

BlobRef TBlobStore::Ref(int index) const {
  std::lock_guard lock(mutex_);
  const TMapBlobData* data = collection_ ? collection_->Item(index) : nullptr;
  // An index out of range yields serial 0, which tests false as a BlobRef.
  return BlobRef{data ? data->Serial() : 0};
}

bool TBlobStore::ClearBlob(BlobRef blob) {
  std::lock_guard lock(mutex_);
  TMapBlobData* data = collection_ && blob ? collection_->FindBySerial(blob.serial) : nullptr;
  if (!data) return false;
  data->Clear();
  return true;
}

// The caller holds the lock. Data may be null, which gives an empty URL; otherwise it must belong
// to the current collection, since its index is looked up there.
std::string TBlobStore::AddItemLocked(TMapBlobData* data, const void* bytes, size_t size) {
  if (!data) return {};
  const int item = data->AddItem();
  data->Item(item)->Write(bytes, size);
  // The fourth item of the blob at index 2 gets a URL ending in "/blob?2&3".
  return BlobUrl(collection_->IndexOf(data), item, port_);
}

std::string TBlobStore::AddItem(BlobRef blob, const void* data, size_t size) {
  std::lock_guard lock(mutex_);
  if (!collection_ || !blob) return {};
  return AddItemLocked(collection_->FindBySerial(blob.serial), data, size);
}

std::string TBlobStore::AddItemAt(int blob, const void* data, size_t size) {
  std::lock_guard lock(mutex_);
  if (!collection_) return {};
  return AddItemLocked(collection_->Item(blob), data, size);
}

std::optional<std::string> TBlobStore::CopyItem(int blob, int item) const {
  std::lock_guard lock(mutex_);
  const TMapBlobData* data = collection_ ? collection_->Item(blob) : nullptr;
  const TBlobStream* stream = data ? data->Item(item) : nullptr;
  if (!stream) return std::nullopt;
  return stream->Copy();
}

std::shared_ptr<const std::vector<uint8_t>> TBlobStore::ShareItem(int blob, int item) const {
  std::lock_guard lock(mutex_);
  const TMapBlobData* data = collection_ ? collection_->Item(blob) : nullptr;
  const TBlobStream* stream = data ? data->Item(item) : nullptr;
  // The returned pointer keeps the bytes alive even if the blob is cleared after the lock is
  // released.
  return stream ? stream->Share() : nullptr;
}
