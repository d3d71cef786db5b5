/*
 * Drives the map-object wrapper through late-bound calls by name and compares what comes back with
 * the engine object behind it. ObjectWorld supplies a document, a page and one layer; a test
 * creates an object of some kind in that layer, wraps it by handle and then calls the wrapper
 * while reading the engine object directly. The checks centre on how behaviour depends on the
 * object's kind and on what the wrapper answers to bad indexes or after its object is deleted.
 */
#include <gtest/gtest.h>

#include <memory>

#include "ActiveX/objects/TTVRMapObjectImpl.h"
#include "ActiveX/objects/TVRCommonImpl.h"
#include "model/file/Document.h"
#include "model/marks/Marks.h"
#include "model/objects/MapObjects.h"
#include "platform/gdi/Recording.h"
#include "tests/activex/ObjectModelTestKit.h"
#include "tests/support/CommFixtures.h"

using namespace omtest;
using namespace com;
namespace g = tvrx::guids;

namespace {

// Members are built in declaration order, which the code relies on: the page takes the document's
// address and the layer reference is taken from the finished page. Destruction runs in reverse, so
// the page goes before the document.
struct ObjectWorld {
  TMapDocument doc;
  TMapPage page{&doc};
  TMapObjects& layer;
  ObjectWorld() : layer(*page.GetLayer(page.AddLayer())) {}
  TMapObject* make(int kind) { return layer.GetItem(layer.Add(kind)); }
  ComPtr<IDispatch> wrapped(TMapObject* o) { return wrap(g::CLSID_TVRMapObject, o->Handle()); }
};

// A kind-3 object with three own marks, mark i an ellipse 10(i+1) by 20(i+1).
TMapObject* markSet(ObjectWorld& w) {
  TMapObject* o = w.make(3);
  // The marks measure 10 by 20, 20 by 40 and 30 by 60, so a width or height read later tells which
  // mark is shown.
  for (int i = 0; i < 3; ++i) {
    TMapMark* m = o->OwnMarks()->GetItem(o->OwnMarks()->Add());
    m->AddFigure(ftEllipce, 0, 0, 10 * (i + 1), 20 * (i + 1), 0, 0, 0, 0, 0, -1, 1);
  }
  return o;
}

}  // namespace

TEST(MapObject, PlainFieldsRoundTrip) {
  ObjectWorld w;
  TMapObject* o = w.make(1);
  ComPtr<IDispatch> d = w.wrapped(o);
  struct Case {
    const char16_t* name;
    int32_t value;
    // The member pointer lets the loop read the engine field itself, so a put that changed no more
    // than the wrapper would fail.
    int32_t TMapObject::*field;
  } cases[] = {{u"CaptionX", -12, &TMapObject::CaptionX},
               {u"CaptionY", 34, &TMapObject::CaptionY},
               {u"CaptionOrient", 900, &TMapObject::CaptionOrient},
               {u"CaptionSize", 24, &TMapObject::CaptionSize}};
  for (const Case& c : cases) {
    EXPECT_EQ(put(d.get(), c.name, {I(c.value)}), S_OK);
    EXPECT_EQ(o->*c.field, c.value);
    EXPECT_EQ(i4(get(d.get(), c.name)), c.value);
  }
  // The cast carries the 32 bits through a signed VT_I4. ColorA keeps all of them, while the
  // caption colour below loses its top byte: 0x7F is gone when it is read back.
  put(d.get(), u"ColorA", {I(int32_t(0xFF123456))});
  EXPECT_EQ(o->ColorA, 0xFF123456u);
  EXPECT_EQ(i4(get(d.get(), u"ColorA")), int32_t(0xFF123456));
  put(d.get(), u"CaptionColor", {I(int32_t(0x7F00FF00))});
  EXPECT_EQ(i4(get(d.get(), u"CaptionColor")), int32_t(o->GetCaptionColor()));
  EXPECT_EQ(o->GetCaptionColor() >> 24, 0u);
  put(d.get(), u"Color", {I(0x00102030)});
  EXPECT_EQ(o->GetColor(), 0x00102030u);
  EXPECT_EQ(i4(get(d.get(), u"Color")), 0x00102030);
  // These names can be read but have no put, so the dispatch call itself fails instead of quietly
  // ignoring the value.
  for (const char16_t* ro : {u"X", u"Y", u"Width", u"Height", u"Type", u"TopsCount", u"TextID"})
    EXPECT_EQ(put(d.get(), ro, {I(1)}), DISP_E_MEMBERNOTFOUND);
}

