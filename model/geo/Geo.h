#pragma once
// The sphere a page lies on, in a sinusoidal projection: map y is proportional
// to the latitude, and along each row map x to the longitude times the cosine
// of the row's latitude. y grows southward: a negative latitude is north, a
// negative longitude west.
//
// The arithmetic follows the map format's own rules so that stored maps land
// where their makers placed them: single-precision roundings (f32) where the format
// rounds, truncation toward zero where it converts to an integer (saturating
// here, NaN giving 0), everything else in double.
#include <cstdint>
#include <string>

#include "platform/base/Saturate.h"

struct GeoDMS {
  int32_t sign = 1;  // +1 or -1
  int32_t degrees = 0, minutes = 0, seconds = 0;
  friend bool operator==(const GeoDMS&, const GeoDMS&) = default;
};

struct GeoPoint {
  int32_t x = 0, y = 0;
  friend bool operator==(const GeoPoint&, const GeoPoint&) = default;
};

class TGeoSphere {
 public:
  static constexpr int32_t kDefaultRadius = 637103200;
  static constexpr int32_t kDefaultUnitFactor = 100;
  // Taken when the radius gives no usable half turn.
  static constexpr int32_t kFallbackRadius = 6300000;

  TGeoSphere() { SetSphere(kDefaultRadius, kDefaultUnitFactor); }
  TGeoSphere(int32_t radius, int32_t unitFactor) { SetSphere(radius, unitFactor); }

  // Stores radius and unit factor and derives the half turn. A radius whose half
  // turn would not fit 32 bits, or that is not positive (no sphere at all), is
  // replaced by the fallback radius with unit factor 100.
  void SetSphere(int32_t radius, int32_t unitFactor);

  int32_t Radius() const { return radius_; }
  int32_t UnitFactor() const { return unitFactor_; }
  // Map length of half a great circle; always above 0.
  int32_t HalfTurn() const { return halfTurn_; }

  // Degrees added to what is computed from a map point, subtracted before a
  // latitude and longitude become one.
  float LatitudeAdjustment = 0;
  float LongitudeAdjustment = 0;

  GeoDMS MapToLatitudeDMS(int32_t y) const;
  GeoDMS MapToLongitudeDMS(int32_t x, int32_t y) const;
  GeoPoint DMSToMap(int32_t lonD, int32_t lonM, int32_t lonS, int32_t latD, int32_t latM, int32_t latS) const;
  GeoPoint GeoToMap(float lat, float lon) const;
  // Latitude and longitude in decimal degrees.
  void MapToGeo(int32_t x, int32_t y, float& lat, float& lon) const;

  // Grid labels, 8-bit text: 55°30'0" S, 37°37'12" O, 12 050.
  std::string FormatLatitude(int32_t y) const;
  std::string FormatLongitude(int32_t x, int32_t y) const;
  std::string FormatMetric(int32_t v) const;

 private:
  double RowLatitude(int32_t y) const;

  int32_t radius_ = kDefaultRadius;
  int32_t unitFactor_ = kDefaultUnitFactor;
  int32_t halfTurn_ = 1;
};

// Conversion to a 32-bit integer truncating toward zero; saturates, NaN gives 0.
inline int32_t TruncToInt(double v) { return Trunc32(v); }
// Degrees, minutes and seconds of an angle; seconds truncated, never rounded.
GeoDMS ToDMS(double angle);
