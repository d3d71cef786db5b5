/*
 * Exposes one TMapPage to COM callers, by name through the dispatch table or directly through the
 * ITVRPage methods. The members run a small lambda on the page through read, change or child,
 * which share the rule that an unbound or vanished page is no error and gives an empty result.
 * Single values go through read and sub-objects through child; members with several results use
 * change, then copy their locals into the caller's arguments and, on request, into a record. No
 * conversion is computed here: the page itself turns map units and geographic coordinates into
 * each other.
 */
#include "ActiveX/objects/TTVRPageImpl.h"

#include "model/comms/CommLevels.h"

namespace tvrx {

using P = TTVRPageImpl;
using com::Variant;

// Built once, on the first call, and shared by all instances. A property's get and put carry the
// same id, as 4 and 5 do, and the argument names stand in the order of the C++ parameters, so a
// changed signature needs its name list changed too.
const com::DispatchTable<P>& P::table() {
  static const auto t =
      newTable()
          .method(1, "_initialize_", &P::_initialize_, {"MapPage"})
          .get(2, "Map", &P::get_Map)
          .get(3, "Communications", &P::get_Communications)
          .get(4, "BGColor", &P::get_BGColor)
          .put(4, "BGColor", &P::put_BGColor)
          .get(5, "Scale", &P::get_Scale)
          .put(5, "Scale", &P::put_Scale)
          .get(6, "Params", &P::get_Params)
          .get(7, "Radius", &P::get_Radius)
          .get(8, "Discret", &P::get_Discret)
          .method(9, "GetSize", &P::GetSize, {"X", "Y", "Width", "Height", "Rezult"})
          .method(10, "GetViewCoord", &P::GetViewCoord, {"XCoord", "YCoord", "Rezult"})
          .method(11, "SetViewCoord", &P::SetViewCoord, {"XCoord", "YCoord"})
          .method(12, "AngleCoords", &P::AngleCoords,
                  {"CoordX", "CoordY", "LatD", "LatM", "LatS", "LonD", "LonM", "LonS", "Rezult"})
          .method(13, "LinearCoords", &P::LinearCoords,
                  {"LatD", "LatM", "LatS", "LonD", "LonM", "LonS", "CoordX", "CoordY", "Rezult"})
          .method(14, "GeoToLinearCoord", &P::GeoToLinearCoord, {"Latitude", "Longitude", "X", "Y", "Rezult"})
          .method(15, "LinearToGeoCoord", &P::LinearToGeoCoord, {"X", "Y", "Latitude", "Longitude", "Rezult"})
          .method(16, "GetXCoord", &P::GetXCoord, {"Latitude", "Longitude", "X"})
          .method(17, "GetYCoord", &P::GetYCoord, {"Latitude", "Longitude", "Y"})
          .method(18, "GetLatitude", &P::GetLatitude, {"X", "Y", "Latitude"})
          .method(19, "GetLongitude", &P::GetLongitude, {"X", "Y", "Longitude"});
  return t;
}

com::HRESULT P::get_Map(com::ComPtr<com::IDispatch>* v) {
  // The page's own handle is passed on, so the new layers object is bound to the page itself and
  // not to a separate list.
  return child(guids::CLSID_TVRMapLayers, v, [](TMapPage& p) { return p.Handle(); });
}
com::HRESULT P::get_Communications(com::ComPtr<com::IDispatch>* v) {
  // handleOf turns a null level list into 0, which child answers with a null object instead of an
  // error.
  return child(guids::CLSID_TVRCommLayers, v, [](TMapPage& p) { return handleOf(p.CommLevels()); });
}
com::HRESULT P::get_BGColor(int32_t* v) {
  return read(v, [](TMapPage& p) { return static_cast<int32_t>(p.GetBackColor()); });
}
com::HRESULT P::put_BGColor(int32_t v) {
  return change([&](TMapPage& p) { p.SetBackColor(static_cast<gdi::COLORREF>(v)); });
}
com::HRESULT P::get_Scale(int32_t* v) {
  return read(v, [](TMapPage& p) { return p.GetScale(); });
}
com::HRESULT P::put_Scale(int32_t v) {
  return change([&](TMapPage& p) {
    // Both bounds are accepted: 6 and 699 are set, while 5 or 700 leaves the scale as it was and
    // the caller still gets S_OK.
    if (v >= kMinScale && v <= kMaxScale) p.SetScale(v);
  });
}
com::HRESULT P::get_Params(com::ComPtr<com::IDispatch>* v) {
  return child(guids::CLSID_TVRObjectParam, v, [](TMapPage& p) { return p.Values().Handle(); });
}
com::HRESULT P::get_Radius(int32_t* v) {
  return read(v, [](TMapPage& p) { return p.GetRadius(); });
}
com::HRESULT P::get_Discret(int32_t* v) {
  return read(v, [](TMapPage& p) { return p.GetUnitFactor(); });
}

// Multi-value members: the arguments always receive the values (0 for a page
// that is gone); the record only when asked for and the page exists.
com::HRESULT P::GetSize(Variant& X, Variant& Y, Variant& Width, Variant& Height, Variant* Rezult) {
  int32_t x = 0, y = 0, w = 0, h = 0;
  // Uses change rather than read because four values come back at once. The zeroes set above are
  // what the caller sees when the page is gone and the lambda does not run.
  com::HRESULT r = change([&](TMapPage& p) { p.GetContentBounds(x, y, w, h); });
  X = Variant::i4(x), Y = Variant::i4(y), Width = Variant::i4(w), Height = Variant::i4(h);
  // r cannot tell a missing page from success, since change gives S_OK for both, so engine() is
  // asked again. The arguments must be filled before this line, as the record copies them from the
  // addresses given.
  if (engine()) storeRecord(Rezult, {"X", "Y", "Width", "Height"}, {&X, &Y, &Width, &Height});
  return r;
}

com::HRESULT P::GetViewCoord(Variant& XCoord, Variant& YCoord, Variant* Rezult) {
  int32_t x = 0, y = 0;
  com::HRESULT r = change([&](TMapPage& p) { p.GetOffset(x, y); });
  XCoord = Variant::i4(x), YCoord = Variant::i4(y);
  if (engine()) storeRecord(Rezult, {"XCoord", "YCoord"}, {&XCoord, &YCoord});
  return r;
}

com::HRESULT P::SetViewCoord(int32_t XCoord, int32_t YCoord) {
  return change([&](TMapPage& p) { p.SetOffset(XCoord, YCoord); });
}

com::HRESULT P::AngleCoords(int32_t CoordX, int32_t CoordY, Variant& LatD, Variant& LatM, Variant& LatS, Variant& LonD,
                            Variant& LonM, Variant& LonS, Variant* Rezult) {
  GeoDMS lat, lon;
  com::HRESULT r = change([&](TMapPage& p) {
    // The longitude is computed from both coordinates, the latitude from the vertical one alone.
    lon = p.MapToLongitudeDMS(CoordX, CoordY);
    lat = p.MapToLatitudeDMS(CoordY);
  });
  // The sign travels in the degrees alone.
  LatD = Variant::i4(lat.sign * lat.degrees), LatM = Variant::i4(lat.minutes), LatS = Variant::i4(lat.seconds);
  // With sign -1, 37 degrees and 15 minutes the caller receives -37 and 15.
  LonD = Variant::i4(lon.sign * lon.degrees), LonM = Variant::i4(lon.minutes), LonS = Variant::i4(lon.seconds);
  if (engine()) storeRecord(Rezult, {"LatD", "LatM", "LatS", "LonD", "LonM", "LonS"}, {&LatD, &LatM, &LatS, &LonD, &LonM, &LonS});
  return r;
}

com::HRESULT P::LinearCoords(int32_t LatD, int32_t LatM, int32_t LatS, int32_t LonD, int32_t LonM, int32_t LonS,
                             Variant& CoordX, Variant& CoordY, Variant* Rezult) {
  GeoPoint pt;
  // DMSToMap takes the longitude triple first, the reverse of this method's own order. All six are
  // plain integers, so a mix-up would compile unnoticed.
  com::HRESULT r = change([&](TMapPage& p) { pt = p.DMSToMap(LonD, LonM, LonS, LatD, LatM, LatS); });
  CoordX = Variant::i4(pt.x), CoordY = Variant::i4(pt.y);
  if (engine()) storeRecord(Rezult, {"CoordX", "CoordY"}, {&CoordX, &CoordY});
  return r;
}

com::HRESULT P::GeoToLinearCoord(float Latitude, float Longitude, Variant& X, Variant& Y, Variant* Rezult) {
  GeoPoint pt;
  com::HRESULT r = change([&](TMapPage& p) { pt = p.GeoToMap(Latitude, Longitude); });
  X = Variant::i4(pt.x), Y = Variant::i4(pt.y);
  if (engine()) storeRecord(Rezult, {"X", "Y"}, {&X, &Y});
  return r;
}

com::HRESULT P::LinearToGeoCoord(int32_t X, int32_t Y, Variant& Latitude, Variant& Longitude, Variant* Rezult) {
  float lat = 0, lon = 0;
  com::HRESULT r = change([&](TMapPage& p) { p.MapToGeo(X, Y, lat, lon); });
  // r4 keeps the results in single precision, the type in which MapToGeo delivers them.
  Latitude = Variant::r4(lat), Longitude = Variant::r4(lon);
  if (engine()) storeRecord(Rezult, {"Latitude", "Longitude"}, {&Latitude, &Longitude});
  return r;
}

com::HRESULT P::GetXCoord(float Latitude, float Longitude, int32_t* X) {
  // The whole point is computed and one half is kept, so a caller that needs both does the work
  // once with GeoToLinearCoord.
  return read(X, [&](TMapPage& p) { return p.GeoToMap(Latitude, Longitude).x; });
}
com::HRESULT P::GetYCoord(float Latitude, float Longitude, int32_t* Y) {
  return read(Y, [&](TMapPage& p) { return p.GeoToMap(Latitude, Longitude).y; });
}
com::HRESULT P::GetLatitude(int32_t X, int32_t Y, float* Latitude) {
  return read(Latitude, [&](TMapPage& p) {
    // MapToGeo fills both values, so the longitude needs a local too, though it is dropped here.
    float lat = 0, lon = 0;
    p.MapToGeo(X, Y, lat, lon);
    return lat;
  });
}
com::HRESULT P::GetLongitude(int32_t X, int32_t Y, float* Longitude) {
  return read(Longitude, [&](TMapPage& p) {
    float lat = 0, lon = 0;
    p.MapToGeo(X, Y, lat, lon);
    return lon;
  });
}

}  // namespace tvrx
