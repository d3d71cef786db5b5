// Drawing map objects, asserted on the recording backend, with raster probes of
// the transparent bitmap.
#include <gtest/gtest.h>

#include <QImage>
#include <cmath>
#include <limits>

#include "model/draw/DrawSwitches.h"
#include "model/file/Document.h"
#include "model/marks/Marks.h"
#include "model/objects/MapObjects.h"
#include "platform/gdi/Raster.h"
#include "platform/gdi/Recording.h"
#include "tests/support/MapFixtures.h"

namespace {

// The log is declared before the DC because members are initialised in that order and the DC is
// created on the log.
struct Rec {
  std::shared_ptr<gdi::Recording> log = std::make_shared<gdi::Recording>();
  gdi::DC dc = gdi::CreateRecordingDC(log);
  std::vector<const gdi::Record*> Find(const char* op) const { return log->Find(op); }
};

// The contrast switch is module-wide: always put it back.
struct ContrastOn {
  ContrastOn() { SetContrastObjects(true); }
  // Goes back to false, the default, rather than to the value found on entry, so two of these
  // should not be nested.
  ~ContrastOn() { SetContrastObjects(false); }
};

// A closed shape with a 40 x 40 box. The tests rely on (10, 20) being the first point, since the
// brush origin is taken from it.
TMapObject* Triangle(TMapObjects& layer) {
  TMapObject* o = layer.GetItem(layer.Add(1));
  o->AddPoint(10, 20);
  o->AddPoint(50, 20);
  o->AddPoint(30, 60);
  o->SetColor(0x00123456);
  return o;
}

TEST(MapObjectDraw, ContrastSwitchIsOffByDefault) { EXPECT_FALSE(ContrastObjects()); }

TEST(MapObjectDraw, WhetherToDraw) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  // Objects are square. The view is 100 x 100 device pixels, and the scale is a percentage, so at
  // 50 the view spans 200 map units. Edges count as inside: x = -4 with size 4 ends at 0 and is
  // drawn, while x = -5 is not.
  struct Case {
    const char* name;
    int32_t x, y, size;
    int32_t offsetX;
    float scale;
    bool drawn;
  } cases[] = {
      {"1x1 at 100: one pixel", 10, 10, 1, 0, 100, false},
      {"1x1 at 200: two pixels", 10, 10, 1, 0, 200, true},
      {"at the right edge", 100, 0, 4, 0, 100, true},
      {"past the right edge", 101, 0, 4, 0, 100, false},
      {"the view is wider at 50", 200, 0, 4, 0, 50, true},
      {"past it at 50", 201, 0, 4, 0, 50, false},
      {"touching the left edge", -4, 0, 4, 0, 100, true},
      {"left of the view", -5, 0, 4, 0, 100, false},
      {"above the view", 0, -5, 4, 0, 100, false},
      {"below the view", 0, 101, 4, 0, 100, false},
      {"offset moves the view", 1000, 0, 4, 950, 100, true},
      {"far right of a far-left view", INT32_MAX, 0, 4, INT32_MIN, 100, false},
      {"far left of a far-right view", INT32_MIN, 0, 4, INT32_MAX, 100, false},
      {"scale 0", 10, 10, 4, 0, 0, false},
      {"negative scale", 10, 10, 4, 0, -100, false},
      {"NaN scale", 10, 10, 4, 0, nan, false},
      {"infinite scale", 10, 10, 4, 0, std::numeric_limits<float>::infinity(), false},
  };
  // The far cases need a difference wider than 32 bits. INT32_MAX minus INT32_MIN would wrap to
  // -1, and the opposite difference to 1, and either would put the object inside the view.
  for (const auto& c : cases) {
    TMapObject o(nullptr, nullptr);
    o.SetBitmapSize(c.size, c.size);
    o.SetPixel(0, 0, true);
    o.X = c.x;
    o.Y = c.y;
    Rec r;
    EXPECT_EQ(o.Draw(r.dc, c.offsetX, 0, 100, 100, c.scale), c.drawn) << c.name;
    // The return value has to match the log: false means that nothing at all was drawn.
    EXPECT_EQ(r.log->Draws().empty(), !c.drawn) << c.name << "\n" << r.log->Dump();
  }
}

