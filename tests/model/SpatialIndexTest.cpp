// The spatial index of layers and levels: after every kind of edit, what a
// paint draws and records and what a click hits are exactly what a walk over
// every object and line gives.
#include <gtest/gtest.h>

#include <QImage>
#include <algorithm>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "model/comms/Comm.h"
#include "model/comms/CommLevels.h"
#include "model/comms/Comms.h"
#include "model/draw/MapView.h"
#include "model/draw/SpatialIndex.h"
#include "model/file/Document.h"
#include "model/marks/Marks.h"
#include "model/objects/MapObjects.h"
#include "model/pages/Page.h"
#include "model/pages/Pages.h"
#include "platform/gdi/Raster.h"
#include "tests/support/MapFixtures.h"

namespace {

// Checks a spatial index against plain walks, first alone and then inside a page's layers and
// levels. Alone, a mirror of plain boxes takes the same inserts, erases and moves, and the index's
// answers must equal a scan over those boxes. In a page, one comparison routine sets the finds,
// clicks and paints of the layers and levels against walks over their items, once before and once
// after a single edit to a newly built town. Random data comes from generators with fixed seeds,
// so a failing step or edit can be run again.
struct Rng {
  uint32_t seed;
  // Both ends are included: r(0, 9) takes the remainder by 10 and adds 0. hi must not be lo - 1,
  // which would divide by zero. The low eight bits are shifted out because in a generator that
  // wraps at a power of two they repeat after short periods.
  int32_t operator()(int32_t lo, int32_t hi) {
    seed = seed * 1664525u + 1013904223u;
    return lo + int32_t((seed >> 8) % uint32_t(hi - lo + 1));
  }
};

// ---- the index alone, against every box ----

bool Meets(const TSpatialBox& b, const TSpatialQuery& q) {
  // The far edges are summed in 64 bits, since X and Width can both be near INT32_MAX. A negative
  // extent puts the far edge before the corner, so the test below takes the smaller and the larger
  // of the two.
  const int64_t xa = b.X, xb = int64_t(b.X) + b.Width, ya = b.Y, yb = int64_t(b.Y) + b.Height;
  // Touching counts as meeting: a box that ends at 10 meets a question that starts at 10. This is
  // what lets a point question find a box of no size.
  if (std::min(xa, xb) > q.x1 || std::max(xa, xb) < q.x0 || std::min(ya, yb) > q.y1 || std::max(ya, yb) < q.y0)
    return false;
  // A box is passed over only if both sides come out under 2. With factor 0.25 a side of 7 gives
  // 1.75 and is tiny, while 8 gives 2 and is kept. Signed sizes are used, so a negative extent
  // counts as tiny however long it is. Factor 0 turns the rule off.
  return !(q.tinyFactor > 0 && double(b.Width) * q.tinyFactor < 2 && double(b.Height) * q.tinyFactor < 2);
}

// Half of the draws, 5 to 9, give small ordinary boxes; each special shape gets one draw in ten.
// The index must take them all mixed together.
TSpatialBox RandomBox(Rng& r) {
  switch (r(0, 9)) {
    case 0: return {r(-3000, 3000), r(-3000, 3000), r(-200, 0), r(-200, 0)};  // negative extents
    case 1: return {r(-3000, 3000), r(-3000, 3000), r(0, 20000), r(0, 20000)};
    // The right edge lies near twice INT32_MAX, so an index that adds in 32 bits would wrap and
    // lose the box.
    case 2: return {INT32_MAX - r(0, 100), INT32_MIN + r(0, 100), INT32_MAX, r(0, 100)};
    // INT32_MIN plus INT32_MAX is -1, so this box covers the whole negative quadrant and ends at
    // (-1, -1).
    case 3: return {INT32_MIN, INT32_MIN, INT32_MAX, INT32_MAX};
    case 4: return {r(-3000, 3000), r(-3000, 3000), 0, 0};
    default: return {r(-3000, 3000), r(-3000, 3000), r(0, 300), r(0, 300)};
  }
}

// An index and the boxes it was given, by position, edited side by side.
struct Mirrored {
  TSpatialIndex index;
  std::vector<TSpatialBox> boxes;
  // Insert returns a slot that Move and Holds take, while Insert and Erase work by position.
  // Positions shift with each edit in the middle, so this list is edited together with boxes to
  // keep slotOf[i] the slot of boxes[i].
  std::vector<uint32_t> slotOf;

