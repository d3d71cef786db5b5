#pragma once
// The embedded engine keeps its lock tables in a folder named by FIREBIRD_LOCK.
// The shared default (/tmp/firebird) mixes users, so each user gets a folder
// of their own, made 0700, before the engine starts.
#include <string>

namespace db {

// Once per process, before the first attach: when FIREBIRD_LOCK is unset,
// sets it to "<runtime folder>/velmora-firebird" (XDG_RUNTIME_DIR, else
// XDG_CACHE_HOME or ~/.cache). Returns the folder in force, "" when none
// could be made (the engine then keeps its own default).
std::string PrepareLockFolder();

// Makes `path` a folder owned by this user with mode 0700, refusing a symlink
// or another user's folder. False with a reason.
bool MakePrivateFolder(const std::string& path, std::string* error);

}  // namespace db
