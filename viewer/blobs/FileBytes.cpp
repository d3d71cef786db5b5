#include "viewer/blobs/FileBytes.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace velmora {
namespace {

struct Fd {
  int fd = -1;
  ~Fd() {
    if (fd >= 0) ::close(fd);
  }
};

}  // namespace

std::optional<std::string> ReadBlobFile(const std::string& path, size_t limit) {
  if (path.empty()) return std::nullopt;
  Fd f;
  // Non-blocking, so opening a FIFO without a writer does not wait.
  f.fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (f.fd < 0) return std::nullopt;
  struct stat st {};
  if (::fstat(f.fd, &st) != 0 || !S_ISREG(st.st_mode)) return std::nullopt;
  if (st.st_size < 0 || static_cast<unsigned long long>(st.st_size) > limit) return std::nullopt;
  // No sharing with other openers: a file someone holds locked, or has open
  // for writing (a read lease is refused then), is not taken half-written.
  if (::flock(f.fd, LOCK_SH | LOCK_NB) != 0) return std::nullopt;
  bool leased = ::fcntl(f.fd, F_SETLEASE, F_RDLCK) == 0;
  if (!leased && errno == EAGAIN) return std::nullopt;
  std::string bytes;
  bytes.reserve(static_cast<size_t>(st.st_size));
  char buf[65536];
  for (;;) {
    ssize_t n = ::read(f.fd, buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return std::nullopt;
    if (n == 0) break;
    if (bytes.size() + static_cast<size_t>(n) > limit) return std::nullopt;
    bytes.append(buf, static_cast<size_t>(n));
  }
  if (leased) ::fcntl(f.fd, F_SETLEASE, F_UNLCK);
  return bytes;
}

}  // namespace velmora
