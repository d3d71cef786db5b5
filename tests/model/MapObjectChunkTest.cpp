// The map object section: round trips per kind, exact body lengths, tags of
// other kinds, hostile sizes and counts, damage sweeps.
#include <gtest/gtest.h>

#include "model/file/Document.h"
#include "model/file/Section.h"
#include "model/file/Tags.h"
#include "model/marks/Marks.h"
#include "model/objects/MapObjects.h"
#include "tests/support/Bytes.h"
#include "tests/support/MapFixtures.h"
#include "tests/support/Sweep.h"

namespace {

// The class sits in the high 16 bits and the kind plus one in the low 16, so kind 0 ends in 1 and
// kind 3 in 4.
uint32_t ObjectTag(int kind) { return (tags::MapObjectClass << 16) | uint32_t(kind + 1); }

// A values section holding the caption text, on the default object schema.
Bytes CaptionValues(TMapObjects& layer, const std::string& caption) {
  // Value id 2 is the caption text. The result is a complete section with its own 8-byte header,
  // so a test can append it raw behind an object's fixed fields, where the reader expects the
  // values.
  TObjectParam v(&layer.ObjectSchema());
  v.FillMissing();
  v.SetValue(2, caption);
  Bytes b;
  b.b = SectionBytes(v);
  return b;
}

// Five words, 20 bytes. The packed word is the fourth: caption size in its low 16 bits, fixed-size
// flag in its top bit. The caption colour follows it.
void CaptionFields(Bytes& b, uint32_t packed) {
  b.i32(3).i32(4).i32(0).u32(packed).u32(0x00010203);
}

// reserved, X, Y, Width, Height, words per row, rows, colour word, caption fields.
Bytes BitmapHead(int32_t w, int32_t h, int32_t wpr, int32_t rows) {
  // Eight words and the 20 caption bytes make the 52-byte head of a bitmap body. Width and height
  // are stated apart from the words per row and rows of the stored array, so a test can make the
  // two disagree.
  Bytes b;
  b.u32(0).i32(1).i32(2).i32(w).i32(h).i32(wpr).i32(rows).u32(0x000000FF);
  CaptionFields(b, 16);
  return b;
}

TEST(MapObjectChunk, FixedBodyLengths) {
  TMapDocument doc;
  TMapObjects layer(&doc, nullptr);
  FillOneOfEachKind(layer);
  // Bytes of each kind without its nested sections. The bitmap has its 52-byte head and 2 words
  // for each of 3 rows, 76 in all; the line has 44 bytes and three 8-byte points, 68 in all.
  const size_t fixed[] = {52 + 4 * 2 * 3, 44 + 8 * 3, 40, 36};
  for (int kind = 0; kind < 4; ++kind) {
    const TMapObject* o = layer.GetItem(kind);
    std::vector<uint8_t> bytes = SectionBytes(*o);
    ASSERT_GE(bytes.size(), 8u);
    EXPECT_EQ(ReadU32(bytes, 0), ObjectTag(kind));
    // Nested sections are measured on their own, headers included, because their length depends on
    // the fixture's values. Kind 3 also carries its marks.
    size_t variable = SectionBytes(o->Values()).size();
    if (kind == 3) variable += SectionBytes(*o->OwnMarks()).size();
    // The length word at offset 4 counts the body alone; the whole section is 8 bytes longer.
    EXPECT_EQ(ReadU32(bytes, 4), fixed[kind] + variable) << "kind " << kind;
    EXPECT_EQ(bytes.size(), 8 + fixed[kind] + variable) << "kind " << kind;
  }
}

TEST(MapObjectChunk, LayerOfEveryKindRoundTrips) {
  TMapDocument doc;
  // A reference body holds no width or height, so the kind 2 object can only get 12 x 9 back from
  // this library bitmap. Both layers therefore need the same document.
  doc.ObjectLibrary().GetItem(doc.ObjectLibrary().Add(0))->SetBitmapSize(12, 9);
  TMapObjects layer(&doc, nullptr);
  FillOneOfEachKind(layer);
  // A value unlike zero shows that the reserved word is carried through rather than written as a
  // constant.
  layer.GetItem(1)->Reserved = 0xDEADBEEF;
  io::File f;
  const int64_t size = layer.WriteChunk(f, 0);
  ASSERT_GT(size, 0);

  TMapObjects back(&doc, nullptr);
  // From offset 0, reader and writer must agree on the length. The asserts here stop the test
  // before the loop indexes items that were not read.
  ASSERT_EQ(back.ReadChunk(f, 0), size);
  ASSERT_EQ(back.GetCount(), 4);
  for (int i = 0; i < 4; ++i) {
    const TMapObject* a = layer.GetItem(i);
    const TMapObject* b = back.GetItem(i);
    ASSERT_EQ(b->Kind(), i);
    EXPECT_EQ(b->Reserved, a->Reserved) << "kind " << i;
    EXPECT_EQ(b->X, a->X) << "kind " << i;
    EXPECT_EQ(b->Y, a->Y) << "kind " << i;
    EXPECT_EQ(b->Width, a->Width) << "kind " << i;
    EXPECT_EQ(b->Height, a->Height) << "kind " << i;
    EXPECT_EQ(b->GetColor(), a->GetColor()) << "kind " << i;
    EXPECT_EQ(b->CaptionX, a->CaptionX) << "kind " << i;
    EXPECT_EQ(b->CaptionY, a->CaptionY) << "kind " << i;
    EXPECT_EQ(b->CaptionOrient, a->CaptionOrient) << "kind " << i;
    EXPECT_EQ(b->CaptionSize, a->CaptionSize) << "kind " << i;
    EXPECT_EQ(b->FixedSize, a->FixedSize) << "kind " << i;
    EXPECT_EQ(b->GetCaptionColor(), a->GetCaptionColor()) << "kind " << i;
    EXPECT_EQ(b->MarkIndex, a->MarkIndex) << "kind " << i;
    EXPECT_EQ(b->CurrentMark, a->CurrentMark) << "kind " << i;
    for (int id = 0; id < 3; ++id) EXPECT_EQ(b->Values().GetValue(id), a->Values().GetValue(id)) << "kind " << i;
    if (i > 0) {
      EXPECT_EQ(b->Library(), &doc.ObjectLibrary()) << "kind " << i;
    }
  }
  const TMapObject* bitmap = back.GetItem(0);
  EXPECT_EQ(bitmap->Bits(), layer.GetItem(0)->Bits());
  EXPECT_TRUE(bitmap->GetPixel(0, 0));
  // With 32 pixels to a word, x = 32 is the first bit of a row's second word, so this pixel fails
  // if the words per row are lost.
  EXPECT_TRUE(bitmap->GetPixel(32, 2));
  EXPECT_EQ(bitmap->Values().GetValue(2), "bitmap");

  const TMapObject* line = back.GetItem(1);
  EXPECT_EQ(line->GetPointCount(), 3);
  int32_t x = 0, y = 0;
  // The negative x shows that point coordinates stay signed.
  line->GetPoint(1, x, y);
  EXPECT_EQ(x, -7);
  EXPECT_EQ(y, 80);
  EXPECT_EQ(line->ColorA, 0x01020304u);
  EXPECT_EQ(line->LineWidth(), 9);

  const TMapObject* ref = back.GetItem(2);
  // The colour word keeps its top byte, 0x7F here, as well as the three colour bytes.
  EXPECT_EQ(ref->GetColor(), 0x7F0000FFu);
  EXPECT_EQ(ref->Width, 12);  // from the library object
  EXPECT_EQ(ref->Height, 9);

  const TMapObject* marks = back.GetItem(3);
  ASSERT_EQ(marks->OwnMarks()->GetCount(), 2);
  EXPECT_EQ(marks->CurrentMark, 1);
  EXPECT_EQ(marks->Width, 30);
  EXPECT_EQ(marks->Height, 20);
  EXPECT_EQ(marks->OwnMarks()->GetItem(1)->GetFigureCount(), 1);

  // Written again, the section is the same bytes.
  EXPECT_EQ(SectionBytes(back), f.Bytes());
  // Comparing object by object names the kind that differs, which the comparison of the whole
  // section can't do.
  for (int i = 0; i < 4; ++i)
    EXPECT_EQ(SectionBytes(*back.GetItem(i)), SectionBytes(*layer.GetItem(i))) << "kind " << i;
}

TEST(MapObjectChunk, ReferenceOverMarkSetRoundTrips) {
  TMapDocument doc;
  AddMarkSet(doc.ObjectLibrary(), {{10, 10}, {30, 20}, {6, 44}});
  TMapObjects layer(&doc, nullptr);
  TMapObject* ref = layer.GetItem(layer.Add(2));
  ref->SetMarkIndex(0);
  // The top byte of the colour word picks the mark: 0x02 selects mark 2, which measures 6 x 44.
  ref->SetColor(0x02ABCDEF);
  ASSERT_EQ(ref->CurrentMark, 2);

  std::vector<uint8_t> bytes = SectionBytes(*ref);
  io::File f(bytes);
  TMapObjects back(&doc, nullptr);
  TMapObject* b = back.GetItem(back.Add(2));
  // The colour comes early in a reference body and the mark index last, so mark and size can be
  // settled only once both are read.
  ASSERT_EQ(b->ReadChunk(f, 0), int64_t(bytes.size()));
  EXPECT_EQ(b->MarkIndex, 0);
  EXPECT_EQ(b->GetColor(), 0x02ABCDEFu);
  EXPECT_EQ(b->CurrentMark, 2);
  EXPECT_EQ(b->Width, 6);
  EXPECT_EQ(b->Height, 44);
  // y = 40 lies inside mark 2, 44 high, but below marks 0 and 1, which are 10 and 20 high. The hit
  // fails if another mark's size is used.
  EXPECT_TRUE(b->HitTest(3, 40));
}

TEST(MapObjectChunk, PackedWordCarriesCaptionSizeAndFixedFlag) {
  TMapObjects layer(nullptr, nullptr);
  Bytes body;
  body.u32(0).i32(5).i32(6).u32(0xFFFFFFFF);
  // The top bit sets FixedSize to 1 and the low bits, 0x14, give a caption size of 20.
  CaptionFields(body, 0x80000014);
  // A mark index of -1 names no library object, and the body ends here without a values section;
  // the read must still take the whole section.
  body.i32(-1);
  Bytes sec = Section(ObjectTag(2), body);
  io::File f = sec.file();
  TMapObject* o = layer.GetItem(layer.Add(2));
  ASSERT_EQ(o->ReadChunk(f, 0), int64_t(sec.size()));
  EXPECT_EQ(o->CaptionSize, 20);
  EXPECT_EQ(o->FixedSize, 1);
  EXPECT_EQ(o->X, 5);
  EXPECT_EQ(o->CaptionX, 3);
  EXPECT_EQ(o->GetCaptionColor(), 0x00010203u);

  // Only the low 16 bits of the size are written.
  o->CaptionSize = 0x12345;
  o->FixedSize = 0;
  std::vector<uint8_t> out = SectionBytes(*o);
  // Past the 8-byte header come four words, then three caption words, which puts the packed word
  // at body offset 28. 0x12345 loses its upper part and becomes 0x2345, and the top bit stays
  // clear because FixedSize is 0.
  EXPECT_EQ(ReadU32(out, 8 + 28), 0x2345u);
}

TEST(MapObjectChunk, BodyIsReadOnlyForTheObjectsOwnKind) {
  TMapDocument doc;
  TMapObjects layer(&doc, nullptr);
  FillOneOfEachKind(layer);
  // For each mismatched pair of kinds, ReadChunk must return the full section length, so that a
  // caller can step over it, and leave the object as it was. The 4242 and "kept" set below would
  // be overwritten if fields or values were read.
  for (int tagKind = 0; tagKind < 4; ++tagKind) {
    std::vector<uint8_t> bytes = SectionBytes(*layer.GetItem(tagKind));
    for (int kind = 0; kind < 4; ++kind) {
      if (kind == tagKind) continue;
      TMapObjects other(&doc, nullptr);
      TMapObject* o = other.GetItem(other.Add(kind));
      o->X = 4242;
      o->Values().SetValue(2, "kept");
      io::File f(bytes);
      EXPECT_EQ(o->ReadChunk(f, 0), int64_t(bytes.size())) << kind << " <- " << tagKind;
      EXPECT_EQ(o->X, 4242) << kind << " <- " << tagKind;
      EXPECT_EQ(o->Values().GetValue(2), "kept");
      EXPECT_EQ(o->GetPointCount(), 0);
      EXPECT_EQ(o->CaptionSize, 0) << "no packed word read";
      EXPECT_EQ(o->FixedSize, 0);
    }
  }
}

TEST(MapObjectChunk, HostileBitmapSizes) {
  TMapObjects layer(nullptr, nullptr);
  const Bytes values = CaptionValues(layer, "after");
  struct Case {
    const char* name;
    int32_t w, h, wpr, rows;
    int storedWords;  // words actually present before the values
    int32_t wantW, wantH;
    // The values follow the stored array, so they can be found only when the extent of that array
    // is believable, even if the bitmap itself is dropped.
    bool valuesFound;
  } cases[] = {
      {"fits", 40, 2, 2, 2, 4, 40, 2, true},
      {"negative width", -5, 3, 0, 0, 0, 0, 0, true},
      {"negative height", 5, -3, 1, 0, 0, 0, 0, true},
      {"negative stored rows", 5, 3, 1, -3, 0, 0, 0, false},
      {"stored array beyond the section", 32, 1, 1000, 1000, 1, 0, 0, false},
      {"stored array overflowing 32 bits", 32, 1, 0x10000, 0x10000, 1, 0, 0, false},
      {"size beyond the stored bits", 1000000, 1000000, 1, 1, 1, 0, 0, true},
  };
  // In the overflow case 0x10000 times 0x10000 is 2^32, which wraps to 0 in 32 bits and would pass
  // for an empty array. In the last case the one-word array is sound, but a width of 1000000 needs
  // 31250 words per row; only the bitmap is dropped and the values are still read.
  for (const auto& c : cases) {
    Bytes body = BitmapHead(c.w, c.h, c.wpr, c.rows);
    for (int i = 0; i < c.storedWords; ++i) body.u32(0xFFFFFFFF);
    body.raw(values);
    Bytes sec = Section(ObjectTag(0), body);
    io::File f = sec.file();
    TMapObject* o = layer.GetItem(layer.AddBitmapObject());
    EXPECT_EQ(o->ReadChunk(f, 0), int64_t(sec.size())) << c.name;
    EXPECT_EQ(o->Width, c.wantW) << c.name;
    EXPECT_EQ(o->Height, c.wantH) << c.name;
    EXPECT_EQ(o->Bits().size(), size_t((int64_t(c.wantW) + 31) / 32 * c.wantH)) << c.name;
    EXPECT_EQ(o->Values().GetValue(2), c.valuesFound ? "after" : "") << c.name;
    // The colour word precedes the array, so it survives each bad size.
    EXPECT_EQ(o->GetColor(), 0x000000FFu) << c.name;
    // A size reduced to 0 must be reported as corruption; the case that fits must not be.
    EXPECT_EQ(f.HasCorruption(), c.wantW == 0 && c.w != 0) << c.name;
  }
  TMapObject* fits = layer.GetItem(0);
  EXPECT_TRUE(fits->GetPixel(0, 0));
  EXPECT_TRUE(fits->GetPixel(39, 1));
  // Column 40 has a set bit in storage, since two words hold 64 columns, but it lies past the
  // width. The width sets the limit, not the stored words.
  EXPECT_FALSE(fits->GetPixel(40, 1));
}

TEST(MapObjectChunk, PointCountIsBoundedBySection) {
  TMapObjects layer(nullptr, nullptr);
  // Three points are present whatever the count says. 0xFFFFFFFF is -1 when read as signed, and
  // 0x7FFFFFFF times 8 bytes overflows 32 bits; both must be cut to 3 and flagged.
  for (uint32_t n : {3u, 0x7FFFFFFFu, 0xFFFFFFFFu}) {
    Bytes body;
    body.u32(0).u32(0x00FF00);
    CaptionFields(body, 16);
    body.u32(0).i32(-1).u32(2).u32(n);
    body.i32(1).i32(1).i32(9).i32(1).i32(5).i32(8);
    Bytes sec = Section(ObjectTag(1), body);
    io::File f = sec.file();
    TMapObject* o = layer.GetItem(layer.Add(1));
    o->AddPoint(100, 100);
    EXPECT_EQ(o->ReadChunk(f, 0), int64_t(sec.size())) << n;
    EXPECT_EQ(o->GetPointCount(), 3) << n;  // the old point is replaced
    // The body stores no box, so it has to come from the points (1,1), (9,1) and (5,8): x from 1
    // to 9 gives width 8, y from 1 to 8 gives height 7.
    EXPECT_EQ(o->X, 1);
    EXPECT_EQ(o->Width, 8);
    EXPECT_EQ(o->Height, 7);
    EXPECT_EQ(o->LineWidth(), 2);
    EXPECT_EQ(f.HasCorruption(), n != 3) << n;
  }
}

TEST(MapObjectChunk, TruncatedAndDamagedObjectsStayInBounds) {
  TMapDocument doc;
  TMapObjects layer(&doc, nullptr);
  FillOneOfEachKind(layer);
  for (int kind = 0; kind < 4; ++kind) {
    std::vector<uint8_t> bytes = SectionBytes(*layer.GetItem(kind));
    ASSERT_LT(bytes.size(), 600u);
    auto read = [&](io::File& f) {
      // A fresh layer for each damaged input, so nothing left by an earlier read can hide or cause
      // a failure.
      TMapObjects l(&doc, nullptr);
      TMapObject* o = l.GetItem(l.Add(kind));
      int64_t end = o->ReadChunk(f, 0);
      EXPECT_LE(uint64_t(end), f.Size());
      // Stored bits take 4 bytes a word and points 8 bytes each, so neither can outgrow the file
      // that supplied them. A damaged count that was believed would break this.
      EXPECT_LE(o->Bits().size() * 4, f.Size());
      EXPECT_LE(uint64_t(o->GetPointCount()) * 8, f.Size());
      // Using the object afterwards exercises the state that a partial read left behind.
      o->HitTest(1, 1);
      o->GetColor();
    };
    SweepTruncations(bytes, read);
    SweepCorruptions(bytes, read);
  }
}

}  // namespace
