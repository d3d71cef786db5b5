// Marks: figure lists, bounds, size and extent, the mark and mark-list sections.
#include <gtest/gtest.h>

#include "model/file/Section.h"
#include "model/file/Tags.h"
#include "model/marks/Marks.h"
#include "tests/support/Bytes.h"
#include "tests/support/Sweep.h"

namespace {

// Checks marks as containers and as file sections. A mark keeps figures of twelve 32-bit fields
// and a set of attribute values described by the schema of its list; a list is written as one
// section holding the schema and the mark sections. Reading replaces what was there and returns
// the position after the section, or 0 when the section runs past the end of the file. Counts in
// the data are not trusted but bounded by the bytes at hand, and the last test applies the same
// limits to damaged input.
TMapFigure Fig(int32_t type, int32_t x0, int32_t y0, int32_t x1, int32_t y1, int32_t x2 = 0, int32_t y2 = 0,
               int32_t x3 = 0, int32_t y3 = 0) {
  return TMapFigure{type, x0, y0, x1, y1, x2, y2, x3, y3, 0, -1, 1};
}

// w and h are the expected results of GetSize, ew and eh those of GetExtent.
struct SizeCase {
  const char* name;
  std::vector<TMapFigure> figures;
  int32_t w, h, ew, eh;
};

TEST(Marks, SizeAndExtent) {
  SizeCase cases[] = {
      {"no figures", {}, 1, 1, 1, 1},
      {"line 10..30 on the x axis", {Fig(ftLine, 10, 0, 30, 0)}, 40, 1, 20, 1},
      {"all negative", {Fig(ftRectangle, -10, -20, -4, -6)}, -10, -20, 10, 20},
      {"negative to zero", {Fig(ftLine, -5, 0, 0, 0)}, -5, 1, 5, 1},
      {"triangle point 3 counts", {Fig(ftTriangle, 0, 0, 10, 0, 5, 5, 100, 100)}, 100, 100, 100, 100},
      {"sector points 2 and 3 do not", {Fig(ftSector, 0, 0, 10, 10, 200, 200, 300, 300)}, 10, 10, 10, 10},
      {"unknown type counts its first points", {Fig(9, 2, 3, 8, 9)}, 10, 12, 6, 6},
      {"two figures", {Fig(ftEllipce, 5, 5, 15, 15), Fig(ftTetragon, 0, 20, 4, 20, 4, 30, 0, 30)}, 15, 35, 15, 25},
  };
  // GetSize adds the lowest and highest coordinate and GetExtent subtracts them; a result of 0
  // becomes 1. For x from 10 to 30 that is 40 and 20. The highest value starts at 0, so x from -10
  // to -4 counts as -10 to 0, giving -10 and 10. A size can therefore be negative, and callers
  // must not take it for a length.
  for (const auto& c : cases) {
    TMapMarks list;
    TMapMark* m = list.GetItem(list.Add());
    for (const auto& f : c.figures) m->AddFigure(f);
    int32_t w, h;
    m->GetSize(w, h);
    EXPECT_EQ(w, c.w) << c.name;
    EXPECT_EQ(h, c.h) << c.name;
    m->GetExtent(w, h);
    EXPECT_EQ(w, c.ew) << c.name;
    EXPECT_EQ(h, c.eh) << c.name;
  }
}

TEST(Marks, SizeDoesNotOverflowOnFarFigures) {
  TMapMarks list;
  TMapMark* m = list.GetItem(list.Add());
  m->AddFigure(Fig(ftLine, INT32_MIN, INT32_MIN, INT32_MAX, INT32_MAX));
  int32_t w, h;
  m->GetSize(w, h);
  // INT32_MIN + INT32_MAX is -1, which fits; the extent would be 4294967295 and is capped.
  EXPECT_EQ(w, -1);
  m->GetExtent(w, h);
  EXPECT_EQ(w, INT32_MAX);
}

TEST(Marks, FigureListOperations) {
  TMapMarks list;
  TMapMark* m = list.GetItem(list.Add());
  EXPECT_EQ(m->AddFigure(ftLine, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11), 0);
  m->SelectedFigure = 0;
  EXPECT_EQ(m->AddFigure(Fig(ftRectangle, 0, 0, 1, 1)), 1);
  // Adding a figure drops the selection, so code that wants the new figure selected must set
  // SelectedFigure after the call.
  EXPECT_EQ(m->SelectedFigure, -1);
  m->SelectedFigure = 1;
  m->DeleteFigure(7);
  EXPECT_EQ(m->SelectedFigure, 1);
  // Figure 1 was selected and survives, but it moves to index 0. The selection is dropped rather
  // than shifted, while the failed deletion above left it alone.
  m->DeleteFigure(0);
  EXPECT_EQ(m->SelectedFigure, -1);
  ASSERT_EQ(m->GetFigureCount(), 1);
  EXPECT_EQ(m->GetFigure(0)->Type, ftRectangle);
  EXPECT_EQ(m->GetFigure(1), nullptr);
  EXPECT_EQ(m->GetFigure(-1), nullptr);
  m->GetFigure(0)->X1 = 50;  // changeable in place
  EXPECT_EQ(m->GetFigure(0)->X1, 50);
}

TEST(Marks, ListOperations) {
  TMapMarks list;
  EXPECT_EQ(list.Add(), 0);
  EXPECT_EQ(list.Insert(1), 1);  // at the count: appends
  // With two marks the valid positions are 0 to 2, so 3 is refused and nothing is added.
  EXPECT_EQ(list.Insert(3), -1);
  EXPECT_EQ(list.Insert(-1), -1);
  EXPECT_EQ(list.Insert(0), 0);
  EXPECT_EQ(list.GetCount(), 3);
  list.Delete(3);
  EXPECT_EQ(list.GetCount(), 3);
  list.Delete(0);
  EXPECT_EQ(list.GetCount(), 2);
  EXPECT_EQ(list.GetItem(2), nullptr);
  // Every mark uses the list's schema and holds a value for each attribute.
  EXPECT_EQ(list.GetItem(0)->Schema(), &list.Schema());
  EXPECT_EQ(list.GetItem(0)->Values().GetCount(), 3);
}

TEST(Marks, MarkSectionRoundTripWithExactLength) {
  TMapMarks list;
  TMapMark* m = list.GetItem(list.Add());
  m->AddFigure(ftTetragon, 1, 2, 3, 4, 5, 6, 7, 8, 0x00FF00, -1, 3);
  m->AddFigure(ftSector, -1, -2, 30, 40, 0, 5, 5, 0, -1, 0x123456, 0);
  m->Values().SetValue(2, "cap");
  io::File f;
  int64_t size = m->WriteChunk(f, 0);
  // An 8-byte section header, 8 bytes in front of each of the three values, then the texts with
  // their closing zero: 1 + 1 + 4. This makes 38 bytes, and the whole section is 8 + 4 + 96 + 38 =
  // 146.
  int64_t valuesSize = 8 + 3 * 8 + 1 + 1 + 4;  // three texts: "", "", "cap"
  EXPECT_EQ(size, 8 + 4 + 2 * 48 + valuesSize);
  EXPECT_EQ(ReadU32(f.Bytes(), 0), tags::Mark);
  // The figure count directly follows the 8-byte header of tag and length.
  EXPECT_EQ(ReadU32(f.Bytes(), 8), 2u);

  TMapMark* n = list.GetItem(list.Add());
  ASSERT_EQ(n->ReadChunk(f, 0), size);
  ASSERT_EQ(n->GetFigureCount(), 2);
  // A figure is twelve 32-bit fields without gaps, so its 48 bytes in memory can be compared
  // directly.
  EXPECT_EQ(0, std::memcmp(n->GetFigure(0), m->GetFigure(0), 48));
  EXPECT_EQ(0, std::memcmp(n->GetFigure(1), m->GetFigure(1), 48));
  EXPECT_EQ(n->Values().GetValue(2), "cap");
}

TEST(Marks, MarkSectionWithoutValuesKeepsEmptyValues) {
  Bytes body = Bytes().u32(1).raw(Bytes().i32(ftLine).i32(0).i32(0).i32(5).i32(0).i32(0).i32(0).i32(0).i32(0).i32(0).i32(-1).i32(1));
  Bytes file = Section(tags::Mark, body);
  io::File f = file.file();
  TMapMarks list;
  TMapMark* m = list.GetItem(list.Add());
  // A value set beforehand shows that a section without a values part leaves existing values
  // alone, whereas the figures are replaced.
  m->Values().SetValue(0, "old");
  EXPECT_EQ(m->ReadChunk(f, 0), int64_t(file.size()));
  EXPECT_EQ(m->GetFigureCount(), 1);
  EXPECT_EQ(m->Values().GetValue(0), "old");
  EXPECT_EQ(m->Values().GetCount(), 3);
}

TEST(Marks, FigureCountIsBoundedBySection) {
  struct Case {
    const char* name;
    uint32_t count;
    uint32_t recordBytes;
    bool truncateFile;
    int expect;
  } cases[] = {
      {"count past the length", 1000000, 96, false, 2},
      {"huge count", 0xFFFFFFFF, 48, false, 1},
      {"partial record beyond the length is not a record", 2, 70, false, 1},
      {"record cut by the end of the file reads zeros", 2, 70, true, 2},
  };
  for (const auto& c : cases) {
    Bytes body = Bytes().u32(c.count);
    // The first record is filled with 1 and what follows with 2, so a field of the second record
    // shows whether its bytes came from the file.
    for (uint32_t i = 0; i < c.recordBytes; ++i) body.u8(i < 48 ? 1 : 2);
    Bytes file;
    if (c.truncateFile)
      file.section(tags::Mark, body, 4 + 2 * 48);  // declared 2 records, file holds 70 bytes of them
    else
      file = Section(tags::Mark, body);
    io::File f = file.file();
    TMapMarks list;
    TMapMark* m = list.GetItem(list.Add());
    // With 70 bytes, one record of 48 is whole and 22 are left over. If the section ends there,
    // they are ignored; if the declared length covers two records, the second is read from those
    // 22 bytes and the rest stays 0. The call then returns 0, yet the figures read so far remain.
    int64_t end = m->ReadChunk(f, 0);
    EXPECT_EQ(m->GetFigureCount(), c.expect) << c.name;
    EXPECT_EQ(end, c.truncateFile ? 0 : int64_t(file.size())) << c.name;
    if (c.truncateFile) {
      EXPECT_EQ(m->GetFigure(1)->Type, 0x02020202) << c.name;
      EXPECT_EQ(m->GetFigure(1)->BorderWidth, 0) << c.name;  // missing bytes stay zero
    }
  }
}

TEST(Marks, ForeignTagLeavesNoFigures) {
  Bytes file = Section(0x00120002, Bytes().u32(1));
  io::File f = file.file();
  TMapMarks list;
  TMapMark* m = list.GetItem(list.Add());
  // An existing figure is needed to show that a foreign tag still clears the list. The returned
  // end lies behind the section, so a caller can go on with the next one.
  m->AddFigure(Fig(ftLine, 0, 0, 1, 1));
  EXPECT_EQ(m->ReadChunk(f, 0), int64_t(file.size()));
  EXPECT_EQ(m->GetFigureCount(), 0);
}

TEST(Marks, ListSectionNamesUnnamedMarks) {
  TMapMarks list;
  // X0 holds the mark's index, which lets the last check recognise the third mark after reading.
  for (int i = 0; i < 3; ++i) list.GetItem(list.Add())->AddFigure(Fig(ftLine, i, 0, 10, 0));
  list.GetItem(1)->Values().SetValue(1, "Named");
  io::File f;
  int64_t size = list.WriteChunk(f, 0);
  ASSERT_GT(size, 0);
  EXPECT_EQ(ReadU32(f.Bytes(), 0), tags::MarksV2);

  TMapMarks back;
  // One mark is already present, so a reader that appended instead of replacing would end with
  // four.
  back.Add();
  ASSERT_EQ(back.ReadChunk(f, 0), size);
  ASSERT_EQ(back.GetCount(), 3);
  EXPECT_EQ(back.GetItem(0)->Values().GetValue(1), "Mark_0");
  EXPECT_EQ(back.GetItem(1)->Values().GetValue(1), "Named");
  // The number in a generated name is the mark's place in the list, not a count of unnamed marks:
  // the second unnamed mark is Mark_2, not Mark_1.
  EXPECT_EQ(back.GetItem(2)->Values().GetValue(1), "Mark_2");
  EXPECT_EQ(back.GetItem(2)->GetFigure(0)->X0, 2);
}

TEST(Marks, VersionOneKeepsSchemaVersionTwoReplacesIt) {
  // Version 2 with a schema holding only an extra attribute: the defaults come back.
  Bytes schema = Section(tags::Params, Bytes().section(tags::Param, Bytes().i32(7).i32(ptype::Integer).u8(0).ztext("Extra").u32(0)));
  Bytes v2 = Section(tags::MarksV2, Bytes().raw(schema));
  io::File f2 = v2.file();
  TMapMarks list;
  // This attribute must be gone after the version 2 section is read: the four expected are Extra
  // from the file and the three defaults, which are appended behind it.
  list.Schema().Add(9, "Mine", ptype::String, "");
  EXPECT_EQ(list.ReadChunk(f2, 0), int64_t(v2.size()));
  ASSERT_EQ(list.Schema().GetCount(), 4);
  EXPECT_EQ(list.Schema().GetItem(0)->GetName(), "Extra");
  EXPECT_EQ(list.Schema().GetItem(1)->GetName(), "MarkKey");
  EXPECT_EQ(list.Schema().GetItem(3)->GetName(), "Caption");

  // Version 1: mark sections from the start of the body; the schema stays.
  Bytes mark = Section(tags::Mark, Bytes().u32(0));
  Bytes v1 = Section(tags::MarksV1, Bytes().raw(mark).raw(mark));
  // The same list is read again on purpose, so the schema left by version 2 is the one that
  // version 1 must keep.
  io::File f1 = v1.file();
  EXPECT_EQ(list.ReadChunk(f1, 0), int64_t(v1.size()));
  EXPECT_EQ(list.GetCount(), 2);
  EXPECT_EQ(list.Schema().GetItem(0)->GetName(), "Extra");
  EXPECT_EQ(list.GetItem(1)->Values().GetValue(1), "Mark_1");
  // Values are looked up by the attribute's number, not its position: 7 is Extra, which stands
  // first in the schema. These marks carried no values, so the integer reads as 0.
  EXPECT_EQ(list.GetItem(1)->Values().GetValue(7), "0");

  // Another tag leaves the list empty.
  Bytes other = Section(tags::MarksV1 + 5, Bytes().raw(mark));
  io::File fo = other.file();
  // The list still holds two marks from the version 1 section, so a count of 0 shows that they
  // were removed.
  EXPECT_EQ(list.ReadChunk(fo, 0), int64_t(other.size()));
  EXPECT_EQ(list.GetCount(), 0);
}

TEST(Marks, DamagedListsStayInBounds) {
  TMapMarks list;
  for (int i = 0; i < 2; ++i) {
    TMapMark* m = list.GetItem(list.Add());
    m->AddFigure(Fig(ftLine, 0, 0, 10, 0));
    m->AddFigure(Fig(ftTriangle, 0, 0, 10, 0, 5, 5));
    m->Values().SetValue(2, "c");
  }
  io::File out;
  ASSERT_GT(list.WriteChunk(out, 0), 0);
  // A fresh list for each call keeps one damaged input from influencing the next.
  auto read = [](io::File& f) {
    TMapMarks l;
    int64_t end = l.ReadChunk(f, 0);
    // The cast turns a negative end into a huge number, so this one comparison catches both a
    // negative position and one past the file.
    EXPECT_LE(uint64_t(end), f.Size());
    for (int i = 0; i < l.GetCount(); ++i) {
      int32_t w, h;
      l.GetItem(i)->GetSize(w, h);
      // A whole record takes 48 bytes, which limits the count to the file size divided by 48; the
      // extra 1 allows for a last record cut off by the end of the file.
      EXPECT_LE(uint64_t(l.GetItem(i)->GetFigureCount()), f.Size() / 48 + 1);
    }
  };
  SweepTruncations(out.Bytes(), read);
  SweepCorruptions(out.Bytes(), read);
}

}  // namespace