TEST(MapObjectDraw, HugeScaleStaysInDeviceRange) {
  TMapObject o(nullptr, nullptr);
  o.SetBitmapSize(8, 8);
  o.X = -1;
  Rec r;
  // 1e30 is huge but finite, so it is accepted, unlike the infinite scale above, and the results
  // must be clamped.
  ASSERT_TRUE(o.Draw(r.dc, 0, 0, 100, 100, 1e30f));
  auto blits = r.Find("StretchBlt");
  ASSERT_EQ(blits.size(), 4u);
  // Position and width are limited separately. Had the right edge been clamped instead, the width
  // would span from one limit to the other, twice kCoordLimit.
  EXPECT_EQ(blits[0]->dst.x, -gdi::kCoordLimit);
  EXPECT_EQ(blits[0]->dst.w, gdi::kCoordLimit);
}

TEST(MapObjectDraw, LineWithOnePointDrawsNothingNotEvenItsCaption) {
  TMapObjects layer(nullptr, nullptr);
  TMapObject* o = layer.GetItem(layer.Add(1));
  o->AddPoint(10, 10);
  o->Width = o->Height = 50;  // a box big enough to pass the size test
  o->Values().SetValue(2, "caption");
  Rec r;
  EXPECT_FALSE(o->Draw(r.dc, 0, 0, 100, 100, 100));
  EXPECT_TRUE(r.log->Draws().empty()) << r.log->Dump();
  // A second point is the only change, so the point count alone was holding back both the line and
  // the caption.
  o->AddPoint(40, 40);
  EXPECT_TRUE(o->Draw(r.dc, 0, 0, 100, 100, 100));
  EXPECT_EQ(r.Find("TextOutA").size(), 1u);
}

TEST(MapObjectDraw, PolygonBrushChoice) {
  TMapDocument doc;
  TMapObjects& lib = doc.ObjectLibrary();
  // Library index 0, a usable pattern. The two objects added after it take indexes 1 and 2, which
  // the cases name through markIndex.
  TMapObject* pattern = lib.GetItem(lib.Add(0));
  pattern->SetBitmapSize(8, 8);
  pattern->SetPixel(0, 0, true);
  lib.Add(0);  // an empty bitmap
  lib.Add(1);  // not a bitmap
  // The selected case also has a valid pattern index, which shows that selection wins over the
  // pattern. Index -1 means no pattern was asked for and gives a solid fill, whereas an index that
  // yields no usable bitmap gives no fill.
  struct Case {
    const char* name;
    bool selected;
    int32_t markIndex;
    int style;
  } cases[] = {
      {"selected: hatched", true, 0, gdi::BS_HATCHED},
      {"no pattern: solid", false, -1, gdi::BS_SOLID},
      {"bitmap pattern", false, 0, gdi::BS_PATTERN},
      {"empty bitmap pattern: no fill", false, 1, gdi::BS_HOLLOW},
      {"pattern not a bitmap: no fill", false, 2, gdi::BS_HOLLOW},
      {"no such library object: no fill", false, 9, gdi::BS_HOLLOW},
  };
  for (const auto& c : cases) {
    TMapObjects layer(&doc, nullptr);
    TMapObject* o = Triangle(layer);
    o->ColorA = 0x00ABCDEF;
    o->Selected = c.selected;
    o->SetMarkIndex(c.markIndex);
    Rec r;
    r.dc.SelectObject(gdi::Brush::Solid(0x00777777));  // never to be drawn with
    ASSERT_TRUE(o->Draw(r.dc, 0, 0, 100, 100, 100)) << c.name;
    auto polys = r.Find("Polygon");
    ASSERT_EQ(polys.size(), 1u) << c.name;
    const gdi::Brush& b = polys[0]->state.brush;
    EXPECT_EQ(b.style(), c.style) << c.name << "\n" << r.log->Dump();
    // The hatch uses the object's own colour, not ColorA.
    if (c.style == gdi::BS_HATCHED) {
      EXPECT_EQ(b.hatch(), gdi::HS_DIAGCROSS);
      EXPECT_EQ(b.color(), 0x00123456u);
    }
    if (c.style == gdi::BS_SOLID) {
      EXPECT_EQ(b.color(), 0x00123456u);
    }
    if (c.style == gdi::BS_PATTERN) {
      // Clear bits in the object's colour, set bits in ColorA.
      auto made = r.Find("CreateDIBitmap");
      // In the record, values[0] is the bitmap's id, values[3] the colour of clear bits and
      // values[4] the colour of set bits. The id ties the brush to this very bitmap.
      ASSERT_EQ(made.size(), 1u);
      ASSERT_GE(made[0]->values.size(), 5u);
      EXPECT_EQ(made[0]->values[3], 0x00123456);
      EXPECT_EQ(made[0]->values[4], 0x00ABCDEF);
      EXPECT_EQ(b.patternBitmapId(), uint64_t(made[0]->values[0]));
    }
    EXPECT_EQ(polys[0]->state.bkMode, gdi::TRANSPARENT) << c.name;
    // With the origin on the first point, a pattern or hatch stays fixed to the shape when the
    // shape or the view moves.
    EXPECT_EQ(polys[0]->state.brushOrg, (gdi::POINT{10, 20})) << c.name;
    // Mode, pen and brush are put back.
    EXPECT_EQ(r.dc.GetBkMode(), gdi::OPAQUE);
    // This is the grey brush selected before drawing, so it must be back in place although the
    // polygon was filled with another.
    EXPECT_EQ(r.dc.GetCurrentBrush(), gdi::Brush::Solid(0x00777777));
    EXPECT_EQ(r.dc.GetCurrentPen(), gdi::Pen());
  }
}

