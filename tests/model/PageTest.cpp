// Pages: defaults, view arithmetic, layer operations with their node bindings
// and editor refreshes, content bounds.
#include <gtest/gtest.h>

#include <stdexcept>

#include "model/comms/Comm.h"
#include "model/comms/CommLevels.h"
#include "model/comms/CommNode.h"
#include "model/comms/Comms.h"
#include "model/file/Document.h"
#include "model/objects/MapObjects.h"
#include "model/pages/Page.h"
#include "tests/support/PageFixtures.h"

namespace {

// Pins the state a page has before anything is read into it or set on it. The checks read fields
// and getters only, so a changed default in the constructor shows up here first.
TEST(Page, NewPageDefaults) {
  TMapDocument doc;
  TMapPage page(&doc);
  EXPECT_EQ(page.GetScale(), 100);
  EXPECT_EQ(page.GridStep, 100);
  // The default value is the one the label cases in the drawing tests pair with labels in degrees.
  EXPECT_EQ(page.GridFlags, 0x0102u);
  EXPECT_EQ(page.GetBackColor(), 0x7F7F7Fu);
  EXPECT_EQ(page.Background().lbStyle, uint32_t(gdi::BS_SOLID));
  EXPECT_EQ(page.OffsetX(), 0);
  EXPECT_EQ(page.OffsetY(), 0);
  EXPECT_EQ(page.ViewWidth(), 0);
  // -1 stands for no current layer, which fits a page that starts with no layers at all.
  EXPECT_EQ(page.CurrentLayer, -1);
  EXPECT_EQ(page.GetLayerCount(), 0);
  EXPECT_EQ(page.Values().GetValue(1), "New page");
  EXPECT_EQ(page.Values().GetValueByName("PageKey"), "");
  EXPECT_EQ(page.Schema().GetCount(), 4);
  EXPECT_EQ(page.Schema().FindById(3)->GetName(), "Adjustment Y");
  ASSERT_NE(page.CommLevels(), nullptr);
  // The page creates its levels itself, and they point back to it. With a document they also share
  // that document's mark library by address, not a copy.
  EXPECT_EQ(page.CommLevels()->Page(), &page);
  EXPECT_EQ(page.CommLevels()->GetMarks(), &doc.MarkLibrary());
  EXPECT_EQ(page.Sphere().LatitudeAdjustment, 0.0f);
  EXPECT_EQ(page.Picture().Scale, 100);
  EXPECT_EQ(page.Picture().Enabled, 1);
  EXPECT_FALSE(page.Picture().HasCanvas());
  // The OR of the five fields is 0 only when each of them is 0, so one check covers the selection
  // corners and the grip switch.
  EXPECT_EQ(page.SelX1 | page.SelY1 | page.SelX2 | page.SelY2 | page.NoGrips, 0);
  page.SetBackColor(0x123456);
  EXPECT_EQ(page.GetBackColor(), 0x123456u);
  TMapPage loose(nullptr);  // pages without a document have levels without marks
  EXPECT_EQ(loose.CommLevels()->GetMarks(), nullptr);
}

// View size is window size * 100 / scale, truncated: 401 wide at scale 300 gives 40100 / 300 =
// 133. Scale 0 is replaced by 100, while a negative scale is kept and gives a negative view size.
// A result above the 32-bit range is capped: 30000000 * 100 / 1 is 3000000000, stored as
// 2147483647.
TEST(Page, ScaleAndViewSize) {
  struct Case {
    int32_t width, height, scale;
    int32_t wantScale, wantW, wantH;
  } cases[] = {
      {400, 300, 200, 200, 200, 150}, {400, 300, 0, 100, 400, 300},   {400, 300, 100, 100, 400, 300},
      {400, 300, 30, 30, 1333, 1000}, {401, 301, 300, 300, 133, 100}, {400, 300, -200, -200, -200, -150},
      // 64-bit intermediates: no wrap of width * 100.
      {30000000, 1, 1, 1, 2147483647, 100},
  };
  for (const auto& c : cases) {
    TMapPage page(nullptr);
    // The arguments run top, left, width, height. An empty window pointer is enough here, since
    // the sizes are worked out without a window to paint on.
    page.SetWindow({}, 5, 7, c.width, c.height);
    page.SetScale(c.scale);
    EXPECT_EQ(page.GetScale(), c.wantScale) << c.scale;
    EXPECT_EQ(page.ViewWidth(), c.wantW) << c.scale;
    EXPECT_EQ(page.ViewHeight(), c.wantH) << c.scale;
    EXPECT_EQ(page.Top(), 5);
    EXPECT_EQ(page.Left(), 7);
  }
  // SetWindow applies the current scale to the new size.
  TMapPage page(nullptr);
  // The reverse order of the cases above: the scale comes first, so 100 by 60 at scale 50 must
  // give 200 by 120 as soon as the size is set.
  page.SetScale(50);
  page.SetWindow({}, 0, 0, 100, 60);
  EXPECT_EQ(page.ViewWidth(), 200);
  EXPECT_EQ(page.ViewHeight(), 120);
}

// Rows are kept above -h/2 and up to h/2 inclusive, columns above minus the row's half width and
// up to plus that width. A row out of range shifts by h, a column by twice the half width of its
// row, which is h on the equator: h + 5 becomes h + 5 - 2h = 5 - h.
TEST(Page, OffsetWrapsAroundTheSphere) {
  TMapPage page(nullptr);
  const int32_t h = page.GetHalfTurn();  // 2001518720
  struct Case {
    int32_t x, y, wantX, wantY;
  } cases[] = {
      {10, 20, 10, 20},
      {0, h / 2 + 1, 0, h / 2 + 1 - h},       // past the south pole: from the north
      {0, (-h) / 2, 0, (-h) / 2 + h},         // the north pole row itself wraps
      {h + 5, 0, 5 - h, 0},                   // past the row's half width
      {-h, 0, h, 0},                          // -d wraps, +d does not
      {h, 0, h, 0},
      {2147483647, -2147483647 - 1, -1750952605, -145964928},  // 64-bit: no wrap
  };
  for (const auto& c : cases) {
    // In the last case the row becomes -2147483648 + 2001518720 = -145964928. That row is narrower
    // than the equator, with a half width of 1949218126, so the column becomes 2147483647 -
    // 3898436252 = -1750952605.
    page.SetOffset(c.x, c.y);
    int32_t x, y;
    page.GetOffset(x, y);
    EXPECT_EQ(x, c.wantX) << c.x << "," << c.y;
    EXPECT_EQ(y, c.wantY) << c.x << "," << c.y;
  }
}

// A line of two nodes per binding, the first node bound as given.
TMapCommNode* BoundNode(TMapPage& page, int32_t layer, int32_t object) {
  TMapCommLevels& levels = *page.CommLevels();
  // The first call creates level 0 and later calls reuse it, so all the bound lines of a page sit
  // in one level.
  if (levels.GetCount() == 0) levels.Add();
  TMapComms* level = levels.GetItem(0);
  TMapComm* line = level->GetItem(level->Add());
  // The count already includes the new line, so lines start at x 1000, 2000 and so on, and no two
  // share a node position.
  int32_t x = 1000 * level->GetCount();
  line->AddNode(x, 5000);
  line->AddNode(x + 10, 5000);
  TMapCommNode* node = line->GetNode(0);
  node->Binding() = {layer, object};
  return node;
}

// A binding holds a layer index, so each change in layer order has to renumber it. The layers here
// have no objects: the object numbers 4, 2 and 7 are plain values that must travel along
// unchanged.
TEST(Page, LayerOperationsKeepNodeBindingsInStep) {
  TMapDocument doc;
  TMapPage page(&doc);
  for (int i = 0; i < 3; ++i) page.AddLayer();
  TMapCommNode* on0 = BoundNode(page, 0, 4);
  TMapCommNode* on1 = BoundNode(page, 1, 2);
  TMapCommNode* on2 = BoundNode(page, 2, 7);
  TMapCommNode* free = BoundNode(page, -1, -1);
  auto bindings = [&] {
    return std::vector<TMapCommBinding>{on0->Binding(), on1->Binding(), on2->Binding(), free->Binding()};
  };
  using B = TMapCommBinding;

  // Layers at or after the insert position move up by one, so the bindings to 1 and 2 become 2 and
  // 3, while the one to 0 stays.
  page.InsertLayer(1);
  EXPECT_EQ(bindings(), (std::vector<B>{{0, 4}, {2, 2}, {3, 7}, {-1, -1}}));
  // With four layers the valid insert positions are 0 to 4, the last of which appends.
  EXPECT_THROW(page.InsertLayer(5), std::out_of_range);
  EXPECT_THROW(page.InsertLayer(-1), std::out_of_range);
  EXPECT_EQ(bindings(), (std::vector<B>{{0, 4}, {2, 2}, {3, 7}, {-1, -1}})) << "a refused insert moves nothing";
  EXPECT_EQ(page.GetLayerCount(), 4);

  // Deleting a layer unbinds its nodes, setting both numbers to -1, and lowers the bindings to
  // later layers by one: 3 becomes 2.
  page.DeleteLayer(2);  // the layer of on1
  EXPECT_EQ(bindings(), (std::vector<B>{{0, 4}, {-1, -1}, {2, 7}, {-1, -1}}));

  TMapObjects* first = page.GetLayer(0);
  // A move swaps two neighbours and returns the moved layer's new index. Both sides must be
  // renumbered, as the move up below shows: layer 2 becomes 1 and layer 1 becomes 2.
  EXPECT_EQ(page.MoveLayerDown(0), 1);
  EXPECT_EQ(page.GetLayer(1), first);
  EXPECT_EQ(bindings(), (std::vector<B>{{1, 4}, {-1, -1}, {2, 7}, {-1, -1}}));
  EXPECT_EQ(page.MoveLayerUp(2), 1);
  EXPECT_EQ(page.GetLayer(2), first);
  EXPECT_EQ(bindings(), (std::vector<B>{{2, 4}, {-1, -1}, {1, 7}, {-1, -1}}));
}

// Here the edits are made on the layer itself, not through the page, and must still reach the
// page's levels. Inserting before object 2 turns the binding into object 3, and deleting object 3
// then clears it.
TEST(Page, LayerObjectEditsReachTheLevels) {
  TMapDocument doc;
  TMapPage page(&doc);
  page.AddLayer();
  TMapObjects* layer = page.GetLayer(page.AddLayer());
  for (int i = 0; i < 3; ++i) layer->Add(1);
  TMapCommNode* node = BoundNode(page, 1, 2);
  layer->Insert(0, 1);
  EXPECT_EQ(node->Binding(), (TMapCommBinding{1, 3}));
  layer->Delete(3);
  EXPECT_EQ(node->Binding(), (TMapCommBinding{-1, -1}));
}

// The steps run in order on one page, so each row depends on the layers left by those above it,
// and the refresh count is a running total. A refused move returns the index it was given, even 7
// or -1, and refreshes nothing.
TEST(Page, LayerOperationRefreshesAndRefusals) {
  EditorRecorder editor;
  TMapPage shown(nullptr);
  editor.shown = &shown;
  TMapPage page(nullptr);
  for (int i = 0; i < 3; ++i) page.AddLayer();
  EXPECT_TRUE(editor.refreshes.empty()) << "appending does not refresh";
  struct Case {
    const char* name;
    int (*op)(TMapPage&);
    int result;
    size_t refreshes;  // after the step, in total
    int count;
  } cases[] = {
      {"down on the last", [](TMapPage& p) { return p.MoveLayerDown(2); }, 2, 0, 3},
      {"down past the end", [](TMapPage& p) { return p.MoveLayerDown(7); }, 7, 0, 3},
      {"down of -1", [](TMapPage& p) { return p.MoveLayerDown(-1); }, -1, 0, 3},
      {"up on the first", [](TMapPage& p) { return p.MoveLayerUp(0); }, 0, 0, 3},
      {"up past the end", [](TMapPage& p) { return p.MoveLayerUp(3); }, 3, 0, 3},
      {"down", [](TMapPage& p) { return p.MoveLayerDown(1); }, 2, 1, 3},
      {"up", [](TMapPage& p) { return p.MoveLayerUp(1); }, 0, 2, 3},
      {"insert", [](TMapPage& p) { p.InsertLayer(3); return 0; }, 0, 3, 4},
      {"delete outside still refreshes", [](TMapPage& p) { p.DeleteLayer(4); return 0; }, 0, 4, 4},
      {"delete", [](TMapPage& p) { p.DeleteLayer(0); return 0; }, 0, 5, 3},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(c.op(page), c.result) << c.name;
    EXPECT_EQ(editor.refreshes.size(), c.refreshes) << c.name;
    EXPECT_EQ(page.GetLayerCount(), c.count) << c.name;
  }
  // The editor is refilled with the page it shows, whatever page that is.
  for (TMapPage* p : editor.refreshes) EXPECT_EQ(p, &shown);
  EXPECT_EQ(page.GetLayer(3), nullptr);
  EXPECT_EQ(page.GetLayer(-1), nullptr);
  EXPECT_EQ(page.IndexOfLayer(nullptr), -1);
  EXPECT_EQ(page.IndexOfLayer(page.GetLayer(2)), 2);
}

// The page has layers and a bound node when it is destroyed, so its teardown runs with content in
// place. The editor is cleared only if it shows that very page.
TEST(Page, DestroyedPageLeavesTheEditor) {
  EditorRecorder editor;
  auto page = std::make_unique<TMapPage>(nullptr);
  FillRectLayers(*page, 2, 2);
  BoundNode(*page, 1, 1);
  editor.shown = page.get();
  page.reset();
  EXPECT_EQ(editor.shown, nullptr);
  TMapPage other(nullptr);
  editor.shown = &other;
  { TMapPage gone(nullptr); }
  EXPECT_EQ(editor.shown, &other) << "another page's editor stays";
}

TEST(Page, ContentBounds) {
  struct Case {
    const char* name;
    void (*fill)(TMapPage&);
    int32_t x, y, w, h;
  } cases[] = {
      {"empty", [](TMapPage&) {}, 0, 0, 0, 0},
      {"empty layers", [](TMapPage& p) { p.AddLayer(); p.AddLayer(); }, 0, 0, 0, 0},
      {"one line", [](TMapPage& p) { TMapComm* l = p.CommLevels()->GetItem(p.CommLevels()->Add())->GetItem(0);
         (void)l; }, 0, 0, 0, 0},
      {"one object away from the origin",
       [](TMapPage& p) {
         p.AddLayer();  // an empty first layer does not start the box
         // The left side adds layer 1 before the argument asks for it, an order C++17 guarantees.
         TMapObject* o = p.GetLayer(p.AddLayer())->GetItem(p.GetLayer(1)->Add(1));
         o->AddPoint(-50, 20);
         o->AddPoint(-40, 30);
       },
       -50, 20, 10, 10},
      {"hidden layers count",
       [](TMapPage& p) {
         FillRectLayers(p, 2, 3);
         p.GetLayer(1)->Visible = 0;
       },
       0, 0, 50, 30},
      {"far apart without overflow",
       [](TMapPage& p) {
         // The real width is 2000000010 + 2000000000 = 4000000010, beyond 32 bits, so width and
         // height are capped at 2147483647 while the corner stays exact.
         TMapObjects* l = p.GetLayer(p.AddLayer());
         TMapObject* a = l->GetItem(l->Add(1));
         a->AddPoint(-2000000000, -2000000000);
         a->AddPoint(-1999999990, -1999999990);
         TMapObject* b = l->GetItem(l->Add(1));
         b->AddPoint(2000000000, 2000000000);
         b->AddPoint(2000000010, 2000000010);
       },
       -2000000000, -2000000000, 2147483647, 2147483647},
  };
  for (const auto& c : cases) {
    TMapDocument doc;
    TMapPage page(&doc);
    c.fill(page);
    // Starting from 1 proves that the call writes all four results, even when they are 0 for an
    // empty page.
    int32_t x = 1, y = 1, w = 1, h = 1;
    page.GetContentBounds(x, y, w, h);
    EXPECT_EQ(x, c.x) << c.name;
    EXPECT_EQ(y, c.y) << c.name;
    EXPECT_EQ(w, c.w) << c.name;
    EXPECT_EQ(h, c.h) << c.name;
  }
}

TEST(Page, ContentBoundsTakeLines) {
  TMapDocument doc;
  TMapPage page(&doc);
  TMapComms* level = page.CommLevels()->GetItem(page.CommLevels()->Add());
  TMapComm* line = level->GetItem(level->Add());
  line->AddNode(10, 10);
  line->AddNode(15, 15);
  // Confirms the line's own box first: its right edge is 10 + 5 = 15, which is where the width of
  // 15 from the origin comes from.
  ASSERT_EQ(line->Bounds(), (TMapCommBounds{10, 10, 5, 5}));
  int32_t x, y, w, h;
  page.GetContentBounds(x, y, w, h);
  // Without objects the box starts at the origin.
  EXPECT_EQ((std::vector<int32_t>{x, y, w, h}), (std::vector<int32_t>{0, 0, 15, 15}));
}

}  // namespace
