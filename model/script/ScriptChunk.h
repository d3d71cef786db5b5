#pragma once
// Pieces every section of the script part shares: counted texts (u32 byte
// count, then the bytes, no terminating zero), u32 counts and bounded runs of
// child sections.
#include <cstddef>
#include <cstdint>
#include <string>

#include "model/file/Section.h"

namespace script {

// The text as stored; a count past the section's end takes what remains.
std::string ReadCountedText(ChunkReader& r);
// Throws std::length_error for a text that does not fit a u32 count.
void WriteCountedText(ChunkWriter& w, const std::string& s);
// Throws std::length_error for a list that does not fit a u32 count.
void WriteCount(ChunkWriter& w, size_t n);

// Reads up to `count` child sections from the current position. `readOne(at)`
// appends a new child, reads it at `at` and returns its reader's result. The
// run ends early where no further section head fits, or where a child fails or
// does not move forward, so a hostile count costs at most one element per
// eight bytes of the section.
// In a section that overran its bounds the run also ends at the first child
// whose tag `accepts` refuses (ChunkReader::TakesChild).
template <class Accepts, class ReadOne>
void ReadRun(ChunkReader& r, uint64_t count, Accepts&& accepts, ReadOne&& readOne) {
  uint64_t at = r.Pos();
  for (uint64_t i = 0; i < count; ++i) {
    if (at >= r.End() || r.End() - at < 8) {
      r.Corrupt("fewer sections than counted");
      return;
    }
    if (!r.TakesChild(at, accepts)) return;
    if (!r.Advance(at, readOne(static_cast<int64_t>(at)))) return;
  }
}

}  // namespace script
