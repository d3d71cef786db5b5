#include "model/geo/Geo.h"

#include <cmath>
#include <cstdlib>
#include <limits>

namespace {

constexpr double kPi = 3.141592653589793;
constexpr double kTwo31 = 2147483648.0;

float F32(double v) { return static_cast<float>(v); }

// One wrap of a latitude into -90..90 (the format folds by half a turn).
float FoldLatitude(float lat) {
  if (lat > 90) return F32(double(lat) - 180);
  if (lat < -90) return F32(double(lat) + 180);
  return lat;
}

float WrapLongitude(float lon) {
  if (lon > 180) return F32(double(lon) - 360);
  if (lon < -180) return F32(double(lon) + 360);
  return lon;
}

double WrapLongitude(double lon) {
  if (lon > 180) return lon - 360;
  if (lon < -180) return lon + 360;
  return lon;
}

// |d| + m / 60 + s / 3600 with the sign of the degrees alone.
double FromDMS(int32_t d, int32_t m, int32_t s) {
  double v = std::abs(double(d)) + double(m) / 60 + double(s) / 3600;
  return d < 0 ? -v : v;
}

std::string DMSText(const GeoDMS& a, char negative, char positive) {
  std::string t = std::to_string(a.degrees);
  t += '\xB0';  // the degree sign in Windows-1251
  t += std::to_string(a.minutes);
  t += '\'';
  t += std::to_string(a.seconds);
  t += '"';
  t += ' ';
  t += a.sign < 0 ? negative : positive;
  return t;
}

}  // namespace

GeoDMS ToDMS(double angle) {
  GeoDMS r;
  r.sign = angle >= 0 ? 1 : -1;
  double b = std::fabs(angle);
  double whole = std::floor(b);
  r.degrees = TruncToInt(whole);
  double m = (b - whole) * 60;
  double mWhole = std::floor(m);
  r.minutes = TruncToInt(mWhole);
  r.seconds = TruncToInt((m - mWhole) * 60);
  return r;
}

void TGeoSphere::SetSphere(int32_t radius, int32_t unitFactor) {
  // The half turn is the radius times pi rounded to single precision first.
  // A product that rounds to exactly 2^31 does not fit either.
  float p = F32(double(radius) * kPi);
  if (p >= kTwo31 || radius <= 0) {
    radius = kFallbackRadius;
    unitFactor = kDefaultUnitFactor;
    p = F32(double(kFallbackRadius) * kPi);
  }
  radius_ = radius;
  unitFactor_ = unitFactor;
  halfTurn_ = TruncToInt(p);
}

double TGeoSphere::RowLatitude(int32_t y) const {
  // Rows wrap at +-H with the period 2H, then the latitude folds by 180 degrees.
  const int64_t h = halfTurn_;
  int64_t row = y;
  if (row > h)
    row -= 2 * h;
  else if (row <= -h)
    row += 2 * h;
  double lat = double(row) * 180 / double(h) + double(LatitudeAdjustment);
  if (lat > 90)
    lat -= 180;
  else if (lat < -90)
    lat += 180;
  return lat;
}

GeoDMS TGeoSphere::MapToLatitudeDMS(int32_t y) const { return ToDMS(RowLatitude(y)); }

GeoDMS TGeoSphere::MapToLongitudeDMS(int32_t x, int32_t y) const {
  double lat = RowLatitude(y);
  // Half the width of the row at that latitude.
  int64_t d = TruncToInt(std::cos(lat * kPi / 180) * double(halfTurn_));
  int64_t col = x;
  if (col > d)
    col -= 2 * d;
  else if (col <= -d)
    col += 2 * d;
  double lon = d != 0 ? double(col) * 180 / double(d) : 180.0;
  lon = WrapLongitude(lon + double(LongitudeAdjustment));
  return ToDMS(lon);
}

namespace {

// The map point of an adjusted longitude and latitude on a sphere of half turn
// h; the row is as wide as at widthLat.
GeoPoint Project(double h, float lon, float lat, float widthLat) {
  GeoPoint p;
  p.y = TruncToInt(double(lat) / 180 * h);
  lon = WrapLongitude(lon);
  p.x = TruncToInt(std::cos(double(widthLat) * kPi / 180) * h * (double(lon) / 180));
  return p;
}

}  // namespace

GeoPoint TGeoSphere::DMSToMap(int32_t lonD, int32_t lonM, int32_t lonS, int32_t latD, int32_t latM,
                              int32_t latS) const {
  float lon = F32(FromDMS(lonD, lonM, lonS) - double(LongitudeAdjustment));
  float g = F32(FromDMS(latD, latM, latS));
  float lat = FoldLatitude(F32(double(g) - double(LatitudeAdjustment)));
  // The row width comes from the latitude before its adjustment.
  return Project(halfTurn_, lon, lat, g);
}

GeoPoint TGeoSphere::GeoToMap(float lat, float lon) const {
  float lonA = F32(double(lon) - double(LongitudeAdjustment));
  float latA = FoldLatitude(F32(double(lat) - double(LatitudeAdjustment)));
  // The row width comes from the latitude as passed in.
  return Project(halfTurn_, lonA, latA, lat);
}

void TGeoSphere::MapToGeo(int32_t x, int32_t y, float& lat, float& lon) const {
  // Rows wrap at +-H/2 with the period H here, as the view offset does.
  const double h = halfTurn_;
  double row = y;
  if (row > h / 2)
    row = TruncToInt(row - h);
  else if (row <= -h / 2)
    row = TruncToInt(row + h);
  lat = FoldLatitude(F32(double(F32(row * 180 / h)) + double(LatitudeAdjustment)));
  double e = std::cos(double(lat) * kPi / 180) * h;
  double col = x;
  if (col > e)
    col = TruncToInt(col - 2 * e);
  else if (col <= -e)
    col = TruncToInt(col + 2 * e);
  float l = e != 0 ? F32(col * 180 / e) : 180.0f;
  lon = WrapLongitude(F32(double(l) + double(LongitudeAdjustment)));
}

std::string TGeoSphere::FormatLatitude(int32_t y) const { return DMSText(MapToLatitudeDMS(y), 'N', 'S'); }

std::string TGeoSphere::FormatLongitude(int32_t x, int32_t y) const {
  return DMSText(MapToLongitudeDMS(x, y), 'W', 'O');
}

std::string TGeoSphere::FormatMetric(int32_t v) const {
  // 64-bit: a long distance times the unit factor must not wrap.
  const int64_t t = int64_t(v) * unitFactor_ / 100;
  const int64_t km = t / 1000;
  const int64_t m = t % 1000;
  if (km == 0) return std::to_string(m);
  const int64_t am = m < 0 ? -m : m;
  std::string metres = am == 0 ? "000" : am < 10 ? "00" + std::to_string(am) : am < 100 ? "0" + std::to_string(am)
                                                                                          : std::to_string(am);
  return std::to_string(km) + " " + metres;
}