  void Insert(size_t at, const TSpatialBox& b) {
    const uint32_t slot = index.Insert(at, b);
    boxes.insert(boxes.begin() + std::ptrdiff_t(at), b);
    slotOf.insert(slotOf.begin() + std::ptrdiff_t(at), slot);
  }
  void Erase(size_t at) {
    index.Erase(at);
    boxes.erase(boxes.begin() + std::ptrdiff_t(at));
    slotOf.erase(slotOf.begin() + std::ptrdiff_t(at));
  }
  void Move(size_t at, const TSpatialBox& b) {
    boxes[at] = b;
    index.Move(slotOf[at], b);
  }
  // The index's answer and the walk's over every box.
  std::pair<std::vector<uint32_t>, std::vector<uint32_t>> Answers(const TSpatialQuery& q) const {
    // The walk collects positions in ascending order and the callers compare whole vectors. The
    // index must therefore answer in ascending order and without duplicates, not just with the
    // right set.
    std::vector<uint32_t> want, got;
    for (size_t i = 0; i < boxes.size(); ++i)
      if (Meets(boxes[i], q)) want.push_back(uint32_t(i));
    index.Query(q, got);
    return {got, want};
  }
  // Asks by slot, so it also shows that slots stayed good through the shifting of positions.
  void ExpectHoldsEvery() const {
    for (size_t i = 0; i < boxes.size(); ++i) EXPECT_TRUE(index.Holds(slotOf[i], boxes[i]));
  }
};

TEST(SpatialIndex, AnswersAsEveryBoxUnderInsertsErasesAndMoves) {
  Rng r{7};
  Mirrored m;
  for (int step = 0; step < 3000; ++step) {
    // Four draws in ten insert, two erase and four move, so the set grows over the run. An empty
    // set can only take an insert.
    const int op = m.boxes.empty() ? 0 : r(0, 9);
    // An insert may also go at the end. With 5 boxes it draws 0 to 5, while an erase or move draws
    // 0 to 4.
    const size_t at = size_t(r(0, int32_t(m.boxes.size()) - (op <= 3 ? 0 : 1)));
    if (op <= 3)
      m.Insert(at, RandomBox(r));
    else if (op <= 5)
      m.Erase(at);
    else
      m.Move(at, RandomBox(r));
    ASSERT_EQ(m.index.Size(), m.boxes.size());
    // Questions come only at every 25th step, so up to 25 edits pile up in between and the index
    // has to answer correctly after a whole batch of them.
    if (step % 25 != 0) continue;
    for (int k = 0; k < 20; ++k) {
      const TSpatialBox a = RandomBox(r);
      // The corners are put in order because Meets takes x0 and y0 as the lower ends; a box of
      // negative extent would otherwise give an inverted question. Every third question also
      // leaves out tiny boxes, with a factor from 0.01 to 3.
      TSpatialQuery q{std::min<int64_t>(a.X, int64_t(a.X) + a.Width), std::min<int64_t>(a.Y, int64_t(a.Y) + a.Height),
                      std::max<int64_t>(a.X, int64_t(a.X) + a.Width), std::max<int64_t>(a.Y, int64_t(a.Y) + a.Height),
                      k % 3 == 0 ? 0.01 * r(1, 300) : 0.0};
      if (k % 4 == 0) q.x1 = q.x0, q.y1 = q.y0;  // a point
      const auto [got, want] = m.Answers(q);
      ASSERT_EQ(got, want) << "step " << step << " question " << k;
    }
  }
  m.ExpectHoldsEvery();
}

// Boxes crowded into a few cells, growing and shrinking in place about the
// size a tiny-leaving question passes over.
TEST(SpatialIndex, CrowdedCellsAnswerTinyLeavingQuestionsAfterEveryEdit) {
  Rng r{23};
  Mirrored m;
  for (int step = 0; step < 2000; ++step) {
    // Only inserts happen until 20 boxes are in, which keeps the cells crowded from the start.
    const int op = m.boxes.size() < 20 ? 0 : r(0, 9);
    const size_t at = size_t(r(0, int32_t(m.boxes.size()) - (op <= 2 ? 0 : 1)));
    if (op <= 2)
      m.Insert(at, TSpatialBox{r(0, 500), r(0, 500), r(-4, 12), r(-4, 12)});
    else if (op <= 4)
      m.Erase(at);
    else  // same corner, new size: the item stays in its cell
      m.Move(at, TSpatialBox{m.boxes[at].X, m.boxes[at].Y, r(-4, 12), r(-4, 12)});
    // Sizes run from -4 to 12, and each factor above 0 draws its line inside that range: 0.2
    // passes over sides under 10, 0.25 under 8, 0.5 under 4 and 1.0 under 2. A resize in place
    // thus often carries a box across the line. Factor 0 checks that nothing is left out.
    for (double factor : {0.0, 0.2, 0.25, 0.3, 0.5, 1.0}) {
      const auto [got, want] = m.Answers(TSpatialQuery{r(-20, 300), r(-20, 300), r(300, 600), r(300, 600), factor});
      ASSERT_EQ(got, want) << "step " << step << " factor " << factor;
    }
  }
  m.ExpectHoldsEvery();
}

// ---- layers and levels, against the walk ----

struct Town {
  TMapDocument doc;
  // These pointers lead into doc. An edit that replaces the layers or levels must fetch them again
  // before using them.
  TMapPage* page;
  TMapObjects* low;
  TMapObjects* high;
  TMapComms* wires;
  TMapComms* pipes;

