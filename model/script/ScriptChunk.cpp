/*
 * Writes and reads the u32 counts and length-prefixed texts that script sections are built from.
 */
#include "model/script/ScriptChunk.h"

#include <stdexcept>

namespace script {

std::string ReadCountedText(ChunkReader& r) {
  uint32_t n = r.U32();
  return r.Text(n);
}

void WriteCount(ChunkWriter& w, size_t n) {
  // Without this check the cast would drop the high bits, and a count of 0x100000000 would be
  // stored as 0.
  if (n > 0xFFFFFFFFull) throw std::length_error("count does not fit a section");
  w.U32(static_cast<uint32_t>(n));
}

void WriteCountedText(ChunkWriter& w, const std::string& s) {
  WriteCount(w, s.size());
  w.Bytes(s.data(), s.size());
}

}  // namespace script
