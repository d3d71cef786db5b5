/*
 * Declares the COM interface of an attribute schema and the wrapper that forwards it to TParams.
 * get_Items and get_Param hand out separate TVRParam objects, bound by handle to the definition
 * they found.
 */
#pragma once
// An attribute schema: its definitions by position and by id.
#include "ActiveX/objects/TVRCommonImpl.h"
#include "ActiveX/server/Guids.h"
#include "model/attributes/Params.h"

namespace tvrx {

struct ITVRParams : com::IDispatch {
  static constexpr com::IID kIID = guids::IID_ITVRParams;
  virtual com::HRESULT _initialize_(int32_t Params) = 0;
  // Takes a position, whereas get_Param takes an id under the same argument name.
  virtual com::HRESULT get_Items(int32_t Index, com::ComPtr<com::IDispatch>* Value) = 0;
  virtual com::HRESULT get_Count(int32_t* Value) = 0;
  virtual com::HRESULT Add(int32_t ID, std::string Name, int32_t Type, std::string Values) = 0;
  // Index may equal the count, which places the definition last. Like Add, it skips reserved ids
  // without an error.
  virtual com::HRESULT Insert(int32_t Index, int32_t ID, std::string Name, int32_t Type, std::string Values) = 0;
  virtual com::HRESULT Delete(int32_t Index) = 0;
  virtual com::HRESULT get_Param(int32_t Index, com::ComPtr<com::IDispatch>* Value) = 0;
};

// Holds no schema data itself: its members ask the base for the live TParams on each call, so a
// schema that goes away between two calls gives empty results.
class TTVRParamsImpl final : public ModelWrapper<TTVRParamsImpl, ITVRParams, TParams> {
 public:
  static constexpr com::CLSID kCLSID = guids::CLSID_TVRParams;
  // Ids up to this value belong to the system's own attributes.
  static constexpr int32_t kLastReservedId = 65535;
  using ModelWrapper::ModelWrapper;
  static const com::DispatchTable<TTVRParamsImpl>& table();

  com::HRESULT get_Items(int32_t Index, com::ComPtr<com::IDispatch>* v) override;
  com::HRESULT get_Count(int32_t* v) override;
  com::HRESULT Add(int32_t ID, std::string Name, int32_t Type, std::string Values) override;
  com::HRESULT Insert(int32_t Index, int32_t ID, std::string Name, int32_t Type, std::string Values) override;
  com::HRESULT Delete(int32_t Index) override;
  com::HRESULT get_Param(int32_t Index, com::ComPtr<com::IDispatch>* v) override;
};

}  // namespace tvrx