  Town() {
    AddRectMark(doc.MarkLibrary(), 12, 8);
    AddRectMark(doc.MarkLibrary(), 30, 30);
    TMapObjects& lib = doc.ObjectLibrary();
    AddMarkSet(lib, {{16, 12}, {60, 40}})->SetColor(0x00000000);
    TMapObject* hatch = lib.GetItem(lib.Add(0));
    hatch->SetBitmapSize(8, 8);
    for (int i = 0; i < 8; ++i) hatch->SetPixel(i, i, true);

    page = doc.Pages().GetItem(doc.Pages().Add());
    page->GridStep = 0;
    low = page->GetLayer(page->AddLayer());
    high = page->GetLayer(page->AddLayer());
    Rng r{11};
    // Object k + 1 of the low layer is of the kind AddObject gives for k.
    for (int i = 0; i < 150; ++i) AddObject(*low, i, r);
    // i * 7 + 3 still goes through all six kinds, starting at kind 3, and through all twelve
    // variants, because 7 shares no factor with 12. Item k of this layer is therefore of kind (k +
    // 3) % 6.
    for (int i = 0; i < 40; ++i) AddObject(*high, i * 7 + 3, r);
    // One under everything, one with a negative width, one far away, one of no size.
    TMapObject* all = low->GetItem(low->Insert(0, 1));
    // The corners lie outside the range where the other objects start, -100 to 2000, so this
    // polygon surrounds most of the town. At index 0 it is the last one a walk from the top
    // reaches.
    for (auto [x, y] : {std::pair{-400, -400}, {2600, -300}, {2400, 2500}, {-300, 2300}}) all->AddPoint(x, y);
    all->LineWidth() = 0;
    TMapObject* inverted = low->GetItem(low->Add(0));
    inverted->X = 800;
    inverted->Y = 800;
    inverted->Width = -300;
    inverted->Height = -300;
    TMapObject* far = high->GetItem(high->Add(3));
    AddRectMark(*far->OwnMarks(), 20, 20);
    far->SetColor(0x00000000);
    // A mark 20 wide that starts 10 short of INT32_MAX would end past the 32-bit range.
    far->X = INT32_MAX - 10;
    far->Y = 100;
    high->GetItem(high->Add(0))->X = 500;

    TMapCommLevels& levels = *page->CommLevels();
    wires = levels.GetItem(levels.Add());
    pipes = levels.GetItem(levels.Add());
    for (TMapComms* l : {wires, pipes}) l->AutoConnect = 0;
    // Every third line goes to pipes: 23 of the 70, with 47 in wires. The edits below use fixed
    // indexes up to 10 and need that many lines.
    for (int i = 0; i < 70; ++i) AddLine(i % 3 == 2 ? *pipes : *wires, i, r);
  }

