/*
 * Shifts each byte by its position to store script code, and back to restore it.
 */
#include "model/script/ScriptScramble.h"

namespace script {

void Scramble(uint8_t* bytes, size_t count, bool encode) {
  for (size_t i = 0; i < count; ++i) {
    // The step restarts every 256 bytes: position 255 shifts by 255, position 256 by 0.
    uint8_t step = static_cast<uint8_t>(i & 0xFF);
    // Unsigned 8-bit arithmetic wraps modulo 256 by definition.
    bytes[i] = encode ? static_cast<uint8_t>(bytes[i] + step) : static_cast<uint8_t>(bytes[i] - step);
  }
}

// The text is taken by value, so a caller that passes a named string keeps it unchanged.
std::string Scrambled(std::string text, bool encode) {
  Scramble(reinterpret_cast<uint8_t*>(text.data()), text.size(), encode);
  return text;
}

}  // namespace script