TEST(MapObjectDraw, BrushOriginFollowsTheFirstDevicePoint) {
  TMapObjects layer(nullptr, nullptr);
  TMapObject* o = Triangle(layer);
  Rec r;
  // The offset is subtracted first, then the scale applied. For the first point, (10 - 5) / 2 is
  // 2.5 and gives 2, and (20 + 6) / 2 is 13. The third point's x is 12.5 and gives 12.
  ASSERT_TRUE(o->Draw(r.dc, 5, -6, 100, 100, 50));
  auto polys = r.Find("Polygon");
  ASSERT_EQ(polys.size(), 1u);
  EXPECT_EQ(polys[0]->points[0], (gdi::POINT{2, 13}));
  EXPECT_EQ(polys[0]->points[2], (gdi::POINT{12, 33}));
  // The origin is in device pixels, (2, 13), not the map position (10, 20).
  EXPECT_EQ(polys[0]->state.brushOrg, (gdi::POINT{2, 13}));
}

TEST(MapObjectDraw, SelectedPolygonMarksItsPoints) {
  TMapObjects layer(nullptr, nullptr);
  TMapObject* o = Triangle(layer);
  o->Selected = 1;
  Rec r;
  ASSERT_TRUE(o->Draw(r.dc, 0, 0, 100, 100, 100));
  // One dot per point, each reaching 3 pixels to either side: (10, 20) gives the corners (7, 17)
  // and (13, 23). Pen and brush are both red, since colours are 0xBBGGRR.
  auto dots = r.Find("Ellipse");
  ASSERT_EQ(dots.size(), 3u);
  EXPECT_EQ(dots[0]->points[0], (gdi::POINT{7, 17}));
  EXPECT_EQ(dots[0]->points[1], (gdi::POINT{13, 23}));
  EXPECT_EQ(dots[2]->state.pen, gdi::Pen::Solid(1, 0x000000FF));
  EXPECT_EQ(dots[2]->state.brush, gdi::Brush::Solid(0x000000FF));
}

TEST(MapObjectDraw, ContrastPen) {
  // Line width 0 gives a filled polygon and any other width here a polyline. Contrast turns only
  // the polygon's outline black; the line of width 3 keeps its colour. Pen widths scale with the
  // view: 9 at 50 is 4.5 and gives 4.
  struct Case {
    bool contrast;
    uint8_t lineWidth;
    float scale;
    const char* op;
    gdi::Pen pen;
  } cases[] = {
      {false, 0, 100, "Polygon", gdi::Pen::Solid(0, 0x00123456)},
      {true, 0, 100, "Polygon", gdi::Pen::Solid(0, 0)},
      {true, 3, 100, "Polyline", gdi::Pen::Solid(3, 0x00123456)},
      {false, 9, 50, "Polyline", gdi::Pen::Solid(4, 0x00123456)},
  };
  for (const auto& c : cases) {
    // The optional turns the switch on for the contrast cases only and puts it back at the end of
    // each pass, which the check after the loop depends on.
    std::optional<ContrastOn> on;
    if (c.contrast) on.emplace();
    TMapObjects layer(nullptr, nullptr);
    TMapObject* o = Triangle(layer);
    o->LineWidth() = c.lineWidth;
    Rec r;
    ASSERT_TRUE(o->Draw(r.dc, 0, 0, 100, 100, c.scale));
    auto calls = r.Find(c.op);
    ASSERT_EQ(calls.size(), 1u) << r.log->Dump();
    EXPECT_EQ(calls[0]->state.pen, c.pen) << c.contrast << " width " << int(c.lineWidth);
    EXPECT_EQ(calls[0]->state.bkMode, gdi::TRANSPARENT);
  }
  EXPECT_FALSE(ContrastObjects());
}