  // i alone decides the kind (i % 6), its variant (i % 12) and whether it has a caption (i % 5),
  // while r gives places and sizes. Edits rely on this: item 3 of the low layer was made with i =
  // 2 and so is a bitmap. Changing the cases changes what those edits test.
  static void AddObject(TMapObjects& layer, int i, Rng& r) {
    const int32_t x = r(-100, 2000), y = r(-100, 2000);
    TMapObject* o = nullptr;
    switch (i % 6) {
      case 0:
      case 1: {
        o = layer.GetItem(layer.Add(1));
        const int32_t w = r(5, 120), h = r(5, 120);
        o->AddPoint(x, y);
        o->AddPoint(x + w, y + r(-10, 10));
        o->AddPoint(x + w, y + h);
        if (i % 2) o->AddPoint(x, y + h);
        o->LineWidth() = uint8_t(i % 12 == 0 ? 0 : r(1, 9));
        o->SetColor(uint32_t(r(0, 0xFFFFFF)));
        if (i % 12 == 6) o->SetMarkIndex(1);  // hatched
        break;
      }
      case 2:
        o = layer.GetItem(layer.Add(0));
        o->SetBitmapSize(r(8, 40), r(8, 40));
        // The smallest bitmap is 8 by 8, so the diagonal always fits.
        for (int k = 0; k < 8; ++k) o->SetPixel(k, k, true);
        o->X = x;
        o->Y = y;
        o->SetColor(0x204060);
        break;
      case 3:
        o = AddMarkSet(layer, {{r(6, 30), r(6, 30)}, {r(30, 90), r(30, 90)}});
        o->X = x;
        o->Y = y;
        o->SetColor(uint32_t(i % 12 == 3 ? 0x01000000 : 0x00000000));
        break;
      case 4:
        o = layer.GetItem(layer.Add(2));
        o->X = x;
        o->Y = y;
        o->SetMarkIndex(0);
        o->SetColor(0x00000000);
        o->FixedSize = uint8_t(i % 12 == 4);
        break;
      default:
        o = layer.GetItem(layer.Add(0));  // a box of fields only
        o->X = x;
        o->Y = y;
        o->Width = r(0, 60);
        o->Height = r(0, 60);
        break;
    }
    if (i % 5 == 0) {
      o->Values().SetValue(2, "N" + std::to_string(i));
      o->CaptionSize = 14;
    }
  }

