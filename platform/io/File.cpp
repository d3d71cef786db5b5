#include "platform/io/File.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <stdexcept>
#include <system_error>

namespace io {

namespace {

constexpr size_t kWindow = size_t(256) << 10;

// A regular file opened for reading, or -1. Non-blocking so a named pipe is
// refused instead of waiting for a writer; it changes nothing for a regular file.
int OpenRegular(const std::string& path, struct stat& st) {
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return -1;
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    return -1;
  }
  return fd;
}

// Up to n bytes at the offset; fewer only at the end of the file or on an error.
size_t ReadAt(int fd, uint8_t* to, size_t n, uint64_t at) {
  size_t done = 0;
  while (done < n) {
    const ssize_t got = ::pread(fd, to + done, n - done, off_t(at + done));
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) break;
    done += size_t(got);
  }
  return done;
}

}  // namespace

std::optional<File> File::OpenRead(const std::string& path) {
  struct stat st;
  int fd = OpenRegular(path, st);
  if (fd < 0) return std::nullopt;
  std::vector<uint8_t> bytes;
  try {
    bytes.resize(static_cast<size_t>(st.st_size));
  } catch (...) {
    ::close(fd);
    return std::nullopt;
  }
  // A file that shrank while read is taken as far as it went.
  bytes.resize(ReadAt(fd, bytes.data(), bytes.size(), 0));
  ::close(fd);
  return File(std::move(bytes));
}

struct File::Source {
  explicit Source(int f) : fd(f) {}
  Source(const Source&) = delete;
  Source& operator=(const Source&) = delete;
  ~Source() { ::close(fd); }
  int fd;
};

std::optional<File> File::OpenWindowed(const std::string& path) {
  struct stat st;
  int fd = OpenRegular(path, st);
  if (fd < 0) return std::nullopt;
  File f;
  f.source_ = std::make_shared<Source>(fd);
  f.sourceSize_ = uint64_t(st.st_size);
  return f;
}

bool File::Fill(uint64_t at) const {
  if (at >= sourceSize_) return false;
  base_ = at & ~uint64_t(4095);
  data_.resize(kWindow);
  const size_t want = size_t(std::min<uint64_t>(kWindow, sourceSize_ - base_));
  const size_t got = ReadAt(source_->fd, data_.data(), want, base_);
  data_.resize(got);
  // A file cut short while it is read ends where its bytes end.
  if (got < want) sourceSize_ = base_ + got;
  return at - base_ < data_.size();
}

size_t File::ReadPart(void* buf, size_t n) {
  const uint64_t end = std::min<uint64_t>(limit_, Size());
  if (pos_ >= end || n == 0) return 0;
  const size_t take = static_cast<size_t>(std::min<uint64_t>(n, end - pos_));
  uint8_t* out = static_cast<uint8_t*>(buf);
  if (sink_ >= 0) return 0;
  if (!source_) {
    std::memcpy(out, data_.data() + pos_, take);
    pos_ += take;
    return take;
  }
  size_t done = 0;
  while (done < take) {
    if (pos_ >= base_ && pos_ - base_ < data_.size()) {
      const size_t k = std::min<size_t>(take - done, size_t(data_.size() - (pos_ - base_)));
      std::memcpy(out + done, data_.data() + (pos_ - base_), k);
      done += k;
      pos_ += k;
    } else if (take - done >= kWindow) {
      // A long run goes straight to the caller.
      const size_t want = take - done;
      const size_t got = ReadAt(source_->fd, out + done, want, pos_);
      done += got;
      pos_ += got;
      if (got < want) break;
    } else if (!Fill(pos_)) {
      break;
    }
  }
  return done;
}

const uint8_t* File::PeekWindowed(uint64_t n) {
  const uint64_t end = std::min<uint64_t>(limit_, Size());
  if (n == 0 || n > kWindow / 2 || pos_ >= end || end - pos_ < n) return nullptr;
  if (!Fill(pos_)) return nullptr;
  return Inside(n);
}

void File::ReadWhole() const {
  std::vector<uint8_t> bytes(static_cast<size_t>(sourceSize_));
  bytes.resize(ReadAt(source_->fd, bytes.data(), bytes.size(), 0));
  data_ = std::move(bytes);
  base_ = 0;
  source_.reset();
  sourceSize_ = 0;
}

namespace {

// A large buffer is filled once from start to end: in huge pages it costs a
// few hundred page faults instead of one per 4 KiB.
void PreferHugePages(void* p, size_t n) {
  constexpr uintptr_t kHuge = uintptr_t(2) << 20;
  if (n < 4 * kHuge) return;
  const uintptr_t from = (reinterpret_cast<uintptr_t>(p) + kHuge - 1) & ~(kHuge - 1);
  const uintptr_t to = (reinterpret_cast<uintptr_t>(p) + n) & ~(kHuge - 1);
  if (to > from) ::madvise(reinterpret_cast<void*>(from), to - from, MADV_HUGEPAGE);
}

}  // namespace

