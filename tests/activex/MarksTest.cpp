/*
 * Checks the wrappers for mark lists, marks, figures and parameter values against engine objects
 * built directly in each test. Calls mostly go by name, and child wrappers are fetched from their
 * parent, such as a figure from its mark. Much of the attention is on index limits and on figure
 * wrappers that stay tied to one record while records around them are deleted or added. The
 * parameter tests cover how a value is addressed and which bad index raises an error instead of a
 * quiet answer.
 */
#include <gtest/gtest.h>

#include <memory>

#include "ActiveX/objects/TTVRFigureImpl.h"
#include "ActiveX/objects/TTVRMarkImpl.h"
#include "ActiveX/objects/TTVRMarksImpl.h"
#include "ActiveX/objects/TTVRObjectParamImpl.h"
#include "ActiveX/objects/TVRCommonImpl.h"
#include "model/file/Document.h"
#include "model/objects/MapObjects.h"
#include "model/pages/Page.h"
#include "platform/gdi/Recording.h"
#include "tests/activex/ObjectModelTestKit.h"

using namespace omtest;
using namespace com;
namespace g = tvrx::guids;

namespace {

// Passes zeros for the third and fourth points, which the figures added through it do not use, and
// returns the new figure's index as a variant.
Variant addFigure(IDispatch* mark, int32_t type, int32_t x0, int32_t y0, int32_t x1, int32_t y1, int32_t border,
                  int32_t fill, int32_t width) {
  return run(mark, u"AddFigure",
             {I(type), I(x0), I(y0), I(x1), I(y1), I(0), I(0), I(0), I(0), I(border), I(fill), I(width)});
}

}  // namespace

TEST(Marks, ListWithItsIndexRules) {
  TMapMarks marks;
  ComPtr<IDispatch> d = wrap(g::CLSID_TVRMarks, marks.Handle());
  EXPECT_EQ(i4(run(d.get(), u"Add")), 0);
  EXPECT_EQ(i4(run(d.get(), u"Add")), 1);
  // Insert accepts 0 up to and including the count. With two marks, -1 and 3 are ignored, while 2
  // appends and 0 puts a mark in front.
  for (int32_t bad : {-1, 3}) run(d.get(), u"Insert", {I(bad)});
  EXPECT_EQ(i4(get(d.get(), u"Count")), 2);
  run(d.get(), u"Insert", {I(2)});
  run(d.get(), u"Insert", {I(0)});
  EXPECT_EQ(marks.GetCount(), 4);
  // Delete stops one short of the count: with four marks, index 4 is already outside and is
  // ignored.
  for (int32_t bad : {-1, 4}) run(d.get(), u"Delete", {I(bad)});
  EXPECT_EQ(marks.GetCount(), 4);
  run(d.get(), u"Delete", {I(0)});
  EXPECT_EQ(marks.GetCount(), 3);
  EXPECT_EQ(obj(get(d.get(), u"Items", {I(3)})), nullptr);
  EXPECT_EQ(obj(get(d.get(), u"Items", {I(-1)})), nullptr);
  // Two reads of the same item give two wrapper objects, so clients can't compare marks by object
  // identity.
  Variant a = get(d.get(), u"Items", {I(0)}), b = get(d.get(), u"Items", {I(0)});
  ASSERT_NE(obj(a), nullptr);
  EXPECT_NE(obj(a), obj(b));
}

