/*
 * Lets COM clients inspect a mark, edit its figures, draw it and reach its attribute values.
 * Counting, adding and deleting forward to the TMapMark in short lambdas, while the longer calls
 * are in the source file. A figure is addressed by index at the moment of the call, but the object
 * handed out for it is bound to the figure's id and so survives later index shifts.
 */
#pragma once
// One mark: its figures, placing size, drawing and attribute values.
#include "ActiveX/objects/TVRCommonImpl.h"
#include "ActiveX/server/Guids.h"
#include "model/marks/Mark.h"

namespace tvrx {

// New methods go after get_Params, because compiled clients find the existing ones by position.
struct ITVRMark : com::IDispatch {
  static constexpr com::IID kIID = guids::IID_ITVRMark;
  virtual com::HRESULT _initialize_(int32_t Mark) = 0;
  virtual com::HRESULT get_Figures(int32_t Index, com::ComPtr<com::IDispatch>* Value) = 0;
  virtual com::HRESULT get_FiguresCount(int32_t* Value) = 0;
  virtual com::HRESULT AddFigure(int32_t Type, int32_t X0, int32_t Y0, int32_t X1, int32_t Y1, int32_t X2, int32_t Y2,
                                 int32_t X3, int32_t Y3, int32_t BorderColor, int32_t FillColor, int32_t BorderWidth,
                                 int32_t* Index) = 0;
  virtual com::HRESULT DeleteFigure(int32_t Index) = 0;
  virtual com::HRESULT GetSize(com::Variant& Width, com::Variant& Height) = 0;
  // hdc: a number handed out by DCHandle.
  virtual com::HRESULT Draw(int32_t hdc, int32_t X, int32_t Y, float Scale) = 0;
  virtual com::HRESULT get_Params(com::ComPtr<com::IDispatch>* Value) = 0;
};

class TTVRMarkImpl final : public ModelWrapper<TTVRMarkImpl, ITVRMark, TMapMark> {
 public:
  static constexpr com::CLSID kCLSID = guids::CLSID_TVRMark;
  using ModelWrapper::ModelWrapper;
  static const com::DispatchTable<TTVRMarkImpl>& table();

  com::HRESULT get_Figures(int32_t Index, com::ComPtr<com::IDispatch>* v) override;
  com::HRESULT get_FiguresCount(int32_t* v) override {
    return read(v, [](TMapMark& m) { return m.GetFigureCount(); });
  }
  com::HRESULT AddFigure(int32_t Type, int32_t X0, int32_t Y0, int32_t X1, int32_t Y1, int32_t X2, int32_t Y2,
                         int32_t X3, int32_t Y3, int32_t BorderColor, int32_t FillColor, int32_t BorderWidth,
                         int32_t* Index) override {
    // Type, coordinates, colours and width are passed on without a check in this class; the mark's
    // return value becomes Index.
    return read(Index, [&](TMapMark& m) {
      return m.AddFigure(Type, X0, Y0, X1, Y1, X2, Y2, X3, Y3, BorderColor, FillColor, BorderWidth);
    });
  }
  com::HRESULT DeleteFigure(int32_t Index) override {
    return change([&](TMapMark& m) {
      // An outside index deletes nothing. Figure objects bound to a deleted figure read as 0
      // afterwards.
      if (inRange(Index, m.GetFigureCount())) m.DeleteFigure(Index);
    });
  }
  com::HRESULT GetSize(com::Variant& Width, com::Variant& Height) override;
  com::HRESULT Draw(int32_t hdc, int32_t X, int32_t Y, float Scale) override;
  com::HRESULT get_Params(com::ComPtr<com::IDispatch>* v) override {
    return child(guids::CLSID_TVRObjectParam, v, [](TMapMark& m) { return m.Values().Handle(); });
  }
};

}  // namespace tvrx