void File::Reserve(size_t n) {
  if (n <= data_.capacity()) return;
  data_.reserve(n);
  PreferHugePages(data_.data(), data_.capacity());
}

void File::Truncate(uint64_t n) {
  if (source_) ReadWhole();
  if (n >= Size()) return;
  if (sink_ < 0) {
    data_.resize(size_t(n));
    return;
  }
  if (n >= base_) {
    outFill_ = size_t(n - base_);
    return;
  }
  // Cut among the bytes already out.
  outFill_ = 0;
  base_ = n;
  if (sinkSize_ > n) {
    if (!sinkFailed_ && ::ftruncate(sink_, off_t(n)) != 0) sinkFailed_ = true;
    sinkSize_ = n;
  }
}

void File::StreamTo(int fd, size_t buffer) {
  if (source_) ReadWhole();
  out_.assign(std::max<size_t>(buffer, 1), 0);
  outFill_ = 0;
  data_ = {};
  base_ = 0;
  pos_ = 0;
  sink_ = fd;
  sinkSize_ = 0;
  sinkFailed_ = false;
}

bool File::EndStream() {
  if (sink_ < 0) return false;
  try {
    Drain();
    // Bytes written past the end leave a hole the file's length closes.
    if (!sinkFailed_ && sinkSize_ < base_) {
      if (::ftruncate(sink_, off_t(base_)) != 0) sinkFailed_ = true;
      sinkSize_ = base_;
    }
  } catch (...) {
  }
  return !sinkFailed_;
}

void File::PutAt(const uint8_t* p, size_t n, uint64_t at) {
  if (sinkFailed_) throw std::system_error(EIO, std::generic_category(), "file write failed before");
  while (n > 0) {
    const ssize_t w = ::pwrite(sink_, p, n, off_t(at));
    if (w < 0 && errno == EINTR) continue;
    if (w <= 0) {
      sinkFailed_ = true;
      throw std::system_error(w < 0 ? errno : ENOSPC, std::generic_category(), "file write failed");
    }
    p += w;
    n -= size_t(w);
    at += uint64_t(w);
    sinkSize_ = std::max(sinkSize_, at);
  }
}

void File::Drain() {
  if (outFill_ == 0) return;
  PutAt(out_.data(), outFill_, base_);
  base_ += outFill_;
  outFill_ = 0;
}

void File::WriteStreamed(const uint8_t* p, size_t n) {
  if (sinkFailed_) throw std::system_error(EIO, std::generic_category(), "file write failed before");
  const size_t room = out_.size();
  while (n > 0) {
    if (pos_ < base_) {
      // Already out: a length patched after its section's bytes, or a section
      // written over what a failed one left.
      const size_t k = size_t(std::min<uint64_t>(n, base_ - pos_));
      PutAt(p, k, pos_);
      p += k;
      n -= k;
      pos_ += k;
      continue;
    }
    const uint64_t off = pos_ - base_;
    if (off >= room) {
      Drain();
      // Past the end and the buffer: what lies between stays a hole of zeros.
      if (pos_ - base_ >= room) base_ = pos_;
      continue;
    }
    if (outFill_ == 0 && off == 0 && n >= room) {
      // A long run goes straight to the file.
      PutAt(p, n, pos_);
      base_ = pos_ = pos_ + n;
      return;
    }
    // Zeros up to the position, then the bytes over and after what is there.
    if (off > outFill_) std::memset(out_.data() + outFill_, 0, size_t(off) - outFill_);
    const size_t k = std::min<size_t>(n, room - size_t(off));
    std::memcpy(out_.data() + off, p, k);
    outFill_ = std::max(outFill_, size_t(off) + k);
    p += k;
    n -= k;
    pos_ += k;
  }
}

