#include "platform/base/SlotChunks.h"

#include <sys/mman.h>

#include <mutex>
#include <new>
#include <vector>

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/asan_interface.h>
#endif

namespace slotchunks {
namespace {

// A quarter of a GiB: the chunks of a large town, not every town ever opened.
constexpr size_t kDefaultKeep = size_t(256) << 20;

struct Store {
  std::mutex lock;
  std::vector<void*> kept;
  size_t limit = kDefaultKeep;
};

// Never destroyed: pools of static objects may give chunks back during exit.
Store& TheStore() {
  static Store* s = new Store;
  return *s;
}

void Unmap(void* chunk) noexcept {
#if defined(__SANITIZE_ADDRESS__)
  ASAN_UNPOISON_MEMORY_REGION(chunk, kBytes);
#endif
  ::munmap(chunk, kBytes);
}

}  // namespace

void* Take() {
  Store& s = TheStore();
  {
    std::lock_guard<std::mutex> g(s.lock);
    if (!s.kept.empty()) {
      void* c = s.kept.back();
      s.kept.pop_back();
      return c;
    }
  }
  void* c = ::mmap(nullptr, kBytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (c == MAP_FAILED) throw std::bad_alloc();
  return c;
}

void Give(void* chunk) noexcept {
  if (!chunk) return;
  Store& s = TheStore();
  {
    std::lock_guard<std::mutex> g(s.lock);
    if ((s.kept.size() + 1) * kBytes <= s.limit) {
      try {
        s.kept.push_back(chunk);
#if defined(__SANITIZE_ADDRESS__)
        ASAN_POISON_MEMORY_REGION(chunk, kBytes);
#endif
        return;
      } catch (...) {
      }
    }
  }
  Unmap(chunk);
}

void SetKeepLimit(size_t bytes) noexcept {
  Store& s = TheStore();
  std::lock_guard<std::mutex> g(s.lock);
  s.limit = bytes;
  while (!s.kept.empty() && s.kept.size() * kBytes > s.limit) {
    Unmap(s.kept.back());
    s.kept.pop_back();
  }
}

size_t KeepLimit() noexcept {
  Store& s = TheStore();
  std::lock_guard<std::mutex> g(s.lock);
  return s.limit;
}

size_t Kept() noexcept {
  Store& s = TheStore();
  std::lock_guard<std::mutex> g(s.lock);
  return s.kept.size() * kBytes;
}

}  // namespace slotchunks