TEST(Mark, FiguresSizeAndParams) {
  TMapMarks marks;
  marks.CreateDefaultParams();
  TMapMark& mark = *marks.GetItem(marks.Add());
  ComPtr<IDispatch> d = wrap(g::CLSID_TVRMark, mark.Handle());
  Variant w, h;
  EXPECT_EQ(call(d.get(), u"GetSize", DISPATCH_METHOD, {ref(w), ref(h)}), S_OK);
  // A mark without figures measures 1 by 1, not zero.
  EXPECT_TRUE(w == I(1) && h == I(1));
  EXPECT_EQ(i4(addFigure(d.get(), ftEllipce, 0, 0, 10, 10, 0, -1, 1)), 0);
  call(d.get(), u"GetSize", DISPATCH_METHOD, {ref(w), ref(h)});
  EXPECT_TRUE(w == I(10) && h == I(10));
  EXPECT_EQ(i4(addFigure(d.get(), 99, 1, 2, 3, 4, 5, 6, 7)), 1);  // the type is not checked
  EXPECT_EQ(mark.GetFigure(1)->Type, 99);
  EXPECT_EQ(i4(get(d.get(), u"FiguresCount")), 2);
  // With two figures, -1 and 2 are both out of range, and deleting there leaves the count alone
  // without an error.
  for (int32_t bad : {-1, 2}) run(d.get(), u"DeleteFigure", {I(bad)});
  EXPECT_EQ(mark.GetFigureCount(), 2);
  EXPECT_EQ(obj(get(d.get(), u"Figures", {I(2)})), nullptr);
  EXPECT_EQ(obj(get(d.get(), u"Figures", {I(-1)})), nullptr);
  Variant a = get(d.get(), u"Params"), b = get(d.get(), u"Params");
  ASSERT_NE(obj(a), nullptr);
  EXPECT_NE(obj(a), obj(b));
}

TEST(Mark, DrawScalesTheMarkPoints) {
  TMapMarks marks;
  TMapMark& mark = *marks.GetItem(marks.Add());
  mark.AddFigure(ftLine, 0, 0, 10, 0, 0, 0, 0, 0, 0, -1, 1);
  ComPtr<IDispatch> d = wrap(g::CLSID_TVRMark, mark.Handle());
  auto log = std::make_shared<gdi::Recording>();
  gdi::DC dc = gdi::CreateRecordingDC(log);
  tvrx::DCHandle h(dc);
  // The offset is scaled together with the figure: at 200 percent the start is (0+5)*2 = 10 and
  // the end is (10+5)*2 = 30. This differs from drawing a map object, where the device point is
  // used unscaled.
  EXPECT_EQ(call(d.get(), u"Draw", DISPATCH_METHOD, {I(h.value()), I(5), I(5), Variant::r4(200)}), S_OK);
  std::vector<gdi::POINT> pts;
  // Points are gathered from all the recorded drawing calls, so the check does not depend on which
  // call draws the line.
  for (const gdi::Record* r : log->Draws())
    for (const gdi::POINT& p : r->points) pts.push_back(p);
  ASSERT_GE(pts.size(), 2u);
  EXPECT_EQ(pts.front(), (gdi::POINT{10, 10}));
  EXPECT_EQ(pts.back(), (gdi::POINT{30, 10}));
}

TEST(Figure, ReadsItsRecordAndLeavesBadIndexesUnwritten) {
  TMapMarks marks;
  TMapMark& mark = *marks.GetItem(marks.Add());
  // The points are (1,2), (3,4), (5,6) and (7,8), so point i has X = 1 + 2i and Y = 2 + 2i, as the
  // loop below expects.
  mark.AddFigure(ftTetragon, 1, 2, 3, 4, 5, 6, 7, 8, 0x00FF00, -1, 3);
  ComPtr<IDispatch> m = wrap(g::CLSID_TVRMark, mark.Handle());
  ComPtr<IDispatch> f(obj(get(m.get(), u"Figures", {I(0)})));
  ASSERT_TRUE(f);
  EXPECT_EQ(i4(get(f.get(), u"Type")), ftTetragon);
  EXPECT_EQ(i4(get(f.get(), u"BorderColor")), 0x00FF00);
  EXPECT_EQ(i4(get(f.get(), u"FillColor")), -1);
  EXPECT_EQ(i4(get(f.get(), u"BorderWidth")), 3);
  for (int32_t i = 0; i < 4; ++i) {
    EXPECT_EQ(i4(get(f.get(), u"X", {I(i)})), 1 + 2 * i);
    EXPECT_EQ(i4(get(f.get(), u"Y", {I(i)})), 2 + 2 * i);
  }
  // A late-bound read past the fourth point succeeds with an empty variant. The typed call below
  // shows the reason: it returns S_OK and leaves the output as it was, so 1234 survives.
  EXPECT_EQ(get(f.get(), u"X", {I(4)}).vt(), VT_EMPTY);
  EXPECT_EQ(get(f.get(), u"Y", {I(-1)}).vt(), VT_EMPTY);
  auto t = typed<tvrx::ITVRFigure>(f.get());
  ASSERT_TRUE(t);
  int32_t kept = 1234;
  EXPECT_EQ(t->get_X(4, &kept), S_OK);
  EXPECT_EQ(kept, 1234);
  EXPECT_EQ(put(f.get(), u"BorderWidth", {I(1)}), DISP_E_MEMBERNOTFOUND);
}