TEST(MapObjectDraw, MarkLineThresholdAndClipReset) {
  // What counts is the mark's height on the device. A height of 5 at 50 is 2.5 pixels and is drawn
  // with marks, while 4 at 50 is 2 pixels and falls back to a plain line. The 2.5 must therefore
  // be compared before it is cut to a whole number.
  struct Case {
    int32_t markHeight;
    float scale;
    bool markLine;
  } cases[] = {
      {4, 100, true}, {3, 100, true}, {2, 100, false}, {4, 50, false}, {5, 50, true}, {2, 200, true},
  };
  for (const auto& c : cases) {
    TMapDocument doc;
    // The set's only mark is 6 wide; just its height varies between the cases.
    AddMarkSet(doc.ObjectLibrary(), {{6, c.markHeight}});
    TMapObjects layer(&doc, nullptr);
    TMapObject* o = Triangle(layer);
    o->LineWidth() = 2;
    o->SetMarkIndex(0);
    Rec r;
    ASSERT_TRUE(o->Draw(r.dc, 0, 0, 120, 90, c.scale));
    const std::string what = "height " + std::to_string(c.markHeight) + " at " + std::to_string(c.scale);
    // The two ways of drawing exclude each other: a line made of marks has no polyline under it.
    EXPECT_EQ(r.Find("Polyline").empty(), c.markLine) << what << "\n" << r.log->Dump();
    auto clips = r.Find("SelectClipRgn");
    if (c.markLine) {
      ASSERT_FALSE(clips.empty()) << what;
      // The last band's clip is replaced by the window.
      ASSERT_TRUE(r.dc.GetClipRgn()) << what;
      // The rectangle is the view size passed to Draw. A band's clip left behind would cut off
      // whatever is drawn next on this DC.
      EXPECT_EQ(r.dc.GetClipRgn()->Bounds(), (gdi::RECT{0, 0, 120, 90})) << what;
      EXPECT_EQ(r.dc.GetClipRgn()->Type(), gdi::SIMPLEREGION) << what;
      EXPECT_GT(r.log->Draws().size(), 1u) << what;
    } else {
      // A plain line must not touch the clip at all, so the DC still has no region.
      EXPECT_TRUE(clips.empty()) << what;
      EXPECT_EQ(r.dc.GetClipRgn(), nullptr);
    }
  }
  // Mark 0 decides; a library object without marks gives a plain line.
  TMapDocument doc;
  // The library object exists but has no mark 0 to measure.
  AddMarkSet(doc.ObjectLibrary(), {});
  TMapObjects layer(&doc, nullptr);
  TMapObject* o = Triangle(layer);
  o->LineWidth() = 2;
  o->SetMarkIndex(0);
  Rec r;
  ASSERT_TRUE(o->Draw(r.dc, 0, 0, 120, 90, 100));
  EXPECT_EQ(r.Find("Polyline").size(), 1u);
}

