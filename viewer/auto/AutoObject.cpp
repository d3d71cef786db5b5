/*
 * Holds the process-wide pair of lock hooks that AutoObjectLock copies at construction.
 */
#include "viewer/auto/AutoObject.h"

namespace velmora {
namespace {

AutoObjectLocks g_locks;

}  // namespace

void SetAutoObjectLocks(AutoObjectLocks hooks) { g_locks = hooks; }
AutoObjectLocks AutoObjectLockHooks() { return g_locks; }

}  // namespace velmora
