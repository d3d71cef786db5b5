// Geographic coordinates of a page's sphere: half turn, row and column wraps,
// degrees-minutes-seconds, decimal degrees and the grid label texts.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "model/file/Document.h"
#include "model/geo/Geo.h"
#include "model/pages/Page.h"

namespace {

constexpr int32_t H = 2001518720;  // half turn of the default sphere

TEST(GeoSphere, HalfTurnAndRadiusReplacement) {
  struct Case {
    int32_t radius, unitFactor;
    int32_t wantRadius, wantUnit, wantHalfTurn;
  } cases[] = {
      {637103200, 100, 637103200, 100, H},  // R * pi = 2001518732.7, rounded to single first
      {6300000, 250, 6300000, 250, 19792034},
      {700000000, 250, 6300000, 100, 19792034},
      {683565317, 100, 6300000, 100, 19792034},  // first radius whose product lies above 2^31
      // Products that round to exactly 2^31 do not fit 32 bits either.
      {683565300, 100, 6300000, 100, 19792034},
      {683565255, 100, 683565255, 100, 2147483520},
      // No sphere at all: the formulas would divide by zero.
      {0, 100, 6300000, 100, 19792034},
      {-5, 100, 6300000, 100, 19792034},
      {1, 7, 1, 7, 3},
  };
  for (const auto& c : cases) {
    TGeoSphere s(c.radius, c.unitFactor);
    EXPECT_EQ(s.Radius(), c.wantRadius) << c.radius;
    EXPECT_EQ(s.UnitFactor(), c.wantUnit) << c.radius;
    EXPECT_EQ(s.HalfTurn(), c.wantHalfTurn) << c.radius;
  }
  TMapDocument doc;
  TMapPage page(&doc, 700000000, 300);
  EXPECT_EQ(page.GetRadius(), 6300000);
  EXPECT_EQ(page.GetUnitFactor(), 100);
  EXPECT_EQ(page.GetHalfTurn(), 19792034);
  EXPECT_EQ(TMapPage(&doc).GetHalfTurn(), H);
}

TEST(GeoSphere, LatitudeDMS) {
  TGeoSphere s;
  struct Case {
    int32_t y;
    GeoDMS want;
  } cases[] = {
      {-1000759360, {-1, 90, 0, 0}},  // the north pole
      {0, {1, 0, 0, 0}},
      {555000000, {1, 49, 54, 43}},
      {617134938, {1, 55, 29, 59}},  // 55.4999.. degrees: seconds truncate
      {-555000000, {-1, 49, 54, 43}},
  };
  for (const auto& c : cases) EXPECT_EQ(s.MapToLatitudeDMS(c.y), c.want) << c.y;
  // Rows wrap at +-H with the period 2H.
  EXPECT_EQ(s.MapToLatitudeDMS(H + 10), s.MapToLatitudeDMS(10 - H));
  EXPECT_EQ(s.MapToLatitudeDMS(-H - 10), s.MapToLatitudeDMS(H - 10));
  EXPECT_EQ(s.MapToLatitudeDMS(std::numeric_limits<int32_t>::max()),
            s.MapToLatitudeDMS(std::numeric_limits<int32_t>::max() - 2 * int64_t(H)));
}

TEST(GeoSphere, LongitudeDMS) {
  TGeoSphere s;
  EXPECT_EQ(s.MapToLongitudeDMS(0, 0), (GeoDMS{1, 0, 0, 0}));
  EXPECT_EQ(s.MapToLongitudeDMS(300000000, 555000000), (GeoDMS{1, 41, 53, 46}));
  EXPECT_EQ(s.MapToLongitudeDMS(-300000000, 555000000), (GeoDMS{-1, 41, 53, 46}));
  // At the pole the row has no width: the longitude is 180.
  EXPECT_EQ(s.MapToLongitudeDMS(5, -1000759360), (GeoDMS{1, 180, 0, 0}));
  // A column past the row's half width comes round from the other side.
  int32_t d = int32_t(std::cos(0.0) * H);
  EXPECT_EQ(s.MapToLongitudeDMS(d + 1000, 0), s.MapToLongitudeDMS(1000 - d, 0));
}

TEST(GeoSphere, DecimalDegrees) {
  TGeoSphere s;
  EXPECT_EQ(s.GeoToMap(55.75f, 37.62f), (GeoPoint{235431094, 619914825}));
  float lat = 1, lon = 1;
  s.MapToGeo(235431094, 619914825, lat, lon);
  EXPECT_FLOAT_EQ(lat, 55.75f);
  EXPECT_NEAR(lon, 37.62f, 1e-5);
  s.MapToGeo(0, 0, lat, lon);
  EXPECT_EQ(lat, 0.0f);
  EXPECT_EQ(lon, 0.0f);
  // 190 degrees east is 170 west.
  EXPECT_EQ(s.GeoToMap(10, 190), s.GeoToMap(10, -170));
  EXPECT_EQ(s.GeoToMap(10, 190), (GeoPoint{-1861604978, 111195484}));
  // MapToGeo wraps rows at +-H/2 with the period H.
  float lat2, lon2;
  s.MapToGeo(2000000000, 1500000000, lat, lon);
  s.MapToGeo(2000000000, 1500000000 - H, lat2, lon2);
  EXPECT_FLOAT_EQ(lat, lat2);
  EXPECT_FLOAT_EQ(lat, -45.102436f);
}

TEST(GeoSphere, DMSToMap) {
  TGeoSphere s;
  EXPECT_EQ(s.DMSToMap(37, 37, 12, 55, 45, 0), (GeoPoint{235431094, 619914825}));
  // The sign comes from the degrees alone, so 0 degrees 30 minutes lies south.
  GeoPoint half = s.DMSToMap(0, 0, 0, 0, 30, 0);
  EXPECT_EQ(half, (GeoPoint{0, 5559774}));
  EXPECT_GT(half.y, 0);
  EXPECT_EQ(s.DMSToMap(-10, 30, 0, -1, 30, 0), (GeoPoint{-116715249, -16679322}));
}

TEST(GeoSphere, AdjustmentsShiftBothWays) {
  TGeoSphere s;
  s.LatitudeAdjustment = 0.5f;
  s.LongitudeAdjustment = -0.25f;
  GeoPoint p = s.GeoToMap(55.75f, 37.62f);
  EXPECT_EQ(p, (GeoPoint{236995628, 614355051}));
  float lat, lon;
  s.MapToGeo(p.x, p.y, lat, lon);
  EXPECT_NEAR(lat, 55.75f, 1e-5);
  // The row width of GeoToMap comes from the latitude before the adjustment, so
  // the longitude does not come back exactly.
  EXPECT_NEAR(lon, 37.62f, 0.02f);
}

TEST(GeoSphere, BrokenAdjustmentsGiveNumbersNotCrashes) {
  TGeoSphere s;
  for (float bad : {std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(), 1e30f}) {
    s.LatitudeAdjustment = bad;
    s.LongitudeAdjustment = bad;
    float lat, lon;
    s.MapToGeo(123, 456, lat, lon);
    (void)s.GeoToMap(10, 20);
    (void)s.DMSToMap(1, 2, 3, 4, 5, 6);
    GeoDMS a = s.MapToLatitudeDMS(789);
    GeoDMS b = s.MapToLongitudeDMS(123, 456);
    EXPECT_GE(a.degrees, 0);
    EXPECT_GE(b.minutes, 0);
    EXPECT_FALSE(s.FormatLongitude(1, 2).empty());
  }
}

TEST(GeoSphere, LabelTexts) {
  TGeoSphere s;
  EXPECT_EQ(s.FormatLatitude(-1000759360), "90\xB0" "0'0\" N");
  EXPECT_EQ(s.FormatLatitude(0), "0\xB0" "0'0\" S");
  EXPECT_EQ(s.FormatLongitude(0, 0), "0\xB0" "0'0\" O");
  EXPECT_EQ(s.FormatLongitude(-300000000, 555000000), "41\xB0" "53'46\" W");
  // 54 degrees falls on a whole row; the adjustment makes it 55.5 south.
  s.LatitudeAdjustment = 1.5f;
  EXPECT_EQ(s.FormatLatitude(600455616), "55\xB0" "30'0\" S");
}

TEST(GeoSphere, MetricLabels) {
  struct Case {
    int32_t v, unit;
    const char* want;
  } cases[] = {
      {12050, 100, "12 050"}, {5, 100, "5"},       {-3500, 100, "-3 500"}, {1000, 100, "1 000"},
      {0, 100, "0"},          {250, 100, "250"},   {-50, 100, "-50"},      {1005, 100, "1 005"},
      {-1075, 100, "-1 075"}, {1234, 50, "617"},   {1234, 1000, "12 340"},
      // A long distance times the unit factor does not wrap.
      {2000000000, 100, "2000000 000"}, {2000000000, 1000, "20000000 000"},
  };
  for (const auto& c : cases) EXPECT_EQ(TGeoSphere(6300000, c.unit).FormatMetric(c.v), c.want) << c.v;
}

TEST(GeoSphere, TruncToIntSaturates) {
  EXPECT_EQ(TruncToInt(std::nan("")), 0);
  EXPECT_EQ(TruncToInt(1e20), std::numeric_limits<int32_t>::max());
  EXPECT_EQ(TruncToInt(-1e20), std::numeric_limits<int32_t>::min());
  EXPECT_EQ(TruncToInt(-2.9), -2);
  EXPECT_EQ(TruncToInt(2147483647.9), 2147483647);
  EXPECT_EQ(TruncToInt(-2147483648.9), -2147483647 - 1);
}

}  // namespace
