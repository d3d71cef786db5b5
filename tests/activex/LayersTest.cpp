/*
 * Checks the scripting wrappers for layer lists, map layers and communication layers against the
 * engine objects behind them. Each test builds a CommWorld, wraps an engine object by its handle,
 * changes it through IDispatch and then looks at the engine directly, so a wrapper that merely
 * reports success is caught. Bad indexes, bad kinds and vanished engine objects share one
 * convention: the call answers S_OK and changes nothing, and a lookup gives a null object or 0.
 */
#include <gtest/gtest.h>

#include <functional>
#include <memory>

#include "ActiveX/objects/TTVRCommLayerImpl.h"
#include "ActiveX/objects/TTVRMapLayerImpl.h"
#include "model/comms/CommLevels.h"
#include "model/file/Document.h"
#include "model/objects/MapObjects.h"
#include "tests/activex/ObjectModelTestKit.h"
#include "tests/support/CommFixtures.h"

using namespace omtest;
using namespace com;
namespace g = tvrx::guids;

// Both layer lists: Layer(i), Count, Add, Insert and Delete with their index rules.
TEST(LayerLists, IndexRulesOfBothLists) {
  CommWorld w;
  struct List {
    CLSID clsid;
    uint32_t handle;
    // Asks the engine rather than the wrapper, so that a wrapper whose Count drifts from the model
    // is noticed.
    std::function<int()> count;
  } lists[] = {{g::CLSID_TVRMapLayers, w.page.Handle(), [&] { return w.page.GetLayerCount(); }},
               {g::CLSID_TVRCommLayers, w.levels.Handle(), [&] { return w.levels.GetCount(); }}};
  for (const List& l : lists) {
    ComPtr<IDispatch> d = wrap(l.clsid, l.handle);
    EXPECT_EQ(i4(get(d.get(), u"Count")), 0);
    EXPECT_EQ(i4(run(d.get(), u"Add")), 0);
    EXPECT_EQ(i4(run(d.get(), u"Add")), 1);
    // With two layers, Insert accepts 0 to 2, so -1 and 3 are the nearest indexes outside the
    // range.
    for (int32_t bad : {-1, 3}) {
      EXPECT_EQ(call(d.get(), u"Insert", DISPATCH_METHOD, {I(bad)}), S_OK);
      EXPECT_EQ(l.count(), 2);
    }
    run(d.get(), u"Insert", {I(2)});  // Count appends
    run(d.get(), u"Insert", {I(0)});
    EXPECT_EQ(l.count(), 4);
    // Delete stops one earlier than Insert: with four layers the last valid index is 3, and 4 is
    // ignored.
    for (int32_t bad : {-1, 4}) {
      EXPECT_EQ(call(d.get(), u"Delete", DISPATCH_METHOD, {I(bad)}), S_OK);
      EXPECT_EQ(l.count(), 4);
    }
    run(d.get(), u"Delete", {I(3)});
    EXPECT_EQ(i4(get(d.get(), u"Count")), 3);
    // Index 3 was the last layer until the Delete above; with three left it is one past the end.
    EXPECT_EQ(obj(get(d.get(), u"Layer", {I(3)})), nullptr);
    EXPECT_EQ(obj(get(d.get(), u"Layer", {I(-1)})), nullptr);
    // Each read of Layer makes a new wrapper, so pointer equality can't tell whether two wrappers
    // mean the same layer. Both variants are kept alive here, which rules out a reused address.
    Variant a = get(d.get(), u"Layer", {I(0)}), b = get(d.get(), u"Layer", {I(0)});
    ASSERT_NE(obj(a), nullptr);
    EXPECT_NE(obj(a), obj(b));
  }
}

TEST(LayerLists, LayerObjectsDenoteTheEngineLayers) {
  CommWorld w;
  w.page.AddLayer();
  w.page.AddLayer();
  ComPtr<IDispatch> layers = wrap(g::CLSID_TVRMapLayers, w.page.Handle());
  ComPtr<IDispatch> second(obj(get(layers.get(), u"Layer", {I(1)})));
  run(second.get(), u"Add", {I(1)});
  EXPECT_EQ(w.page.GetLayer(1)->GetCount(), 1);
  EXPECT_EQ(w.page.GetLayer(0)->GetCount(), 0);

  // A layer deleted under its wrapper: the wrapper answers as missing.
  run(layers.get(), u"Delete", {I(1)});
  // Reads fall back to 0 or null, while calls and puts still answer S_OK, so a script that keeps a
  // stale layer gets no error from it.
  EXPECT_EQ(i4(get(second.get(), u"Count")), 0);
  EXPECT_EQ(obj(get(second.get(), u"MapObject", {I(0)})), nullptr);
  EXPECT_EQ(call(second.get(), u"Add", DISPATCH_METHOD, {I(1)}), S_OK);
  EXPECT_EQ(put(second.get(), u"Visible", {B(0)}), S_OK);
}

