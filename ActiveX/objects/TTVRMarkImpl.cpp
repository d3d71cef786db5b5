/*
 * Implements the mark calls that need more than one forwarded value: handing out a figure,
 * reporting a size and drawing. A missing mark leaves defined results, null for the figure and 0
 * for both sizes. Figures are built by makeFigure instead of child, because they have no handle of
 * their own.
 */
#include "ActiveX/objects/TTVRMarkImpl.h"

#include "ActiveX/objects/TTVRFigureImpl.h"
#include "platform/gdi/DC.h"

namespace tvrx {

using M = TTVRMarkImpl;

const com::DispatchTable<M>& M::table() {
  static const auto t = newTable()
                            .method(1, "_initialize_", &M::_initialize_, {"Mark"})
                            .get(2, "Figures", &M::get_Figures, {"Index"})
                            .get(3, "FiguresCount", &M::get_FiguresCount)
                            .method(4, "AddFigure", &M::AddFigure,
                                    {"Type", "X0", "Y0", "X1", "Y1", "X2", "Y2", "X3", "Y3", "BorderColor", "FillColor",
                                     "BorderWidth", "Index"})
                            .method(5, "DeleteFigure", &M::DeleteFigure, {"Index"})
                            .method(6, "GetSize", &M::GetSize, {"Width", "Height"})
                            .method(7, "Draw", &M::Draw, {"hdc", "X", "Y", "Scale"})
                            .get(8, "Params", &M::get_Params);
  return t;
}

com::HRESULT M::get_Figures(int32_t Index, com::ComPtr<com::IDispatch>* v) {
  if (!v) return com::E_POINTER;
  // Cleared before the mark is looked up, so a missing mark returns S_OK with a null figure.
  v->reset();
  TMapMark* m = engine();
  if (!m) return com::S_OK;
  return makeFigure(*m, Index, v);
}

com::HRESULT M::GetSize(com::Variant& Width, com::Variant& Height) {
  int32_t w = 0, h = 0;
  com::HRESULT r = change([&](TMapMark& m) { m.GetSize(w, h); });
  // Both variants are written even when r reports a failure, so a caller does not see old
  // contents.
  Width = com::Variant::i4(w);
  Height = com::Variant::i4(h);
  return r;
}

com::HRESULT M::Draw(int32_t hdc, int32_t X, int32_t Y, float Scale) {
  return change([&](TMapMark& m) {
    gdi::DC* dc = resolveDC(hdc);
    // Unlike in a map object's Draw, X and Y go to the mark unchanged.
    if (dc && drawableScale(Scale)) m.Draw(*dc, X, Y, Scale);
  });
}

}  // namespace tvrx
