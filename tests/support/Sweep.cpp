/*
 * Hands the reader a new file over its own copy for each damage, so no call can affect the next.
 */
#include "tests/support/Sweep.h"

#include "tests/support/Bytes.h"

void SweepTruncations(const std::vector<uint8_t>& bytes, const std::function<void(io::File&)>& read) {
  for (size_t n = 0; n < bytes.size(); ++n) {
    io::File f(std::vector<uint8_t>(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(n)));
    read(f);
  }
}

void SweepCorruptions(const std::vector<uint8_t>& bytes, const std::function<void(io::File&)>& read) {
  // Windows overlap, since fields may start at any offset. Ten bytes give offsets 0 to 6, 49
  // calls; under four bytes, this loop makes none.
  for (size_t at = 0; at + 4 <= bytes.size(); ++at) {
    uint32_t old = ReadU32(bytes, at);
    const uint32_t values[] = {0u, 1u, 0x7FFFFFF8u, 0xFFFFFFF8u, 0xFFFFFFFFu, old + 1, old - 1};
    for (uint32_t v : values) {
      std::vector<uint8_t> copy = bytes;
      PutU32(copy, at, v);
      io::File f(std::move(copy));
      read(f);
    }
  }
  for (size_t at = 0; at < bytes.size(); ++at) {
    std::vector<uint8_t> copy = bytes;
    copy[at] ^= 0xFF;
    io::File f(std::move(copy));
    read(f);
  }
}
