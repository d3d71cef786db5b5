/*
 * Keeps a process-wide table of live drawing contexts, so that a script can hold a DC as an
 * integer: DCHandle enters it, resolveDC looks it up, and the destructor removes it. Two helpers
 * pack results into a record variant and compute drawing origins.
 */
#include "ActiveX/TVRCommonImpl.h"

#include <map>

#include "model/Saturate.h"

namespace tvrx {
namespace {

struct DCTable {
  uint32_t next = 1;
  std::map<uint32_t, gdi::DC*> live;
};
DCTable& dcTable() {
  static DCTable t;
  return t;
}

}  // namespace

DCHandle::DCHandle(gdi::DC& dc) {
  DCTable& t = dcTable();
  handle_ = t.next++;
  t.live[handle_] = &dc;
}

DCHandle::~DCHandle() { dcTable().live.erase(handle_); }

gdi::DC* resolveDC(int32_t handle) {
  DCTable& t = dcTable();
  auto it = t.live.find(static_cast<uint32_t>(handle));
  return it == t.live.end() ? nullptr : it->second;
}

void storeRecord(com::Variant* rezult, std::initializer_list<const char*> names,
                 std::initializer_list<const com::Variant*> values) {
  if (!rezult) return;
  com::ComPtr<TMapStructure> rec = TMapStructure::make();
  if (!rec) return;
  for (const char* n : names) rec->addField(n);
  // Names and values pair up by position; a value without a field is dropped.
  int i = 0;
  for (const com::Variant* v : values) {
    if (com::Variant* slot = rec->field(i++)) *slot = *v;
  }
  *rezult = com::Variant::attachDispatch(rec.detach());
}

int32_t drawOrigin(int32_t corner, int32_t device, float scale) {
  // With corner 500, device 20 and scale 2: 500 - 10 * 100 = -500.
  double v = static_cast<double>(corner) - static_cast<double>(static_cast<float>(device) / scale) * 100.0;
  return Trunc32(v);
}

}  // namespace tvrx
