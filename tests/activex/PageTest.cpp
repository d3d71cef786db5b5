/*
 * Tests the page wrapper by calling it late-bound and comparing the answers with the engine page
 * it is bound to, or with a second page used as a reference. The larger part concerns coordinates:
 * view offset, degrees with minutes and seconds, and decimal degrees, converted to and from map
 * units. Such members fill by-reference arguments and, when the caller takes a result, also return
 * a record with the same numbers under field names. The rest covers scale limits, child objects
 * and a page destroyed under its wrapper.
 */
#include <gtest/gtest.h>

#include <array>
#include <cmath>

#include "ActiveX/objects/TTVRPageImpl.h"
#include "model/comms/CommLevels.h"
#include "model/file/Document.h"
#include "model/objects/MapObjects.h"
#include "tests/activex/ObjectModelTestKit.h"
#include "tests/support/CommFixtures.h"

using namespace omtest;
using namespace com;
namespace g = tvrx::guids;

namespace {

// The wrapper is declared last because it needs the page's handle, and it is therefore released
// first, before the page and the document.
struct PageWorld {
  TMapDocument doc;
  TMapPage page{&doc};
  ComPtr<IDispatch> d = wrap(g::CLSID_TVRPage, page.Handle());
};

}  // namespace

TEST(Page, ScaleTakesOnlySixToSixHundredNinetyNine) {
  PageWorld w;
  // The rows share one page, so their order matters. A refused value leaves the previous one: 5
  // and 700 keep the initial 100, and 0 and -100 keep the 699 set just before.
  struct Case {
    int32_t put, expect;
  } cases[] = {{5, 100}, {700, 100}, {6, 6}, {699, 699}, {0, 699}, {-100, 699}, {250, 250}};
  for (const Case& c : cases) {
    EXPECT_EQ(put(w.d.get(), u"Scale", {I(c.put)}), S_OK);
    EXPECT_EQ(i4(get(w.d.get(), u"Scale")), c.expect) << c.put;
    EXPECT_EQ(w.page.GetScale(), c.expect);
  }
}

TEST(Page, PlainPropertiesReachThePage) {
  PageWorld w;
  EXPECT_EQ(put(w.d.get(), u"BGColor", {I(0x00123456)}), S_OK);
  EXPECT_EQ(w.page.GetBackColor(), 0x00123456u);
  EXPECT_EQ(i4(get(w.d.get(), u"BGColor")), 0x00123456);
  EXPECT_EQ(i4(get(w.d.get(), u"Radius")), 637103200);
  EXPECT_EQ(i4(get(w.d.get(), u"Discret")), 100);
  // A page built with its own radius and step shows that the wrapper reads them from the page and
  // does not return fixed defaults.
  TMapPage other(&w.doc, 5000000, 10);
  ComPtr<IDispatch> o = wrap(g::CLSID_TVRPage, other.Handle());
  EXPECT_EQ(i4(get(o.get(), u"Radius")), 5000000);
  EXPECT_EQ(i4(get(o.get(), u"Discret")), 10);
  EXPECT_EQ(call(w.d.get(), u"Radius", DISPATCH_PROPERTYPUT, {I(1)}), DISP_E_MEMBERNOTFOUND);
}

TEST(Page, ChildrenAreTheLayersLevelsAndValuesOfThePage) {
  PageWorld w;
  w.page.AddLayer();
  Variant map = get(w.d.get(), u"Map");
  ASSERT_NE(obj(map), nullptr);
  EXPECT_NE(obj(map), obj(get(w.d.get(), u"Map")));
  EXPECT_EQ(i4(get(obj(map), u"Count")), 1);
  Variant levels = get(w.d.get(), u"Communications");
  ASSERT_NE(obj(levels), nullptr);
  // The level is added after its list was wrapped and still shows in Count, so the child wrapper
  // is a live view and not a snapshot.
  w.page.CommLevels()->Add();
  EXPECT_EQ(i4(get(obj(levels), u"Count")), 1);
  Variant values = get(w.d.get(), u"Params");
  ASSERT_NE(obj(values), nullptr);
  EXPECT_EQ(i4(get(obj(values), u"Count")), w.page.Values().GetCount());

  ComPtr<IDispatch> unbound = fresh(g::CLSID_TVRPage);
  Variant none = get(unbound.get(), u"Map");
  // An unbound page gives a null object of type VT_DISPATCH, not an empty variant, so the result
  // keeps its type.
  EXPECT_EQ(none.vt(), VT_DISPATCH);
  EXPECT_EQ(obj(none), nullptr);
}

