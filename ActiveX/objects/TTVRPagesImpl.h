/*
 * Lets COM callers walk, extend and shorten a document's page list. Pages are addressed by a
 * position from 0, and get_Page hands out a page wrapper built from the item's handle.
 * TTVRPagesImpl does each task with one lambda on TMapPages, and the shared base deals with a
 * missing list.
 */
#pragma once
// The page list of a document and its current page.
#include "ActiveX/objects/TVRCommonImpl.h"
#include "ActiveX/server/Guids.h"
#include "model/pages/Pages.h"

namespace tvrx {

struct ITVRPages : com::IDispatch {
  static constexpr com::IID kIID = guids::IID_ITVRPages;
  virtual com::HRESULT _initialize_(int32_t MapPages) = 0;
  virtual com::HRESULT get_Page(int32_t Index, com::ComPtr<com::IDispatch>* Value) = 0;
  virtual com::HRESULT get_Count(int32_t* Value) = 0;
  virtual com::HRESULT Add(int32_t Radius, int32_t Discret, int32_t* Index) = 0;
  virtual com::HRESULT Delete(int32_t Index) = 0;
  virtual com::HRESULT get_CurrentPage(int32_t* Value) = 0;
  virtual com::HRESULT put_CurrentPage(int32_t Value) = 0;
};

class TTVRPagesImpl final : public ModelWrapper<TTVRPagesImpl, ITVRPages, TMapPages> {
 public:
  static constexpr com::CLSID kCLSID = guids::CLSID_TVRPages;
  using ModelWrapper::ModelWrapper;
  static const com::DispatchTable<TTVRPagesImpl>& table();

  com::HRESULT get_Page(int32_t Index, com::ComPtr<com::IDispatch>* v) override {
    // When GetItem gives null, the handle is 0 and the caller gets a null object.
    return child(guids::CLSID_TVRPage, v, [&](TMapPages& p) { return handleOf(p.GetItem(Index)); });
  }
  com::HRESULT get_Count(int32_t* v) override {
    return read(v, [](TMapPages& p) { return p.GetCount(); });
  }
  com::HRESULT Add(int32_t Radius, int32_t Discret, int32_t* Index) override {
    // With a null Index nothing is added: read answers E_POINTER before the lambda runs.
    return read(Index, [&](TMapPages& p) { return p.AddWithSphere(Radius, Discret); });
  }
  com::HRESULT Delete(int32_t Index) override {
    return change([&](TMapPages& p) {
      // With 3 pages, 0 to 2 delete one; -1 or 3 does nothing and still gives S_OK.
      if (inRange(Index, p.GetCount())) p.Delete(Index);
    });
  }
  com::HRESULT get_CurrentPage(int32_t* v) override {
    if (v) *v = -1;  // no page current, also for a list that is gone
    // Must come before read, which would store 0, the position of the first page.
    if (!engine()) return v ? com::S_OK : com::E_POINTER;
    return read(v, [](TMapPages& p) { return p.GetCurrent(); });
  }
  com::HRESULT put_CurrentPage(int32_t v) override {
    return change([&](TMapPages& p) { p.SetCurrent(v); });
  }
};

}  // namespace tvrx
