#pragma once
// Deterministic damage sweeps over a valid fixture: every reader must finish on
// every damaged copy without crashing, hanging or reading outside its buffer
// (the sanitizer build checks the last part).
#include <cstdint>
#include <functional>
#include <vector>

#include "platform/io/File.h"

// Calls `read` on every prefix of the bytes, from empty to one byte short.
void SweepTruncations(const std::vector<uint8_t>& bytes, const std::function<void(io::File&)>& read);

// Calls `read` on copies where each u32 at every byte offset is overwritten by
// hostile values (0, 1, 0x7FFFFFF8, 0xFFFFFFF8, 0xFFFFFFFF, the value + 1 and - 1),
// and where each single byte is flipped.
void SweepCorruptions(const std::vector<uint8_t>& bytes, const std::function<void(io::File&)>& read);
