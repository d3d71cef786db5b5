/*
 * Converts a Guid to braced hexadecimal text and back, where parseGuid checks length, dashes and
 * digits before converting, so out is untouched when it returns false.
 */
#include "platform/com/Types.h"

#include <cstdio>

namespace com {

std::string toString(const Guid& g) {
  // The text takes 32 digits, 4 dashes and 2 braces, 39 bytes with the terminator.
  char buf[40];
  std::snprintf(buf, sizeof buf, "{%08X-%04X-%04X-%02X%02X-%02X%02X%02X%02X%02X%02X}", g.d1, g.d2, g.d3, g.d4[0],
                g.d4[1], g.d4[2], g.d4[3], g.d4[4], g.d4[5], g.d4[6], g.d4[7]);
  return buf;
}

bool parseGuid(std::string_view text, Guid& out) {
  if (text.size() != 38 || text.front() != '{' || text.back() != '}') return false;
  std::string_view s = text.substr(1, 36);
  if (s[8] != '-' || s[13] != '-' || s[18] != '-' || s[23] != '-') return false;
  for (size_t i = 0; i < s.size(); ++i) {
    if (i == 8 || i == 13 || i == 18 || i == 23) continue;
    if (detail::hexValue(s[i]) < 0) return false;
  }
  out = Guid::fromString(s);
  return true;
}

}  // namespace com