TEST(MapObjectDraw, BitmapInFourTransfers) {
  TMapObject o(nullptr, nullptr);
  o.SetBitmapSize(10, 6);
  o.SetPixel(1, 1, true);
  o.SetColor(0x000000FF);
  o.X = 20;
  o.Y = 30;
  Rec r;
  // Device position is (20 - 10) / 2 = 5 and (30 - 10) / 2 = 10, and the 10 x 6 bitmap shrinks to
  // 5 x 3.
  ASSERT_TRUE(o.Draw(r.dc, 10, 10, 100, 100, 50));
  auto blits = r.Find("StretchBlt");
  ASSERT_EQ(blits.size(), 4u) << r.log->Dump();
  // How four steps give transparency: the first OR with the mask turns set pixels white, and
  // inverting makes them black and the background its complement. The second OR puts the colour's
  // complement on the set pixels, and the last inversion yields the colour there and the untouched
  // background elsewhere. The order can't change.
  const gdi::DWORD rops[] = {gdi::SRCPAINT, gdi::DSTINVERT, gdi::SRCPAINT, gdi::DSTINVERT};
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(blits[size_t(i)]->rop, rops[i]) << i;
    EXPECT_EQ(blits[size_t(i)]->dst, (gdi::BltBox{5, 10, 5, 3})) << i;
    EXPECT_EQ(blits[size_t(i)]->dc, 0);
  }
  EXPECT_EQ(blits[0]->src, (gdi::BltBox{0, 0, 10, 6}));
  // DSTINVERT works on the destination alone, so this transfer has no source DC.
  EXPECT_EQ(blits[1]->srcDc, -1);
  // The first source is the mask (black and white), the second the colour's complement.
  auto made = r.Find("CreateDIBitmap");
  ASSERT_EQ(made.size(), 2u);
  // Looks up the creation record of a transfer's source by bitmap id, so the checks don't depend
  // on the order in which the two bitmaps are made.
  auto bitmapOf = [&](const gdi::Record* blit) -> const gdi::Record* {
    for (const gdi::Record* m : made)
      if (uint64_t(m->values[0]) == blit->srcBitmap) return m;
    return nullptr;
  };
  const gdi::Record* mask = bitmapOf(blits[0]);
  const gdi::Record* color = bitmapOf(blits[2]);
  ASSERT_TRUE(mask && color);
  EXPECT_EQ(mask->values[3], 0);
  EXPECT_EQ(mask->values[4], 0x00FFFFFF);
  // Clear pixels are black in both sources, because OR with black leaves the destination as it is.
  // For set pixels the complement of 0x000000FF is 0x00FFFF00.
  EXPECT_EQ(color->values[3], 0);
  EXPECT_EQ(color->values[4], 0x00FFFF00);
}

TEST(MapObjectDraw, BitmapShowsItsColourOverTheBackground) {
  QImage image(40, 40, QImage::Format_RGB32);
  image.fill(QColor(0x20, 0x80, 0x40));
  {
    // The inner block destroys the DC before the image's pixels are read.
    gdi::DC dc = gdi::CreateRasterDC(image);
    TMapObject o(nullptr, nullptr);
    o.SetBitmapSize(10, 10);
    for (int i = 0; i < 10; ++i) o.SetPixel(i, i, true);
    // The diagonal looks the same when x and y are swapped. This extra pixel breaks the symmetry:
    // it must show at (28, 10), and its mirror image at (10, 29) must stay background.
    o.SetPixel(9, 0, true);
    o.SetColor(0x00FF3010);  // blue-ish: 0xBBGGRR
    o.X = 5;
    o.Y = 5;
    ASSERT_TRUE(o.Draw(dc, 0, 0, 40, 40, 200));
  }
  const QRgb object = qRgb(0x10, 0x30, 0xFF);
  const QRgb background = qRgb(0x20, 0x80, 0x40);
  // Pixel (i, i) of the bitmap covers device (10 + 2i .. 11 + 2i).
  EXPECT_EQ(image.pixel(10, 10), object);
  EXPECT_EQ(image.pixel(29, 29), object);
  EXPECT_EQ(image.pixel(28, 10), object);  // bitmap (9, 0)
  // (12, 10) falls on bitmap pixel (1, 0), which is clear, so the background must show through
  // inside the box. The last two probes lie outside the box, which covers 10 to 29.
  EXPECT_EQ(image.pixel(12, 10), background);
  EXPECT_EQ(image.pixel(10, 29), background);
  EXPECT_EQ(image.pixel(2, 2), background);
  EXPECT_EQ(image.pixel(35, 35), background);
}

TEST(MapObjectDraw, SelectedBitmapGetsABlueBox) {
  TMapObject o(nullptr, nullptr);
  o.SetBitmapSize(10, 6);
  o.Selected = 1;
  Rec r;
  // No pixel is set, so the box depends on the object's size and not on its contents. The hollow
  // brush keeps the frame from covering the bitmap.
  ASSERT_TRUE(o.Draw(r.dc, 0, 0, 100, 100, 100));
  auto boxes = r.Find("Rectangle");
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0]->points[1], (gdi::POINT{10, 6}));
  EXPECT_EQ(boxes[0]->state.pen, gdi::Pen::Solid(1, 0x00FF0000));
  EXPECT_TRUE(boxes[0]->state.brush.isHollow());
}

