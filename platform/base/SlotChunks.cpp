#include "platform/base/SlotChunks.h"

#include <pthread.h>
#include <sys/mman.h>
#include <unistd.h>

#include <condition_variable>
#include <mutex>
#include <new>
#include <thread>
#include <vector>

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/asan_interface.h>
#endif

#ifndef MADV_POPULATE_WRITE
#define MADV_POPULATE_WRITE 23
#endif

namespace slotchunks {
namespace {

// A quarter of a GiB: the chunks of a large town, not every town ever opened.
constexpr size_t kDefaultKeep = size_t(256) << 20;
// Once pools have asked for this many fresh chunks (a large document being
// read), a second thread pages chunks in ahead of them, so the reading thread
// does not stop for every new page; it keeps at most kAhead chunks ready.
constexpr size_t kWarmAfter = 4;
constexpr size_t kAhead = 8;

struct Store {
  std::mutex lock;
  std::condition_variable wake;
  std::vector<void*> kept;   // given back by pools
  std::vector<void*> ready;  // fresh, paged in ahead
  size_t limit = kDefaultKeep;
  size_t fresh = 0;
  bool warmer = false;
  bool wanted = false;
};

void Unlock();
void ForgetWarmer();

// Never destroyed: pools of static objects may give chunks back during exit.
Store& TheStore() {
  static Store* s = [] {
    Store* made = new Store;
    // A child of fork has no warmer, and the lock is free in it.
    pthread_atfork([] { TheStore().lock.lock(); }, Unlock, ForgetWarmer);
    return made;
  }();
  return *s;
}

void Unlock() { TheStore().lock.unlock(); }
void ForgetWarmer() {
  Store& s = TheStore();
  s.warmer = false;
  s.lock.unlock();
}

void* Map() {
  void* c = ::mmap(nullptr, kBytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  return c == MAP_FAILED ? nullptr : c;
}

void Unmap(void* chunk) noexcept {
#if defined(__SANITIZE_ADDRESS__)
  ASAN_UNPOISON_MEMORY_REGION(chunk, kBytes);
#endif
  ::munmap(chunk, kBytes);
}

void PageIn(void* chunk) {
  if (::madvise(chunk, kBytes, MADV_POPULATE_WRITE) == 0) return;
  const size_t page = size_t(::sysconf(_SC_PAGESIZE));
  for (size_t at = 0; at < kBytes; at += page) static_cast<volatile char*>(chunk)[at] = 0;
}

void Warm() {
  Store& s = TheStore();
  std::unique_lock<std::mutex> g(s.lock);
  for (;;) {
    s.wake.wait(g, [&] { return s.wanted; });
    while (s.ready.size() < kAhead) {
      g.unlock();
      void* c = Map();
      if (c) PageIn(c);
      g.lock();
      if (!c) break;
      s.ready.push_back(c);
    }
    s.wanted = false;
  }
}

// Called with the lock held.
void WantMore(Store& s) {
  s.wanted = true;
  if (!s.warmer) {
    try {
      std::thread(Warm).detach();
      s.warmer = true;
    } catch (...) {
      return;
    }
  }
  s.wake.notify_one();
}

}  // namespace

void* Take() {
  Store& s = TheStore();
  {
    std::lock_guard<std::mutex> g(s.lock);
    if (!s.kept.empty()) {
      void* c = s.kept.back();
      s.kept.pop_back();
#if defined(__SANITIZE_ADDRESS__)
      ASAN_UNPOISON_MEMORY_REGION(c, kBytes);
#endif
      return c;
    }
    if (!s.ready.empty()) {
      void* c = s.ready.back();
      s.ready.pop_back();
      WantMore(s);
      return c;
    }
    if (++s.fresh >= kWarmAfter) WantMore(s);
  }
  void* c = Map();
  if (!c) throw std::bad_alloc();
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
