/*
 * Exposes a TMapCommLevels list to automation clients, with levels addressed by index. A level is
 * handed out as a separate COM object wrapping its live handle, while edits to the list run inside
 * the inherited change helper. Insert and Delete check the index against the current count first,
 * so a bad index from a script leaves the list as it is.
 */
#pragma once
// A list of communication levels: a page's or the document's library.
#include "ActiveX/objects/TVRCommonImpl.h"
#include "ActiveX/server/Guids.h"
#include "model/comms/CommLevels.h"

namespace tvrx {

// Declaration order is the vtable order, so existing members must keep their places.
struct ITVRCommLayers : com::IDispatch {
  static constexpr com::IID kIID = guids::IID_ITVRCommLayers;
  virtual com::HRESULT _initialize_(int32_t CommLayers) = 0;
  virtual com::HRESULT get_Layer(int32_t Index, com::ComPtr<com::IDispatch>* Value) = 0;
  virtual com::HRESULT get_Count(int32_t* Value) = 0;
  virtual com::HRESULT Add(int32_t* Index) = 0;
  virtual com::HRESULT Insert(int32_t Index) = 0;
  virtual com::HRESULT Delete(int32_t Index) = 0;
  virtual com::HRESULT BuildModel() = 0;
};

class TTVRCommLayersImpl final : public ModelWrapper<TTVRCommLayersImpl, ITVRCommLayers, TMapCommLevels> {
 public:
  static constexpr com::CLSID kCLSID = guids::CLSID_TVRCommLayers;
  using ModelWrapper::ModelWrapper;
  static const com::DispatchTable<TTVRCommLayersImpl>& table() {
    using T = TTVRCommLayersImpl;
    // Created once, on first use. The numbers are the DISPIDs that late-bound callers may have
    // stored, so they must not be reassigned.
    static const auto t = newTable()
                              .method(1, "_initialize_", &T::_initialize_, {"CommLayers"})
                              .get(2, "Layer", &T::get_Layer, {"Index"})
                              .get(3, "Count", &T::get_Count)
                              .method(4, "Add", &T::Add, {"Index"})
                              .method(5, "Insert", &T::Insert, {"Index"})
                              .method(6, "Delete", &T::Delete, {"Index"})
                              .method(7, "BuildModel", &T::BuildModel);
    return t;
  }

  com::HRESULT get_Layer(int32_t Index, com::ComPtr<com::IDispatch>* v) override {
    return child(guids::CLSID_TVRCommLayer, v, [&](TMapCommLevels& l) { return handleOf(l.GetItem(Index)); });
  }
  com::HRESULT get_Count(int32_t* v) override {
    return read(v, [](TMapCommLevels& l) { return l.GetCount(); });
  }
  com::HRESULT Add(int32_t* Index) override {
    // Uses read, not change, because the result of Add must reach the caller through Index.
    return read(Index, [](TMapCommLevels& l) { return l.Add(); });
  }
  com::HRESULT Insert(int32_t Index) override {
    return change([&](TMapCommLevels& l) {
      if (insertable(Index, l.GetCount())) l.Insert(Index);
    });
  }
  com::HRESULT Delete(int32_t Index) override {
    return change([&](TMapCommLevels& l) {
      // The count is taken inside the lambda, from the same list that is about to be edited.
      if (inRange(Index, l.GetCount())) l.Delete(Index);
    });
  }
  com::HRESULT BuildModel() override {
    return change([](TMapCommLevels& l) { l.BuildModel(); });
  }
};

}  // namespace tvrx