TEST(CommLayers, BuildModelWithoutSourcesLeavesNoSupply) {
  CommWorld w;
  TMapComm* line = AddLine(w.EnsureLevel(0), {{0, 0}, {100, 0}});
  // Active without Source is not enough to feed the line, so after BuildModel no node may carry
  // Supply.
  line->GetNode(0)->AddFlags(commflag::Active);
  ComPtr<IDispatch> d = wrap(g::CLSID_TVRCommLayers, w.levels.Handle());
  EXPECT_EQ(run(d.get(), u"BuildModel").vt(), VT_EMPTY);
  for (int i = 0; i < line->GetNodeCount(); ++i) EXPECT_EQ(line->GetNode(i)->Flags() & commflag::Supply, 0);

  // Only node 0 is marked as a source. Finding Active on node 1 afterwards shows that BuildModel
  // carries the state along the line.
  line->GetNode(0)->AddFlags(commflag::Source);
  run(d.get(), u"BuildModel");
  EXPECT_NE(line->GetNode(1)->Flags() & commflag::Active, 0);
}

TEST(MapLayer, AddInsertDeleteAndKinds) {
  CommWorld w;
  w.page.AddLayer();
  TMapObjects& layer = *w.page.GetLayer(0);
  ComPtr<IDispatch> d = wrap(g::CLSID_TVRMapLayer, layer.Handle());
  // A refused kind returns 0, the same value as the index of a first object, so the result alone
  // can't show failure. The check that the layer is still empty does.
  EXPECT_EQ(i4(run(d.get(), u"Add", {I(4)})), 0);
  EXPECT_EQ(i4(run(d.get(), u"Add", {I(-1)})), 0);
  EXPECT_EQ(layer.GetCount(), 0);
  EXPECT_EQ(i4(run(d.get(), u"Add", {I(1)})), 0);
  EXPECT_EQ(i4(get(d.get(), u"Count")), 1);
  EXPECT_EQ(i4(run(d.get(), u"Add", {I(3)})), 1);
  struct Case {
    int32_t index, kind;
    int count;
  } inserts[] = {{0, 4, 2}, {3, 0, 2}, {-1, 0, 2}, {2, 2, 3}, {0, 0, 4}};
  for (const Case& c : inserts) {
    EXPECT_EQ(call(d.get(), u"Insert", DISPATCH_METHOD, {I(c.index), I(c.kind)}), S_OK);
    EXPECT_EQ(layer.GetCount(), c.count) << c.index << "/" << c.kind;
  }
  EXPECT_EQ(layer.GetItem(0)->Kind(), 0);
  EXPECT_EQ(layer.GetItem(3)->Kind(), 2);
  for (int32_t bad : {-1, 4}) run(d.get(), u"Delete", {I(bad)});
  EXPECT_EQ(layer.GetCount(), 4);
  // Removing the front object shifts the rest down to 1, 3, 2, so index 0 now has kind 1 and index
  // 3 is out of range.
  run(d.get(), u"Delete", {I(0)});
  EXPECT_EQ(layer.GetItem(0)->Kind(), 1);
  ComPtr<IDispatch> o(obj(get(d.get(), u"MapObject", {I(0)})));
  ASSERT_TRUE(o);
  EXPECT_EQ(i4(get(o.get(), u"Type")), 1);
  EXPECT_EQ(obj(get(d.get(), u"MapObject", {I(3)})), nullptr);
}

TEST(MapLayer, VisibleIsTheStoredByteAndParamsTheLayersValues) {
  CommWorld w;
  w.page.AddLayer();
  TMapObjects& layer = *w.page.GetLayer(0);
  ComPtr<IDispatch> d = wrap(g::CLSID_TVRMapLayer, layer.Handle());
  EXPECT_TRUE(get(d.get(), u"Visible") == B(1));
  struct Case {
    int16_t put;
    uint8_t stored;
  } cases[] = {{0, 0}, {-1, 255}, {1, 1}};
  for (const Case& c : cases) {
    put(d.get(), u"Visible", {B(c.put)});
    EXPECT_EQ(layer.Visible, c.stored);
    EXPECT_TRUE(get(d.get(), u"Visible") == B(c.stored));
  }
  Variant a = get(d.get(), u"Params"), b = get(d.get(), u"Params");
  ASSERT_NE(obj(a), nullptr);
  EXPECT_NE(obj(a), obj(b));
  EXPECT_EQ(i4(get(obj(a), u"Count")), layer.LayerValues().GetCount());
}

