#include "platform/live/LiveHandle.h"

#include <memory>
#include <mutex>
#include <vector>

namespace live {
namespace {

struct Entry {
  void* object = nullptr;
  Kind kind = kinds::None;
};

// Handles are handed out in rising order and objects of one document die
// together, so the table is a directory of fixed pages of entries indexed by
// the handle itself: registering is a store, a page goes once every handle on
// it has been made and released, and the directory keeps one pointer per page
// of handles ever made.
constexpr uint32_t kPageBits = 12;
constexpr uint32_t kPageSize = 1u << kPageBits;

struct Page {
  Entry entries[kPageSize];
  uint32_t live = 0;      // entries in use
  uint32_t released = 0;  // entries made and gone again
};

// The HTTP server's threads never touch engine objects, but the table is cheap
// enough to lock, which keeps it safe if a helper thread ever resolves a handle.
struct Table {
  std::mutex lock;
  std::vector<std::unique_ptr<Page>> pages;
  uint32_t next = 1;

  Entry* find(uint32_t handle) {
    const size_t p = handle >> kPageBits;
    if (p >= pages.size() || !pages[p]) return nullptr;
    Entry& e = pages[p]->entries[handle & (kPageSize - 1)];
    return e.kind == kinds::None && !e.object ? nullptr : &e;
  }
};

Table& table() {
  static Table* t = new Table;  // outlives every static engine object
  return *t;
}

// Objects alive, with or without a handle, counted by the thread that makes or
// ends them: a document's hundreds of thousands of objects then cost a plain add
// each, not a locked one. A thread's count outlives the thread (an object may end
// on another one): an ended thread's count goes to the next new thread, so there
// are never more counts than threads alive at once; the sum is the number alive.
struct ThreadCount {
  std::atomic<int64_t> n{0};
};

struct Counts {
  std::mutex lock;
  std::vector<ThreadCount*> all;
  std::vector<ThreadCount*> idle;  // of ended threads
  std::atomic<int64_t> late{0};    // made or ended while a thread was ending
};

Counts& counts() {
  static Counts* c = new Counts;  // outlives every static engine object
  return *c;
}

thread_local ThreadCount* tCount = nullptr;
thread_local bool tEnded = false;

struct CountReturner {
  ~CountReturner() {
    tEnded = true;
    if (!tCount) return;
    Counts& all = counts();
    std::lock_guard<std::mutex> g(all.lock);
    all.idle.push_back(tCount);  // room made when it was taken
    tCount = nullptr;
  }
};
thread_local CountReturner tReturner;

[[gnu::noinline]] ThreadCount* NewCount() {
  if (tEnded) return nullptr;
  (void)&tReturner;  // its end hands the count on
  Counts& all = counts();
  std::lock_guard<std::mutex> g(all.lock);
  if (all.idle.empty()) {
    all.idle.reserve(all.all.size() + 1);
    all.all.push_back(new ThreadCount);
    tCount = all.all.back();
  } else {
    tCount = all.idle.back();
    all.idle.pop_back();
  }
  return tCount;
}

void Count(int64_t delta) {
  ThreadCount* c = tCount;
  if (!c && !(c = NewCount())) {
    counts().late.fetch_add(delta, std::memory_order_relaxed);
    return;
  }
  // Only this thread writes its count, so no locked add is needed.
  c->n.store(c->n.load(std::memory_order_relaxed) + delta, std::memory_order_relaxed);
}

}  // namespace

HandleSlot::HandleSlot() { Count(1); }

uint32_t HandleSlot::Make(Kind kind, void* object) const {
  Table& t = table();
  std::lock_guard<std::mutex> g(t.lock);
  // Another thread may have asked first.
  const uint32_t made = handle_.load(std::memory_order_relaxed);
  if (made != kUnmade) return made;
  // 0 means "no object"; after 2^32 - 2 handles the counter would wrap and reuse,
  // so it sticks at the last value and later objects share no live handle.
  if (t.next == kUnmade) {
    handle_.store(0, std::memory_order_release);
    return 0;
  }
  const uint32_t h = t.next++;
  const size_t p = h >> kPageBits;
  if (p >= t.pages.size()) t.pages.resize(p + 1);
  if (!t.pages[p]) t.pages[p] = std::make_unique<Page>();
  Page& page = *t.pages[p];
  page.entries[h & (kPageSize - 1)] = Entry{object, kind};
  ++page.live;
  handle_.store(h, std::memory_order_release);
  return h;
}

HandleSlot::~HandleSlot() {
  Count(-1);
  const uint32_t h = handle_.load(std::memory_order_acquire);
  if (h == kUnmade || h == 0) return;
  Table& t = table();
  std::lock_guard<std::mutex> g(t.lock);
  const size_t p = h >> kPageBits;
  Page& page = *t.pages[p];
  page.entries[h & (kPageSize - 1)] = Entry{};
  --page.live;
  ++page.released;
  // Handle 0 is never made, so the first page has one entry less to see go.
  const uint32_t onPage = p == 0 ? kPageSize - 1 : kPageSize;
  if (page.live == 0 && page.released == onPage) t.pages[p].reset();
}

void* resolve(uint32_t handle, Kind kind) {
  if (handle == 0) return nullptr;
  Table& t = table();
  std::lock_guard<std::mutex> g(t.lock);
  const Entry* e = t.find(handle);
  if (!e || e->kind != kind) return nullptr;
  return e->object;
}

Kind kindOf(uint32_t handle) {
  Table& t = table();
  std::lock_guard<std::mutex> g(t.lock);
  const Entry* e = t.find(handle);
  return e ? e->kind : kinds::None;
}

size_t liveCount() {
  Counts& all = counts();
  std::lock_guard<std::mutex> g(all.lock);
  int64_t n = all.late.load(std::memory_order_relaxed);
  for (const ThreadCount* c : all.all) n += c->n.load(std::memory_order_relaxed);
  return size_t(n);
}

}  // namespace live
