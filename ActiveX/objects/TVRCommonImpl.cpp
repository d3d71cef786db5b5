/*
 * Implements the drawing handles, result records and view-origin arithmetic shared by the object
 * classes.
 */
#include "ActiveX/objects/TVRCommonImpl.h"

#include "platform/base/Saturate.h"

namespace tvrx {

DCHandle::DCHandle(gdi::DC& dc) : live_(live::kinds::DeviceContext, &dc) {}

gdi::DC* resolveDC(int32_t handle) {
  return static_cast<gdi::DC*>(live::resolve(static_cast<uint32_t>(handle), live::kinds::DeviceContext));
}

void storeRecord(com::Variant* rezult, std::initializer_list<const char*> names,
                 std::initializer_list<const com::Variant*> values) {
  if (!rezult) return;
  com::ComPtr<TMapStructure> rec = TMapStructure::make();
  if (!rec) return;
  for (const char* n : names) rec->addField(n);
  int i = 0;
  for (const com::Variant* v : values) {
    // Fields are matched by position, so the values must stand in the order of the names.
    if (com::Variant* slot = rec->field(i++)) *slot = *v;
  }
  *rezult = com::Variant::attachDispatch(rec.detach());
}

int32_t drawOrigin(int32_t corner, int32_t device, float scale) {
  // With corner 1000, device 50 and scale 200 the origin is 1000 - 25 = 975.
  double v = static_cast<double>(corner) - static_cast<double>(static_cast<float>(device) / scale) * 100.0;
  return Trunc32(v);
}

}  // namespace tvrx