TEST(Page, GetSizeIsTheContentBox) {
  PageWorld w;
  // Starting from 9 proves that a page without content writes zeros into all four slots.
  Variant x = I(9), y = I(9), wd = I(9), ht = I(9);
  EXPECT_EQ(call(w.d.get(), u"GetSize", DISPATCH_METHOD, {ref(x), ref(y), ref(wd), ref(ht)}), S_OK);
  EXPECT_TRUE(x == I(0) && y == I(0) && wd == I(0) && ht == I(0));

  w.page.AddLayer();
  AddSquare(*w.page.GetLayer(0), 100, 200, 50);
  AddSquare(*w.page.GetLayer(0), 300, 250, 50);
  Variant rez;
  // This call also takes a result, so the box comes back twice: in the four slots and in a record.
  // The left edge is 100, that of the leftmost square.
  EXPECT_EQ(call(w.d.get(), u"GetSize", DISPATCH_METHOD, {ref(x), ref(y), ref(wd), ref(ht)}, &rez), S_OK);
  int32_t bx, by, bw, bh;
  w.page.GetContentBounds(bx, by, bw, bh);
  EXPECT_TRUE(x == I(bx) && y == I(by) && wd == I(bw) && ht == I(bh));
  EXPECT_EQ(bx, 100);
  ASSERT_NE(obj(rez), nullptr);
  const char16_t* names[] = {u"X", u"Y", u"Width", u"Height"};
  const Variant* args[] = {&x, &y, &wd, &ht};
  for (int i = 0; i < 4; ++i) EXPECT_TRUE(get(obj(rez), names[i]) == *args[i]);
}

TEST(Page, ViewCoordinatesRoundTripAndWrapAsTheEngineDoes) {
  PageWorld w;
  // The probe receives the same offsets directly. Comparing with it lets the huge values wrap
  // however the engine wraps them, with no expected numbers written into the test.
  TMapPage probe(&w.doc);
  struct Case {
    int32_t x, y;
  } cases[] = {{1000, 500}, {-2000, 300}, {2100000000, 5}, {5, 2100000000}};
  for (const Case& c : cases) {
    EXPECT_EQ(run(w.d.get(), u"SetViewCoord", {I(c.x), I(c.y)}).vt(), VT_EMPTY);
    probe.SetOffset(c.x, c.y);
    Variant x, y, rez;
    EXPECT_EQ(call(w.d.get(), u"GetViewCoord", DISPATCH_METHOD, {ref(x), ref(y)}, &rez), S_OK);
    EXPECT_TRUE(x == I(probe.OffsetX()) && y == I(probe.OffsetY())) << c.x << "," << c.y;
    ASSERT_NE(obj(rez), nullptr);
    EXPECT_TRUE(get(obj(rez), u"XCoord") == x);
    // The lower-case name works because the record looks up its fields without regard to case.
    EXPECT_TRUE(get(obj(rez), u"ycoord") == y);
  }
  EXPECT_EQ(w.page.OffsetX(), probe.OffsetX());
  // Inside the sphere the point is kept as given.
  run(w.d.get(), u"SetViewCoord", {I(1234), I(-567)});
  EXPECT_EQ(w.page.OffsetX(), 1234);
  EXPECT_EQ(w.page.OffsetY(), -567);
}

TEST(Page, WithoutRezultNoRecordIsMade) {
  PageWorld w;
  // The typed interface lets the test pass a null result pointer explicitly.
  auto t = typed<tvrx::ITVRPage>(w.d.get());
  ASSERT_TRUE(t);
  t->SetViewCoord(10, 20);
  // The slot starts as a string to show that the call replaces the type as well as the value.
  Variant x = S(u"old"), y;
  EXPECT_EQ(t->GetViewCoord(x, y, nullptr), S_OK);
  EXPECT_TRUE(x == I(10) && y == I(20));
  Variant rez = I(77);
  EXPECT_EQ(t->GetViewCoord(x, y, &rez), S_OK);
  EXPECT_EQ(rez.vt(), VT_DISPATCH);
}

TEST(Page, AngleCoordsCarryTheSignInTheDegrees) {
  PageWorld w;
  // Returns degrees, minutes and seconds of latitude, then the same for longitude. By-reference
  // slots are used because one call yields six numbers.
  auto angles = [&](int32_t mapX, int32_t mapY) {
    Variant v[6];
    EXPECT_EQ(call(w.d.get(), u"AngleCoords", DISPATCH_METHOD,
                   {I(mapX), I(mapY), ref(v[0]), ref(v[1]), ref(v[2]), ref(v[3]), ref(v[4]), ref(v[5])}),
              S_OK);
    std::array<int32_t, 6> out{};
    for (int i = 0; i < 6; ++i) out[i] = i4(v[i]);
    return out;
  };
  // Half a degree north and south of the equator.
  GeoPoint south = w.page.DMSToMap(0, 0, 0, 0, 30, 2);  // clear of the unit grid
  auto n = angles(0, -south.y), s = angles(0, south.y);
  EXPECT_EQ(n[0], 0);
  EXPECT_EQ(n[1], 30);
  // The sign is carried by the degrees alone, and zero has no sign, so 0 degrees 30 minutes reads
  // the same on both sides of the equator. Callers can't tell the hemisphere within one degree of
  // it.
  EXPECT_EQ(n, s);

  GeoPoint p = w.page.GeoToMap(-10.5f, 20.25f);
  // Latitude -10.5 splits into -10 degrees and 30 minutes: the minutes stay positive and count
  // away from the equator.
  auto a = angles(p.x, p.y);
  GeoDMS lat = w.page.MapToLatitudeDMS(p.y), lon = w.page.MapToLongitudeDMS(p.x, p.y);
  EXPECT_EQ(a[0], lat.sign * lat.degrees);
  EXPECT_EQ(a[0], -10);
  EXPECT_EQ(a[3], lon.sign * lon.degrees);
  EXPECT_EQ(a[4], lon.minutes);

  Variant v[6], rez;
  EXPECT_EQ(call(w.d.get(), u"AngleCoords", DISPATCH_METHOD,
                 {I(p.x), I(p.y), ref(v[0]), ref(v[1]), ref(v[2]), ref(v[3]), ref(v[4]), ref(v[5])}, &rez),
            S_OK);
  const char16_t* names[] = {u"LatD", u"LatM", u"LatS", u"LonD", u"LonM", u"LonS"};
  for (int i = 0; i < 6; ++i) EXPECT_TRUE(get(obj(rez), names[i]) == v[i]) << i;
}

