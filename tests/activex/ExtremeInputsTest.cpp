/*
 * Feeds the page's coordinate members and the Draw members of three object kinds with the limits
 * of int32_t, NaN, infinities and huge or tiny floats. Calls go by name through IDispatch, as a
 * script makes them, and the expectation is S_OK; the numbers that come back are not checked. Real
 * model objects sit behind the wrappers, so the extreme values reach the engine's arithmetic.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>

#include "ActiveX/objects/TVRCommonImpl.h"
#include "ActiveX/server/Guids.h"
#include "model/file/Document.h"
#include "model/marks/Marks.h"
#include "model/objects/MapObjects.h"
#include "model/pages/Pages.h"
#include "platform/gdi/Recording.h"
#include "tests/activex/ObjectModelTestKit.h"
#include "tests/support/CommFixtures.h"

using namespace omtest;
using namespace com;
namespace g = tvrx::guids;

namespace {
constexpr int32_t kMax = std::numeric_limits<int32_t>::max();
constexpr int32_t kMin = std::numeric_limits<int32_t>::min();
const float kNaN = std::numeric_limits<float>::quiet_NaN();
const float kInf = std::numeric_limits<float>::infinity();
}  // namespace

// Whatever numbers a script passes, members answer S_OK without undefined
// behaviour (the sanitizer build checks the arithmetic).
TEST(ExtremeInputs, CoordinateMembersOfThePage) {
  TMapDocument doc;
  ComPtr<IDispatch> pages = wrap(g::CLSID_TVRPages, doc.Pages().Handle());
  for (auto [radius, discret] : {std::pair{0, 0}, {-5, -5}, {kMax, 1}, {1, kMax}, {kMin, kMin}})
    EXPECT_EQ(call(pages.get(), u"Add", DISPATCH_METHOD, {I(radius), I(discret)}), S_OK);
  // The number of pages is taken from the model, because S_OK from Add does not by itself show
  // that a page was made for such a radius.
  for (int p = 0; p < doc.Pages().GetCount(); ++p) {
    ComPtr<IDispatch> page(obj(get(pages.get(), u"Page", {I(p)})));
    ASSERT_TRUE(page);
    for (int32_t v : {0, kMax, kMin, -1}) {
      Variant a, b, c, d, e, f;
      // ~v pairs each value with its opposite extreme, kMax with kMin and 0 with -1. Unlike -v, it
      // can't overflow for kMin.
      EXPECT_EQ(call(page.get(), u"SetViewCoord", DISPATCH_METHOD, {I(v), I(~v)}), S_OK);
      EXPECT_EQ(call(page.get(), u"AngleCoords", DISPATCH_METHOD,
                     {I(v), I(v), ref(a), ref(b), ref(c), ref(d), ref(e), ref(f)}),
                S_OK);
      EXPECT_EQ(call(page.get(), u"LinearCoords", DISPATCH_METHOD, {I(v), I(v), I(v), I(v), I(v), I(v), ref(a), ref(b)}),
                S_OK);
      EXPECT_EQ(call(page.get(), u"LinearToGeoCoord", DISPATCH_METHOD, {I(v), I(v), ref(a), ref(b)}), S_OK);
    }
    for (float f : {kNaN, kInf, -kInf, 1e30f, -1e30f, 90.0f, -180.0f}) {
      Variant x, y;
      EXPECT_EQ(call(page.get(), u"GeoToLinearCoord", DISPATCH_METHOD, {Variant::r4(f), Variant::r4(f), ref(x), ref(y)}),
                S_OK);
      Variant r;
      EXPECT_EQ(call(page.get(), u"GetXCoord", DISPATCH_METHOD, {Variant::r4(f), Variant::r4(-f)}, &r), S_OK);
    }
  }
}

TEST(ExtremeInputs, DrawMembers) {
  CommWorld w;
  w.page.AddLayer();
  TMapObject* square = AddSquare(*w.page.GetLayer(0), 10, 10, 100);
  TMapComm* line = AddLine(w.EnsureLevel(0), {{0, 0}, {100, 50}});
  TMapMarks& lib = w.doc.MarkLibrary();
  TMapMark* mark = lib.GetItem(lib.Add());
  // The mark gets a figure so that its Draw has something to compute with the extreme positions
  // and scales.
  mark->AddFigure(ftSector, 0, 0, 20, 20, 20, 10, 0, 10, 0, 0x00FF00, 2);
  ComPtr<IDispatch> objects[] = {wrap(g::CLSID_TVRMapObject, square->Handle()),
                                 wrap(g::CLSID_TVRCommObject, line->Handle()),
                                 wrap(g::CLSID_TVRMark, mark->Handle())};
  // The recording only gives Draw a device to work on; what lands in it is not examined.
  auto log = std::make_shared<gdi::Recording>();
  gdi::DC dc = gdi::CreateRecordingDC(log);
  // Draw takes the device context as an integer argument, so h has to live as long as the calls
  // that pass its value.
  tvrx::DCHandle h(dc);
  for (const ComPtr<IDispatch>& o : objects) {
    // Three positions times six float values make 18 calls for each object, 54 in all.
    for (int32_t v : {0, kMax, kMin})
      for (float s : {kNaN, kInf, 1e-30f, -100.0f, 1e30f, 100.0f})
        EXPECT_EQ(call(o.get(), u"Draw", DISPATCH_METHOD, {I(h.value()), I(v), I(~v), Variant::r4(s)}), S_OK);
  }
}
