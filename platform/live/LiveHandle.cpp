#include "platform/live/LiveHandle.h"

#include <mutex>
#include <unordered_map>

namespace live {
namespace {

struct Entry {
  void* object;
  Kind kind;
};

// The HTTP server's threads never touch engine objects, but the table is cheap
// enough to lock, which keeps it safe if a helper thread ever resolves a handle.
struct Table {
  std::mutex lock;
  std::unordered_map<uint32_t, Entry> entries;
  uint32_t next = 1;
};

Table& table() {
  static Table* t = new Table;  // outlives every static engine object
  return *t;
}

}  // namespace

LiveHandle::LiveHandle(Kind kind, void* object) : kind_(kind) {
  Table& t = table();
  std::lock_guard<std::mutex> g(t.lock);
  handle_ = t.next;
  // 0 means "no object"; after 2^32 - 1 objects the counter would wrap and reuse,
  // so it sticks at the last value and new objects share no live handle.
  if (t.next != 0xFFFFFFFFu) {
    ++t.next;
    t.entries.emplace(handle_, Entry{object, kind});
  } else {
    handle_ = 0;
  }
}

LiveHandle::~LiveHandle() {
  if (handle_ == 0) return;
  Table& t = table();
  std::lock_guard<std::mutex> g(t.lock);
  t.entries.erase(handle_);
}

void* resolve(uint32_t handle, Kind kind) {
  if (handle == 0) return nullptr;
  Table& t = table();
  std::lock_guard<std::mutex> g(t.lock);
  auto it = t.entries.find(handle);
  if (it == t.entries.end() || it->second.kind != kind) return nullptr;
  return it->second.object;
}

Kind kindOf(uint32_t handle) {
  Table& t = table();
  std::lock_guard<std::mutex> g(t.lock);
  auto it = t.entries.find(handle);
  return it == t.entries.end() ? kinds::None : it->second.kind;
}

size_t liveCount() {
  Table& t = table();
  std::lock_guard<std::mutex> g(t.lock);
  return t.entries.size();
}

}  // namespace live
