// Levels and level lists: link re-indexing on structural edits, binding
// re-indexing after layer and object edits, hit order, the two sections.
#include <gtest/gtest.h>

#include "model/file/Section.h"
#include "model/file/Tags.h"
#include "model/pages/EditorHook.h"
#include "platform/gdi/Recording.h"
#include "tests/support/Bytes.h"
#include "tests/support/CommFixtures.h"
#include "tests/support/MapFixtures.h"

namespace {

using Links = std::vector<TMapCommLink>;

// A node in level 2 holding links into levels 0 and 1.
struct LinkWorld : CommWorld {
  // Points into the line's node and is not owned here. The tests go on using it after levels are
  // inserted and deleted, so those edits must not relocate existing nodes.
  TMapCommNode* holder;
  LinkWorld() {
    // Nodes in the two levels all have different positions, so auto-connection adds no links and
    // the holder has just the ones added by hand.
    for (int l = 0; l < 2; ++l)
      for (int j = 0; j < 3; ++j) AddLine(EnsureLevel(l), {{1000 * l + 10 * j, 0}, {1000 * l + 10 * j, 5}});
    holder = AddLine(EnsureLevel(2), {{-100, -100}})->GetNode(0);
    for (auto l : Links{{0, 0, 0, 0}, {0, 1, 0, 0}, {0, 1, 1, 2}, {0, 2, 1, 0}, {1, 1, 0, 1}, {1, 2, 0, 0}})
      holder->AddLink(l.Level, l.Line, l.Node, l.Type);
  }
};

TEST(CommLevels, DeletingALineReindexesAllLevels) {
  LinkWorld w;
  w.Level(0).Delete(1);
  EXPECT_EQ(LinksOf(*w.holder), (Links{{0, 0, 0, 0}, {0, 1, 1, 0}, {1, 1, 0, 1}, {1, 2, 0, 0}}));
  // Neither index names a line, so both calls must leave the list and its links alone.
  w.Level(0).Delete(7);
  w.Level(0).Delete(-1);
  EXPECT_EQ(w.Level(0).GetCount(), 2);
}

TEST(CommLevels, InsertingALineShiftsAtAndAbove) {
  LinkWorld w;
  w.Level(1).Insert(1);
  EXPECT_EQ(LinksOf(*w.holder),
            (Links{{0, 0, 0, 0}, {0, 1, 0, 0}, {0, 1, 1, 2}, {0, 2, 1, 0}, {1, 2, 0, 1}, {1, 3, 0, 0}}));
  // The level has four lines by now. Index 4 would append, but 5 would leave a gap and is refused.
  w.Level(1).Insert(5);
  EXPECT_EQ(w.Level(1).GetCount(), 4);
}

TEST(CommLevels, LevelInsertAndDelete) {
  LinkWorld w;
  w.levels.Insert(0);
  EXPECT_EQ(LinksOf(*w.holder),
            (Links{{1, 0, 0, 0}, {1, 1, 0, 0}, {1, 1, 1, 2}, {1, 2, 1, 0}, {2, 1, 0, 1}, {2, 2, 0, 0}}));
  // Level 1 is now the former level 0, so its four links are dropped. The former level 1 had moved
  // up to 2 and comes back to 1.
  w.levels.Delete(1);
  EXPECT_EQ(LinksOf(*w.holder), (Links{{1, 1, 0, 1}, {1, 2, 0, 0}}));
  EXPECT_EQ(w.levels.GetCount(), 3);
  w.levels.Insert(4);
  w.levels.Delete(3);
  EXPECT_EQ(w.levels.GetCount(), 3);
  EXPECT_EQ(w.levels.GetItem(3), nullptr);
}

struct EditorRecorder : TLayersEditorHook {
  TMapPage* shown = nullptr;
  int calls = 0;
  TMapPage* ShownPage() const override { return shown; }
  void SetMapPage(TMapPage* page) override {
    shown = page;
    ++calls;
  }
};

TEST(CommLevels, ChangesRefreshTheLayersEditor) {
  EditorRecorder editor;
  // The hook is a global pointer to a local object, so it has to be cleared before the test
  // returns.
  SetLayersEditor(&editor);
  {
    CommWorld w;
    TMapCommLevels library(&w.doc.MarkLibrary(), nullptr);
    library.Add();
    library.Insert(0);
    library.Insert(9);
    library.Delete(1);
    // Add, Insert(0) and Delete(1) each change the list and refresh once. Insert(9) is out of
    // range, changes nothing and must not refresh.
    EXPECT_EQ(editor.calls, 3);
    library.Add();
  }
  EXPECT_EQ(editor.calls, 4) << "not while a list is destroyed";
  SetLayersEditor(nullptr);
}

// Nodes bound to (layer, object) pairs.
struct BoundWorld : CommWorld {
  std::vector<TMapCommNode*> nodes;
  explicit BoundWorld(std::vector<TMapCommBinding> bindings) {
    TMapComm* line = AddLine(EnsureLevel(0), {});
    for (size_t i = 0; i < bindings.size(); ++i) {
      // Nodes are 10 apart because a node added on top of the last one would be dropped, and
      // nodes[i] would no longer match bindings[i].
      line->AddNode(int32_t(i) * 10, 0);
      nodes.push_back(line->GetNode(int(i)));
      nodes.back()->Binding() = bindings[i];
    }
  }
  std::vector<TMapCommBinding> Now() const {
    std::vector<TMapCommBinding> out;
    for (auto* n : nodes) out.push_back(n->Binding());
    return out;
  }
};

TEST(CommLevels, RemapLayerBindingsCallTable) {
  using B = std::vector<TMapCommBinding>;
  const B start{{0, 4}, {1, 5}, {2, 6}, {3, 7}, {-1, -1}};
  struct Case {
    const char* name;
    // The arguments are from, to, first, last and delta: a binding to layer "from" goes to "to",
    // and layers first..last move by delta. Each binding is changed at most once. In "swap 1 and
    // 2", layer 1 becomes 2 and must not then be caught by the range 2..2 and sent back to 1. When
    // the layer becomes -1 the object is cleared too.
    int32_t args[5];
    B after;
  };
  const Case cases[] = {
      {"insert a layer at 1 of 4", {-1, -1, 1, 3, +1}, {{0, 4}, {2, 5}, {3, 6}, {4, 7}, {-1, -1}}},
      {"delete layer 1 of 4", {1, -1, 2, 3, -1}, {{0, 4}, {-1, -1}, {1, 6}, {2, 7}, {-1, -1}}},
      {"swap 1 and 2", {1, 2, 2, 2, -1}, {{0, 4}, {2, 5}, {1, 6}, {3, 7}, {-1, -1}}},
      {"swap 2 and 1", {2, 1, 1, 1, +1}, {{0, 4}, {2, 5}, {1, 6}, {3, 7}, {-1, -1}}},
  };
  for (const auto& c : cases) {
    BoundWorld w(start);
    w.levels.RemapLayerBindings(c.args[0], c.args[1], c.args[2], c.args[3], c.args[4]);
    EXPECT_EQ(w.Now(), c.after) << c.name;
  }
}

TEST(CommLevels, RemapObjectBindingsCallTable) {
  using B = std::vector<TMapCommBinding>;
  const B start{{1, 0}, {1, 1}, {1, 2}, {0, 1}, {1, -1}};
  struct Case {
    const char* name;
    // As above with the layer in front: layer, from, to, first, last, delta. Bindings to other
    // layers stay as they are. In the insert case "from" is -1, so the half-empty binding {1, -1}
    // matches it and is cleared completely; in the delete case "from" is 1 and the same binding
    // survives.
    int32_t args[6];
    B after;
  };
  const Case cases[] = {
      {"insert object 1 of 3 into layer 1", {1, -1, -1, 1, 2, +1}, {{1, 0}, {1, 2}, {1, 3}, {0, 1}, {-1, -1}}},
      {"delete object 1 of 3 of layer 1", {1, 1, -1, 2, 2, -1}, {{1, 0}, {-1, -1}, {1, 1}, {0, 1}, {1, -1}}},
      {"delete object 0 of layer 0", {0, 0, -1, 1, 5, -1}, {{1, 0}, {1, 1}, {1, 2}, {0, 0}, {1, -1}}},
  };
  for (const auto& c : cases) {
    BoundWorld w(start);
    w.levels.RemapObjectBindings(c.args[0], c.args[1], c.args[2], c.args[3], c.args[4], c.args[5]);
    EXPECT_EQ(w.Now(), c.after) << c.name;
  }
}

TEST(CommLevels, HitOrderAndHiddenLevels) {
  CommWorld w;
  // All three lines lie on the same points, so the result depends on the search order alone.
  TMapComm* a = AddLine(w.EnsureLevel(0), {{0, 0}, {100, 0}});
  TMapComm* b = AddLine(w.Level(0), {{0, 0}, {100, 0}});
  TMapComm* c = AddLine(w.EnsureLevel(1), {{0, 0}, {100, 0}});
  (void)b;
  EXPECT_EQ(w.Level(0).HitTest(50, 0), a) << "first line of a level";
  EXPECT_EQ(w.levels.HitTest(50, 0), c) << "last level first";
  w.Level(1).Visible = 0;
  EXPECT_EQ(w.Level(1).HitTest(50, 0), nullptr);
  EXPECT_EQ(w.levels.HitTest(50, 0), a);

  auto log = std::make_shared<gdi::Recording>();
  gdi::DC dc = gdi::CreateRecordingDC(log);
  w.levels.Draw(dc, 0, 0, 200, 200, 100);
  EXPECT_EQ(log->Find("Polyline").size(), 2u) << "the hidden level is not drawn";
}

TEST(CommLevels, LevelSectionRoundTrip) {
  CommWorld w;
  TMapComms& level = w.EnsureLevel(0);
  AddLine(level, {{0, 0}, {50, 50}});
  AddLine(level, {{50, 50}, {90, 0}});
  level.Visible = 0;
  level.AutoConnect = 0;
  level.LevelValues().SetValue(1, "Water");
  const auto bytes = SectionBytes(level);
  const size_t nested = SectionBytes(level.LevelSchema()).size() + SectionBytes(level.LevelValues()).size() +
                        SectionBytes(level.LineSchema()).size() + SectionBytes(*level.GetItem(0)).size() +
                        SectionBytes(*level.GetItem(1)).size();
  EXPECT_EQ(ReadU32(bytes, 0), tags::Comms);
  // Besides the nested sections the body has 4 bytes of its own, and the 8 bytes of tag and length
  // are not counted.
  EXPECT_EQ(ReadU32(bytes, 4), 4 + nested);

  CommWorld v;
  TMapComms& back = v.EnsureLevel(0);
  // Gives the target a line of its own, so the count of 2 after reading shows that old lines are
  // replaced and not added to.
  AddLine(back, {{1, 1}, {2, 2}});
  io::File f(bytes);
  EXPECT_EQ(back.ReadChunk(f, 0), int64_t(bytes.size()));
  EXPECT_EQ(back.GetCount(), 2);
  EXPECT_EQ(back.Visible, 0);
  EXPECT_EQ(back.AutoConnect, 1) << "not stored";
  EXPECT_EQ(back.LevelValues().GetValue(1), "Water");
  EXPECT_EQ(LinksOf(*back.GetItem(1)->GetNode(0)), (Links{{0, 0, 1, 0}}));
  EXPECT_EQ(SectionBytes(back), bytes);
}

TEST(CommLevels, ReadingALevelDropsLinksIntoIt) {
  CommWorld w;
  AddLine(w.EnsureLevel(0), {{0, 0}, {50, 50}});
  TMapComm* other = AddLine(w.EnsureLevel(1), {{50, 50}, {90, 0}});
  // Makes sure auto-connection created the link; without it the final check would pass for
  // nothing.
  ASSERT_EQ(other->GetNode(0)->GetLinkCount(), 1);
  const Bytes sec = Section(tags::Comms + 1, Bytes());
  io::File f = sec.file();
  // The section is just its 8-byte header. Even with nothing to read, the level's old line has to
  // go, and with it the link that named it from level 1.
  EXPECT_EQ(w.Level(0).ReadChunk(f, 0), 8);
  EXPECT_EQ(w.Level(0).GetCount(), 0);
  EXPECT_EQ(other->GetNode(0)->GetLinkCount(), 0);
}

TEST(CommLevels, LevelListRoundTripAndEmptyList) {
  CommWorld w;
  AddLine(w.EnsureLevel(0), {{0, 0}, {50, 50}});
  AddLine(w.EnsureLevel(1), {{50, 50}, {90, 0}});
  const auto bytes = SectionBytes(w.levels);
  EXPECT_EQ(ReadU32(bytes, 0), tags::CommLevels);
  // The length is exactly the sum of the level sections, which leaves no room for a stored count;
  // a reader has to go on until the section ends.
  EXPECT_EQ(ReadU32(bytes, 4), SectionBytes(w.Level(0)).size() + SectionBytes(w.Level(1)).size());

  CommWorld v;
  io::File f(bytes);
  EXPECT_EQ(v.levels.ReadChunk(f, 0), int64_t(bytes.size()));
  ASSERT_EQ(v.levels.GetCount(), 2);
  EXPECT_EQ(LinksOf(*v.Level(1).GetItem(0)->GetNode(0)), (Links{{0, 0, 1, 0}}));
  EXPECT_EQ(SectionBytes(v.levels), bytes);

  TMapCommLevels empty(nullptr, nullptr);
  const auto none = SectionBytes(empty);
  EXPECT_EQ(none, (Section(tags::CommLevels, Bytes()).b));
  io::File g(none);
  // Reading an empty list into one with two levels must clear it.
  EXPECT_EQ(v.levels.ReadChunk(g, 0), 8);
  EXPECT_EQ(v.levels.GetCount(), 0);
}

}  // namespace