TEST(MapObjectDraw, CaptionPlacement) {
  // The box is 20 x 20 at (100, 100). Normally offset and font scale with the view: x 105 at 50 is
  // 52.5 and gives 52, and 16 becomes 8. With a fixed size the centre scales but the box and
  // offset don't: at 25 the centre 110 gives 27, minus 10 is 17, and adding 5 and -3 gives (22,
  // 14).
  struct Case {
    const char* name;
    bool fixed;
    float scale;
    bool drawn;
    gdi::POINT at;
    int height;
  } cases[] = {
      {"normal at 100", false, 100, true, {105, 97}, 16},
      {"normal at 50", false, 50, true, {52, 48}, 8},
      {"normal at 25: four pixels", false, 25, false, {}, 0},
      {"fixed at 50", true, 50, true, {50, 42}, 16},
      {"fixed at 25", true, 25, true, {22, 14}, 16},
  };
  for (const auto& c : cases) {
    TMapObjects layer(nullptr, nullptr);
    TMapObject* o = AddMarkSet(layer, {{20, 20}});
    // The zero top byte selects mark 0, which gives the object the 20 x 20 box that the expected
    // positions rest on.
    o->SetColor(0);
    o->X = o->Y = 100;
    o->CaptionX = 5;
    o->CaptionY = -3;
    // Escapement is in tenths of a degree, so 450 is 45 degrees.
    o->CaptionOrient = 450;
    o->FixedSize = c.fixed;
    o->SetCaptionColor(0x00332211);
    o->Values().SetValue(2, "Cap");
    Rec r;
    ASSERT_TRUE(o->Draw(r.dc, 0, 0, 400, 400, c.scale)) << c.name;
    auto texts = r.Find("TextOutA");
    ASSERT_EQ(texts.size(), c.drawn ? 1u : 0u) << c.name << "\n" << r.log->Dump();
    // At 25 a normal caption would be 4 pixels high and is left out, though Draw still returns
    // true for the mark itself.
    if (!c.drawn) continue;
    const gdi::Record* t = texts[0];
    EXPECT_EQ(t->points[0], c.at) << c.name;
    EXPECT_EQ(t->state.font.height, c.height) << c.name;
    EXPECT_EQ(t->state.font.escapement, 450);
    EXPECT_EQ(t->text, "Cap");
    EXPECT_EQ(t->state.textColor, 0x00332211u);
    EXPECT_EQ(t->state.bkColor, 0u);
    EXPECT_EQ(t->state.bkMode, gdi::TRANSPARENT);
    EXPECT_EQ(r.dc.GetBkMode(), gdi::OPAQUE);
  }
}

TEST(MapObjectDraw, EmptyCaptionDrawsNoText) {
  TMapObject o(nullptr, nullptr);
  o.SetBitmapSize(10, 10);
  Rec r;
  ASSERT_TRUE(o.Draw(r.dc, 0, 0, 100, 100, 100));
  EXPECT_TRUE(r.Find("TextOutA").empty());
}

// The state of a library object that must be the same before and after a reference to it is drawn.
// The palette entry is held beside the colour word, so a colour put back without its palette also
// shows as a difference.
struct Snapshot {
  uint32_t color;
  gdi::RGBQUAD palette;
  int32_t mark, w, h;
  uint8_t fixed;
  explicit Snapshot(const TMapObject& o)
      : color(o.GetColor()),
        palette(o.ColorInfo().bmiColors[1]),
        mark(o.CurrentMark),
        w(o.Width),
        h(o.Height),
        fixed(o.FixedSize) {}
  bool operator==(const Snapshot&) const = default;
};

TEST(MapObjectDraw, ReferenceLeavesMarkSetLibraryObjectUnchanged) {
  TMapDocument doc;
  TMapObject* lib = AddMarkSet(doc.ObjectLibrary(), {{10, 10}, {30, 20}});
  // No current mark, and a size of its own: restoring through the colour word
  // would leave it resized.
  lib->Width = lib->Height = 40;
  const Snapshot before(*lib);
  ASSERT_EQ(before.mark, -1);

  TMapObjects layer(&doc, nullptr);
  TMapObject* ref = layer.GetItem(layer.Add(2));
  ref->SetMarkIndex(0);
  // The top byte 0x01 asks for mark 1, while the library object has no current mark, so drawing
  // needs a mark that the library object must not keep.
  ref->SetColor(0x01000000);
  ref->X = ref->Y = 50;
  // Both flag values are tried on the same library object, so at least one differs from the
  // object's own, and anything left by the first pass would also fail the second.
  for (uint8_t fixed : {0, 1}) {
    ref->FixedSize = fixed;
    Rec r;
    ASSERT_TRUE(ref->Draw(r.dc, 0, 0, 200, 200, 100));
    EXPECT_FALSE(r.log->Draws().empty()) << "mark 1 of the library object is drawn";
    EXPECT_TRUE(Snapshot(*lib) == before) << "fixed " << int(fixed);
  }
}

