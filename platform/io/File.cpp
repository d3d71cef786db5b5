#include "platform/io/File.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <stdexcept>

namespace io {

std::optional<File> File::OpenRead(const std::string& path) {
  // Non-blocking so a named pipe is refused below instead of waiting for a
  // writer; it changes nothing for a regular file.
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return std::nullopt;
  struct stat st;
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    return std::nullopt;
  }
  std::vector<uint8_t> bytes;
  try {
    bytes.resize(static_cast<size_t>(st.st_size));
  } catch (...) {
    ::close(fd);
    return std::nullopt;
  }
  size_t done = 0;
  while (done < bytes.size()) {
    ssize_t n = ::read(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;  // a file that shrank while read is taken as far as it went
    done += static_cast<size_t>(n);
  }
  ::close(fd);
  bytes.resize(done);
  return File(std::move(bytes));
}

size_t File::Read(void* buf, size_t n) {
  uint64_t end = std::min<uint64_t>(limit_, data_.size());
  if (pos_ >= end || n == 0) return 0;
  size_t take = static_cast<size_t>(std::min<uint64_t>(n, end - pos_));
  std::memcpy(buf, data_.data() + pos_, take);
  pos_ += take;
  return take;
}

void File::Write(const void* buf, size_t n) {
  if (n == 0) return;
  if (pos_ > data_.max_size() - n) throw std::length_error("file too large");
  uint64_t end = pos_ + n;
  if (end > data_.size()) data_.resize(static_cast<size_t>(end));
  std::memcpy(data_.data() + pos_, buf, n);
  pos_ = end;
}

void File::NoteCorrupt(const char* why, uint64_t at) {
  ++corruptCount_;
  if (corrupt_.size() < 32) corrupt_.push_back({why, at});
}

namespace {

bool writeAll(int fd, const uint8_t* p, size_t n) {
  while (n > 0) {
    ssize_t w = ::write(fd, p, n);
    if (w < 0 && errno == EINTR) continue;
    if (w <= 0) return false;
    p += w;
    n -= static_cast<size_t>(w);
  }
  return true;
}

}  // namespace

bool SaveAtomic(const std::string& path, const std::vector<uint8_t>& bytes) {
  std::string tmpl = path + ".tmp-XXXXXX";
  std::vector<char> name(tmpl.begin(), tmpl.end());
  name.push_back('\0');
  int fd = ::mkstemp(name.data());
  if (fd < 0) return false;
  bool ok = writeAll(fd, bytes.data(), bytes.size());
  // mkstemp makes the file private; a saved document gets the usual mode.
  if (ok) {
    mode_t mask = ::umask(0);
    ::umask(mask);
    ok = ::fchmod(fd, 0666 & ~mask) == 0;
  }
  if (ok) ok = ::fsync(fd) == 0;
  if (::close(fd) != 0) ok = false;
  if (ok) ok = ::rename(name.data(), path.c_str()) == 0;
  if (!ok) ::unlink(name.data());
  return ok;
}

}  // namespace io
