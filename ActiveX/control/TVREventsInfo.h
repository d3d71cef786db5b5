#pragma once
// Event information passed first with the control's mouse and click events.
// It keeps its own copy of the shift-state bits, so a script that holds on to
// it still reads the keys and buttons of its event afterwards.
#include <cstdint>

#include "ActiveX/server/Guids.h"
#include "ActiveX/server/Wrapper.h"

namespace tvrx {

// Shift-state bits, as _initialize_ takes them.
namespace shift {
constexpr uint8_t Shift = 0x01;
constexpr uint8_t Alt = 0x02;
constexpr uint8_t Ctrl = 0x04;
constexpr uint8_t Left = 0x08;
constexpr uint8_t Right = 0x10;
constexpr uint8_t Middle = 0x20;
}  // namespace shift

struct ITVREventsInfo : com::IDispatch {
  static constexpr com::IID kIID = guids::IID_ITVREventsInfo;
  virtual com::HRESULT _initialize_(int32_t ShiftState) = 0;
  virtual com::HRESULT get_Shift(com::VariantBool* Value) = 0;
  virtual com::HRESULT get_Alt(com::VariantBool* Value) = 0;
  virtual com::HRESULT get_Ctrl(com::VariantBool* Value) = 0;
  virtual com::HRESULT get_mLeft(com::VariantBool* Value) = 0;
  virtual com::HRESULT get_mRight(int32_t* Value) = 0;
  virtual com::HRESULT get_mMiddle(com::VariantBool* Value) = 0;
};

class TVREventsInfo final : public Wrapper<TVREventsInfo, ITVREventsInfo> {
 public:
  static constexpr com::CLSID kCLSID = guids::CLSID_TVREventsInfo;
  using Wrapper::Wrapper;

  static const com::DispatchTable<TVREventsInfo>& table();

  // The first call stores the bits (any value, 0 included); later calls
  // change nothing.
  com::HRESULT _initialize_(int32_t ShiftState) override;
  com::HRESULT get_Shift(com::VariantBool* v) override { return bit(shift::Shift, v); }
  com::HRESULT get_Alt(com::VariantBool* v) override { return bit(shift::Alt, v); }
  com::HRESULT get_Ctrl(com::VariantBool* v) override { return bit(shift::Ctrl, v); }
  com::HRESULT get_mLeft(com::VariantBool* v) override { return bit(shift::Left, v); }
  com::HRESULT get_mRight(int32_t* v) override;
  com::HRESULT get_mMiddle(com::VariantBool* v) override { return bit(shift::Middle, v); }

  bool initialized() const { return initialized_; }

 private:
  com::HRESULT bit(uint8_t mask, com::VariantBool* v);

  uint8_t bits_ = 0;
  bool initialized_ = false;
};

// Makes an event-information object for one event (what the control passes
// to its sinks); null on failure.
com::ComPtr<com::IDispatch> makeEventsInfo(uint8_t shiftState);

}  // namespace tvrx
