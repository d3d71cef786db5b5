/*
 * Converts between UTF-16 and the engine's byte form one code unit at a time. Going out,
 * surrogates are not paired, so a lone one survives the round trip; coming back, three-byte
 * surrogates and four-byte UTF-8 both end up as UTF-16 units.
 */
#include "platform/script/Cesu8.h"

#include <cstdint>

namespace script {

std::string Utf16ToJs(std::u16string_view text) {
  std::string out;
  out.reserve(text.size());
  for (char16_t u : text) {
    if (u < 0x80) {
      out += static_cast<char>(u);
    } else if (u < 0x800) {
      out += static_cast<char>(0xC0 | (u >> 6));
      out += static_cast<char>(0x80 | (u & 0x3F));
    } else {
      // Surrogates take this branch too: D83D DE00 becomes ED A0 BD ED B8 80, six bytes instead of
      // UTF-8's four.
      out += static_cast<char>(0xE0 | (u >> 12));
      out += static_cast<char>(0x80 | ((u >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (u & 0x3F));
    }
  }
  return out;
}

std::u16string JsToUtf16(std::string_view s) {
  std::u16string out;
  out.reserve(s.size());
  size_t i = 0;
  // The bounds test makes a sequence cut off by the end of the text fail its branch instead of
  // reading past it.
  auto cont = [&](size_t at) { return at < s.size() && (static_cast<uint8_t>(s[at]) & 0xC0) == 0x80; };
  auto bits = [&](size_t at) { return static_cast<uint32_t>(static_cast<uint8_t>(s[at]) & 0x3F); };
  while (i < s.size()) {
    uint8_t b = static_cast<uint8_t>(s[i]);
    if (b < 0x80) {
      out += static_cast<char16_t>(b);
      i += 1;
    } else if ((b & 0xE0) == 0xC0 && cont(i + 1)) {
      out += static_cast<char16_t>(((b & 0x1Fu) << 6) | bits(i + 1));
      i += 2;
    } else if ((b & 0xF0) == 0xE0 && cont(i + 1) && cont(i + 2)) {
      out += static_cast<char16_t>(((b & 0x0Fu) << 12) | (bits(i + 1) << 6) | bits(i + 2));
      i += 3;
    } else if ((b & 0xF8) == 0xF0 && cont(i + 1) && cont(i + 2) && cont(i + 3)) {
      uint32_t cp = ((b & 0x07u) << 18) | (bits(i + 1) << 12) | (bits(i + 2) << 6) | bits(i + 3);
      if (cp >= 0x10000 && cp <= 0x10FFFF) {
        // F0 9F 98 80 gives 1F600, less 10000 is F600, split into D83D and DE00.
        cp -= 0x10000;
        out += static_cast<char16_t>(0xD800 | (cp >> 10));
        out += static_cast<char16_t>(0xDC00 | (cp & 0x3FF));
      } else {
        out += u'\uFFFD';
      }
      i += 4;
    } else {
      // Skips one byte only, so decoding resumes at the next: a trailing E2 82 yields two U+FFFD.
      out += u'\uFFFD';
      i += 1;
    }
  }
  return out;
}

}  // namespace script
