/*
 * Gives COM clients the attribute values of one element as text, addressed by number or by name.
 * The variant's type picks the lookup, and its strings are converted between BSTR and the model's
 * own form on the way in and out. To walk the values, a client runs an index from 0 to the count
 * less one, turns it into an id with get_ID and uses that id for the name and value.
 */
#pragma once
// The attribute values of one element, by id or by definition name.
#include "ActiveX/objects/TVRCommonImpl.h"
#include "ActiveX/server/Guids.h"
#include "model/attributes/Params.h"

namespace tvrx {

struct ITVRObjectParam : com::IDispatch {
  static constexpr com::IID kIID = guids::IID_ITVRObjectParam;
  virtual com::HRESULT _initialize_(int32_t Params) = 0;
  virtual com::HRESULT get_Name(int32_t ID, std::string* Value) = 0;
  // ID: VT_BSTR chooses by name, VT_I4 by id; any other type (by-reference
  // variants too) writes no result.
  virtual com::HRESULT get_Value(const com::Variant& ID, com::Variant* Value) = 0;
  virtual com::HRESULT put_Value(const com::Variant& ID, std::string Value) = 0;
  virtual com::HRESULT get_Count(int32_t* Value) = 0;
  virtual com::HRESULT get_ID(int32_t Index, int32_t* Value) = 0;
};

class TTVRObjectParamImpl final : public ModelWrapper<TTVRObjectParamImpl, ITVRObjectParam, TObjectParam> {
 public:
  static constexpr com::CLSID kCLSID = guids::CLSID_TVRObjectParam;
  using ModelWrapper::ModelWrapper;
  static const com::DispatchTable<TTVRObjectParamImpl>& table() {
    using T = TTVRObjectParamImpl;
    static const auto t = newTable()
                              .method(1, "_initialize_", &T::_initialize_, {"Params"})
                              .get(2, "Name", &T::get_Name, {"ID"})
                              .get(3, "Value", &T::get_Value, {"ID"})
                              .put(3, "Value", &T::put_Value, {"ID"})
                              .get(4, "Count", &T::get_Count)
                              .get(5, "ID", &T::get_ID, {"Index"});
    return t;
  }

  com::HRESULT get_Name(int32_t ID, std::string* v) override {
    return read(v, [&](TObjectParam& p) { return p.GetName(ID); });
  }
  com::HRESULT get_Value(const com::Variant& ID, com::Variant* v) override {
    // Run through change although it only reads: read would store a result, while a variant of
    // another type has to leave *v as it was.
    return change([&](TObjectParam& p) {
      // A null v skips the lookup, and the lambda does not report it.
      if (!v) return;
      if (ID.vt() == com::VT_BSTR)
        *v = com::Variant::bstr(toBstr(p.GetValueByName(fromBstr(ID.bstrVal()))));
      else if (ID.vt() == com::VT_I4)
        *v = com::Variant::bstr(toBstr(p.GetValue(ID.i4Val())));
    });
  }
  com::HRESULT put_Value(const com::Variant& ID, std::string text) override {
    return change([&](TObjectParam& p) {
      // A BSTR holding digits, such as "12", is still taken as a name and not converted to an id.
      if (ID.vt() == com::VT_BSTR)
        p.SetValueByName(fromBstr(ID.bstrVal()), text);
      else if (ID.vt() == com::VT_I4)
        p.SetValue(ID.i4Val(), text);
    });
  }
  com::HRESULT get_Count(int32_t* v) override {
    return read(v, [](TObjectParam& p) { return p.GetCount(); });
  }
  // An index outside the values fails with the list's own error.
  com::HRESULT get_ID(int32_t Index, int32_t* v) override {
    // Index is a position, not an id; the result is what get_Name and get_Value take.
    return read(v, [&](TObjectParam& p) { return p.GetId(Index); });
  }
};

}  // namespace tvrx