TEST(Figure, AFigureWhoseRecordIsGoneAnswersAsMissing) {
  // The list is on the heap so that the test can destroy it while wrappers still refer to its
  // mark.
  auto marks = std::make_unique<TMapMarks>();
  TMapMark& mark = *marks->GetItem(marks->Add());
  mark.AddFigure(ftLine, 0, 0, 10, 0, 0, 0, 0, 0, 7, -1, 1);
  ComPtr<IDispatch> m = wrap(g::CLSID_TVRMark, mark.Handle());
  ComPtr<IDispatch> f(obj(get(m.get(), u"Figures", {I(0)})));
  ASSERT_TRUE(f);
  // The wrapper stays usable after its record is deleted, but answers 0. An X read now gives
  // integer 0, unlike a bad index on a live figure, which gives an empty variant.
  run(m.get(), u"DeleteFigure", {I(0)});
  EXPECT_EQ(i4(get(f.get(), u"BorderColor")), 0);
  EXPECT_EQ(i4(get(f.get(), u"X", {I(1)})), 0);
  mark.AddFigure(ftLine, 0, 0, 10, 0, 0, 0, 0, 0, 9, -1, 1);
  EXPECT_EQ(i4(get(f.get(), u"BorderColor")), 0);  // a new record at the same index is another figure
  ComPtr<IDispatch> g2(obj(get(m.get(), u"Figures", {I(0)})));
  // A wrapper fetched after the new record was added reads its border colour 9, while the older
  // wrapper stays dead even though both were fetched with index 0.
  EXPECT_EQ(i4(get(g2.get(), u"BorderColor")), 9);
  marks.reset();  // the mark itself goes
  EXPECT_EQ(i4(get(g2.get(), u"BorderColor")), 0);
  EXPECT_EQ(i4(get(g2.get(), u"Type")), 0);
}

TEST(Figure, AFigureKeepsItsRecordWhenAnEarlierOneIsDeleted) {
  TMapMarks marks;
  TMapMark& mark = *marks.GetItem(marks.Add());
  mark.AddFigure(ftLine, 0, 0, 10, 0, 0, 0, 0, 0, 7, -1, 1);
  mark.AddFigure(ftRectangle, 0, 0, 10, 10, 0, 0, 0, 0, 8, -1, 1);
  ComPtr<IDispatch> m = wrap(g::CLSID_TVRMark, mark.Handle());
  ComPtr<IDispatch> first(obj(get(m.get(), u"Figures", {I(0)})));
  ComPtr<IDispatch> second(obj(get(m.get(), u"Figures", {I(1)})));
  ASSERT_TRUE(first && second);
  // The second record moves from index 1 to 0. Its wrapper must follow it and still read 8, so a
  // wrapper can't simply remember an index.
  run(m.get(), u"DeleteFigure", {I(0)});
  // The first figure's object does not turn into the former second figure.
  EXPECT_EQ(i4(get(first.get(), u"Type")), 0);
  EXPECT_EQ(i4(get(first.get(), u"BorderColor")), 0);
  EXPECT_EQ(i4(get(second.get(), u"Type")), ftRectangle);
  EXPECT_EQ(i4(get(second.get(), u"BorderColor")), 8);
}

