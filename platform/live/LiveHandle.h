#pragma once
// Live-object handles: outside code (automation wrappers, editor windows, timers)
// keeps a 32-bit handle instead of a pointer and resolves it before each use.
// Handles are never reused, so a handle whose object is gone resolves to null.
// The table is one per process (the shared platform_core library), so a handle
// made in the control library's module resolves in its host and back.
#include <atomic>
#include <cstddef>
#include <cstdint>

namespace live {

using Kind = uint16_t;

// Kinds of the engine objects; the numbers never change once used.
namespace kinds {
constexpr Kind None = 0;
constexpr Kind Document = 1;
constexpr Kind Pages = 2;
constexpr Kind Page = 3;
constexpr Kind Layer = 4;
constexpr Kind MapObject = 5;
constexpr Kind Marks = 6;
constexpr Kind Mark = 7;
constexpr Kind CommLevels = 8;
constexpr Kind CommLevel = 9;
constexpr Kind CommLine = 10;
constexpr Kind CommNode = 11;
constexpr Kind CommStatus = 12;
constexpr Kind Params = 13;
constexpr Kind Param = 14;
constexpr Kind ObjectParam = 15;
constexpr Kind ScriptData = 16;
constexpr Kind Menus = 17;
constexpr Kind Menu = 18;
constexpr Kind MenuItem = 19;
constexpr Kind Functions = 20;
constexpr Kind Function = 21;
constexpr Kind Forms = 22;
constexpr Kind Form = 23;
// Device contexts lent to Draw members by number (platform side, apart from
// the engine's kinds).
constexpr Kind DeviceContext = 64;
}  // namespace kinds

// The number of one object while it lives, made the first time it is asked
// for, so the many objects nobody hands out (a loaded document's) cost no entry
// in the table. The owner names its kind and itself when it asks, so the slot
// is only the number: objects made by the hundred thousand keep it. It is not
// copied, so a number always names the object it was made for.
class HandleSlot {
 public:
  HandleSlot();
  HandleSlot(const HandleSlot&) = delete;
  HandleSlot& operator=(const HandleSlot&) = delete;
  ~HandleSlot();

  uint32_t get(Kind kind, void* object) const {
    const uint32_t h = handle_.load(std::memory_order_acquire);
    return h != kUnmade ? h : Make(kind, object);
  }

 private:
  static constexpr uint32_t kUnmade = 0xFFFFFFFFu;  // never a handle
  uint32_t Make(Kind kind, void* object) const;

  mutable std::atomic<uint32_t> handle_{kUnmade};
};

// Member of every engine object that can be handed out: a slot that knows its
// object and kind.
class LiveHandle {
 public:
  LiveHandle(Kind kind, void* object) : kind_(kind), object_(object) {}
  LiveHandle(const LiveHandle&) = delete;
  LiveHandle& operator=(const LiveHandle&) = delete;

  uint32_t handle() const { return slot_.get(kind_, object_); }
  Kind kind() const { return kind_; }

 private:
  HandleSlot slot_;
  Kind kind_;
  void* object_;
};

// The object registered under the handle with this kind, or null.
void* resolve(uint32_t handle, Kind kind);

// Convenience for classes that declare `static constexpr live::Kind kLiveKind`.
template <class T>
T* resolve(uint32_t handle) {
  return static_cast<T*>(resolve(handle, T::kLiveKind));
}

// Kind of a live handle, kinds::None when it is gone or was never made.
Kind kindOf(uint32_t handle);

// Number of live objects (for tests and leak checks).
size_t liveCount();

}  // namespace live
