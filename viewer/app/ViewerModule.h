#pragma once
// The viewer's module state: the lock count (automation objects and class
// factory locks alive), the main thread, the automation start, and the class
// objects of its 12 classes registered with COM for the local-server context
// and multiple use, which serve the program's own creations too.
#include <atomic>
#include <functional>
#include <thread>
#include <vector>

#include "platform/com/Runtime.h"

namespace velmora {

class TViewerModule {
 public:
  TViewerModule() = default;
  TViewerModule(const TViewerModule&) = delete;
  TViewerModule& operator=(const TViewerModule&) = delete;

  // Records the calling thread as the main thread and whether the command
  // line asked for an automation start.
  void Init(bool automation);
  std::thread::id MainThread() const { return mainThread_; }
  bool Automation() const { return automation_; }

  int32_t Lock() { return ++locks_; }
  // When the count drops to 0 in an automation start, the quit action runs
  // (the start posts a quit to the main thread's loop).
  int32_t Unlock();
  int32_t LockCount() const { return locks_.load(); }
  void SetQuitAction(std::function<void()> quit) { quit_ = std::move(quit); }
  // The last client of other programs went. A client that only took a class
  // object, or died before making one, never raised the count, so in an
  // automation start with the count at 0 the quit action runs here.
  void LastClientGone();

  // The 12 class objects, cookies kept; the first failure stops and is returned.
  com::HRESULT RegisterClassObjects();
  void RevokeClassObjects();
  bool ClassObjectsRegistered() const { return !cookies_.empty(); }

 private:
  std::atomic<int32_t> locks_{0};
  std::thread::id mainThread_;
  bool automation_ = false;
  std::function<void()> quit_;
  std::vector<uint32_t> cookies_;
};

TViewerModule& ViewerModule();

// Holds one module lock for the life of the object it is a member of.
class TViewerModuleLock {
 public:
  TViewerModuleLock() { ViewerModule().Lock(); }
  TViewerModuleLock(const TViewerModuleLock&) : TViewerModuleLock() {}
  TViewerModuleLock& operator=(const TViewerModuleLock&) { return *this; }
  ~TViewerModuleLock() { ViewerModule().Unlock(); }
};

}  // namespace velmora
