// Map layers: list operations, defaults, the drawn list, hit order and the layer section.
#include <gtest/gtest.h>

#include <set>
#include <vector>

#include "model/file/Document.h"
#include "model/file/Section.h"
#include "model/file/Tags.h"
#include "model/objects/MapObjects.h"
#include "model/pages/Page.h"
#include "tests/support/Bytes.h"
#include "tests/support/MapFixtures.h"
#include "tests/support/Sweep.h"

namespace {

// Flattens the layer into its kinds in index order, so one vector comparison checks count, order
// and type of the objects together.
std::vector<int> Kinds(const TMapObjects& layer) {
  std::vector<int> k;
  for (int i = 0; i < layer.GetCount(); ++i) k.push_back(layer.GetItem(i)->Kind());
  return k;
}

// A layer section with the given visible word, default schemas and values, then `objects`.
Bytes LayerSection(uint32_t visible, const Bytes& objects) {
  // This throwaway layer only supplies the default schemas and values. Its own objects and visible
  // flag do not reach the section.
  TMapObjects defaults(nullptr, nullptr);
  Bytes body;
  body.u32(visible);
  // The body has a fixed order: visible word, object schema, layer schema, layer values, then the
  // objects. Swapping parts here would make ReadChunk meet them in the wrong places.
  for (const auto& part :
       {SectionBytes(defaults.ObjectSchema()), SectionBytes(defaults.LayerSchema()), SectionBytes(defaults.LayerValues())})
    body.b.insert(body.b.end(), part.begin(), part.end());
  body.raw(objects);
  return Section(tags::MapObjects, body);
}

TEST(MapLayer, NewLayerDefaults) {
  TMapObjects layer(nullptr, nullptr);
  EXPECT_EQ(layer.Visible, 1);
  EXPECT_EQ(layer.GetCount(), 0);
  EXPECT_EQ(layer.LayerValues().GetValueByName("LayerName"), "New layer");
  EXPECT_EQ(layer.LayerValues().GetValueByName("LayerKey"), "");
  const char* objectAttrs[] = {"ObjectKey", "ObjectName", "Caption"};
  ASSERT_EQ(layer.ObjectSchema().GetCount(), 3);
  for (int id = 0; id < 3; ++id) {
    EXPECT_EQ(layer.ObjectSchema().FindById(id)->GetName(), objectAttrs[id]);
    EXPECT_EQ(layer.ObjectSchema().FindById(id)->Type, ptype::String);
  }
  // Add returns the index of the new object, which GetItem turns into a pointer.
  TMapObject* o = layer.GetItem(layer.Add(1));
  EXPECT_EQ(o->Schema(), &layer.ObjectSchema());
  EXPECT_EQ(o->Values().GetCount(), 3) << "missing values are filled";
}

// The table rows share one layer, so each row starts from what the row before it left, and their
// order matters. Refused calls must return -1, or do nothing in the case of Delete, and leave the
// kinds as they were. Inserting kind 2 at 0 turns {0, 1, 0, 3} into {2, 0, 1, 0, 3}, and Delete(1)
// then takes out the 0 behind it.
TEST(MapLayer, ListOperationsAndRefusals) {
  TMapObjects layer(nullptr, nullptr);
  EXPECT_EQ(layer.Add(0), 0);
  EXPECT_EQ(layer.Add(1), 1);
  // AddBitmapObject is equal to adding kind 0, which is why the expected kinds begin as {0, 1, 0}.
  EXPECT_EQ(layer.AddBitmapObject(), 2);
  struct Case {
    const char* name;
    int (*op)(TMapObjects&);
    int result;
    std::vector<int> kinds;
  } cases[] = {
      {"Add(5)", [](TMapObjects& l) { return l.Add(5); }, -1, {0, 1, 0}},
      {"Add(-1)", [](TMapObjects& l) { return l.Add(-1); }, -1, {0, 1, 0}},
      {"Insert past the end", [](TMapObjects& l) { return l.Insert(4, 2); }, -1, {0, 1, 0}},
      {"Insert of kind 4", [](TMapObjects& l) { return l.Insert(0, 4); }, -1, {0, 1, 0}},
      {"Insert(-1)", [](TMapObjects& l) { return l.Insert(-1, 2); }, -1, {0, 1, 0}},
      {"Delete(3)", [](TMapObjects& l) { l.Delete(3); return 0; }, 0, {0, 1, 0}},
      {"Delete(-1)", [](TMapObjects& l) { l.Delete(-1); return 0; }, 0, {0, 1, 0}},
      {"Insert at the count", [](TMapObjects& l) { return l.Insert(3, 3); }, 3, {0, 1, 0, 3}},
      {"Insert at 0", [](TMapObjects& l) { return l.Insert(0, 2); }, 0, {2, 0, 1, 0, 3}},
      {"Delete(1)", [](TMapObjects& l) { l.Delete(1); return 0; }, 0, {2, 1, 0, 3}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(c.op(layer), c.result) << c.name;
    EXPECT_EQ(Kinds(layer), c.kinds) << c.name;
  }
  EXPECT_EQ(layer.IndexOf(layer.GetItem(2)), 2);
  TMapObject stranger(nullptr, nullptr);
  EXPECT_EQ(layer.IndexOf(&stranger), -1);
  EXPECT_EQ(layer.IndexOf(nullptr), -1);
  // The layer holds four objects by now, so 4 is the first index past the end.
  EXPECT_EQ(layer.GetItem(4), nullptr);
  EXPECT_EQ(layer.GetItem(-1), nullptr);
}

TEST(MapLayer, EditsOnAPageLayer) {
  TMapDocument doc;
  auto page = std::make_unique<TMapPage>(&doc);
  TMapObjects* layer = page->GetLayer(page->AddLayer());
  EXPECT_EQ(layer->Page(), page.get());
  EXPECT_EQ(layer->Document(), &doc);
  // The kinds go from {0, 1, 2} to {3, 0, 1, 2} after the insert, back to {0, 1, 2} after
  // Delete(0), and to {0, 1} after Delete(2).
  for (int i = 0; i < 3; ++i) layer->Add(i);
  EXPECT_EQ(layer->Insert(0, 3), 0);
  layer->Delete(0);
  layer->Delete(2);
  EXPECT_EQ(Kinds(*layer), (std::vector<int>{0, 1}));
  EXPECT_EQ(layer->GetItem(1)->Library(), &doc.ObjectLibrary());
  // The document is declared before the page and so outlives it. The layer pointer must not be
  // used after this line.
  page.reset();  // the page drops its layers with their objects
}

// Three equal triangles stand 1000 apart, and a smaller one, added last, covers the corner of the
// first. A higher index lies on top: (10, 10) is in both shapes and answers 3, while (60, 10) is
// beyond the small one's width of 50 and falls through to 0.
TEST(MapLayer, HitTestAnswersTheTopmostObject) {
  TMapObjects layer(nullptr, nullptr);
  for (int i = 0; i < 3; ++i) {
    TMapObject* o = layer.GetItem(layer.Add(1));
    o->AddPoint(0, 0);
    o->AddPoint(100, 0);
    o->AddPoint(0, 100);
    o->Move(i * 1000, 0);
  }
  TMapObject* upper = layer.GetItem(layer.Add(1));
  upper->AddPoint(0, 0);
  upper->AddPoint(50, 0);
  upper->AddPoint(0, 50);
  EXPECT_EQ(layer.HitTest(10, 10), 3);
  EXPECT_EQ(layer.HitTest(60, 10), 0);
  EXPECT_EQ(layer.HitTest(2010, 10), 2);
  EXPECT_EQ(layer.HitTest(500, 500), -1);
  // HitTest does not look at Visible, so a caller that wants hidden layers skipped has to check
  // the flag itself.
  layer.Visible = 0;  // the caller's business
  EXPECT_EQ(layer.HitTest(10, 10), 3);
}

TEST(MapLayer, DrawnListNeverHoldsDeletedObjects) {
  TMapObjects layer(nullptr, nullptr);
  for (int i = 0; i < 4; ++i) layer.Add(0);
  // The drawn list holds plain pointers, so Delete has to take the object out of it as well, or
  // the list would point to freed objects.
  for (int i = 0; i < 4; ++i) layer.DrawnObjects().push_back(layer.GetItem(i));
  // Both pointers are fetched before the deletions, because the indexes shift afterwards: once
  // index 0 is gone, the fourth object sits at index 2.
  TMapObject* second = layer.GetItem(1);
  TMapObject* third = layer.GetItem(2);
  layer.Delete(0);
  layer.Delete(2);  // the fourth
  EXPECT_EQ(layer.DrawnObjects(), (std::vector<TMapObject*>{second, third}));

  io::File f;
  ASSERT_GT(layer.WriteChunk(f, 0), 0);
  // Reading back into the same layer replaces its objects even though the data is equal, so the
  // old drawn pointers have to go too.
  ASSERT_GT(layer.ReadChunk(f, 0), 0);
  EXPECT_TRUE(layer.DrawnObjects().empty()) << "re-read objects are new";
  EXPECT_EQ(layer.GetCount(), 2);
}

// Only a stored word of exactly 1 reads as visible. The value 0x80000001 has a low byte of 1, so
// it would pass if the word were cut to 8 bits before the comparison.
TEST(MapLayer, VisibleWord) {
  struct Case {
    uint32_t stored;
    uint8_t visible;
  } cases[] = {{0, 0}, {1, 1}, {2, 0}, {255, 0}, {0x80000001u, 0}};
  for (const auto& c : cases) {
    Bytes sec = LayerSection(c.stored, Bytes());
    io::File f = sec.file();
    TMapObjects layer(nullptr, nullptr);
    EXPECT_EQ(layer.ReadChunk(f, 0), int64_t(sec.size()));
    EXPECT_EQ(layer.Visible, c.visible) << c.stored;
  }
  // Any non-zero flag is written as 1, so it survives save and load.
  for (uint8_t flag : {0, 1, 2, 255}) {
    TMapObjects layer(nullptr, nullptr);
    layer.Visible = flag;
    std::vector<uint8_t> bytes = SectionBytes(layer);
    // The visible word is the first thing in the body, right behind the 8 byte section header. Had
    // a flag of 2 been written as it is, it would read back as hidden.
    EXPECT_EQ(ReadU32(bytes, 8), flag ? 1u : 0u);
    io::File f(bytes);
    TMapObjects back(nullptr, nullptr);
    back.ReadChunk(f, 0);
    EXPECT_EQ(back.Visible, flag ? 1 : 0) << int(flag);
  }
}

TEST(MapLayer, SectionReplacesObjectsSchemasAndValues) {
  TMapDocument doc;
  TMapObjects source(&doc, nullptr);
  // Id 7 is not among the default attributes, which use 0 to 2, so finding it after the read
  // proves that the schema came from the section.
  source.ObjectSchema().Add(7, "Height", ptype::Integer, "");
  source.LayerValues().SetValueByName("LayerName", "Roads");
  FillOneOfEachKind(source);
  std::vector<uint8_t> bytes = SectionBytes(source);

  TMapObjects layer(&doc, nullptr);
  // Five objects of one kind make leftovers easy to see: appending instead of replacing would give
  // nine.
  for (int i = 0; i < 5; ++i) layer.Add(1);
  io::File f(bytes);
  ASSERT_EQ(layer.ReadChunk(f, 0), int64_t(bytes.size()));
  EXPECT_EQ(Kinds(layer), (std::vector<int>{0, 1, 2, 3})) << "the old objects are gone";
  EXPECT_EQ(layer.LayerValues().GetValueByName("LayerName"), "Roads");
  ASSERT_NE(layer.ObjectSchema().FindById(7), nullptr);
  // Objects that were read must point to the schema of the layer that now owns them, not to that
  // of the source layer.
  EXPECT_EQ(layer.GetItem(0)->Schema(), &layer.ObjectSchema());
  EXPECT_TRUE(layer.GetItem(0)->Values().HasValue(7));

  // A section without objects reads as an empty layer with its schemas and values.
  TMapObjects empty(nullptr, nullptr);
  empty.LayerValues().SetValueByName("LayerKey", "k1");
  std::vector<uint8_t> emptyBytes = SectionBytes(empty);
  io::File g(emptyBytes);
  ASSERT_EQ(layer.ReadChunk(g, 0), int64_t(emptyBytes.size()));
  EXPECT_EQ(layer.GetCount(), 0);
  EXPECT_EQ(layer.LayerValues().GetValueByName("LayerKey"), "k1");
  // The schema is replaced and not merged: attribute 7 from the previous read is gone and just the
  // three defaults remain.
  EXPECT_EQ(layer.ObjectSchema().FindById(7), nullptr);
  EXPECT_EQ(layer.ObjectSchema().GetCount(), 3);
}

TEST(MapLayer, ForeignSectionEmptiesTheLayerOnly) {
  TMapObjects layer(nullptr, nullptr);
  layer.Add(1);
  layer.LayerValues().SetValueByName("LayerName", "kept");
  layer.Visible = 0;
  Bytes sec = Section(tags::Params, Bytes().u32(0));
  io::File f = sec.file();
  // The full section length is returned even though the tag does not match, so a caller can carry
  // on behind the foreign section.
  EXPECT_EQ(layer.ReadChunk(f, 0), int64_t(sec.size()));
  EXPECT_EQ(layer.GetCount(), 0);
  EXPECT_EQ(layer.LayerValues().GetValueByName("LayerName"), "kept");
  EXPECT_EQ(layer.Visible, 0);
}

TEST(MapLayer, UnknownChildSectionsBecomeEmptyBitmapObjects) {
  TMapObjects maker(nullptr, nullptr);
  TMapObject* line = maker.GetItem(maker.Add(1));
  line->AddPoint(1, 2);
  line->AddPoint(3, 4);
  Bytes objects;
  // An object's tag carries the class in its upper 16 bits and the kind in the lower ones. The
  // three words in the body must not end up in the object's fields.
  objects.section((tags::MapObjectClass << 16) | 9, Bytes().u32(1).u32(2).u32(3));  // no such kind
  objects.section(tags::Mark, Bytes().u32(0));                                        // no object at all
  objects.raw([&] {
    Bytes b;
    b.b = SectionBytes(*line);
    return b;
  }());
  Bytes sec = LayerSection(1, objects);
  io::File f = sec.file();
  TMapObjects layer(nullptr, nullptr);
  ASSERT_EQ(layer.ReadChunk(f, 0), int64_t(sec.size()));
  // The line keeps its place as the third object, which shows that the unknown sections before it
  // were stepped over by their full length.
  ASSERT_EQ(Kinds(layer), (std::vector<int>{0, 0, 1}));
  for (int i = 0; i < 2; ++i) {
    EXPECT_EQ(layer.GetItem(i)->CaptionSize, 0);
    EXPECT_EQ(layer.GetItem(i)->X, 0);
    EXPECT_EQ(layer.GetItem(i)->Library(), nullptr);
  }
  EXPECT_EQ(layer.GetItem(2)->GetPointCount(), 2);
}

TEST(MapLayer, TruncatedAndDamagedLayersStayInBounds) {
  // Small on purpose: the sweep reads every damaged copy.
  TMapDocument doc;
  TMapObjects layer(&doc, nullptr);
  // Default schemas and values would make up much of the section, so they are cleared to keep the
  // number of damaged copies low.
  layer.ObjectSchema().Clear();
  layer.LayerSchema().Clear();
  layer.LayerValues().Clear();
  TMapObject* bitmap = layer.GetItem(layer.Add(0));
  bitmap->SetBitmapSize(8, 2);
  bitmap->SetPixel(1, 1, true);
  TMapObject* line = layer.GetItem(layer.Add(1));
  line->AddPoint(0, 0);
  line->AddPoint(5, 5);
  layer.GetItem(layer.Add(2))->SetMarkIndex(0);
  AddMarkSet(layer, {{3, 3}})->SetColor(0);
  for (int i = 0; i < layer.GetCount(); ++i) layer.GetItem(i)->Values().Clear();
  std::vector<uint8_t> bytes = SectionBytes(layer);
  ASSERT_LT(bytes.size(), 600u);

  auto read = [&](io::File& f) {
    TMapObjects l(&doc, nullptr);
    // The layer starts with one object, so that each damaged read also has something to discard.
    l.Add(0);
    int64_t end = l.ReadChunk(f, 0);
    // The cast turns a negative result into a huge number, so this one check catches both a
    // negative end and one past the file.
    EXPECT_LE(uint64_t(end), f.Size());
    // An object needs at least its 8 byte section header, so a count above a eighth of the file
    // size would mean objects made from nothing.
    EXPECT_LE(uint64_t(l.GetCount()) * 8, f.Size());
    // The answer does not matter here. The call makes the layer go through whatever objects the
    // damaged data produced.
    l.HitTest(1, 1);
  };
  SweepTruncations(bytes, read);
  SweepCorruptions(bytes, read);
}

TEST(MapLayer, ObjectsDeletedOneByOneLeaveNoHandleToTheirSuccessors) {
  // Objects made after deletions take the places the deleted ones left; a
  // handle of a deleted object never resolves to one of them.
  TMapObjects layer(nullptr, nullptr);
  for (int i = 0; i < 40; ++i) layer.Add(i % 4);
  std::vector<uint32_t> gone;
  // Going down from 39 in steps of 3 removes 14 objects and leaves 26. The descending order keeps
  // the smaller indexes valid while objects disappear.
  for (int i = 39; i >= 0; i -= 3) {
    // The handle has to be taken before Delete, since the object is gone afterwards.
    gone.push_back(layer.GetItem(i)->Handle());
    layer.Delete(i);
  }
  const int kept = layer.GetCount();
  for (int i = 0; i < 30; ++i) {
    // The modulus covers every legal position, including the one at the end. With 26 objects at
    // the start the index works out as i itself, so the new objects line up at the front.
    TMapObject* o = layer.GetItem(layer.Insert(i % (layer.GetCount() + 1), i % 4));
    EXPECT_EQ(o->Kind(), i % 4);
    EXPECT_EQ(o->Values().GetCount(), 3);
    EXPECT_EQ(live::resolve<TMapObject>(o->Handle()), o);
  }
  EXPECT_EQ(layer.GetCount(), kept + 30);
  // The old handles are checked only after the 30 inserts, when the freed places may already hold
  // new objects.
  for (uint32_t h : gone) EXPECT_EQ(live::resolve<TMapObject>(h), nullptr);
  // A set drops repeated pointers, so equal sizes mean that no two indexes share one object.
  std::set<const TMapObject*> distinct;
  for (int i = 0; i < layer.GetCount(); ++i) distinct.insert(layer.GetItem(i));
  EXPECT_EQ(distinct.size(), size_t(layer.GetCount()));
  while (layer.GetCount() > 0) layer.Delete(layer.GetCount() / 2);
}

}  // namespace
