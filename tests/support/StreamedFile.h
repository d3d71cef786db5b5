#pragma once
// A file streamed through a buffer of a chosen size into an unnamed file in
// memory, for comparing what it ends with against the same writes in memory.
#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <vector>

#include "platform/io/File.h"

namespace testenv {

class StreamedFile {
 public:
  explicit StreamedFile(size_t buffer) : fd_(::memfd_create("streamed", MFD_CLOEXEC)) {
    if (fd_ < 0) throw std::runtime_error("memfd_create");
    file.StreamTo(fd_, buffer);
  }
  StreamedFile(const StreamedFile&) = delete;
  StreamedFile& operator=(const StreamedFile&) = delete;
  ~StreamedFile() { ::close(fd_); }

  // Ends the stream: the bytes the file holds, or nullopt when a write failed.
  std::optional<std::vector<uint8_t>> End() {
    if (!file.EndStream()) return std::nullopt;
    const off_t size = ::lseek(fd_, 0, SEEK_END);
    std::vector<uint8_t> out(size_t(size > 0 ? size : 0));
    if (!out.empty() && ::pread(fd_, out.data(), out.size(), 0) != ssize_t(out.size())) return std::nullopt;
    return out;
  }

  io::File file;

 private:
  int fd_;
};

}  // namespace testenv
