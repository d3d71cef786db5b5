#pragma once
// The viewer's blob store: the main window's collection behind the one lock
// that it shares with the HTTP endpoint's connection threads. Every read or
// write of the collection, its blobs and their items' bytes goes through here
// under that lock; nothing outside keeps a pointer into the store past a call.
//
// Scripts hold blobs by reference (`BlobRef`), never by pointer: a clear
// destroys the blob and the reference then finds nothing.
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <utility>

#include "viewer/blobs/store/BlobCollection.h"

constexpr uint16_t kBlobPort = 7780;

// "http://127.0.0.1:<port>/blob?<blob>&<item>", decimal without leading zeros.
std::string BlobUrl(int blob, int item, uint16_t port = kBlobPort);

struct BlobRef {
  uint64_t serial = 0;  // 0: no blob
  explicit operator bool() const { return serial != 0; }
};

class TBlobStore {
 public:
  explicit TBlobStore(uint16_t port = kBlobPort) : port_(port) {}
  TBlobStore(const TBlobStore&) = delete;
  TBlobStore& operator=(const TBlobStore&) = delete;

  // The main window's initialisation and destruction; until Create and after
  // Destroy every operation finds no collection.
  void Create();
  void Destroy();
  bool Exists() const;

  // The port that URLs name.
  uint16_t Port() const;
  void SetPort(uint16_t port);

  // Runs `f(TMapBlobCollection*)` under the lock; the pointer is null while
  // there is no collection. `f` must not keep the pointer or call back in.
  template <class F>
  decltype(auto) With(F&& f) const {
    std::lock_guard lock(mutex_);
    return std::forward<F>(f)(collection_.get());
  }

  // Blobs.Clear and every script start.
  void Clear();
  // Blobs.Add: the new blob's index, -1 without a collection.
  int AddBlob();
  int Count() const;
  // Blobs.Items: a reference to the blob at `index`; empty when out of range.
  BlobRef Ref(int index) const;
  // Blob.Clear: false when the blob is gone.
  bool ClearBlob(BlobRef blob);
  // Appends an item holding these bytes; returns its URL, "" when the blob is
  // gone. Callers read files and render pictures before, outside the lock.
  std::string AddItem(BlobRef blob, const void* data, size_t size);
  // The database object's path: by index, as its URLs are built.
  std::string AddItemAt(int blob, const void* data, size_t size);

  // A copy of every byte of an item, taken under the lock; nothing when the
  // collection, the blob or the item does not exist.
  std::optional<std::string> CopyItem(int blob, int item) const;
  // The item's bytes shared with the store, not copied (see TBlobStream);
  // null when the collection, the blob or the item does not exist.
  std::shared_ptr<const std::vector<uint8_t>> ShareItem(int blob, int item) const;

 private:
  std::string AddItemLocked(TMapBlobData* data, const void* bytes, size_t size);

  mutable std::mutex mutex_;
  std::unique_ptr<TMapBlobCollection> collection_;
  uint16_t port_;
};
