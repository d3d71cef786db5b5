#pragma once
// Scripts' view of the blob store: the collection (ITVRABlobs) and one blob
// (ITVRABlob). Both hold numbers, never pointers: the store's number and the
// blob's serial, resolved before every use, so an object that outlives its
// store or its blob answers empty.
#include <cstdint>

#include "platform/com/DispatchTable.h"
#include "viewer/auto/AutoObject.h"
#include "viewer/auto/VelmoraGuids.h"
#include "viewer/blobs/store/BlobStore.h"

namespace velmora {

struct ITVRABlobs : com::IDispatch {
  static constexpr com::IID kIID = guids::IID_ITVRABlobs;
  virtual com::HRESULT Clear() = 0;
  virtual com::HRESULT Add(int32_t* Index) = 0;
  virtual com::HRESULT _initialize_(int32_t Blobs) = 0;
  virtual com::HRESULT get_Items(int32_t Index, com::ComPtr<com::IDispatch>* Value) = 0;
};

struct ITVRABlob : com::IDispatch {
  static constexpr com::IID kIID = guids::IID_ITVRABlob;
  virtual com::HRESULT Clear() = 0;
  virtual com::HRESULT AddImageFromMap(com::IDispatch* Object, int32_t FonColor, com::Bstr* Addres) = 0;
  virtual com::HRESULT AddFromFile(const com::Bstr& FileName, com::Bstr* Addres) = 0;
  virtual com::HRESULT _initialize_(int32_t Blob) = 0;
};

class TTVRABlobsImpl final : public AutoObject<TTVRABlobsImpl, ITVRABlobs> {
 public:
  static constexpr com::CLSID kCLSID = guids::CLSID_TVRABlobs;
  using AutoObject::AutoObject;
  static const com::DispatchTable<TTVRABlobsImpl>& table();

  com::HRESULT Clear() override;
  com::HRESULT Add(int32_t* Index) override;
  // Binds once, to the number of the store in force.
  com::HRESULT _initialize_(int32_t Blobs) override;
  com::HRESULT get_Items(int32_t Index, com::ComPtr<com::IDispatch>* Value) override;

 private:
  int32_t store_ = 0;
};

class TTVRABlobImpl final : public AutoObject<TTVRABlobImpl, ITVRABlob> {
 public:
  static constexpr com::CLSID kCLSID = guids::CLSID_TVRABlob;
  using AutoObject::AutoObject;
  static const com::DispatchTable<TTVRABlobImpl>& table();

  com::HRESULT Clear() override;
  // Draws a map object, communication object or mark of the map control
  // into a picture of its size plus one, on FonColor; stores it as a BMP.
  com::HRESULT AddImageFromMap(com::IDispatch* Object, int32_t FonColor, com::Bstr* Addres) override;
  com::HRESULT AddFromFile(const com::Bstr& FileName, com::Bstr* Addres) override;
  // Binds once, to the serial of a blob of the store in force.
  com::HRESULT _initialize_(int32_t Blob) override;

 private:
  TBlobStore* store() const;
  int32_t storeNumber_ = 0;
  BlobRef blob_;
};

// Object-map helpers.
com::HRESULT CreateBlobs(com::IUnknown* outer, const com::IID& iid, void** out);
com::HRESULT CreateBlob(com::IUnknown* outer, const com::IID& iid, void** out);

}  // namespace velmora