TEST(Figure, ClientsCannotBindAFigureByNumber) {
  TMapMarks marks;
  TMapMark& mark = *marks.GetItem(marks.Add());
  mark.AddFigure(ftLine, 0, 0, 10, 0, 0, 0, 0, 0, 7, -1, 1);
  ComPtr<IDispatch> f = fresh(g::CLSID_TVRFigure);
  ASSERT_TRUE(f);
  // The call reports success but binds nothing: the border colour reads 0 and not the 7 stored in
  // the mark's figure.
  EXPECT_EQ(call(f.get(), u"_initialize_", DISPATCH_METHOD, {I(int32_t(mark.Handle()))}), S_OK);
  EXPECT_EQ(i4(get(f.get(), u"BorderColor")), 0);
}

TEST(ObjectParam, ValueByNameOrByIdAndOtherTypesMiss) {
  TMapDocument doc;
  TMapPage page(&doc);
  TMapObjects& layer = *page.GetLayer(page.AddLayer());
  layer.CreateDefaultObjectParams();
  TMapObject* o = layer.GetItem(layer.Add(1));
  // Default parameters are created on the layer and then filled in on the object before any
  // lookup, as the test expects id 2 to exist under the name Caption.
  o->FillMissingParams();
  ComPtr<IDispatch> d = wrap(g::CLSID_TVRObjectParam, o->Values().Handle());
  EXPECT_EQ(put(d.get(), u"Value", {S(u"Caption"), S(u"Улица")}), S_OK);
  // The engine holds the text as Windows-1251 bytes, so a put converts from UTF-16 and a get
  // converts back.
  EXPECT_EQ(o->Values().GetValue(2), "\xD3\xEB\xE8\xF6\xE0");
  EXPECT_TRUE(get(d.get(), u"Value", {S(u"Caption")}) == S(u"Улица"));
  EXPECT_TRUE(get(d.get(), u"Value", {I(2)}) == S(u"Улица"));
  EXPECT_TRUE(get(d.get(), u"Value", {S(u"caption")}) == S(u""));  // names compare exactly

  Variant two = I(2);
  // The id must be a plain VT_I4 or a string. A short, a double or a reference to an integer is
  // not coerced, even when it equals 2: reads come back empty and writes report success without
  // storing.
  for (const Variant& id : {Variant::i2(2), Variant::r8(2.0), Variant::byRef(&two)}) {
    EXPECT_EQ(get(d.get(), u"Value", {id}).vt(), VT_EMPTY);
    EXPECT_EQ(put(d.get(), u"Value", {id, S(u"Other")}), S_OK);
  }
  EXPECT_EQ(o->Values().GetValue(2), "\xD3\xEB\xE8\xF6\xE0");
  put(d.get(), u"Value", {I(2), S(u"Mill")});
  EXPECT_EQ(o->Values().GetValue(2), "Mill");
  EXPECT_TRUE(get(d.get(), u"Name", {I(2)}) == S(u"Caption"));
  EXPECT_TRUE(get(d.get(), u"Name", {I(424242)}) == S(u""));
}

TEST(ObjectParam, WalkingTheValuesAndTheListError) {
  TMapDocument doc;
  TObjectParam& values = doc.Values();
  ComPtr<IDispatch> d = wrap(g::CLSID_TVRObjectParam, values.Handle());
  const int n = i4(get(d.get(), u"Count"));
  EXPECT_EQ(n, values.GetCount());
  for (int i = 0; i < n; ++i) EXPECT_EQ(i4(get(d.get(), u"ID", {I(i)})), values.GetId(i));
  Variant v;
  ExcepInfo e;
  // The first index past the end raises an exception with source and description filled in, as
  // does -1. Callers walking the list must stop at Count - 1, since this member does not answer
  // quietly as the indexed reads of marks do.
  EXPECT_EQ(call(d.get(), u"ID", DISPATCH_PROPERTYGET, {I(n)}, &v, &e), DISP_E_EXCEPTION);
  EXPECT_EQ(e.bstrSource, u"TVRX.TVRObjectParam");
  EXPECT_FALSE(e.bstrDescription.empty());
  EXPECT_EQ(call(d.get(), u"ID", DISPATCH_PROPERTYGET, {I(-1)}, &v, &e), DISP_E_EXCEPTION);
}
