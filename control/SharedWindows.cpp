/*
 * Counts the map controls that use one shared window set, so each Acquire needs exactly one
 * matching Release, the last of which destroys the set and lets a later Acquire build a fresh one.
 */
#include "control/SharedWindows.h"

namespace {

struct Registry {
  SharedWindowsFactory factory;
  std::unique_ptr<TSharedWindows> windows;
  int users = 0;
};

Registry& TheRegistry() {
  static Registry registry;
  return registry;
}

}  // namespace

void SetSharedWindowsFactory(SharedWindowsFactory factory) { TheRegistry().factory = std::move(factory); }

namespace shared_windows {

TSharedWindows& Acquire(TTovVelmora* control) {
  Registry& r = TheRegistry();
  // Without a factory, or when it returns null, the base set steps in, so windows is never null
  // below.
  if (!r.windows) r.windows = r.factory ? r.factory() : nullptr;
  if (!r.windows) r.windows = std::make_unique<TSharedWindows>();
  ++r.users;
  r.windows->Attach(control);
  return *r.windows;
}

void Release(TTovVelmora* control) {
  Registry& r = TheRegistry();
  if (!r.windows) return;
  r.windows->Detach(control);
  if (--r.users > 0) return;
  r.users = 0;
  // Off the registry before it goes, so nothing reaches a half-destroyed set.
  std::unique_ptr<TSharedWindows> gone = std::move(r.windows);
  gone.reset();
}

TSharedWindows* Current() { return TheRegistry().windows.get(); }

}  // namespace shared_windows
