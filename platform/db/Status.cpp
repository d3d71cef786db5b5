/*
 * Turns the Firebird/InterBase client's status vector into readable text, a yes/no code test, or a
 * thrown Error.
 */
#include "platform/db/Status.h"

#include "platform/db/Error.h"

namespace db {

std::string StatusText(const ISC_STATUS* status) {
  std::string out;
  const ISC_STATUS* p = status;
  char line[1024];
  // fb_interpret advances `p` past each message it formats and returns 0 when none is left, which
  // ends the loop.
  while (fb_interpret(line, sizeof line, &p) > 0) {
    if (!out.empty()) out += "; ";
    out += line;
  }
  return out;
}

bool HasCode(const ISC_STATUS* status, ISC_STATUS code) {
  // Stopping one short of ISC_STATUS_LENGTH keeps status[i + 1] inside the vector.
  for (int i = 0; i < ISC_STATUS_LENGTH - 1 && status[i] != isc_arg_end;) {
    ISC_STATUS kind = status[i];
    if (kind == isc_arg_gds && status[i + 1] == code) return true;
    // A counted string takes three slots (kind, length, pointer); other arguments take two.
    i += kind == isc_arg_cstring ? 3 : 2;
  }
  return false;
}

void Check(const ISC_STATUS* status, const char* what) {
  if (status[0] == 1 && status[1] != 0) {
    std::string text = StatusText(status);
    throw Error(text.empty() ? std::string(what) : text, static_cast<long>(status[1]));
  }
}

}  // namespace db