TEST(MapObject, PointsOnlyForPolylines) {
  ObjectWorld w;
  TMapObject* line = w.make(1);
  ComPtr<IDispatch> d = w.wrapped(line);
  EXPECT_EQ(i4(run(d.get(), u"AddTop", {I(10), I(20)})), 0);
  EXPECT_EQ(i4(run(d.get(), u"AddTop", {I(30), I(40)})), 1);
  // Inserting at 0 shifts the two added points up, giving (1,2), (10,20), (30,40). Indexes 4 and
  // -1 then leave the three points alone.
  run(d.get(), u"InsertTop", {I(0), I(1), I(2)});
  run(d.get(), u"InsertTop", {I(4), I(9), I(9)});  // beyond the points: nothing
  run(d.get(), u"InsertTop", {I(-1), I(9), I(9)});
  EXPECT_EQ(i4(get(d.get(), u"TopsCount")), 3);
  // Index 2 is the last point, so (30,40) becomes (300,400); index 3 equals the count and is
  // ignored.
  run(d.get(), u"SetTopCoord", {I(2), I(300), I(400)});
  run(d.get(), u"SetTopCoord", {I(3), I(9), I(9)});
  struct Case {
    int32_t index, x, y;
  } cases[] = {{0, 1, 2}, {1, 10, 20}, {2, 300, 400}, {3, 0, 0}, {-1, 0, 0}};
  for (const Case& c : cases) {
    // The slots start at 77 so that the zeros expected for indexes 3 and -1 prove the call wrote
    // them.
    Variant x = I(77), y = I(77);
    EXPECT_EQ(call(d.get(), u"GetTopCoord", DISPATCH_METHOD, {I(c.index), ref(x), ref(y)}), S_OK);
    EXPECT_TRUE(x == I(c.x) && y == I(c.y)) << c.index;
  }
  // Move adds its offsets to the points: (1,2) with (5,-5) becomes (6,-3).
  run(d.get(), u"Move", {I(5), I(-5)});
  EXPECT_EQ(line->Points()[0].x, 6);
  EXPECT_EQ(line->Points()[0].y, -3);

  // Kinds 0, 2 and 3 take no points: adding returns -1 in place of an index, inserting has no
  // effect, and reading a coordinate gives zeros.
  for (int kind : {0, 2, 3}) {
    TMapObject* other = w.make(kind);
    ComPtr<IDispatch> o = w.wrapped(other);
    EXPECT_EQ(i4(run(o.get(), u"AddTop", {I(1), I(1)})), -1) << kind;
    run(o.get(), u"InsertTop", {I(0), I(1), I(1)});
    EXPECT_EQ(i4(get(o.get(), u"TopsCount")), 0);
    Variant x = I(5), y = I(5);
    call(o.get(), u"GetTopCoord", DISPATCH_METHOD, {I(0), ref(x), ref(y)});
    EXPECT_TRUE(x == I(0) && y == I(0));
  }
}

TEST(MapObject, LineWidthIsTheLowByteOfPolylines) {
  ObjectWorld w;
  for (int kind : {0, 2, 3}) {
    ComPtr<IDispatch> d = w.wrapped(w.make(kind));
    EXPECT_EQ(i4(get(d.get(), u"LineWidth")), -1);
    // The put reports success on these kinds although the width still reads -1, so a caller can't
    // learn from the result that nothing was stored.
    EXPECT_EQ(put(d.get(), u"LineWidth", {I(3)}), S_OK);
    EXPECT_EQ(i4(get(d.get(), u"LineWidth")), -1);
  }
  TMapObject* line = w.make(1);
  ComPtr<IDispatch> d = w.wrapped(line);
  // 300 is 0x12C; its low byte 0x2C is 44, which both the engine and the wrapper then report.
  put(d.get(), u"LineWidth", {I(300)});
  EXPECT_EQ(line->LineWidth(), 44);
  EXPECT_EQ(i4(get(d.get(), u"LineWidth")), 44);
}

TEST(MapObject, PictIndexChoosesTheShownMarkThroughTheColourWord) {
  ObjectWorld w;
  TMapObject* o = markSet(w);
  ComPtr<IDispatch> d = w.wrapped(o);
  // The top byte of the colour word holds the mark index. It starts as 0xFF, which reads as -1 for
  // no mark; choosing mark 2 makes the word 0x02000000 and gives the object that mark's size, 30
  // by 60.
  EXPECT_EQ(uint32_t(i4(get(d.get(), u"Color"))), 0xFF000000u);
  EXPECT_EQ(i4(get(d.get(), u"PictIndex")), -1);
  put(d.get(), u"PictIndex", {I(2)});
  EXPECT_EQ(i4(get(d.get(), u"PictIndex")), 2);
  EXPECT_EQ(i4(get(d.get(), u"Width")), 30);
  EXPECT_EQ(i4(get(d.get(), u"Height")), 60);
  EXPECT_EQ(uint32_t(i4(get(d.get(), u"Color"))), 0x02000000u);
  put(d.get(), u"PictIndex", {I(5)});  // no such mark: unchanged
  EXPECT_EQ(i4(get(d.get(), u"PictIndex")), 2);
  // 255 is accepted although there is no such mark, because it is the byte that stands for none.
  put(d.get(), u"PictIndex", {I(255)});
  EXPECT_EQ(i4(get(d.get(), u"PictIndex")), -1);

  Variant marks = get(d.get(), u"PictList");
  ASSERT_NE(obj(marks), nullptr);
  EXPECT_EQ(i4(get(obj(marks), u"Count")), 3);
  EXPECT_EQ(obj(get(w.wrapped(w.make(1)).get(), u"PictList")), nullptr);
}

