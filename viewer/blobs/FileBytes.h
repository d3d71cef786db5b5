#pragma once
// Reading a whole file for a blob item, bounded: regular files only (a FIFO,
// a device or a folder is refused without blocking), at most a size limit,
// and not while another opener holds it locked or open for writing.
#include <cstddef>
#include <optional>
#include <string>

namespace velmora {

constexpr size_t kMaxBlobFileBytes = size_t(256) << 20;

// The file's bytes, nothing when it cannot be read whole.
std::optional<std::string> ReadBlobFile(const std::string& path, size_t limit = kMaxBlobFileBytes);

}  // namespace velmora
