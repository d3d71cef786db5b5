#pragma once
// Equal slots for the objects one owner makes by the hundred thousand and
// mostly lets go of all at once (a layer's map objects): a slot is cut from a
// chunk of many, a slot given back is reused by the next one taken, and the
// chunks are freed together when the pool goes, instead of one heap block each.
// A grown pool takes its chunks from the process's store (SlotChunks.h).
#include <algorithm>
#include <cstddef>
#include <cstdlib>
#include <new>
#include <utility>
#include <vector>

#include "platform/base/SlotChunks.h"

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/asan_interface.h>
#define VT_SLOT_POISON(p, n) ASAN_POISON_MEMORY_REGION(p, n)
#define VT_SLOT_UNPOISON(p, n) ASAN_UNPOISON_MEMORY_REGION(p, n)
#else
#define VT_SLOT_POISON(p, n) ((void)(p), (void)(n))
#define VT_SLOT_UNPOISON(p, n) ((void)(p), (void)(n))
#endif

class SlotPool {
 public:
  // Slots of `size` bytes, aligned for any fundamental type or to `align` (at most that).
  explicit SlotPool(size_t size, size_t align = kAlign)
      : size_(std::max((size + align - 1) / align * align, sizeof(void*))) {}
  SlotPool(const SlotPool&) = delete;
  SlotPool& operator=(const SlotPool&) = delete;
  // Every slot's object must be gone.
  ~SlotPool() {
    for (const Chunk& c : chunks_) {
      if (c.shared) {
        slotchunks::Give(c.bytes);
      } else {
        VT_SLOT_UNPOISON(c.bytes, c.size);
        std::free(c.bytes);
      }
    }
  }

  // A slot not in use, its bytes undefined. Under the address sanitizer a slot
  // not taken may not be touched, so a use after Give is reported.
  void* Take() {
    void* p;
    if (free_) {
      p = free_;
      VT_SLOT_UNPOISON(p, sizeof(void*));
      free_ = *static_cast<void**>(p);
    } else {
      if (next_ == end_) NewChunk();
      p = next_;
      next_ += size_;
    }
    VT_SLOT_UNPOISON(p, size_);
    return p;
  }
  void Give(void* slot) {
    *static_cast<void**>(slot) = free_;
    free_ = slot;
    VT_SLOT_POISON(slot, size_);
  }

 private:
  static constexpr size_t kAlign = alignof(std::max_align_t);
  static constexpr size_t kHeapChunksUpTo = slotchunks::kBytes / 8;

  void NewChunk() {
    chunks_.reserve(chunks_.size() + 1);
    size_t bytes = size_ * chunkSlots_;
    char* c;
    // Doubling from a few slots in heap blocks, so a small owner (the object
    // library) wastes little; past a few dozen KiB whole chunks of the store,
    // which a document being read finds paged in ahead.
    const bool shared = bytes >= kHeapChunksUpTo && size_ <= slotchunks::kBytes / 64;
    if (shared) {
      c = static_cast<char*>(slotchunks::Take());
      bytes = slotchunks::kBytes / size_ * size_;
    } else {
      c = static_cast<char*>(std::malloc(bytes));
      if (!c) throw std::bad_alloc();
      if (bytes < slotchunks::kBytes) chunkSlots_ *= 2;
    }
    VT_SLOT_POISON(c, bytes);
    chunks_.push_back({c, bytes, shared});
    next_ = c;
    end_ = c + bytes;
  }

  size_t size_;
  char* next_ = nullptr;
  char* end_ = nullptr;
  void* free_ = nullptr;
  struct Chunk {
    char* bytes;
    size_t size;
    bool shared;  // from the store
  };

  size_t chunkSlots_ = 8;
  std::vector<Chunk> chunks_;
};

// A pool of slots for one type: Make builds an object in a slot, Destroy ends
// it and gives the slot back.
template <class T>
class SlotPoolOf {
  static_assert(alignof(T) <= alignof(std::max_align_t));

 public:
  template <class... Args>
  T* Make(Args&&... args) {
    void* at = slots_.Take();
    try {
      return ::new (at) T(std::forward<Args>(args)...);
    } catch (...) {
      slots_.Give(at);
      throw;
    }
  }
  void Destroy(T* item) {
    item->~T();
    slots_.Give(item);
  }

 private:
  SlotPool slots_{sizeof(T), alignof(T) < alignof(void*) ? alignof(void*) : alignof(T)};
};
