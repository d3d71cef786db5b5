#pragma once
// One figure record of a mark. A record has no live handle of its own: the
// object keeps its mark's handle and the record's identity within the mark,
// so it keeps denoting its record when others are deleted, and answers as a
// released object once the mark or the record is gone.
#include "ActiveX/objects/TVRCommonImpl.h"
#include "ActiveX/server/Guids.h"
#include "model/marks/Mark.h"

namespace tvrx {

struct ITVRFigure : com::IDispatch {
  static constexpr com::IID kIID = guids::IID_ITVRFigure;
  virtual com::HRESULT _initialize_(int32_t Figure) = 0;
  virtual com::HRESULT get_Type(int32_t* Value) = 0;
  virtual com::HRESULT get_BorderColor(int32_t* Value) = 0;
  virtual com::HRESULT get_FillColor(int32_t* Value) = 0;
  virtual com::HRESULT get_BorderWidth(int32_t* Value) = 0;
  // Index 0..3; any other index leaves *Value as it was.
  virtual com::HRESULT get_X(int32_t Index, int32_t* Value) = 0;
  virtual com::HRESULT get_Y(int32_t Index, int32_t* Value) = 0;
};

class TTVRFigureImpl final : public Wrapper<TTVRFigureImpl, ITVRFigure> {
 public:
  static constexpr com::CLSID kCLSID = guids::CLSID_TVRFigure;
  using Wrapper::Wrapper;
  static const com::DispatchTable<TTVRFigureImpl>& table();

  // A figure cannot be named by one number, so clients cannot bind one: the
  // mark's Figures member binds it (bindFigure). Always S_OK.
  com::HRESULT _initialize_(int32_t) override { return com::S_OK; }
  // Binds once to figure `index` of the mark with that live handle.
  void bindFigure(uint32_t markHandle, int index);

  com::HRESULT get_Type(int32_t* v) override { return field(v, &TMapFigure::Type); }
  com::HRESULT get_BorderColor(int32_t* v) override { return field(v, &TMapFigure::BorderColor); }
  com::HRESULT get_FillColor(int32_t* v) override { return field(v, &TMapFigure::FillColor); }
  com::HRESULT get_BorderWidth(int32_t* v) override { return field(v, &TMapFigure::BorderWidth); }
  com::HRESULT get_X(int32_t Index, int32_t* v) override { return point(Index, v, true); }
  com::HRESULT get_Y(int32_t Index, int32_t* v) override { return point(Index, v, false); }

  // Late-bound X and Y: the result stays empty for an index other than 0..3.
  com::HRESULT dispX(int32_t Index, com::Variant* v) { return dispPoint(Index, v, true); }
  com::HRESULT dispY(int32_t Index, com::Variant* v) { return dispPoint(Index, v, false); }

 private:
  const TMapFigure* figure() const;
  com::HRESULT field(int32_t* v, int32_t TMapFigure::*member) const;
  com::HRESULT point(int32_t index, int32_t* v, bool x) const;
  com::HRESULT dispPoint(int32_t index, com::Variant* v, bool x) const;

  uint32_t mark_ = 0;
  uint32_t figure_ = 0;  // TMapMark::FigureId
};

// A new figure object on figure `index` of `mark` (null result and S_OK when
// the index names no figure).
com::HRESULT makeFigure(const TMapMark& mark, int index, com::ComPtr<com::IDispatch>* out);

}  // namespace tvrx
