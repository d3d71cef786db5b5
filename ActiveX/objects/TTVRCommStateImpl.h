/*
 * Exposes a TMapCommStatus, the list of a line's saved states, to automation clients. A script
 * reads which state is current, restores another by index, or looks up the mark index kept for a
 * state. The two index-valued getters answer -1 when the model list is gone, so they test engine()
 * before using the read helper.
 */
#pragma once
// The saved switching states of one line.
#include "ActiveX/objects/TVRCommonImpl.h"
#include "ActiveX/server/Guids.h"
#include "model/comms/CommStatus.h"

namespace tvrx {

// MarkIndex takes an argument and has no put, so a saved mark can be read here but not replaced.
struct ITVRCommState : com::IDispatch {
  static constexpr com::IID kIID = guids::IID_ITVRCommState;
  virtual com::HRESULT _initialize_(int32_t CommState) = 0;
  virtual com::HRESULT get_Count(int32_t* Value) = 0;
  virtual com::HRESULT get_CurrentState(int32_t* Value) = 0;
  virtual com::HRESULT put_CurrentState(int32_t Value) = 0;
  virtual com::HRESULT get_MarkIndex(int32_t Index, int32_t* Value) = 0;
};

class TTVRCommStateImpl final : public ModelWrapper<TTVRCommStateImpl, ITVRCommState, TMapCommStatus> {
 public:
  static constexpr com::CLSID kCLSID = guids::CLSID_TVRCommState;
  using ModelWrapper::ModelWrapper;
  static const com::DispatchTable<TTVRCommStateImpl>& table() {
    using T = TTVRCommStateImpl;
    static const auto t = newTable()
                              .method(1, "_initialize_", &T::_initialize_, {"CommState"})
                              .get(2, "Count", &T::get_Count)
                              .get(3, "CurrentState", &T::get_CurrentState)
                              .put(3, "CurrentState", &T::put_CurrentState)
                              .get(4, "MarkIndex", &T::get_MarkIndex, {"Index"});
    return t;
  }

  com::HRESULT get_Count(int32_t* v) override {
    return read(v, [](TMapCommStatus& s) { return s.GetCount(); });
  }
  com::HRESULT get_CurrentState(int32_t* v) override {
    // Set before the engine test so that a vanished list reports -1 with S_OK. A null v gives
    // E_POINTER instead.
    if (v) *v = -1;
    if (!engine()) return v ? com::S_OK : com::E_POINTER;
    return read(v, [](TMapCommStatus& s) { return s.FindCurrent(); });
  }
  com::HRESULT put_CurrentState(int32_t v) override {
    return change([&](TMapCommStatus& s) {
      // Assigning the property restores that state on the model. With three states 0 to 2 are
      // valid, and -1, which the getter can return, is ignored when written back.
      if (inRange(v, s.GetCount())) s.Restore(v);
    });
  }
  com::HRESULT get_MarkIndex(int32_t Index, int32_t* v) override {
    if (v) *v = -1;
    // Same order as in get_CurrentState: the default is already in place when the missing list
    // ends the call.
    if (!engine()) return v ? com::S_OK : com::E_POINTER;
    return read(v, [&](TMapCommStatus& s) { return s.GetMarkIndex(Index); });
  }
};

}  // namespace tvrx