TEST(MapObjectDraw, ReferenceShowsItsColourOnALibraryBitmap) {
  TMapDocument doc;
  TMapObject* lib = doc.ObjectLibrary().GetItem(doc.ObjectLibrary().Add(0));
  lib->SetBitmapSize(20, 10);
  lib->SetColor(0x00112233);
  lib->FixedSize = 0;
  const Snapshot before(*lib);

  TMapObjects layer(&doc, nullptr);
  TMapObject* ref = layer.GetItem(layer.Add(2));
  ref->SetMarkIndex(0);
  ref->SetColor(0x00445566);
  ref->X = ref->Y = 100;
  // The reference's box is 20 x 10 at (100, 100), with its centre at (110, 105). At 50 the centre
  // becomes (55, 52), and taking off half the natural size, 10 and 5, gives (45, 47).
  struct Case {
    uint8_t fixed;
    float scale;
    gdi::BltBox dst;
  } cases[] = {
      {0, 100, {100, 100, 20, 10}},
      {0, 50, {50, 50, 10, 5}},
      {1, 50, {45, 47, 20, 10}},  // natural size, centred on the box's centre
  };
  for (const auto& c : cases) {
    ref->FixedSize = c.fixed;
    Rec r;
    ASSERT_TRUE(ref->Draw(r.dc, 0, 0, 400, 400, c.scale));
    auto blits = r.Find("StretchBlt");
    ASSERT_EQ(blits.size(), 4u) << r.log->Dump();
    EXPECT_EQ(blits[0]->dst, c.dst) << "fixed " << int(c.fixed) << " at " << c.scale;
    auto made = r.Find("CreateDIBitmap");
    ASSERT_EQ(made.size(), 2u);
    // The second bitmap holds the complement of the colour to show: 0x00445566 becomes 0x00BBAA99.
    // The library's own 0x00112233 would give 0x00EEDDCC.
    EXPECT_EQ(made[1]->values[4], int64_t(~0x00445566u & 0xFFFFFF)) << "the reference's colour";
    EXPECT_TRUE(Snapshot(*lib) == before);
  }
}

TEST(MapObjectDraw, FixedReferenceFarFromTheOrigin) {
  TMapDocument doc;
  doc.ObjectLibrary().GetItem(doc.ObjectLibrary().Add(0))->SetBitmapSize(20, 10);
  TMapObjects layer(&doc, nullptr);
  TMapObject* ref = layer.GetItem(layer.Add(2));
  ref->SetMarkIndex(0);
  ref->FixedSize = 1;
  // Near 200000000 a float can hold only multiples of 16, so the box's centre at 200000010 would
  // become 200000016 and shift the bitmap by 6 pixels. The view offset has to be subtracted before
  // any precision is lost.
  ref->X = 200000000;
  ref->Y = -300000000;
  Rec r;
  ASSERT_TRUE(ref->Draw(r.dc, ref->X - 100, ref->Y - 50, 400, 400, 100));
  auto blits = r.Find("StretchBlt");
  ASSERT_EQ(blits.size(), 4u) << r.log->Dump();
  EXPECT_EQ(blits[0]->dst, (gdi::BltBox{100, 50, 20, 10}));
}

TEST(MapObjectDraw, ReferenceWithoutLibraryObjectDrawsOnlyItsCaption) {
  TMapDocument doc;
  TMapObjects layer(&doc, nullptr);
  TMapObject* ref = layer.GetItem(layer.Add(2));
  // The library is empty, so index 3 finds nothing. The 30 x 30 box set next is what lets the
  // reference pass the size test.
  ref->SetMarkIndex(3);
  ref->Width = ref->Height = 30;
  ref->Values().SetValue(2, "lonely");
  Rec r;
  ASSERT_TRUE(ref->Draw(r.dc, 0, 0, 100, 100, 100));
  EXPECT_EQ(r.log->Ops(), (std::vector<std::string>{"TextOutA"}));
}

}  // namespace