TEST(CommLayer, LinesVisibleAndParams) {
  CommWorld w;
  TMapComms& level = w.EnsureLevel(0);
  ComPtr<IDispatch> d = wrap(g::CLSID_TVRCommLayer, level.Handle());
  EXPECT_EQ(i4(run(d.get(), u"Add")), 0);
  EXPECT_EQ(i4(run(d.get(), u"Add")), 1);
  // The same index rules as for the layer lists. Two lines stay two after the bad inserts, become
  // three when 2 appends, survive the bad deletes and end as two, so CommObject answers for 1 but
  // not for 2.
  for (int32_t bad : {-1, 3}) run(d.get(), u"Insert", {I(bad)});
  EXPECT_EQ(level.GetCount(), 2);
  run(d.get(), u"Insert", {I(2)});
  for (int32_t bad : {-1, 3}) run(d.get(), u"Delete", {I(bad)});
  EXPECT_EQ(i4(get(d.get(), u"Count")), 3);
  run(d.get(), u"Delete", {I(0)});
  EXPECT_EQ(level.GetCount(), 2);
  EXPECT_EQ(obj(get(d.get(), u"CommObject", {I(-1)})), nullptr);
  EXPECT_EQ(obj(get(d.get(), u"CommObject", {I(2)})), nullptr);
  EXPECT_NE(obj(get(d.get(), u"CommObject", {I(1)})), nullptr);
  put(d.get(), u"Visible", {B(0)});
  EXPECT_EQ(level.Visible, 0);
  EXPECT_TRUE(get(d.get(), u"Visible") == B(0));
  put(d.get(), u"Visible", {B(-1)});
  EXPECT_TRUE(get(d.get(), u"Visible") == B(255));
  ASSERT_NE(obj(get(d.get(), u"Params")), nullptr);
}

TEST(CommLayer, CloneCopiesTheLineBehindTheObject) {
  CommWorld w;
  TMapComms& from = w.EnsureLevel(0);
  TMapComms& to = w.EnsureLevel(1);
  TMapComm* src = AddLine(from, {{10, 10}, {50, 30}});
  src->Color = 0x00FF00;
  ComPtr<IDispatch> level = wrap(g::CLSID_TVRCommLayer, to.Handle());
  ComPtr<IDispatch> original = wrap(g::CLSID_TVRCommObject, src->Handle());

  // The last two arguments are the target position of the copy's bounds, not an offset to add to
  // the source's coordinates.
  EXPECT_EQ(call(level.get(), u"Clone", DISPATCH_METHOD, {I(0), Variant::dispatch(original.get()), I(100), I(200)}),
            S_OK);
  ASSERT_EQ(to.GetCount(), 1);
  TMapComm* copy = to.GetItem(0);
  EXPECT_EQ(copy->GetNodeCount(), 2);
  EXPECT_EQ(copy->Color, 0x00FF00u);
  EXPECT_EQ(copy->Bounds().X, 100);
  EXPECT_EQ(copy->Bounds().Y, 200);
  // The shape survives the move: the source nodes lie at 10 and 50, so the copy's are still 40
  // apart.
  EXPECT_EQ(copy->GetNode(1)->X() - copy->GetNode(0)->X(), 40);
  // The node's distance from the corner of the bounds is compared with the source's, because the
  // bounds need not start exactly at the first node.
  EXPECT_EQ(copy->GetNode(0)->X() - copy->Bounds().X, src->GetNode(0)->X() - src->Bounds().X);

  // Count appends; any other index, a null original and foreign objects copy nothing.
  run(level.get(), u"Clone", {I(1), Variant::dispatch(original.get()), I(0), I(0)});
  EXPECT_EQ(to.GetCount(), 2);
  ComPtr<IDispatch> page = wrap(g::CLSID_TVRPage, w.page.Handle());
  struct Case {
    int32_t index;
    IDispatch* original;
  } misses[] = {{3, original.get()}, {-1, original.get()}, {0, nullptr}, {0, page.get()}};
  for (const Case& c : misses) {
    EXPECT_EQ(call(level.get(), u"Clone", DISPATCH_METHOD, {I(c.index), Variant::dispatch(c.original), I(0), I(0)}),
              S_OK);
    EXPECT_EQ(to.GetCount(), 2);
  }
  // The wrapper in original outlives its line, so this Clone receives a non-null object that no
  // longer leads to anything.
  from.Delete(0);  // the original's line is gone
  EXPECT_EQ(call(level.get(), u"Clone", DISPATCH_METHOD, {I(0), Variant::dispatch(original.get()), I(0), I(0)}), S_OK);
  EXPECT_EQ(to.GetCount(), 2);
}

TEST(CommLayer, CloneWithinTheSameLevel) {
  CommWorld w;
  TMapComms& level = w.EnsureLevel(0);
  TMapComm* src = AddLine(level, {{0, 0}, {30, 0}});
  ComPtr<IDispatch> d = wrap(g::CLSID_TVRCommLayer, level.Handle());
  ComPtr<IDispatch> original = wrap(g::CLSID_TVRCommObject, src->Handle());
  // Goes through the typed interface instead of a call by name, so Clone is also covered without
  // argument conversion from variants.
  auto t = typed<tvrx::ITVRCommLayer>(d.get());
  ASSERT_TRUE(t);
  EXPECT_EQ(t->Clone(0, original.get(), 500, 500), S_OK);
  ASSERT_EQ(level.GetCount(), 2);
  // Inserting the copy at 0 moves the source to index 1 as the same object. Clone reads from the
  // very list it grows, so pointers to existing lines must survive the insertion.
  EXPECT_EQ(level.GetItem(1), src);
  EXPECT_EQ(level.GetItem(0)->Bounds().X, 500);
}
