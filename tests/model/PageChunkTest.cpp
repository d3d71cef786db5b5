// Page and page-list sections: both page versions, the sphere on reading,
// counted layers, placeholders, and a damage sweep over a small page.
#include <gtest/gtest.h>

#include "model/comms/Comm.h"
#include "model/comms/CommLevels.h"
#include "model/comms/Comms.h"
#include "model/file/Document.h"
#include "model/file/Tags.h"
#include "model/objects/MapObjects.h"
#include "model/pages/Pages.h"
#include "tests/support/Bytes.h"
#include "tests/support/MapFixtures.h"
#include "tests/support/PageFixtures.h"
#include "tests/support/Sweep.h"

namespace {

Bytes Raw(const std::vector<uint8_t>& v) {
  Bytes b;
  b.b = v;
  return b;
}

// A page section built by hand: the given tag, sphere and adjustments (for
// version 2), default schema and values, `count`, the layer sections, the levels.
Bytes PageSection(uint32_t tag, int32_t radius, int32_t unit, uint32_t count, const Bytes& layers,
                  const Bytes& levels, float latAdj = 0, float lonAdj = 0) {
  TMapPage defaults(nullptr);
  Bytes body;
  body.i32(radius).i32(unit);
  if (tag == tags::PageV2) body.f32(latAdj).f32(lonAdj);
  body.raw(Raw(SectionBytes(defaults.Schema()))).raw(Raw(SectionBytes(defaults.Values())));
  body.u32(count).raw(layers).raw(levels);
  return Section(tag, body);
}

Bytes OneLevel() {
  TMapCommLevels levels(nullptr, nullptr);
  levels.Add();
  return Raw(SectionBytes(levels));
}

Bytes NamedLayer(const char* name) {
  TMapObjects layer(nullptr, nullptr);
  layer.LayerValues().SetValue(1, name);
  layer.Add(1);
  return Raw(SectionBytes(layer));
}

void FillPage(TMapPage& page) {
  FillRectLayers(page, 2, 2);
  page.GetLayer(1)->Visible = 0;
  page.Values().SetValue(1, "Sheet");
  TMapComms* level = page.CommLevels()->GetItem(page.CommLevels()->Add());
  TMapComm* line = level->GetItem(level->Add());
  line->AddNode(1, 2);
  line->AddNode(30, 40);
  page.Sphere().LatitudeAdjustment = 0.5f;
  page.Sphere().LongitudeAdjustment = -1.25f;
}

TEST(PageChunk, RoundTripWritesVersionTwo) {
  TMapDocument doc;
  TMapPage page(&doc, 6300000, 250);
  FillPage(page);
  io::File f;
  const int64_t size = page.WriteChunk(f, 0);
  ASSERT_GT(size, 0);
  EXPECT_EQ(uint64_t(size), f.Size());
  EXPECT_EQ(ReadU32(f.Bytes(), 0), tags::PageV2);
  EXPECT_EQ(ReadU32(f.Bytes(), 4), uint32_t(size - 8));

  TMapPage back(&doc);
  EXPECT_EQ(back.ReadChunk(f, 0), size);
  EXPECT_EQ(back.GetRadius(), 6300000);
  EXPECT_EQ(back.GetUnitFactor(), 250);
  EXPECT_EQ(back.GetHalfTurn(), 19792034);
  EXPECT_EQ(back.Sphere().LatitudeAdjustment, 0.5f);
  EXPECT_EQ(back.Sphere().LongitudeAdjustment, -1.25f);
  EXPECT_EQ(back.Values().GetValue(1), "Sheet");
  ASSERT_EQ(back.GetLayerCount(), 2);
  EXPECT_EQ(back.CurrentLayer, 1) << "the index of the last layer read";
  EXPECT_EQ(back.GetLayer(1)->Visible, 0);
  EXPECT_EQ(back.GetLayer(0)->GetCount(), 2);
  ASSERT_EQ(back.CommLevels()->GetCount(), 1);
  EXPECT_EQ(back.CommLevels()->GetItem(0)->GetCount(), 1);
  EXPECT_EQ(SectionBytes(back), f.Bytes());

  // Reading again replaces the layers instead of adding to them.
  EXPECT_EQ(back.ReadChunk(f, 0), size);
  EXPECT_EQ(back.GetLayerCount(), 2);
}

TEST(PageChunk, VersionOneHasNoAdjustments) {
  Bytes v1 = PageSection(tags::PageV1, 6300000, 100, 1, NamedLayer("Roads"), OneLevel());
  TMapPage page(nullptr);
  page.Sphere().LatitudeAdjustment = 3;  // left over from before: a read replaces it
  io::File f = v1.file();
  EXPECT_EQ(page.ReadChunk(f, 0), int64_t(v1.size()));
  EXPECT_EQ(page.Sphere().LatitudeAdjustment, 0.0f);
  EXPECT_EQ(page.Sphere().LongitudeAdjustment, 0.0f);
  ASSERT_EQ(page.GetLayerCount(), 1);
  EXPECT_EQ(page.GetLayer(0)->LayerValues().GetValue(1), "Roads");
  EXPECT_EQ(page.CommLevels()->GetCount(), 1);
  // Written back as version 2 with zero adjustments: eight bytes more.
  auto again = SectionBytes(page);
  EXPECT_EQ(ReadU32(again, 0), tags::PageV2);
  EXPECT_EQ(again.size(), v1.size() + 8);
  EXPECT_EQ(ReadU32(again, 16), 0u);
  EXPECT_EQ(ReadU32(again, 20), 0u);
}

TEST(PageChunk, SphereOnReading) {
  struct Case {
    int32_t radius, unit;
    int32_t wantRadius, wantUnit, wantHalfTurn;
  } cases[] = {
      {700000000, 300, 6300000, 100, 19792034},
      {0, 300, 6300000, 100, 19792034},
      {637103200, 300, 637103200, 300, 2001518720},
  };
  for (const auto& c : cases) {
    Bytes s = PageSection(tags::PageV2, c.radius, c.unit, 0, Bytes(), OneLevel());
    TMapPage page(nullptr);
    io::File f = s.file();
    EXPECT_GT(page.ReadChunk(f, 0), 0);
    EXPECT_EQ(page.GetRadius(), c.wantRadius);
    EXPECT_EQ(page.GetUnitFactor(), c.wantUnit);
    EXPECT_EQ(page.GetHalfTurn(), c.wantHalfTurn);
  }
}

TEST(PageChunk, LayerCountsThatDisagreeWithTheLayers) {
  struct Case {
    const char* name;
    uint32_t count;
    int layers;
    int levels;
  } cases[] = {
      {"exact", 2, 2, 1},
      // More layers announced than held: the run stops at the levels, which are kept.
      {"too large", 5, 2, 1},
      {"huge", 0xFFFFFFFF, 2, 1},
      // Fewer: the levels reader meets a layer section and passes it over.
      {"too small", 1, 1, 0},
  };
  Bytes layers = NamedLayer("a").raw(NamedLayer("b"));
  for (const auto& c : cases) {
    Bytes s = PageSection(tags::PageV2, 6300000, 100, c.count, layers, OneLevel());
    TMapPage page(nullptr);
    io::File f = s.file();
    EXPECT_EQ(page.ReadChunk(f, 0), int64_t(s.size())) << c.name << ": the page still ends at its end";
    EXPECT_EQ(page.GetLayerCount(), c.layers) << c.name;
    EXPECT_EQ(page.CommLevels()->GetCount(), c.levels) << c.name;
  }
  // A layer section of another class stays as a new layer in its place.
  Bytes odd = Section(0x00990001, Bytes().u32(7)).raw(NamedLayer("b"));
  Bytes s = PageSection(tags::PageV2, 6300000, 100, 2, odd, OneLevel());
  TMapPage page(nullptr);
  io::File f = s.file();
  EXPECT_GT(page.ReadChunk(f, 0), 0);
  ASSERT_EQ(page.GetLayerCount(), 2);
  EXPECT_EQ(page.GetLayer(0)->LayerValues().GetValue(1), "New layer");
  EXPECT_EQ(page.GetLayer(1)->LayerValues().GetValue(1), "b");
}

TEST(PageChunk, PagesRoundTripAndPlaceholders) {
  EditorRecorder editor;
  TMapDocument doc;
  TMapPages pages(&doc);
  pages.Add();
  FillPage(*pages.GetItem(0));
  pages.AddWithSphere(6300000, 40);
  io::File f;
  const int64_t size = pages.WriteChunk(f, 0);
  ASSERT_GT(size, 0);
  EXPECT_EQ(ReadU32(f.Bytes(), 0), tags::Pages);

  TMapPages back(&doc);
  back.Add();
  back.Add();
  back.Add();  // the reader deletes these first
  EXPECT_EQ(back.ReadChunk(f, 0), size);
  ASSERT_EQ(back.GetCount(), 2);
  EXPECT_EQ(back.GetCurrent(), 1) << "the last page read is current";
  EXPECT_EQ(back.GetItem(1)->GetUnitFactor(), 40);
  EXPECT_EQ(back.GetItem(0)->GetLayerCount(), 2);
  EXPECT_EQ(SectionBytes(back), f.Bytes());
  EXPECT_EQ(editor.shown, back.GetItem(1));

  // A page section of version 3 is passed over; an empty new page holds its place.
  Bytes body = Section(0x00060003, Bytes().u32(1).u32(2)).raw(Raw(SectionBytes(*back.GetItem(1))));
  Bytes list = Section(tags::Pages, body);
  io::File g = list.file();
  EXPECT_EQ(back.ReadChunk(g, 0), int64_t(list.size()));
  ASSERT_EQ(back.GetCount(), 2);
  EXPECT_EQ(back.GetItem(0)->Values().GetValue(1), "New page");
  EXPECT_EQ(back.GetItem(0)->GetLayerCount(), 0);
  EXPECT_EQ(back.GetItem(1)->GetUnitFactor(), 40);

  // A section of another class empties the list and reads nothing.
  Bytes other = Section(tags::MapObjects, Bytes());
  io::File h = other.file();
  EXPECT_EQ(back.ReadChunk(h, 0), int64_t(other.size()));
  EXPECT_EQ(back.GetCount(), 0);
  EXPECT_EQ(back.GetCurrent(), -1);

  // An empty list is a bare head.
  EXPECT_EQ(SectionBytes(back), Section(tags::Pages, Bytes()).b);
}

TEST(PageChunk, FailedPageEndsTheRunButTheListEndsAtItsEnd) {
  TMapPages pages(nullptr);
  pages.Add();
  pages.Add();
  auto bytes = SectionBytes(pages);
  // The first page's length now points past the list: that page fails.
  bytes[12] = 0xFF;
  bytes[13] = 0xFF;
  io::File f(bytes);
  TMapPages back(nullptr);
  EXPECT_EQ(back.ReadChunk(f, 0), int64_t(bytes.size()));
  EXPECT_EQ(back.GetCount(), 1);
}

// One page of one layer with one object; the levels are an empty list.
std::vector<uint8_t> SmallPagesFixture() {
  TMapPages pages(nullptr);
  pages.Add();
  TMapPage& page = *pages.GetItem(0);
  TMapObjects* layer = page.GetLayer(page.AddLayer());
  TMapObject* o = layer->GetItem(layer->Add(1));
  o->AddPoint(1, 2);
  o->AddPoint(3, 4);
  return SectionBytes(pages);
}

TEST(PageChunk, DamageSweep) {
  auto bytes = SmallPagesFixture();
  ASSERT_LT(bytes.size(), 800u);
  auto read = [](io::File& f) {
    TMapPages pages(nullptr);
    int64_t end = pages.ReadChunk(f, 0);
    EXPECT_LE(uint64_t(end), f.Size());
    for (int i = 0; i < pages.GetCount(); ++i) {
      TMapPage* p = pages.GetItem(i);
      int32_t x, y, w, h;
      p->GetContentBounds(x, y, w, h);
      EXPECT_LE(p->GetLayerCount(), int(f.Size() / 8));
      EXPECT_GT(p->GetHalfTurn(), 0);
      auto log = std::make_shared<gdi::Recording>();
      gdi::DC dc = gdi::CreateRecordingDC(log);
      p->DrawContent(dc, 0, 0, 64, 64);
      (void)p->FormatLongitude(x, y);
    }
    io::File out;
    pages.WriteChunk(out, 0);
  };
  SweepTruncations(bytes, read);
  SweepCorruptions(bytes, read);
}

}  // namespace
