/*
 * Gives scripts a snapshot of an event's keys and mouse buttons. makeEventsInfo creates the object
 * and stores the bits at once; the getters behind the dispatch table then test one mask each.
 */
#include "ActiveX/control/TVREventsInfo.h"

namespace tvrx {

const com::DispatchTable<TVREventsInfo>& TVREventsInfo::table() {
  static const auto t = newTable()
                            .method(1, "_initialize_", &TVREventsInfo::_initialize_, {"ShiftState"})
                            .get(2, "Shift", &TVREventsInfo::get_Shift)
                            .get(3, "Alt", &TVREventsInfo::get_Alt)
                            .get(4, "Ctrl", &TVREventsInfo::get_Ctrl)
                            .get(5, "mLeft", &TVREventsInfo::get_mLeft)
                            .get(6, "mRight", &TVREventsInfo::get_mRight)
                            .get(7, "mMiddle", &TVREventsInfo::get_mMiddle);
  return t;
}

com::HRESULT TVREventsInfo::_initialize_(int32_t ShiftState) {
  if (!initialized_) {
    // Only the low byte is kept: 0x109 becomes 0x09, which reads as Shift and mLeft.
    bits_ = static_cast<uint8_t>(static_cast<uint32_t>(ShiftState) & 0xFF);
    initialized_ = true;
  }
  return com::S_OK;
}

com::HRESULT TVREventsInfo::bit(uint8_t mask, com::VariantBool* v) {
  if (!v) return com::E_POINTER;
  // 0 or 1, never -1: the flag as the event stored it.
  *v = com::VariantBool((bits_ & mask) ? 1 : 0);
  return com::S_OK;
}

// Takes an int32_t where the other getters take a VariantBool, so it cannot go through bit().
com::HRESULT TVREventsInfo::get_mRight(int32_t* v) {
  if (!v) return com::E_POINTER;
  *v = (bits_ & shift::Right) ? 1 : 0;
  return com::S_OK;
}

com::ComPtr<com::IDispatch> makeEventsInfo(uint8_t shiftState) {
  com::ComPtr<ITVREventsInfo> info;
  if (com::FAILED(createInstance<TVREventsInfo>(nullptr, ITVREventsInfo::kIID, info.putVoid())) || !info) return {};
  // This uses up the one store, so a sink calling _initialize_ later cannot alter the event.
  info->_initialize_(shiftState);
  return com::ComPtr<com::IDispatch>(info.get());
}

}  // namespace tvrx
