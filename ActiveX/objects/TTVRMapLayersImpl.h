/*
 * Lets COM clients count, fetch, add, insert and delete the layers of one page. The wrapper works
 * on the page, not on a list: its lambdas forward to the page's layer functions, and a layer
 * handed out is a separate wrapper made by child from the layer's handle. Insert and Delete test
 * the index against the current layer count first.
 */
#pragma once
// The map layers of a page (the page itself is the engine object).
#include "ActiveX/objects/TVRCommonImpl.h"
#include "ActiveX/server/Guids.h"
#include "model/objects/MapObjects.h"
#include "model/pages/Page.h"

namespace tvrx {

struct ITVRMapLayers : com::IDispatch {
  static constexpr com::IID kIID = guids::IID_ITVRMapLayers;
  virtual com::HRESULT _initialize_(int32_t MapPage) = 0;
  virtual com::HRESULT get_Layer(int32_t Index, com::ComPtr<com::IDispatch>* Value) = 0;
  virtual com::HRESULT get_Count(int32_t* Value) = 0;
  virtual com::HRESULT Add(int32_t* Index) = 0;
  virtual com::HRESULT Insert(int32_t Index) = 0;
  virtual com::HRESULT Delete(int32_t Index) = 0;
};

class TTVRMapLayersImpl final : public ModelWrapper<TTVRMapLayersImpl, ITVRMapLayers, TMapPage> {
 public:
  static constexpr com::CLSID kCLSID = guids::CLSID_TVRMapLayers;
  using ModelWrapper::ModelWrapper;
  static const com::DispatchTable<TTVRMapLayersImpl>& table() {
    using T = TTVRMapLayersImpl;
    static const auto t = newTable()
                              .method(1, "_initialize_", &T::_initialize_, {"MapPage"})
                              .get(2, "Layer", &T::get_Layer, {"Index"})
                              .get(3, "Count", &T::get_Count)
                              .method(4, "Add", &T::Add, {"Index"})
                              .method(5, "Insert", &T::Insert, {"Index"})
                              .method(6, "Delete", &T::Delete, {"Index"});
    return t;
  }

  com::HRESULT get_Layer(int32_t Index, com::ComPtr<com::IDispatch>* v) override {
    // The index is looked up at the time of the call, so a stored index names a different layer
    // after one is inserted before it.
    return child(guids::CLSID_TVRMapLayer, v, [&](TMapPage& p) { return handleOf(p.GetLayer(Index)); });
  }
  com::HRESULT get_Count(int32_t* v) override {
    return read(v, [](TMapPage& p) { return p.GetLayerCount(); });
  }
  com::HRESULT Add(int32_t* Index) override {
    // The page picks the place of the new layer, and its return value becomes Index.
    return read(Index, [](TMapPage& p) { return p.AddLayer(); });
  }
  com::HRESULT Insert(int32_t Index) override {
    return change([&](TMapPage& p) {
      // A refused index changes nothing and the lambda returns no value to say so; get_Count shows
      // whether a layer was inserted.
      if (insertable(Index, p.GetLayerCount())) p.InsertLayer(Index);
    });
  }
  com::HRESULT Delete(int32_t Index) override {
    return change([&](TMapPage& p) {
      if (inRange(Index, p.GetLayerCount())) p.DeleteLayer(Index);
    });
  }
};

}  // namespace tvrx
