/*
 * Settles once per process which per-user folder the engine uses for its lock tables.
 * PrepareLockFolder picks a base folder from the environment and passes the full path to
 * MakePrivateFolder, which creates it and checks what it finds there. FIREBIRD_LOCK is set only
 * after that succeeds.
 */
#include "platform/db/Embedded.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <mutex>

namespace db {

bool MakePrivateFolder(const std::string& path, std::string* error) {
  auto fail = [&](const std::string& why) {
    if (error) *error = why;
    return false;
  };
  if (path.empty()) return fail("no folder");
  // Parents as usual, the folder itself private.
  for (size_t at = path.find('/', 1); at != std::string::npos; at = path.find('/', at + 1)) {
    // For "/a/b/c" the loop makes "/a" and "/a/b" and leaves the last part to the mkdir below.
    std::string parent = path.substr(0, at);
    if (::mkdir(parent.c_str(), 0700) != 0 && errno != EEXIST) return fail(parent + ": " + std::strerror(errno));
  }
  if (::mkdir(path.c_str(), 0700) != 0 && errno != EEXIST) return fail(path + ": " + std::strerror(errno));
  struct stat st {};
  // EEXIST above says nothing of what sits at the path. lstat does not follow a link, so a symlink
  // fails the folder test.
  if (::lstat(path.c_str(), &st) != 0) return fail(path + ": " + std::strerror(errno));
  if (!S_ISDIR(st.st_mode)) return fail(path + ": not a folder");
  if (st.st_uid != ::geteuid()) return fail(path + ": owned by another user");
  if ((st.st_mode & 0777) != 0700 && ::chmod(path.c_str(), 0700) != 0)
    return fail(path + ": " + std::strerror(errno));
  return true;
}

std::string PrepareLockFolder() {
  static std::once_flag once;
  static std::string folder;
  // The first result stands for the process: later calls return the same string, even an empty
  // one.
  std::call_once(once, [] {
    if (const char* set = std::getenv("FIREBIRD_LOCK"); set && *set) {
      folder = set;
      return;
    }
    std::string base;
    if (const char* run = std::getenv("XDG_RUNTIME_DIR"); run && *run && ::access(run, W_OK) == 0) {
      base = run;
    } else if (const char* cache = std::getenv("XDG_CACHE_HOME"); cache && *cache) {
      base = cache;
    } else if (const char* home = std::getenv("HOME"); home && *home) {
      base = std::string(home) + "/.cache";
    } else {
      return;
    }
    std::string path = base + "/velmora-firebird";
    if (!MakePrivateFolder(path, nullptr)) return;
    ::setenv("FIREBIRD_LOCK", path.c_str(), 1);
    folder = path;
  });
  return folder;
}

}  // namespace db