TEST(MapObject, MarkIndexOfAReferenceTakesTheLibraryObjectsSize) {
  ObjectWorld w;
  // The library must hold an object at index 0 before the reference is pointed at it, since the
  // reference copies its width from there.
  AddSquare(w.doc.ObjectLibrary(), 0, 0, 40);
  TMapObject* ref2 = w.make(2);
  ComPtr<IDispatch> d = w.wrapped(ref2);
  put(d.get(), u"MarkIndex", {I(0)});
  EXPECT_EQ(i4(get(d.get(), u"MarkIndex")), 0);
  EXPECT_EQ(ref2->Width, w.doc.ObjectLibrary().GetItem(0)->Width);
  EXPECT_NE(ref2->Width, 0);
  // An index with no library object is still stored, unlike PictIndex, but the size drops to zero.
  put(d.get(), u"MarkIndex", {I(9)});
  EXPECT_EQ(i4(get(d.get(), u"MarkIndex")), 9);
  EXPECT_EQ(ref2->Width, 0);
  EXPECT_EQ(ref2->Height, 0);
}

TEST(MapObject, ParamsTextIdAndAGoneObject) {
  ObjectWorld w;
  w.make(1);
  TMapObject* o = w.make(1);
  ComPtr<IDispatch> d = w.wrapped(o);
  // Both results are held at once, so the differing pointers show two separate wrappers and not an
  // address used again after a release.
  Variant a = get(d.get(), u"Params"), b = get(d.get(), u"Params");
  ASSERT_NE(obj(a), nullptr);
  EXPECT_NE(obj(a), obj(b));
  EXPECT_TRUE(get(d.get(), u"TextID") == S(u"0/1"));
  // The wrapper outlives its object. From here reads give zero, null or -1, and writes and calls
  // succeed without effect.
  w.layer.Delete(1);
  EXPECT_EQ(i4(get(d.get(), u"Type")), 0);
  EXPECT_TRUE(get(d.get(), u"TextID") == S(u""));
  EXPECT_EQ(obj(get(d.get(), u"Params")), nullptr);
  EXPECT_EQ(i4(get(d.get(), u"PictIndex")), -1);
  EXPECT_EQ(put(d.get(), u"Color", {I(5)}), S_OK);
  EXPECT_EQ(call(d.get(), u"Move", DISPATCH_METHOD, {I(1), I(1)}), S_OK);
}

TEST(MapObject, DrawPutsTheBoxCornerAtTheDevicePoint) {
  ObjectWorld w;
  TMapObject* line = w.make(1);
  line->AddPoint(1000, 500);
  line->AddPoint(1100, 500);
  line->AddPoint(1100, 600);
  line->LineWidth() = 1;
  // The points were added straight to the engine object, so the box is refreshed before drawing;
  // the expected device points depend on its corner being at X 1000.
  line->UpdateBounds();
  ASSERT_EQ(line->X, 1000);
  ComPtr<IDispatch> d = w.wrapped(line);
  // The scale is a percentage applied to distances from the box corner, not to the device point.
  // At 50 the 100-unit first segment becomes 50, so it runs from (10,20) to (60,20).
  struct Case {
    int32_t x, y;
    float scale;
    gdi::POINT first, second;
  } cases[] = {{0, 0, 100, {0, 0}, {100, 0}}, {10, 20, 50, {10, 20}, {60, 20}}};
  for (const Case& c : cases) {
    auto log = std::make_shared<gdi::Recording>();
    gdi::DC dc = gdi::CreateRecordingDC(log);
    tvrx::DCHandle h(dc);
    EXPECT_EQ(call(d.get(), u"Draw", DISPATCH_METHOD, {I(h.value()), I(c.x), I(c.y), Variant::r4(c.scale)}), S_OK);
    auto lines = log->Find("Polyline");
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0]->points[0], c.first);
    EXPECT_EQ(lines[0]->points[1], c.second);
  }
  auto log = std::make_shared<gdi::Recording>();
  gdi::DC dc = gdi::CreateRecordingDC(log);
  // Three calls must draw nothing yet return S_OK: a zero scale, a handle value kept after its
  // DCHandle has left scope, and a number that did not come from a DCHandle.
  int32_t stale;
  {
    tvrx::DCHandle h(dc);
    stale = h.value();
    EXPECT_EQ(call(d.get(), u"Draw", DISPATCH_METHOD, {I(h.value()), I(0), I(0), Variant::r4(0)}), S_OK);
  }
  EXPECT_EQ(call(d.get(), u"Draw", DISPATCH_METHOD, {I(stale), I(0), I(0), Variant::r4(100)}), S_OK);
  EXPECT_EQ(call(d.get(), u"Draw", DISPATCH_METHOD, {I(0x12345678), I(0), I(0), Variant::r4(100)}), S_OK);
  EXPECT_TRUE(log->Draws().empty());
}
