#pragma once
// Room for the lines or nodes of a level list, in blocks of many: making one
// takes the next free place, destroying one gives its place back, and the
// blocks go all at once with the list. Those made one after another (a file
// read) lie one after another.
#include <algorithm>
#include <cstddef>
#include <memory>
#include <new>
#include <utility>
#include <vector>

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/asan_interface.h>
#define VT_POOL_POISON(at, size) __asan_poison_memory_region((at), (size))
#define VT_POOL_UNPOISON(at, size) __asan_unpoison_memory_region((at), (size))
#else
#define VT_POOL_POISON(at, size) ((void)(at), (void)(size))
#define VT_POOL_UNPOISON(at, size) ((void)(at), (void)(size))
#endif

template <class T>
class TMapCommPool {
 public:
  TMapCommPool() = default;
  TMapCommPool(const TMapCommPool&) = delete;
  TMapCommPool& operator=(const TMapCommPool&) = delete;
  ~TMapCommPool() {
    for (auto& b : blocks_) VT_POOL_UNPOISON(b.places.get(), sizeof(Place) * b.size);
  }

  template <class... Args>
  T* Make(Args&&... args) {
    void* at = Take();
    try {
      return ::new (at) T(std::forward<Args>(args)...);
    } catch (...) {
      Give(at);
      throw;
    }
  }
  void Destroy(T* item) {
    item->~T();
    Give(item);
  }

 private:
  union Place {
    Place* next;
    alignas(T) std::byte item[sizeof(T)];
  };
  // Blocks grow from a few places (a small list stays small) to about 64 KB.
  static constexpr size_t kFirst = 8;
  static constexpr size_t kLargest = 65536 / sizeof(Place) + 1;
  struct Block {
    std::unique_ptr<Place[]> places;
    size_t size;
  };

  void* Take() {
    Place* p = free_;
    if (p) {
      free_ = p->next;
    } else {
      if (blocks_.empty() || used_ == blocks_.back().size) {
        const size_t size = blocks_.empty() ? kFirst : std::min(kLargest, blocks_.back().size * 2);
        blocks_.push_back({std::make_unique_for_overwrite<Place[]>(size), size});
        used_ = 0;
        // Places not yet handed out, and those given back, are off limits.
        VT_POOL_POISON(blocks_.back().places.get(), sizeof(Place) * size);
      }
      p = &blocks_.back().places[used_++];
    }
    VT_POOL_UNPOISON(p, sizeof(Place));
    return p;
  }
  void Give(void* at) {
    Place* p = static_cast<Place*>(at);
    p->next = free_;
    free_ = p;
    VT_POOL_POISON(reinterpret_cast<std::byte*>(p) + sizeof(Place*), sizeof(Place) - sizeof(Place*));
  }

  std::vector<Block> blocks_;
  size_t used_ = 0;
  Place* free_ = nullptr;
};