  static void AddLine(TMapComms& level, int i, Rng& r) {
    TMapComm* c = level.GetItem(level.Add());
    int32_t x = r(-100, 2000), y = r(-100, 2000);
    // Every seventh line has a single node and a mark, and i % 2 alternates the mark: i = 6 takes
    // mark 0, i = 13 takes mark 1.
    if (i % 7 == 6) {
      c->AddNode(x, y);
      c->SetMarkIndex(i % 2);
      return;
    }
    for (int k = 0, n = r(2, 5); k < n; ++k) {
      c->AddNode(x, y);
      x += r(-80, 80);
      y += r(-80, 80);
    }
    c->SetWidth(uint8_t(r(1, 9)));
    c->Color = uint32_t(r(0, 0xFFFFFF));
    if (i % 4 == 0) c->Values().SetValue(2, "L" + std::to_string(i));
  }
};

// Goes from the last object down, since later objects are painted over earlier ones and the
// topmost one should take the click. Visible is not asked here, so a hidden layer still answers.
int WalkHit(const TMapObjects& layer, int32_t x, int32_t y) {
  for (int i = layer.GetCount() - 1; i >= 0; --i)
    if (layer.GetItem(i)->HitTest(x, y)) return i;
  return -1;
}

// Differs from the walk over a layer in two ways: the first line hit wins, not the last, and a
// hidden level is never hit.
TMapComm* WalkHit(const TMapComms& level, int32_t x, int32_t y) {
  if (!level.Visible) return nullptr;
  for (int i = 0; i < level.GetCount(); ++i)
    if (level.GetItem(i)->HitTest(x, y)) return level.GetItem(i);
  return nullptr;
}

// What a paint gives when every object and line is asked.
void WalkPaint(TMapPage& page, gdi::DC& dc, const TMapView& v, std::vector<std::vector<TMapObject*>>& drawn) {
  dc.FillRect(gdi::RECT{0, 0, v.Width(), v.Height()}, gdi::CreateBrushIndirect(page.Background()));
  // There is one list per layer, and a hidden layer's list stays empty. Layers are painted before
  // levels, and that order shows in the pixels that are compared later.
  drawn.assign(size_t(page.GetLayerCount()), {});
  for (int l = 0; l < page.GetLayerCount(); ++l) {
    TMapObjects& layer = *page.GetLayer(l);
    if (!layer.Visible) continue;
    for (int i = 0; i < layer.GetCount(); ++i)
      if (layer.GetItem(i)->Draw(dc, v.OffsetX(), v.OffsetY(), v.Width(), v.Height(), v.Scale()))
        drawn[size_t(l)].push_back(layer.GetItem(i));
  }
  const TMapCommLevels& levels = *page.CommLevels();
  for (int l = 0; l < levels.GetCount(); ++l) {
    const TMapComms& level = *levels.GetItem(l);
    if (!level.Visible) continue;
    for (int i = 0; i < level.GetCount(); ++i)
      level.GetItem(i)->Draw(dc, v.OffsetX(), v.OffsetY(), v.Width(), v.Height(), v.Scale());
  }
}

// The points worth a click: a grid over the town and the corners and centre of every box.
std::vector<std::pair<int32_t, int32_t>> ClickPoints(const TMapPage& page) {
  std::vector<std::pair<int32_t, int32_t>> pts;
  for (int32_t x = -150; x <= 2200; x += 61)
    for (int32_t y = -150; y <= 2200; y += 67) pts.emplace_back(x, y);
  auto corners = [&](const TSpatialBox& b) {
    // The far corner is summed in 64 bits and then clamped, because a click takes 32-bit
    // coordinates. A box that reaches past INT32_MAX is clicked at INT32_MAX instead of at a
    // wrapped negative place.
    const int32_t x1 = int32_t(std::clamp<int64_t>(int64_t(b.X) + b.Width, INT32_MIN, INT32_MAX));
    const int32_t y1 = int32_t(std::clamp<int64_t>(int64_t(b.Y) + b.Height, INT32_MIN, INT32_MAX));
    for (int32_t x : {b.X, x1, int32_t((int64_t(b.X) + x1) / 2)})
      for (int32_t y : {b.Y, y1, int32_t((int64_t(b.Y) + y1) / 2)}) pts.emplace_back(x, y);
  };
  for (int l = 0; l < page.GetLayerCount(); ++l)
    for (int i = 0; i < page.GetLayer(l)->GetCount(); ++i) corners(page.GetLayer(l)->GetItem(i)->Box());
  const TMapCommLevels& levels = *page.CommLevels();
  for (int l = 0; l < levels.GetCount(); ++l)
    for (int i = 0; i < levels.GetItem(l)->GetCount(); ++i) {
      const TMapComm& c = *levels.GetItem(l)->GetItem(i);
      corners(c.Bounds());
      // Nodes are clicked for their own sake, so the check does not depend on Bounds() covering
      // each of them.
      for (int k = 0; k < c.GetNodeCount(); ++k) pts.emplace_back(c.GetNode(k)->X(), c.GetNode(k)->Y());
    }
  return pts;
}

const TMapView kViews[] = {
    {-50, -50, 320, 240, 100}, {300, 200, 300, 200, 50}, {-600, -600, 240, 240, 10},
    {100, 100, 200, 160, 400}, {1200, 900, 260, 200, 100}, {-100, -100, 300, 300, 3}, {-150, -150, 580, 580, 25},
};

// Which items a question names, asking every box.
template <class List, class BoxOf>
std::vector<uint32_t> WalkFind(const List& list, const TSpatialQuery& q, BoxOf box) {
  std::vector<uint32_t> out;
  for (int i = 0; i < list.GetCount(); ++i)
    if (Meets(box(*list.GetItem(i)), q)) out.push_back(uint32_t(i));
  return out;
}

// Compares in three stages: the items found, the items clicked, then the pixels and the record of
// drawn objects. It reaches everything through the page, not through low, high, wires or pipes. A
// failed ASSERT leaves only this function, so the calling test goes on.
void ExpectAsTheWalk(Town& t, const std::string& what) {
  SCOPED_TRACE(what);
  TMapPage& page = *t.page;
  const TMapCommLevels& levels = *page.CommLevels();
  std::vector<TSpatialQuery> questions;
  for (const TMapView& v : kViews) {
    questions.push_back(v.Culling(false));
    questions.push_back(v.Culling(true));
  }
  for (const auto& [x, y] : ClickPoints(page)) questions.push_back({x, y, x, y});
  const auto objectBox = [](const TMapObject& o) { return o.Box(); };
  const auto lineBox = [](const TMapComm& c) { return c.Bounds(); };
  for (const TSpatialQuery& q : questions) {
    // The same vector serves every layer and level, so Find must replace its contents; leftovers
    // from the previous call would fail the comparison.
    std::vector<uint32_t> found;
    for (int l = 0; l < page.GetLayerCount(); ++l) {
      page.GetLayer(l)->Find(q, found);
      ASSERT_EQ(found, WalkFind(*page.GetLayer(l), q, objectBox)) << "layer " << l << " box " << q.x0 << ", " << q.y0;
    }
    for (int l = 0; l < levels.GetCount(); ++l) {
      levels.GetItem(l)->Find(q, found);
      ASSERT_EQ(found, WalkFind(*levels.GetItem(l), q, lineBox)) << "level " << l << " box " << q.x0 << ", " << q.y0;
    }
  }
  int clicks = 0;
  for (const auto& [x, y] : ClickPoints(page)) {
    for (int l = 0; l < page.GetLayerCount(); ++l)
      ASSERT_EQ(page.GetLayer(l)->HitTest(x, y), WalkHit(*page.GetLayer(l), x, y)) << "layer " << l << " at " << x
                                                                                     << ", " << y;
    for (int l = 0; l < levels.GetCount(); ++l)
      ASSERT_EQ(levels.GetItem(l)->HitTest(x, y), WalkHit(*levels.GetItem(l), x, y)) << "level " << l << " at "
                                                                                       << x << ", " << y;
    for (int l = 0; l < page.GetLayerCount(); ++l) clicks += page.GetLayer(l)->HitTest(x, y) >= 0;
  }
  EXPECT_GT(clicks, 10);  // the points do find objects
  for (const TMapView& v : kViews) {
    // DrawContent takes no scale, so the page must be set to the view's scale first; the walk
    // passes v.Scale() itself.
    page.SetScale(int32_t(v.Scale()));
    // A new QImage of a given size holds uninitialised pixels. The two can be equal only if both
    // paints cover the whole picture, which is why the walk fills the background first.
    QImage indexed(v.Width(), v.Height(), QImage::Format_RGB32), walked(v.Width(), v.Height(), QImage::Format_RGB32);
    {
      gdi::DC dc = gdi::CreateRasterDC(indexed);
      page.DrawContent(dc, v.OffsetX(), v.OffsetY(), v.Width(), v.Height());
    }
    std::vector<std::vector<TMapObject*>> drawn;
    {
      gdi::DC dc = gdi::CreateRasterDC(walked);
      WalkPaint(page, dc, v, drawn);
    }
    const std::string at = "view at " + std::to_string(v.OffsetX()) + ", scale " + std::to_string(v.Scale());
    EXPECT_TRUE(indexed == walked) << at;
    // Only visible layers are compared, so nothing is demanded of the record a hidden layer keeps.
    for (int l = 0; l < page.GetLayerCount(); ++l)
      if (page.GetLayer(l)->Visible) EXPECT_EQ(page.GetLayer(l)->DrawnObjects(), drawn[size_t(l)]) << at;
  }
}

std::vector<uint8_t> Saved(const auto& part) {
  io::File f;
  part.WriteChunk(f, 0);
  return f.Bytes();
}

struct Edit {
  const char* name;
  std::function<void(Town&)> apply;
  // GoogleTest finds this by argument-dependent lookup and prints the edit's name instead of the
  // raw bytes of the struct.
  friend void PrintTo(const Edit& e, std::ostream* os) { *os << e.name; }
};

// Each edit gets a Town of its own, so indexes refer to the town as built and edits do not add up.
// In the low layer, item n was made with i = n - 1, because the large polygon sits at 0.
const Edit kEdits[] = {
    {"nothing", [](Town&) {}},
    {"fields move an object", [](Town& t) {
       // Items 3 to 6 are a bitmap, a mark set, an object of kind 2 and a plain box, so one of
       // each kind without points is moved by its fields.
       for (int i : {3, 4, 5, 6}) {
         t.low->GetItem(i)->X = 1500 + 40 * i;
         t.low->GetItem(i)->Y = 40;
       }
     }},
    {"fields resize an object", [](Town& t) {
       t.low->GetItem(11)->Width = 900;
       t.low->GetItem(11)->Height = 700;
       t.high->GetItem(3)->Width = 0;
     }},
    {"compound writes", [](Town& t) {
       // Each form of write goes to a different box field, since one operator could fail to reach
       // the index while the others work.
       TMapObject* o = t.low->GetItem(9);
       o->X += 400;
       ++o->Y;
       o->Height -= 3;
       o->Width++;
     }},
    {"a box copied from another", [](Town& t) {
       TMapObject* a = t.low->GetItem(14);
       const TMapObject* b = t.high->GetItem(5);
       a->X = b->X;
       a->Y = b->Y;
       a->Width = b->Width;
     }},
    {"negative and saturated sizes", [](Town& t) {
       t.low->GetItem(17)->Width = -250;
       t.low->GetItem(23)->X = INT32_MIN;
       // The box now runs from INT32_MIN to -1, a span that only 64-bit sums or careful clamping
       // handle well.
       t.low->GetItem(23)->Width = INT32_MAX;
       t.high->GetItem(7)->Y = INT32_MAX;
     }},
    {"a move and its undo", [](Town& t) {
       TMapObject* o = t.low->GetItem(29);
       const int32_t x = o->X, y = o->Y;
       o->X = x + 700;
       o->Y = y - 300;
       o->X = x;
       o->Y = y;
       t.low->GetItem(35)->Move(600, 600);
       // The two moves do not cancel: together they shift the object by (0, 500). The field writes
       // above do end where they began.
       t.low->GetItem(35)->Move(-600, -100);
     }},
    {"Move of polygons, bitmaps and marks", [](Town& t) {
       // Items 0, 5, 10 and so on up to 55 cover all six kinds. The shifts go from (-200, 500) for
       // the first to (207, 49) for the last.
       for (int i = 0; i < 12; ++i) t.low->GetItem(i * 5)->Move(37 * i - 200, 500 - 41 * i);
     }},
    {"points added, inserted and set", [](Town& t) {
       // Items 1, 7 and 13 were made with i = 0, 6 and 12, so all three have points.
       t.low->GetItem(1)->AddPoint(2100, 2100);
       t.low->GetItem(7)->InsertPoint(0, -300, 1000);
       t.low->GetItem(13)->SetPoint(1, 1800, -90);
     }},
    {"bitmap resized", [](Town& t) {
       t.low->GetItem(3)->SetBitmapSize(300, 120);
       for (int k = 0; k < 120; ++k) t.low->GetItem(3)->SetPixel(k * 2, k, true);
       t.low->GetItem(9)->SetBitmapSize(-1, 5);
     }},
    {"shown mark and reference changed", [](Town& t) {
       t.low->GetItem(4)->SetColor(0x01000000);
       t.low->GetItem(5)->SetMarkIndex(1);
       t.low->GetItem(10)->SetColor(0x01000000);
       t.low->GetItem(10)->Clear();
       t.low->GetItem(11)->SetColor(0x01000000);
     }},
    {"objects inserted at the front and the middle", [](Town& t) {
       TMapObject* a = t.low->GetItem(t.low->Insert(0, 1));
       a->AddPoint(100, 100);
       a->AddPoint(900, 300);
       a->LineWidth() = 5;
       TMapObject* b = t.low->GetItem(t.low->Insert(60, 3));
       AddRectMark(*b->OwnMarks(), 200, 150);
       b->SetColor(0x00000000);
       b->X = 400;
       b->Y = 400;
       Rng r{5};
       for (int i = 0; i < 30; ++i) Town::AddObject(*t.high, i, r);
     }},
    {"objects deleted", [](Town& t) {
       t.low->Delete(0);
       // After the first delete everything has moved down by one, so this removes the object made
       // with i = 40. The next line removes the last object, the one of negative size.
       t.low->Delete(40);
       t.low->Delete(t.low->GetCount() - 1);
       t.high->Delete(2);
     }},
    {"deleted and made again in the same place", [](Town& t) {
       // The box is copied before the delete, which ends the object. The new object has the same
       // place and box, so an index that went by those alone could keep the old entry.
       const TSpatialBox b = t.low->GetItem(30)->Box();
       t.low->Delete(30);
       TMapObject* o = t.low->GetItem(t.low->Insert(30, 0));
       o->X = b.X;
       o->Y = b.Y;
       o->Width = b.Width;
       o->Height = b.Height;
     }},
    {"layer emptied and refilled", [](Town& t) {
       while (t.high->GetCount() > 0) t.high->Delete(0);
       Rng r{9};
       for (int i = 0; i < 25; ++i) Town::AddObject(*t.high, i, r);
     }},
    {"layers reordered, inserted and hidden", [](Town& t) {
       t.page->MoveLayerDown(0);
       t.page->InsertLayer(0);
       // After the insert at 0, index 1 is the layer that the move had brought to the front.
       // Hidden, it is not painted, but finds and clicks are still compared.
       t.page->GetLayer(1)->Visible = 0;
     }},
    {"layer read from its section", [](Town& t) {
       std::vector<uint8_t> bytes = Saved(*t.low);
       t.low->GetItem(5)->X = 99999;  // what the read replaces
       io::File f(std::move(bytes));
       t.low->ReadChunk(f, 0);
     }},
    {"page read from its section", [](Town& t) {
       io::File f(Saved(*t.page));
       t.page->ReadChunk(f, 0);
       // The pointers are fetched again, since the read may have put new layers and levels in
       // place of the old ones.
       t.low = t.page->GetLayer(0);
       t.high = t.page->GetLayer(1);
       t.wires = t.page->CommLevels()->GetItem(0);
       t.pipes = t.page->CommLevels()->GetItem(1);
     }},
    {"nodes placed, added, inserted and deleted", [](Town& t) {
       t.wires->GetItem(0)->PlaceNode(0, 1900, 1900);
       t.wires->GetItem(1)->AddNode(-300, 50);
       t.wires->GetItem(2)->InsertNode(0, 600, 2000);
       t.wires->GetItem(3)->DeleteNode(0);
       t.pipes->GetItem(0)->DeleteNode(t.pipes->GetItem(0)->GetNodeCount() - 1);
     }},
    {"a node moved without its box", [](Town& t) { t.wires->GetItem(4)->GetNode(0)->SetX(2500); }},
    {"lines cleared, made symbols and plain again", [](Town& t) {
       t.wires->GetItem(5)->Clear();
       t.wires->GetItem(6)->SetMarkIndex(1);
       for (int i = 0; i < t.wires->GetCount(); ++i)
         if (t.wires->GetItem(i)->IsPointSymbol()) {
           // Only the first symbol found is made plain; the loop stops there so that other symbols
           // remain in the level.
           t.wires->GetItem(i)->SetMarkIndex(-1);
           break;
         }
     }},
    {"lines inserted, copied and deleted", [](Town& t) {
       t.wires->Insert(0);
       t.wires->GetItem(0)->AddNode(0, 0);
       t.wires->GetItem(0)->AddNode(2000, 2000);
       // The insert at 0 has shifted the wires, so item 7 is the line that was item 6 before this
       // edit.
       t.pipes->InsertCopy(3, *t.wires->GetItem(7), 1000, -50);
       t.wires->Delete(10);
       t.pipes->Delete(0);
       Rng r{3};
       for (int i = 0; i < 20; ++i) Town::AddLine(*t.pipes, i, r);
     }},
    {"levels inserted, deleted and hidden", [](Town& t) {
       t.page->CommLevels()->Insert(0);
       // The insert at 0 has pushed wires to index 1, so wires is what goes here; pipes stays and
       // is hidden next.
       t.page->CommLevels()->Delete(1);
       t.pipes->Visible = 0;
     }},
    {"levels read from their section", [](Town& t) {
       io::File f(Saved(*t.page->CommLevels()));
       // The lines come back with the same content, so the index must follow the objects the read
       // leaves in the level and not the earlier ones.
       t.page->CommLevels()->ReadChunk(f, 0);
     }},
};

class LayerIndex : public ::testing::TestWithParam<Edit> {};

TEST_P(LayerIndex, PaintsAndHitsAsTheWalkAfterTheEdit) {
  Town t;
  // The indexes are made by the first paint and click, so the edit is followed, not rebuilt.
  ExpectAsTheWalk(t, "before");
  GetParam().apply(t);
  ExpectAsTheWalk(t, "after");
}

INSTANTIATE_TEST_SUITE_P(Edits, LayerIndex, ::testing::ValuesIn(kEdits),
                         [](const ::testing::TestParamInfo<Edit>& info) {
                           // GoogleTest wants test names without spaces or punctuation, and
                           // unique. "a move and its undo" becomes "amoveanditsundo", so two edits
                           // whose names differ only in spaces or commas would clash.
                           std::string name;
                           for (const char* c = info.param.name; *c; ++c)
                             if (std::isalnum(static_cast<unsigned char>(*c))) name += *c;
                           return name;
                         });

TEST(LayerIndex, DrawingAReferenceLeavesTheLibraryBoxAsItWas) {
  Town t;
  TMapObjects& lib = t.doc.ObjectLibrary();
  // The box and the hit are taken before the paint, because drawing an object that refers to the
  // library could move the library's own item for a moment and leave its index with the wrong box.
  const TSpatialBox before = lib.GetItem(0)->Box();
  const int hitBefore = lib.HitTest(5, 5);
  QImage img(320, 240, QImage::Format_RGB32);
  {
    gdi::DC dc = gdi::CreateRasterDC(img);
    t.page->DrawContent(dc, 0, 0, 320, 240);
  }
  EXPECT_EQ(lib.GetItem(0)->Box(), before);
  EXPECT_EQ(lib.HitTest(5, 5), hitBefore);
  // An unchanged hit could still be a wrong one, so the walk confirms it as well.
  EXPECT_EQ(lib.HitTest(5, 5), WalkHit(lib, 5, 5));
}

}  // namespace
