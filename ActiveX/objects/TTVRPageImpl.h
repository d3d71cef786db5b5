/*
 * Declares the COM face of a page and the class that serves it. ITVRPage is the contract callers
 * see, while TTVRPageImpl fills it in by forwarding to a TMapPage, with null checks and error
 * conversion inherited from ModelWrapper. While no page is bound, its members succeed with zeroes
 * or null objects. Results come back in two styles: a single value through a pointer that must not
 * be null, several values through Variant references with an optional record beside them.
 */
#pragma once
// One page: its layers and levels, background, scale, attributes, sphere and
// the conversions between map units and geographic coordinates.
#include "ActiveX/objects/TVRCommonImpl.h"
#include "ActiveX/server/Guids.h"
#include "model/pages/Page.h"

namespace tvrx {

// The order of the virtual methods is the vtable order that compiled callers rely on, so
// inserting, removing or moving one breaks them, even though calls by name go through the dispatch
// table instead.
struct ITVRPage : com::IDispatch {
  static constexpr com::IID kIID = guids::IID_ITVRPage;
  using Variant = com::Variant;
  // Takes the page as a 32-bit number. TTVRPageImpl declares no override, so the body comes from
  // its base classes.
  virtual com::HRESULT _initialize_(int32_t MapPage) = 0;
  virtual com::HRESULT get_Map(com::ComPtr<com::IDispatch>* Value) = 0;
  virtual com::HRESULT get_Communications(com::ComPtr<com::IDispatch>* Value) = 0;
  virtual com::HRESULT get_BGColor(int32_t* Value) = 0;
  virtual com::HRESULT put_BGColor(int32_t Value) = 0;
  virtual com::HRESULT get_Scale(int32_t* Value) = 0;
  // Values outside kMinScale to kMaxScale are ignored without an error, so a caller that must know
  // the outcome reads the scale back.
  virtual com::HRESULT put_Scale(int32_t Value) = 0;
  virtual com::HRESULT get_Params(com::ComPtr<com::IDispatch>* Value) = 0;
  virtual com::HRESULT get_Radius(int32_t* Value) = 0;
  virtual com::HRESULT get_Discret(int32_t* Value) = 0;
  // The four arguments are overwritten even when no page is bound. Rezult may be null, and then no
  // record is built.
  virtual com::HRESULT GetSize(Variant& X, Variant& Y, Variant& Width, Variant& Height, Variant* Rezult) = 0;
  virtual com::HRESULT GetViewCoord(Variant& XCoord, Variant& YCoord, Variant* Rezult) = 0;
  virtual com::HRESULT SetViewCoord(int32_t XCoord, int32_t YCoord) = 0;
  virtual com::HRESULT AngleCoords(int32_t CoordX, int32_t CoordY, Variant& LatD, Variant& LatM, Variant& LatS,
                                   Variant& LonD, Variant& LonM, Variant& LonS, Variant* Rezult) = 0;
  virtual com::HRESULT LinearCoords(int32_t LatD, int32_t LatM, int32_t LatS, int32_t LonD, int32_t LonM,
                                    int32_t LonS, Variant& CoordX, Variant& CoordY, Variant* Rezult) = 0;
  virtual com::HRESULT GeoToLinearCoord(float Latitude, float Longitude, Variant& X, Variant& Y, Variant* Rezult) = 0;
  virtual com::HRESULT LinearToGeoCoord(int32_t X, int32_t Y, Variant& Latitude, Variant& Longitude,
                                        Variant* Rezult) = 0;
  // Unlike the Variant members, this one and the three below answer E_POINTER when the result
  // pointer is null.
  virtual com::HRESULT GetXCoord(float Latitude, float Longitude, int32_t* X) = 0;
  virtual com::HRESULT GetYCoord(float Latitude, float Longitude, int32_t* Y) = 0;
  virtual com::HRESULT GetLatitude(int32_t X, int32_t Y, float* Latitude) = 0;
  virtual com::HRESULT GetLongitude(int32_t X, int32_t Y, float* Longitude) = 0;
};

// Names itself as the first template argument, so that the base can reach its static members, such
// as kCLSID and table, without virtual calls. TMapPage is the type the lambdas receive.
class TTVRPageImpl final : public ModelWrapper<TTVRPageImpl, ITVRPage, TMapPage> {
 public:
  static constexpr com::CLSID kCLSID = guids::CLSID_TVRPage;
  // Scales the view accepts, in percent.
  static constexpr int32_t kMinScale = 6, kMaxScale = 699;
  using ModelWrapper::ModelWrapper;
  static const com::DispatchTable<TTVRPageImpl>& table();

  com::HRESULT get_Map(com::ComPtr<com::IDispatch>* v) override;
  com::HRESULT get_Communications(com::ComPtr<com::IDispatch>* v) override;
  com::HRESULT get_BGColor(int32_t* v) override;
  com::HRESULT put_BGColor(int32_t v) override;
  com::HRESULT get_Scale(int32_t* v) override;
  com::HRESULT put_Scale(int32_t v) override;
  com::HRESULT get_Params(com::ComPtr<com::IDispatch>* v) override;
  com::HRESULT get_Radius(int32_t* v) override;
  com::HRESULT get_Discret(int32_t* v) override;
  com::HRESULT GetSize(Variant& X, Variant& Y, Variant& Width, Variant& Height, Variant* Rezult) override;
  com::HRESULT GetViewCoord(Variant& XCoord, Variant& YCoord, Variant* Rezult) override;
  com::HRESULT SetViewCoord(int32_t XCoord, int32_t YCoord) override;
  com::HRESULT AngleCoords(int32_t CoordX, int32_t CoordY, Variant& LatD, Variant& LatM, Variant& LatS, Variant& LonD,
                           Variant& LonM, Variant& LonS, Variant* Rezult) override;
  com::HRESULT LinearCoords(int32_t LatD, int32_t LatM, int32_t LatS, int32_t LonD, int32_t LonM, int32_t LonS,
                            Variant& CoordX, Variant& CoordY, Variant* Rezult) override;
  com::HRESULT GeoToLinearCoord(float Latitude, float Longitude, Variant& X, Variant& Y, Variant* Rezult) override;
  com::HRESULT LinearToGeoCoord(int32_t X, int32_t Y, Variant& Latitude, Variant& Longitude,
                                Variant* Rezult) override;
  com::HRESULT GetXCoord(float Latitude, float Longitude, int32_t* X) override;
  com::HRESULT GetYCoord(float Latitude, float Longitude, int32_t* Y) override;
  com::HRESULT GetLatitude(int32_t X, int32_t Y, float* Latitude) override;
  com::HRESULT GetLongitude(int32_t X, int32_t Y, float* Longitude) override;
};

}  // namespace tvrx
