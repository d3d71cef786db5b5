/*
 * Gives COM clients read access to one figure of a mark without keeping a pointer to it.
 * makeFigure creates the object through the class factory and binds it once; after that a read
 * resolves the mark's handle and looks the figure up by its id again, so no stale record is used
 * between calls. A mark or figure that is gone reads as 0 with S_OK.
 */
#include "ActiveX/objects/TTVRFigureImpl.h"

namespace tvrx {

using F = TTVRFigureImpl;

const com::DispatchTable<F>& F::table() {
  static const auto t = newTable()
                            .method(1, "_initialize_", &F::_initialize_, {"Figure"})
                            .get(2, "Type", &F::get_Type)
                            .get(3, "BorderColor", &F::get_BorderColor)
                            .get(4, "FillColor", &F::get_FillColor)
                            .get(5, "BorderWidth", &F::get_BorderWidth)
                            .get(6, "X", &F::dispX, {"Index"})
                            .get(7, "Y", &F::dispY, {"Index"});
  return t;
}

void F::bindFigure(uint32_t markHandle, int index) {
  const TMapMark* m = live::resolve<TMapMark>(markHandle);
  // A second binding is ignored, and an id of 0 counts as no figure, so mark_ and figure_ are set
  // together or not at all.
  if (mark_ != 0 || !m || m->FigureId(index) == 0) return;
  mark_ = markHandle;
  figure_ = m->FigureId(index);
}

const TMapFigure* F::figure() const {
  const TMapMark* m = live::resolve<TMapMark>(mark_);
  // The id is turned back into a position each time: a figure bound at index 2 is found at 1 once
  // the one at 0 is deleted.
  return m ? m->GetFigure(m->FigureIndex(figure_)) : nullptr;
}

com::HRESULT F::field(int32_t* v, int32_t TMapFigure::*member) const {
  if (!v) return com::E_POINTER;
  const TMapFigure* f = figure();
  *v = f ? f->*member : 0;
  return com::S_OK;
}

namespace {
bool pointOf(const TMapFigure& f, int32_t index, bool x, int32_t& out) {
  const int32_t xs[4] = {f.X0, f.X1, f.X2, f.X3};
  const int32_t ys[4] = {f.Y0, f.Y1, f.Y2, f.Y3};
  if (index < 0 || index > 3) return false;
  out = x ? xs[index] : ys[index];
  return true;
}
}  // namespace

com::HRESULT F::point(int32_t index, int32_t* v, bool x) const {
  if (!v) return com::E_POINTER;
  if (index < 0 || index > 3) return com::S_OK;  // not written
  const TMapFigure* f = figure();
  int32_t value = 0;
  if (f) pointOf(*f, index, x, value);
  *v = value;
  return com::S_OK;
}

com::HRESULT F::dispPoint(int32_t index, com::Variant* v, bool x) const {
  // A null v is S_OK here, whereas point answers E_POINTER; the early return also keeps a bad
  // index from storing a 0 variant.
  if (!v || index < 0 || index > 3) return com::S_OK;
  int32_t value = 0;
  com::HRESULT r = point(index, &value, x);
  *v = com::Variant::i4(value);
  return r;
}

com::HRESULT makeFigure(const TMapMark& mark, int index, com::ComPtr<com::IDispatch>* out) {
  if (!out) return com::E_POINTER;
  out->reset();
  if (!mark.GetFigure(index)) return com::S_OK;
  com::ComPtr<com::IClassFactory> factory;
  com::HRESULT r = module().getClassObject(guids::CLSID_TVRFigure, com::IClassFactory::kIID, factory.putVoid());
  if (com::FAILED(r)) return r;
  com::ComPtr<ITVRFigure> fig;
  r = factory->CreateInstance(nullptr, ITVRFigure::kIID, fig.putVoid());
  if (com::FAILED(r)) return r;
  // bindFigure is not part of ITVRFigure, so the concrete class is needed.
  auto* impl = dynamic_cast<TTVRFigureImpl*>(fig.get());
  if (!impl) return com::E_NOINTERFACE;
  impl->bindFigure(mark.Handle(), index);
  *out = com::ComPtr<com::IDispatch>(fig.get());
  return com::S_OK;
}

}  // namespace tvrx
