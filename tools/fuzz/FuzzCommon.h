#pragma once
// Shared by the harnesses: a reader must finish on any input, and what it read
// must write back and read again.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/io/File.h"

inline io::File FuzzFile(const uint8_t* data, size_t size) {
  return io::File(std::vector<uint8_t>(data, data + size));
}

// Writes with `write`, reads the result back with `read`; the second read of a
// file we wrote ourselves must succeed.
template <class W, class R>
void FuzzRoundTrip(W write, R read) {
  io::File out;
  int64_t n = write(out);
  if (n <= 0) __builtin_trap();
  io::File back(out.Bytes());
  if (read(back) != n) __builtin_trap();
}
