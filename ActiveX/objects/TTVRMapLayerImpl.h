/*
 * Lets COM clients read and edit one list of map objects, along with its visibility and its
 * attribute values. Calls run as small lambdas on the TMapObjects behind the wrapper: queries go
 * through read, edits through change, and objects handed out are made by child from a handle.
 * Positions and kinds are checked inside the edit lambdas before the list is touched, and a
 * refused edit leaves it as it was.
 */
#pragma once
// One map layer, or the document's object library.
#include "ActiveX/objects/TVRCommonImpl.h"
#include "ActiveX/server/Guids.h"
#include "model/objects/MapObjects.h"

namespace tvrx {

// The order of the methods is the vtable layout that compiled clients rely on, so a new one
// belongs at the end.
struct ITVRMapLayer : com::IDispatch {
  static constexpr com::IID kIID = guids::IID_ITVRMapLayer;
  virtual com::HRESULT _initialize_(int32_t MapLayer) = 0;
  virtual com::HRESULT get_MapObject(int32_t Index, com::ComPtr<com::IDispatch>* Value) = 0;
  virtual com::HRESULT get_Count(int32_t* Value) = 0;
  virtual com::HRESULT get_Visible(com::VariantBool* Value) = 0;
  virtual com::HRESULT put_Visible(com::VariantBool Value) = 0;
  virtual com::HRESULT get_Params(com::ComPtr<com::IDispatch>* Value) = 0;
  virtual com::HRESULT Add(int32_t Type, int32_t* AddIndex) = 0;
  virtual com::HRESULT Insert(int32_t Index, int32_t Type) = 0;
  virtual com::HRESULT Delete(int32_t Index) = 0;
};

class TTVRMapLayerImpl final : public ModelWrapper<TTVRMapLayerImpl, ITVRMapLayer, TMapObjects> {
 public:
  static constexpr com::CLSID kCLSID = guids::CLSID_TVRMapLayer;
  using ModelWrapper::ModelWrapper;
  static const com::DispatchTable<TTVRMapLayerImpl>& table() {
    using T = TTVRMapLayerImpl;
    // Built on the first call and shared by all objects of the class; reading and writing Visible
    // share id 4 because they are one property.
    static const auto t = newTable()
                              .method(1, "_initialize_", &T::_initialize_, {"MapLayer"})
                              .get(2, "MapObject", &T::get_MapObject, {"Index"})
                              .get(3, "Count", &T::get_Count)
                              .get(4, "Visible", &T::get_Visible)
                              .put(4, "Visible", &T::put_Visible)
                              .get(5, "Params", &T::get_Params)
                              .method(6, "Add", &T::Add, {"Type", "AddIndex"})
                              .method(7, "Insert", &T::Insert, {"Index", "Type"})
                              .method(8, "Delete", &T::Delete, {"Index"});
    return t;
  }

  com::HRESULT get_MapObject(int32_t Index, com::ComPtr<com::IDispatch>* v) override {
    // Index is not range-tested here; GetItem and handleOf settle what an outside index gives.
    return child(guids::CLSID_TVRMapObject, v, [&](TMapObjects& l) { return handleOf(l.GetItem(Index)); });
  }
  com::HRESULT get_Count(int32_t* v) override {
    return read(v, [](TMapObjects& l) { return l.GetCount(); });
  }
  com::HRESULT get_Visible(com::VariantBool* v) override {
    return read(v, [](TMapObjects& l) { return flagOut(l.Visible); });
  }
  com::HRESULT put_Visible(com::VariantBool v) override {
    return change([&](TMapObjects& l) { l.Visible = flagIn(v); });
  }
  com::HRESULT get_Params(com::ComPtr<com::IDispatch>* v) override {
    return child(guids::CLSID_TVRObjectParam, v, [](TMapObjects& l) { return l.LayerValues().Handle(); });
  }
  com::HRESULT Add(int32_t Type, int32_t* AddIndex) override {
    // A refused kind adds nothing and reports 0; comparing get_Count before and after tells this
    // from a real result of 0.
    return read(AddIndex, [&](TMapObjects& l) { return objkind::Valid(Type) ? l.Add(Type) : 0; });
  }
  com::HRESULT Insert(int32_t Index, int32_t Type) override {
    return change([&](TMapObjects& l) {
      if (objkind::Valid(Type) && insertable(Index, l.GetCount())) l.Insert(Index, Type);
    });
  }
  com::HRESULT Delete(int32_t Index) override {
    return change([&](TMapObjects& l) {
      if (inRange(Index, l.GetCount())) l.Delete(Index);
    });
  }
};

}  // namespace tvrx