void File::WriteAt(const void* buf, size_t n) {
  if (n == 0) return;
  if (pos_ > data_.max_size() - n) throw std::length_error("file too large");
  if (sink_ >= 0) {
    WriteStreamed(static_cast<const uint8_t*>(buf), n);
    return;
  }
  const uint64_t end = pos_ + n;
  // Grows by doubling, so a file written field by field is moved a few times only.
  if (end > data_.capacity()) Reserve(std::max<size_t>(size_t(end), data_.capacity() * 2));
  if (pos_ > data_.size()) data_.resize(size_t(pos_));
  const uint8_t* p = static_cast<const uint8_t*>(buf);
  const size_t inside = size_t(std::min<uint64_t>(n, data_.size() - pos_));
  std::memcpy(data_.data() + pos_, p, inside);
  data_.insert(data_.end(), p + inside, p + n);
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

std::string DirOf(const std::string& path) {
  const size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

std::string NameOf(const std::string& path) {
  const size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// The file a save writes: the path itself, or what its chain of symbolic links
// names (which need not exist yet). Empty for a loop or a broken name.
std::string ResolveLinks(std::string path) {
  for (int hops = 0; hops < 40; ++hops) {
    struct stat st;
    if (::lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return path;
    std::vector<char> buf(size_t(st.st_size > 0 ? st.st_size : 255) + 1);
    for (;;) {
      ssize_t n = ::readlink(path.c_str(), buf.data(), buf.size());
      if (n < 0) return {};
      if (size_t(n) < buf.size()) {
        std::string to(buf.data(), size_t(n));
        path = (!to.empty() && to[0] == '/') ? to : DirOf(path) + "/" + to;
        break;
      }
      buf.resize(buf.size() * 2);
    }
  }
  return {};
}

constexpr const char* kTempMark = ".vtsave-";
constexpr size_t kTempRandom = 6;  // the XXXXXX of mkstemp

// Temporaries of this target left by saves that were killed. One that a save
// still holds (its lock) is left alone, and so is one made in the last few
// seconds: a save locks its temporary right after making it.
void RemoveStaleTemporaries(const std::string& dir, const std::string& name) {
  const std::string prefix = "." + name + kTempMark;
  DIR* d = ::opendir(dir.c_str());
  if (!d) return;
  const time_t now = ::time(nullptr);
  const uid_t me = ::geteuid();
  while (const dirent* e = ::readdir(d)) {
    const std::string entry = e->d_name;
    if (entry.size() != prefix.size() + kTempRandom || entry.compare(0, prefix.size(), prefix) != 0) continue;
    const std::string path = dir + "/" + entry;
    int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) continue;
    struct stat st;
    const bool candidate = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && (me == 0 || st.st_uid == me) &&
                           now - st.st_mtime >= kStaleTemporaryAge;
    if (candidate && ::flock(fd, LOCK_EX | LOCK_NB) == 0) {
      // Still the file we looked at: then it is ours to remove.
      struct stat again;
      if (::lstat(path.c_str(), &again) == 0 && again.st_ino == st.st_ino && again.st_dev == st.st_dev)
        ::unlink(path.c_str());
    }
    ::close(fd);
  }
  ::closedir(d);
}

}  // namespace

std::string TemporaryPrefix(const std::string& target) { return "." + NameOf(target) + kTempMark; }

AtomicReplacement::~AtomicReplacement() { Abandon(); }

void AtomicReplacement::Abandon() {
  if (fd_ < 0) return;
  ::unlink(temp_.c_str());
  ::close(fd_);
  fd_ = -1;
}

bool AtomicReplacement::Open(const std::string& path) {
  Abandon();
  // Through a symbolic link the file it names is replaced; the link stays.
  const std::string target = ResolveLinks(path);
  if (target.empty() || NameOf(target).empty()) return false;
  struct stat old;
  const bool exists = ::stat(target.c_str(), &old) == 0;
  if (exists && !S_ISREG(old.st_mode)) return false;
  const std::string dir = DirOf(target);
  RemoveStaleTemporaries(dir, NameOf(target));

  std::string tmpl = dir + "/" + TemporaryPrefix(target) + "XXXXXX";
  std::vector<char> name(tmpl.begin(), tmpl.end());
  name.push_back('\0');
  int fd = ::mkstemp(name.data());
  if (fd < 0) return false;
  // Held until the rename, so a save beside this one never takes it for stale.
  ::flock(fd, LOCK_EX);
  bool ok = true;
  if (exists) {
    // The owner where the process may (root, or a group it belongs to), then
    // the mode, which a change of owner may have cut.
    if (old.st_uid != ::geteuid() || old.st_gid != ::getegid()) {
      if (::fchown(fd, old.st_uid, old.st_gid) != 0) (void)!::fchown(fd, uid_t(-1), old.st_gid);
    }
    ok = ::fchmod(fd, old.st_mode & 07777) == 0;
  } else {
    // mkstemp makes the file private; a new document gets the usual mode.
    mode_t mask = ::umask(0);
    ::umask(mask);
    ok = ::fchmod(fd, 0666 & ~mask) == 0;
  }
  if (!ok) {
    ::unlink(name.data());
    ::close(fd);
    return false;
  }
  target_ = target;
  dir_ = dir;
  temp_ = name.data();
  fd_ = fd;
  return true;
}

bool AtomicReplacement::Commit() {
  if (fd_ < 0) return false;
  if (::fsync(fd_) != 0 || ::rename(temp_.c_str(), target_.c_str()) != 0) {
    Abandon();
    return false;
  }
  // Flushed and renamed already: a failing close loses nothing.
  ::close(fd_);
  fd_ = -1;
  // The rename itself reaches the disk with the folder.
  int dfd = ::open(dir_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dfd >= 0) {
    ::fsync(dfd);
    ::close(dfd);
  }
  return true;
}

bool SaveAtomic(const std::string& path, const std::vector<uint8_t>& bytes) {
  AtomicReplacement out;
  return out.Open(path) && writeAll(out.Fd(), bytes.data(), bytes.size()) && out.Commit();
}

}  // namespace io
