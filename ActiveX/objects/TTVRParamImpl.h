/*
 * Gives COM callers access to one TParam. Getters copy a field or text out through read and the
 * two setters write through change, so a definition that is gone yields zeroes or empty text and
 * takes writes with S_OK and no effect. The object works on the live definition, so a change shows
 * in other wrappers of the same one.
 */
#pragma once
// One attribute definition: id, name and type are fixed; the read-only byte
// and the value text can be changed.
#include "ActiveX/objects/TVRCommonImpl.h"
#include "ActiveX/server/Guids.h"
#include "model/attributes/Params.h"

namespace tvrx {

struct ITVRParam : com::IDispatch {
  static constexpr com::IID kIID = guids::IID_ITVRParam;
  virtual com::HRESULT _initialize_(int32_t Param) = 0;
  virtual com::HRESULT get_ID(int32_t* Value) = 0;
  virtual com::HRESULT get_Name(std::string* Value) = 0;
  virtual com::HRESULT get_Type(int32_t* Value) = 0;
  virtual com::HRESULT get_ReadOnly(com::VariantBool* Value) = 0;
  virtual com::HRESULT put_ReadOnly(com::VariantBool Value) = 0;
  virtual com::HRESULT get_Value(std::string* Value) = 0;
  virtual com::HRESULT put_Value(std::string Value) = 0;
};

class TTVRParamImpl final : public ModelWrapper<TTVRParamImpl, ITVRParam, TParam> {
 public:
  static constexpr com::CLSID kCLSID = guids::CLSID_TVRParam;
  using ModelWrapper::ModelWrapper;
  static const com::DispatchTable<TTVRParamImpl>& table();

  com::HRESULT get_ID(int32_t* v) override {
    return read(v, [](TParam& p) { return p.Id; });
  }
  com::HRESULT get_Name(std::string* v) override {
    return read(v, [](TParam& p) { return p.GetName(); });
  }
  com::HRESULT get_Type(int32_t* v) override {
    return read(v, [](TParam& p) { return p.Type; });
  }
  com::HRESULT get_ReadOnly(com::VariantBool* v) override {
    // flagOut here and flagIn in the setter translate between the model's flag and the COM
    // boolean, so the raw byte is not handed out as it is.
    return read(v, [](TParam& p) { return flagOut(p.ReadOnly); });
  }
  com::HRESULT put_ReadOnly(com::VariantBool v) override {
    return change([&](TParam& p) { p.ReadOnly = flagIn(v); });
  }
  com::HRESULT get_Value(std::string* v) override {
    return read(v, [](TParam& p) { return p.GetValue(); });
  }
  com::HRESULT put_Value(std::string v) override {
    // The lambda captures v by reference, which holds because it runs before the method returns.
    return change([&](TParam& p) { p.SetValue(v); });
  }
};

}  // namespace tvrx
