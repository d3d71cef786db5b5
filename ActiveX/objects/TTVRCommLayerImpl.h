/*
 * Exposes one TMapComms, a level of communication lines, to automation clients. Calls arrive
 * through the interface's virtual methods or by name through the dispatch table, and both end in
 * the same methods, which reach the model through the inherited read, change and child helpers.
 * Lines and parameters leave as further COM objects built on live handles. Clone takes that path
 * backwards, from a COM object to its handle to the model line.
 */
#pragma once
// One communication level with its lines.
#include "ActiveX/objects/TTVRCommObjectImpl.h"
#include "ActiveX/objects/TVRCommonImpl.h"
#include "ActiveX/server/Guids.h"
#include "model/comms/Comms.h"

namespace tvrx {

// The order of these pure virtuals is the vtable layout, which a client calling through the
// interface depends on. Reordering them or changing a signature breaks such a client even if the
// dispatch table still matches.
struct ITVRCommLayer : com::IDispatch {
  static constexpr com::IID kIID = guids::IID_ITVRCommLayer;
  virtual com::HRESULT _initialize_(int32_t CommLayer) = 0;
  virtual com::HRESULT get_CommObject(int32_t Index, com::ComPtr<com::IDispatch>* Value) = 0;
  virtual com::HRESULT get_Count(int32_t* Value) = 0;
  virtual com::HRESULT get_Params(com::ComPtr<com::IDispatch>* Value) = 0;
  virtual com::HRESULT get_Visible(com::VariantBool* Value) = 0;
  virtual com::HRESULT put_Visible(com::VariantBool Value) = 0;
  virtual com::HRESULT Add(int32_t* Index) = 0;
  virtual com::HRESULT Insert(int32_t Index) = 0;
  virtual com::HRESULT Delete(int32_t Index) = 0;
  virtual com::HRESULT Clone(int32_t Index, com::IDispatch* Original, int32_t X, int32_t Y) = 0;
};

class TTVRCommLayerImpl final : public ModelWrapper<TTVRCommLayerImpl, ITVRCommLayer, TMapComms> {
 public:
  static constexpr com::CLSID kCLSID = guids::CLSID_TVRCommLayer;
  using ModelWrapper::ModelWrapper;
  static const com::DispatchTable<TTVRCommLayerImpl>& table() {
    using T = TTVRCommLayerImpl;
    // Built on the first call and shared by all instances. Both accessors of Visible carry DISPID
    // 5, so the kind of access, not the number, selects between them.
    static const auto t = newTable()
                              .method(1, "_initialize_", &T::_initialize_, {"CommLayer"})
                              .get(2, "CommObject", &T::get_CommObject, {"Index"})
                              .get(3, "Count", &T::get_Count)
                              .get(4, "Params", &T::get_Params)
                              .get(5, "Visible", &T::get_Visible)
                              .put(5, "Visible", &T::put_Visible)
                              .method(6, "Add", &T::Add, {"Index"})
                              .method(7, "Insert", &T::Insert, {"Index"})
                              .method(8, "Delete", &T::Delete, {"Index"})
                              .method(9, "Clone", &T::Clone, {"Index", "Original", "X", "Y"});
    return t;
  }

  com::HRESULT get_CommObject(int32_t Index, com::ComPtr<com::IDispatch>* v) override {
    // The child object is built on the line's handle rather than its pointer, which lets it
    // outlive the line without dangling.
    return child(guids::CLSID_TVRCommObject, v, [&](TMapComms& l) { return handleOf(l.GetItem(Index)); });
  }
  com::HRESULT get_Count(int32_t* v) override {
    return read(v, [](TMapComms& l) { return l.GetCount(); });
  }
  com::HRESULT get_Params(com::ComPtr<com::IDispatch>* v) override {
    return child(guids::CLSID_TVRObjectParam, v, [](TMapComms& l) { return l.LevelValues().Handle(); });
  }
  com::HRESULT get_Visible(com::VariantBool* v) override {
    return read(v, [](TMapComms& l) { return flagOut(l.Visible); });
  }
  com::HRESULT put_Visible(com::VariantBool v) override {
    return change([&](TMapComms& l) { l.Visible = flagIn(v); });
  }
  com::HRESULT Add(int32_t* Index) override {
    // Goes through read although it alters the level, because the value returned by Add has to
    // travel back through Index.
    return read(Index, [](TMapComms& l) { return l.Add(); });
  }
  com::HRESULT Insert(int32_t Index) override {
    return change([&](TMapComms& l) {
      // A rejected index is skipped silently: the lambda returns nothing, so change cannot tell a
      // skip from a completed insert.
      if (insertable(Index, l.GetCount())) l.Insert(Index);
    });
  }
  com::HRESULT Delete(int32_t Index) override {
    return change([&](TMapComms& l) {
      if (inRange(Index, l.GetCount())) l.Delete(Index);
    });
  }
  // The source line is found by the live handle its object hands out, so only
  // a line that still exists is copied; any other object copies nothing.
  com::HRESULT Clone(int32_t Index, com::IDispatch* Original, int32_t X, int32_t Y) override {
    return change([&](TMapComms& l) {
      // Index may equal the count, since this is an insert position: with three lines, 0 to 3 are
      // accepted and 4 copies nothing.
      if (!Original || Index < 0 || Index > l.GetCount()) return;
      com::ComPtr<ITVRCommObject> line;
      // Asking for ITVRCommObject is what filters out foreign objects, so no cast is made on an
      // unchecked pointer.
      if (com::FAILED(Original->QueryInterface(ITVRCommObject::kIID, line.putVoid())) || !line) return;
      int32_t h = 0;
      if (com::FAILED(line->get__handle__(&h))) return;
      // The handle is unsigned in the model and signed in the interface; the cast restores the
      // original bits.
      TMapComm* source = live::resolve<TMapComm>(static_cast<uint32_t>(h));
      if (source) l.InsertCopy(Index, *source, X, Y);
    });
  }
};

}  // namespace tvrx