TEST(Page, LinearCoordsTakeTheSignFromTheDegrees) {
  PageWorld w;
  Variant x, y, rez;
  // The minutes extend the magnitude before the sign is applied, so -10 and 30 mean -10.5, not
  // -9.5; 20 and 15 give 20.25.
  EXPECT_EQ(call(w.d.get(), u"LinearCoords", DISPATCH_METHOD,
                 {I(-10), I(30), I(0), I(20), I(15), I(0), ref(x), ref(y)}, &rez),
            S_OK);
  float lat = 0, lon = 0;
  w.page.MapToGeo(i4(x), i4(y), lat, lon);
  // A tolerance is needed because the position passes through whole map units and single-precision
  // floats.
  EXPECT_NEAR(lat, -10.5, 1e-3);
  EXPECT_NEAR(lon, 20.25, 1e-3);
  EXPECT_TRUE(get(obj(rez), u"CoordX") == x);
  EXPECT_TRUE(get(obj(rez), u"CoordY") == y);
}

TEST(Page, DecimalDegreeMembersAgreeWithEachOther) {
  PageWorld w;
  struct Case {
    float lat, lon;
  } cases[] = {{55.75f, 37.62f}, {-33.9f, -18.4f}, {0, 0}};
  for (const Case& c : cases) {
    Variant x, y, rez;
    EXPECT_EQ(call(w.d.get(), u"GeoToLinearCoord", DISPATCH_METHOD,
                   {Variant::r4(c.lat), Variant::r4(c.lon), ref(x), ref(y)}, &rez),
              S_OK);
    EXPECT_TRUE(get(obj(rez), u"X") == x);
    EXPECT_TRUE(get(obj(rez), u"Y") == y);
    // The single-value members must give the same integers as the paired call, so a client may use
    // either form.
    EXPECT_EQ(i4(x), i4(run(w.d.get(), u"GetXCoord", {Variant::r4(c.lat), Variant::r4(c.lon)})));
    EXPECT_EQ(i4(y), i4(run(w.d.get(), u"GetYCoord", {Variant::r4(c.lat), Variant::r4(c.lon)})));
    GeoPoint p = w.page.GeoToMap(c.lat, c.lon);
    EXPECT_EQ(i4(x), p.x);

    Variant la, lo, rez2;
    EXPECT_EQ(call(w.d.get(), u"LinearToGeoCoord", DISPATCH_METHOD, {I(p.x), I(p.y), ref(la), ref(lo)}, &rez2),
              S_OK);
    // The result stays single precision. Since the members compared below take the same integer
    // point, their answers can be matched exactly, without a tolerance.
    EXPECT_EQ(la.vt(), VT_R4);
    EXPECT_TRUE(run(w.d.get(), u"GetLatitude", {I(p.x), I(p.y)}) == la);
    EXPECT_TRUE(run(w.d.get(), u"GetLongitude", {I(p.x), I(p.y)}) == lo);
    EXPECT_TRUE(get(obj(rez2), u"Latitude") == la);
    EXPECT_TRUE(get(obj(rez2), u"Longitude") == lo);
  }
}

TEST(Page, APageThatIsGoneAnswersZeros) {
  auto doc = std::make_unique<TMapDocument>();
  auto page = std::make_unique<TMapPage>(doc.get());
  ComPtr<IDispatch> d = wrap(g::CLSID_TVRPage, page->Handle());
  // The page is destroyed while its document lives on. Afterwards the wrapper reads zero or null,
  // accepts writes without effect, and still overwrites the 5s in the caller's slots with zeros.
  page.reset();
  EXPECT_EQ(i4(get(d.get(), u"Scale")), 0);
  EXPECT_EQ(obj(get(d.get(), u"Map")), nullptr);
  EXPECT_EQ(put(d.get(), u"Scale", {I(200)}), S_OK);
  EXPECT_EQ(run(d.get(), u"SetViewCoord", {I(1), I(2)}).vt(), VT_EMPTY);
  Variant x = I(5), y = I(5);
  EXPECT_EQ(call(d.get(), u"GetViewCoord", DISPATCH_METHOD, {ref(x), ref(y)}), S_OK);
  EXPECT_TRUE(x == I(0) && y == I(0));
}
