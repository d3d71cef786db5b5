/*
 * Gives COM clients counted, indexed access to a TMapMarks list and lets them add, insert and
 * delete marks. Marks are handed out as wrappers made from their handles, and inserting and
 * deleting run in lambdas that check the index against the list's present count before touching
 * it. Indexes are positions, so an insert or delete can change which mark an index names.
 */
#pragma once
// A list of marks: the document's mark library or a map object's own marks.
#include "ActiveX/objects/TVRCommonImpl.h"
#include "ActiveX/server/Guids.h"
#include "model/marks/Marks.h"

namespace tvrx {

struct ITVRMarks : com::IDispatch {
  static constexpr com::IID kIID = guids::IID_ITVRMarks;
  virtual com::HRESULT _initialize_(int32_t Marks) = 0;
  virtual com::HRESULT get_Items(int32_t Index, com::ComPtr<com::IDispatch>* Value) = 0;
  virtual com::HRESULT get_Count(int32_t* Value) = 0;
  virtual com::HRESULT Add(int32_t* Index) = 0;
  virtual com::HRESULT Insert(int32_t Index) = 0;
  virtual com::HRESULT Delete(int32_t Index) = 0;
};

class TTVRMarksImpl final : public ModelWrapper<TTVRMarksImpl, ITVRMarks, TMapMarks> {
 public:
  static constexpr com::CLSID kCLSID = guids::CLSID_TVRMarks;
  using ModelWrapper::ModelWrapper;
  static const com::DispatchTable<TTVRMarksImpl>& table() {
    using T = TTVRMarksImpl;
    // A function-local static is initialised once, even if two threads make the first call
    // together.
    static const auto t = newTable()
                              .method(1, "_initialize_", &T::_initialize_, {"Marks"})
                              .get(2, "Items", &T::get_Items, {"Index"})
                              .get(3, "Count", &T::get_Count)
                              .method(4, "Add", &T::Add, {"Index"})
                              .method(5, "Insert", &T::Insert, {"Index"})
                              .method(6, "Delete", &T::Delete, {"Index"});
    return t;
  }

  com::HRESULT get_Items(int32_t Index, com::ComPtr<com::IDispatch>* v) override {
    return child(guids::CLSID_TVRMark, v, [&](TMapMarks& m) { return handleOf(m.GetItem(Index)); });
  }
  com::HRESULT get_Count(int32_t* v) override {
    return read(v, [](TMapMarks& m) { return m.GetCount(); });
  }
  com::HRESULT Add(int32_t* Index) override {
    // The list chooses the position; the number it returns is stored in Index.
    return read(Index, [](TMapMarks& m) { return m.Add(); });
  }
  com::HRESULT Insert(int32_t Index) override {
    return change([&](TMapMarks& m) {
      if (insertable(Index, m.GetCount())) m.Insert(Index);
    });
  }
  com::HRESULT Delete(int32_t Index) override {
    return change([&](TMapMarks& m) {
      // Refusing an outside index here makes Delete a quiet no-op, so a client that needs to know
      // compares get_Count.
      if (inRange(Index, m.GetCount())) m.Delete(Index);
    });
  }
};

}  // namespace tvrx
