// Map objects: colour words, bitmap layout, points and bounds, hit tests.
#include <gtest/gtest.h>

#include <cstring>

#include "model/file/Document.h"
#include "model/marks/Marks.h"
#include "model/objects/MapObjects.h"
#include "model/pages/Page.h"
#include "tests/support/MapFixtures.h"

namespace {

// Exercises map objects of four kinds: 0 holds a bitmap, 1 a list of points, 2 refers by MarkIndex
// to an object in the document's library, and 3 owns a set of marks. One colour word serves them
// differently: it is a plain colour for kinds 0 and 1, while its top byte can choose a mark for
// kinds 2 and 3. Setters feed X, Y, Width and Height, and the hit tests rely on that box before
// they look at pixels, points or marks. A reference needs its library object in place before
// SetMarkIndex, since the size is taken at that call.
TEST(MapObject, NewObjectsStartWithTheirColourWord) {
  struct Case {
    int kind;
    uint32_t color;
  } cases[] = {{0, 0x00FFFFFF}, {1, 0x00FFFFFF}, {2, 0xFFFFFFFF}, {3, 0xFF000000}};
  TMapDocument doc;
  TMapObjects layer(&doc, nullptr);
  for (const auto& c : cases) {
    TMapObject* o = layer.GetItem(layer.Add(c.kind));
    EXPECT_EQ(o->GetColor(), c.color) << "kind " << c.kind;
    EXPECT_EQ(o->CurrentMark, -1) << "kind " << c.kind;
    EXPECT_EQ(o->CaptionSize, 16);
    EXPECT_EQ(o->MarkIndex, -1);
    EXPECT_EQ(o->Library(), &doc.ObjectLibrary());
    EXPECT_EQ(o->OwnMarks() != nullptr, c.kind == 3);
  }
  // Bitmap objects of a layer, and every object of the library, have no library.
  EXPECT_EQ(layer.GetItem(layer.AddBitmapObject())->Library(), nullptr);
  TMapObjects& lib = doc.ObjectLibrary();
  EXPECT_EQ(lib.GetItem(lib.Add(2))->Library(), nullptr);
}

TEST(MapObject, ColourWordWithoutMarks) {
  struct Case {
    int kind;
    uint32_t set, get;
    // It holds the complement of the top byte that the object keeps. Kind 2 keeps 0x12, which
    // gives 0xED; kinds 0 and 1 drop the top byte to 0, which gives 0xFF.
    uint8_t reserved;  // the palette entry's reserved byte
  } cases[] = {
      {0, 0x12345678, 0x00345678, 0xFF},
      {1, 0xFF000001, 0x00000001, 0xFF},
      {2, 0x12345678, 0x12345678, 0xED},
      {2, 0x00000000, 0x00000000, 0xFF},
      // No own marks: the top byte names nothing, the low bits are not kept.
      {3, 0x00345678, 0xFF000000, 0xFF},
  };
  for (const auto& c : cases) {
    TMapObject o(nullptr, nullptr, c.kind, nullptr);
    o.SetColor(c.set);
    EXPECT_EQ(o.GetColor(), c.get) << "kind " << c.kind << " word " << std::hex << c.set;
    EXPECT_EQ(o.ColorInfo().bmiColors[1].rgbReserved, c.reserved) << "kind " << c.kind;
  }
}

// The colour word has red in its low byte. For 0x00112233 the complement is 0xFFEEDDCC, so red is
// 0xCC (from 0x33), green 0xDD and blue 0xEE.
TEST(MapObject, PaletteHoldsTheComplementOfTheColour) {
  TMapObject o(nullptr, nullptr);
  o.SetColor(0x00112233);
  const gdi::RGBQUAD& q = o.ColorInfo().bmiColors[1];
  EXPECT_EQ(q.rgbRed, 0xCC);  // low byte of the complement
  EXPECT_EQ(q.rgbGreen, 0xDD);
  EXPECT_EQ(q.rgbBlue, 0xEE);
  EXPECT_EQ(o.ColorInfo().bmiColors[0], (gdi::RGBQUAD{0, 0, 0, 0}));
  EXPECT_EQ(o.MaskInfo().bmiColors[1], (gdi::RGBQUAD{255, 255, 255, 0}));

  // The caption colour keeps 24 bits; the top byte 0xFF is dropped rather than read as a mark
  // choice.
  o.SetCaptionColor(0xFF123456);
  EXPECT_EQ(o.GetCaptionColor(), 0x00123456u);
}

TEST(MapObject, OwnMarkSetFollowsTheTopByte) {
  TMapObjects layer(nullptr, nullptr);
  // The pairs are mark sizes, so choosing mark 1 makes the object 30 by 20.
  TMapObject* o = AddMarkSet(layer, {{10, 10}, {30, 20}, {5, 40}});
  struct Step {
    uint32_t word;
    int32_t mark, w, h;
    uint32_t get;
  } steps[] = {
      {0x01ABCDEF, 1, 30, 20, 0x01000000},  // whatever the low bits
      {0x05000000, 1, 30, 20, 0x01000000},  // beyond the marks: unchanged
      {0x02000000, 2, 5, 40, 0x02000000},
      {0xFF000000, -1, 5, 40, 0xFF000000},  // cleared; the size stays
      {0x00000000, 0, 10, 10, 0x00000000},
  };
  // The steps share one object and their order matters. 0x05 leaves mark 1 in place because the
  // step before chose it, and 0xFF keeps 5 by 40 from mark 2. GetColor is rebuilt from the current
  // mark instead of stored, so 0x01ABCDEF reads back as 0x01000000 and no mark (-1) reads as
  // 0xFF000000.
  for (const auto& s : steps) {
    o->SetColor(s.word);
    EXPECT_EQ(o->CurrentMark, s.mark) << std::hex << s.word;
    EXPECT_EQ(o->Width, s.w) << std::hex << s.word;
    EXPECT_EQ(o->Height, s.h) << std::hex << s.word;
    EXPECT_EQ(o->GetColor(), s.get) << std::hex << s.word;
  }
}

TEST(MapObject, ReferenceOverMarkSetFollowsTheTopByte) {
  TMapDocument doc;
  // The mark set goes into the library first, as its object 0, so that SetMarkIndex(0) below finds
  // something to take its size from.
  AddMarkSet(doc.ObjectLibrary(), {{10, 10}, {30, 20}});
  TMapObjects layer(&doc, nullptr);
  TMapObject* o = layer.GetItem(layer.Add(2));
  o->SetMarkIndex(0);
  EXPECT_EQ(o->Width, doc.ObjectLibrary().GetItem(0)->Width);
  struct Step {
    uint32_t word;
    int32_t mark, w, h;
  } steps[] = {
      {0x01123456, 1, 30, 20},
      {0x07123456, -1, 30, 20},  // beyond the marks: cleared (a mark set would keep it)
      {0x00123456, 0, 10, 10},
      {0xFF123456, -1, 10, 10},
  };
  // A word that names no mark clears CurrentMark but leaves the size alone: 0x07 keeps the 30 by
  // 20 chosen by 0x01. The word itself is stored whole, even when its top byte chose nothing,
  // which is where a reference differs from an object with its own marks.
  for (const auto& s : steps) {
    o->SetColor(s.word);
    EXPECT_EQ(o->CurrentMark, s.mark) << std::hex << s.word;
    EXPECT_EQ(o->Width, s.w) << std::hex << s.word;
    EXPECT_EQ(o->Height, s.h) << std::hex << s.word;
    EXPECT_EQ(o->GetColor(), s.word) << "a reference keeps the whole word";
  }
}

TEST(MapObject, ReferenceTakesTheSizeOfItsLibraryObject) {
  TMapDocument doc;
  TMapObjects& lib = doc.ObjectLibrary();
  lib.GetItem(lib.Add(0))->SetBitmapSize(40, 7);
  TMapObjects layer(&doc, nullptr);
  TMapObject* o = layer.GetItem(layer.Add(2));
  o->SetMarkIndex(0);
  EXPECT_EQ(o->Width, 40);
  EXPECT_EQ(o->Height, 7);
  o->SetColor(0x01000000);  // not a mark set: no mark is chosen
  EXPECT_EQ(o->CurrentMark, -1);
  EXPECT_EQ(o->Width, 40);
  // An index with no library object behind it is still stored, but the size falls to 0 by 0
  // instead of keeping the old 40 by 7.
  o->SetMarkIndex(9);
  EXPECT_EQ(o->MarkIndex, 9);
  EXPECT_EQ(o->Width, 0);
  EXPECT_EQ(o->Height, 0);
  // Other kinds keep their size.
  TMapObject* line = layer.GetItem(layer.Add(1));
  // The width is set by hand to a value that library object 0 (40 wide) does not have, so a size
  // wrongly taken over would show.
  line->Width = 5;
  line->SetMarkIndex(0);
  EXPECT_EQ(line->Width, 5);
}

// ---- bitmap ----

TEST(MapObject, BitmapOfWidth33HasTwoWordsPerRow) {
  TMapObject o(nullptr, nullptr);
  ASSERT_EQ(o.SetBitmapSize(33, 2), 0);
  // Rows are padded to whole 32-bit words: (33 + 31) / 32 = 2 words, and two rows make the 4
  // words, or 16 bytes, checked below.
  EXPECT_EQ(o.WordsPerRow(), 2);
  EXPECT_EQ(o.Rows(), 2);
  EXPECT_EQ(o.Width, 33);
  EXPECT_EQ(o.Height, 2);
  ASSERT_EQ(o.Bits().size(), 4u);
  EXPECT_EQ(o.MaskInfo().bmiHeader.biWidth, 33);
  EXPECT_EQ(o.ColorInfo().bmiHeader.biHeight, 2);

  // The top row is stored last; column 32 is the high bit of its fifth byte.
  uint8_t* bytes = reinterpret_cast<uint8_t*>(o.Bits().data());
  // Row 0 starts at byte 8, after the 8 bytes of row 1; column 32 adds 32 / 8 = 4, hence byte 12.
  // The pointer leads straight into the bitmap's storage, so the bitmap must not be resized while
  // it is in use.
  bytes[12] = 0x80;
  EXPECT_TRUE(o.GetPixel(32, 0));
  EXPECT_FALSE(o.GetPixel(32, 1));
  EXPECT_FALSE(o.GetPixel(0, 0));
  // 0x7F sets the bits of columns 33 to 39. They exist in memory but lie beyond Width, so GetPixel
  // has to compare with the width and not with the word size.
  bytes[12] = 0x7F;  // the padding of the top row
  EXPECT_FALSE(o.GetPixel(32, 0));
  for (int col = 33; col < 64; ++col) EXPECT_FALSE(o.GetPixel(col, 0)) << "padding bit " << col;

  bytes[8] = 0x80;
  EXPECT_TRUE(o.GetPixel(0, 0));
  bytes[0] = 0x01;  // bottom row, column 7
  EXPECT_TRUE(o.GetPixel(7, 1));

  struct Outside {
    int32_t col, row;
  } outside[] = {{-1, 0}, {0, -1}, {0, 2}, {33, 0}, {INT32_MIN, 0}, {0, INT32_MAX}};
  // With every stored bit set, a false answer below can come from the range check alone and not
  // from a pixel that happens to be clear.
  std::memset(bytes, 0xFF, 16);
  for (const auto& p : outside) EXPECT_FALSE(o.GetPixel(p.col, p.row)) << p.col << "," << p.row;

  // Column 31 of the bottom row is the lowest bit of byte 3, so clearing it turns 0xFF into 0xFE
  // and leaves the neighbouring pixels set.
  o.SetPixel(31, 1, false);
  EXPECT_FALSE(o.GetPixel(31, 1));
  EXPECT_EQ(bytes[3], 0xFE);
  // Clearing a bitmap wipes its pixels but keeps its size, unlike a refused SetBitmapSize, which
  // drops both.
  o.Clear();
  EXPECT_FALSE(o.GetPixel(0, 0));
  EXPECT_EQ(o.Width, 33);
}

TEST(MapObject, BitmapSizesRefused) {
  struct Case {
    int32_t w, h;
    int result;
  } cases[] = {
      {-1, 5, 1}, {5, -1, 1}, {INT32_MIN, INT32_MIN, 1}, {INT32_MAX, INT32_MAX, 1}, {0, 0, 0}, {32, 1, 0}, {0, 9, 0},
  };
  for (const auto& c : cases) {
    TMapObject o(nullptr, nullptr);
    // Starting from a valid 8 by 8 bitmap shows that a refused size also discards the earlier
    // bitmap and does not leave it standing.
    o.SetBitmapSize(8, 8);
    EXPECT_EQ(o.SetBitmapSize(c.w, c.h), c.result) << c.w << "x" << c.h;
    if (c.result) {
      EXPECT_EQ(o.Width, 0);
      EXPECT_EQ(o.Height, 0);
      EXPECT_EQ(o.WordsPerRow(), 0);
      EXPECT_EQ(o.Rows(), 0);
      EXPECT_TRUE(o.Bits().empty());
    } else {
      // The sum is taken in 64 bits so that adding 31 cannot overflow. Size 32 by 1 needs one
      // word; 0 by 9 needs none, since 31 / 32 is 0, yet it counts as success.
      EXPECT_EQ(o.Bits().size(), size_t((int64_t(c.w) + 31) / 32 * c.h));
    }
  }
  // On a kind without a bitmap the call reports success (0) but allocates nothing and leaves the
  // size untouched.
  TMapObject line(nullptr, nullptr, 1, nullptr);
  EXPECT_EQ(line.SetBitmapSize(8, 8), 0);
  EXPECT_TRUE(line.Bits().empty());
  EXPECT_EQ(line.Width, 0);
}

TEST(MapObject, PixelsOfOtherKindsAreNeverSet) {
  for (int kind = 1; kind <= 3; ++kind) {
    TMapObject o(nullptr, nullptr, kind, nullptr);
    // The box is opened by hand so that pixel (0, 0) lies inside it; the false answer then comes
    // from the kind, not from an empty box.
    o.Width = o.Height = 10;
    EXPECT_FALSE(o.GetPixel(0, 0));
  }
}

// ---- points ----

TEST(MapObject, InsertPointEdgeCases) {
  TMapObject o(nullptr, nullptr, 1, nullptr);
  for (int i = 0; i < 3; ++i) o.AddPoint(i * 10, 0);
  // The points start at x = 0, 10, 20. Inserting at 2 gives 0, 10, 99, 20: the old last point
  // moves up to index 3, and the call returns the index of the new point.
  EXPECT_EQ(o.InsertPoint(2, 99, 1), 2);  // before the last point
  int32_t x = 0, y = 0;
  o.GetPoint(2, x, y);
  EXPECT_EQ(x, 99);
  o.GetPoint(3, x, y);
  EXPECT_EQ(x, 20);
  EXPECT_EQ(o.InsertPoint(4, 50, 2), 4);  // at the count: appended
  EXPECT_EQ(o.GetPointCount(), 5);
  // Five points allow insert positions 0 to 5. Position 6 would leave a gap, so it is refused with
  // -1 and the list stays as it was.
  EXPECT_EQ(o.InsertPoint(6, 0, 0), -1);
  EXPECT_EQ(o.InsertPoint(-1, 0, 0), -1);
  EXPECT_EQ(o.GetPointCount(), 5);

  // The marker value shows that GetPoint leaves its outputs alone for an index out of range, so a
  // caller must not read them without having set them or checked the index.
  x = y = 1234;
  o.GetPoint(5, x, y);
  o.GetPoint(-1, x, y);
  EXPECT_EQ(x, 1234);
  o.SetPoint(5, 7, 7);
  EXPECT_EQ(o.GetPointCount(), 5);

  for (int kind : {0, 2, 3}) {
    TMapObject other(nullptr, nullptr, kind, nullptr);
    EXPECT_EQ(other.AddPoint(1, 1), -1);
    EXPECT_EQ(other.InsertPoint(0, 1, 1), -1);
    EXPECT_EQ(other.GetPointCount(), 0);
  }
}

TEST(MapObject, BoundsFollowThePoints) {
  TMapObject o(nullptr, nullptr, 1, nullptr);
  o.X = 77;
  o.UpdateBounds();  // no points: nothing changes
  EXPECT_EQ(o.X, 77);
  o.AddPoint(10, 20);
  EXPECT_EQ(o.X, 10);
  EXPECT_EQ(o.Y, 20);
  EXPECT_EQ(o.Width, 0);
  EXPECT_EQ(o.Height, 0);
  o.AddPoint(-5, 50);
  o.AddPoint(30, 25);
  // x runs over 10, -5 and 30, giving X = -5 and Width = 35; y runs over 20, 50 and 25, giving Y =
  // 20 and Height = 30.
  EXPECT_EQ(o.X, -5);
  EXPECT_EQ(o.Y, 20);
  EXPECT_EQ(o.Width, 35);
  EXPECT_EQ(o.Height, 30);
  // Replacing the outermost point must also shrink the box. The points are now (10, 20), (0, 0)
  // and (30, 25), so the width falls from 35 to 30; a box that could merely grow would be wrong
  // here.
  o.SetPoint(1, 0, 0);
  EXPECT_EQ(o.X, 0);
  EXPECT_EQ(o.Y, 0);
  o.Move(100, -100);
  EXPECT_EQ(o.X, 100);
  EXPECT_EQ(o.Y, -100);
  EXPECT_EQ(o.Width, 30);
  int32_t x, y;
  o.GetPoint(0, x, y);
  EXPECT_EQ(x, 110);
  EXPECT_EQ(y, -80);

  // Far points neither overflow the size nor the moves.
  TMapObject far(nullptr, nullptr, 1, nullptr);
  // The true width is 4294967295, which does not fit in 32 bits, so it is capped at INT32_MAX.
  // Moving clamps each coordinate in the same way instead of wrapping to a negative one.
  far.AddPoint(INT32_MIN, INT32_MIN);
  far.AddPoint(INT32_MAX, INT32_MAX);
  EXPECT_EQ(far.Width, INT32_MAX);
  far.Move(INT32_MAX, 0);
  far.GetPoint(1, x, y);
  EXPECT_EQ(x, INT32_MAX);

  o.Clear();
  EXPECT_EQ(o.GetPointCount(), 0);
}

TEST(MapObject, MoveAndClearOfOtherKinds) {
  TMapObjects layer(nullptr, nullptr);
  TMapObject* marks = AddMarkSet(layer, {{4, 4}});
  marks->SetColor(0);
  marks->Move(3, -4);
  EXPECT_EQ(marks->X, 3);
  EXPECT_EQ(marks->Y, -4);
  marks->Clear();
  // Clearing empties the own mark set, so the current mark has to be reset with it; otherwise it
  // would name a mark that is gone.
  EXPECT_EQ(marks->CurrentMark, -1);
  EXPECT_EQ(marks->OwnMarks()->GetCount(), 0);

  TMapObject ref(nullptr, nullptr, 2, nullptr);
  ref.SetMarkIndex(4);
  ref.Clear();
  EXPECT_EQ(ref.MarkIndex, -1);
}

TEST(MapObject, TextIdNamesLayerAndIndex) {
  TMapDocument doc;
  TMapPage page(&doc);
  page.AddLayer();
  TMapObjects* second = page.GetLayer(page.AddLayer());
  for (int i = 0; i < 3; ++i) second->Add(1);
  // Both numbers count from 0: the second layer is 1 and its third object is 2.
  EXPECT_EQ(second->GetItem(2)->GetTextID(), "1/2");
  EXPECT_EQ(second->GetItem(0)->Page(), &page);

  // Knowing a page is not enough for an id. This object sits in no layer, so it has no index to
  // report, and the objects of a layer without a page get an empty text as well.
  TMapObject loose(&page, &second->ObjectSchema());
  EXPECT_EQ(loose.GetTextID(), "");
  TMapObjects noPage(&doc, nullptr);
  EXPECT_EQ(noPage.GetItem(noPage.Add(0))->GetTextID(), "");
}

// ---- hit tests ----

struct HitCase {
  int32_t x, y;
  bool hit;
};

TEST(MapObjectHit, LineBand) {
  // The same bands near the origin and far from it.
  for (TMapPoint origin : {TMapPoint{0, 0}, TMapPoint{100000000, -2000000000}}) {
  TMapObject o(nullptr, nullptr, 1, nullptr);
  o.AddPoint(0, 0);
  o.AddPoint(100, 0);
  o.AddPoint(100, 100);
  // Far from the origin the arithmetic needs care: near 100000000 a float steps by 8, so
  // coordinates held as float could not tell offset 96 from 97.
  o.Move(origin.x, origin.y);
  struct Case {
    uint8_t width;
    std::vector<HitCase> points;
  } cases[] = {
      {2, {{50, 2, true}, {98, 50, true}, {100, 50, true}, {50, 4, false}, {96, 50, false}}},
      // Half width 3 up to a width of 6, then half the width.
      {6, {{97, 50, true}, {96, 50, false}, {50, 2, true}, {50, 4, false}}},
      {7, {{97, 50, true}, {96, 50, false}}},
      {10, {{95, 50, true}, {94, 50, false}, {50, 4, true}, {50, 6, false}}},
      // The box test comes first: the band beyond the box does not count.
      {10, {{101, 50, false}, {50, -1, false}}},
  };
  for (const auto& c : cases) {
    // A line width set here makes the points count as bands along segments, not as a filled
    // region: (50, 4) misses at width 2 although it lies inside the triangle of the three points.
    o.LineWidth() = c.width;
    for (const auto& p : c.points)
      EXPECT_EQ(o.HitTest(p.x + origin.x, p.y + origin.y), p.hit)
          << "width " << int(c.width) << " at " << p.x << "," << p.y << " from " << origin.x;
  }
  }
}

TEST(MapObjectHit, PolygonRegionAndTwoPointPolygon) {
  TMapObject o(nullptr, nullptr, 1, nullptr);
  o.AddPoint(0, 0);
  o.AddPoint(100, 100);
  // Two points: tested as a line with half width 3.
  const HitCase asLine[] = {{50, 50, true}, {50, 52, true}, {50, 56, false}, {10, 90, false}};
  // The distance is measured at right angles to the line: (50, 52) lies 1.4 away and hits, (50,
  // 56) lies 4.2 away and misses.
  for (const auto& p : asLine) EXPECT_EQ(o.HitTest(p.x, p.y), p.hit) << p.x << "," << p.y;
  o.AddPoint(0, 100);
  const HitCase asRegion[] = {{10, 90, true}, {50, 52, true}, {90, 10, false}, {100, 100, false}};
  // The third point turns the same object into a filled triangle: (10, 90), a miss before, is now
  // inside, while the corner (100, 100) falls on the excluded right and bottom edge.
  for (const auto& p : asRegion) EXPECT_EQ(o.HitTest(p.x, p.y), p.hit) << p.x << "," << p.y;
  // Fewer than two points never hit, even inside a box set by hand.
  TMapObject one(nullptr, nullptr, 1, nullptr);
  one.AddPoint(5, 5);
  one.Width = one.Height = 10;
  EXPECT_FALSE(one.HitTest(5, 5));
}

TEST(MapObjectHit, BitmapPixelsAndInclusiveBox) {
  TMapObject o(nullptr, nullptr);
  o.X = 100;
  o.Y = 200;
  o.SetBitmapSize(4, 4);
  o.SetPixel(0, 0, true);
  o.SetPixel(3, 3, true);
  const HitCase cases[] = {{100, 200, true}, {101, 200, false}, {103, 203, true}, {104, 204, false}, {99, 200, false}};
  // The object's origin is subtracted to get the pixel, so (103, 203) reads pixel (3, 3). Point
  // (104, 204) still passes the inclusive box but maps to pixel (4, 4), which does not exist, and
  // so misses.
  for (const auto& p : cases) EXPECT_EQ(o.HitTest(p.x, p.y), p.hit) << p.x << "," << p.y;
}

TEST(MapObjectHit, MarksAndReferences) {
  TMapDocument doc;
  TMapObjects& lib = doc.ObjectLibrary();
  AddMarkSet(lib, {{20, 10}, {4, 4}});
  TMapObject* pic = lib.GetItem(lib.Add(0));
  pic->SetBitmapSize(8, 8);
  pic->SetPixel(2, 2, true);

  TMapObjects layer(&doc, nullptr);
  TMapObject* own = AddMarkSet(layer, {{20, 10}});
  own->X = 100;
  own->Y = 100;
  // The new mark set has no current mark, so nothing is hit until SetColor(0) chooses mark 0 and
  // gives the object its 20 by 10 box.
  EXPECT_FALSE(own->HitTest(110, 105)) << "no current mark";
  own->SetColor(0);
  const HitCase ownCases[] = {{110, 105, true}, {100, 100, true}, {120, 110, true}, {121, 105, false}};
  for (const auto& p : ownCases) EXPECT_EQ(own->HitTest(p.x, p.y), p.hit) << p.x << "," << p.y;

  TMapObject* ref = layer.GetItem(layer.Add(2));
  ref->X = 50;
  ref->Y = 60;
  ref->SetMarkIndex(0);
  ref->SetColor(0xFF000000);
  // The box is set by hand to hold (55, 65), so the miss is due to the missing mark. SetColor
  // below then chooses mark 0 and brings the height back to 10.
  ref->Width = ref->Height = 20;
  EXPECT_FALSE(ref->HitTest(55, 65)) << "no current mark of the mark set";
  ref->SetColor(0x00000000);
  EXPECT_TRUE(ref->HitTest(55, 65));
  EXPECT_FALSE(ref->HitTest(75, 65));

  ref->SetMarkIndex(1);  // the bitmap at its own origin
  ref->Width = ref->Height = 8;
  EXPECT_TRUE(ref->HitTest(52, 62));
  EXPECT_FALSE(ref->HitTest(53, 62));
  ref->SetMarkIndex(7);
  // SetMarkIndex(7) has just set the size to 0 by 0; without restoring it the point would already
  // fail the box test and the lookup of the library object would go untested.
  ref->Width = ref->Height = 8;
  EXPECT_FALSE(ref->HitTest(52, 62)) << "no library object";
}

}  // namespace