namespace {

TEST(CommLevels, LayerAndObjectEditsKeepBindingsOnTheirObjects) {
  CommWorld w;
  TMapObjects* layer = w.page.GetLayer(w.page.AddLayer());
  AddSquare(*layer, 0, 0, 10);
  TMapObject* target = AddSquare(*layer, 100, 0, 10);
  // Node 0 lies inside the second square, which starts at (100, 0) and is 10 wide; the other end
  // is far from both squares.
  TMapComm* line = AddLine(w.EnsureLevel(0), {{105, 5}, {300, 300}});
  TMapCommNode& n = *line->GetNode(0);
  n.AddFlags(commflag::Binds);
  n.FindBoundObject();
  ASSERT_EQ(n.Binding(), (TMapCommBinding{0, 1}));
  // The target moves from index 1 to 0, and the insert below moves it back to 1. Comparing the
  // object itself, and not the index, shows that the binding followed it.
  layer->Delete(0);
  EXPECT_EQ(n.GetBoundObject(), target);
  layer->Insert(0, 1);
  EXPECT_EQ(n.GetBoundObject(), target);
  layer->Delete(1);
  EXPECT_EQ(n.Binding(), (TMapCommBinding{-1, -1})) << "its object is gone";
  EXPECT_EQ(n.GetBoundObject(), nullptr);
}

}  // namespace
