// Supply propagation: the worked networks, link types, colours handed on, and
// the recolouring of bound objects.
#include <gtest/gtest.h>

#include "tests/support/CommFixtures.h"

namespace {

// Each test builds a small network of lines by hand, lets BuildModel spread supply through it,
// then reads node flags and colours back; one test paints a bound object directly instead. Supply
// starts at a source node, runs along its line and crosses links to other lines. Links name their
// target by level, line index, node index and type, so the order in which lines are added decides
// what a link means. Objects must exist before a node looks for the one under it.
constexpr uint8_t kPass = commflag::Passes;

// Level 0 with A (a0, a1, a2) and B (b0, b1), all passing, a0 a source, a2-b0 linked.
struct TwoLines : CommWorld {
  TMapComm *A, *B;
  TwoLines() {
    TMapComms& level = EnsureLevel(0);
    level.AutoConnect = 0;
    A = AddLine(level, {{0, 0}, {10, 0}, {20, 0}});
    B = AddLine(level, {{20, 10}, {30, 10}});
    A->GetNode(0)->AddFlags(commflag::Source);
    A->GetNode(2)->AddLink(0, 1, 0, 0);
    B->GetNode(0)->AddLink(0, 0, 2, 0);
  }
  uint8_t F(TMapComm* line, int k) { return line->GetNode(k)->Flags(); }
};

TEST(CommSupply, WorkedExampleAlongLinesAndOverALink) {
  TwoLines w;
  w.levels.BuildModel();
  // The three expected values share 0x61 and differ in one bit for how supply arrived: 0x08 at the
  // source, 0x02 along a line, 0x04 over a link.
  EXPECT_EQ(w.F(w.A, 0), 0x69) << "source: active";
  EXPECT_EQ(w.F(w.A, 1), 0x63);
  EXPECT_EQ(w.F(w.A, 2), 0x63);
  EXPECT_EQ(w.F(w.B, 0), 0x65) << "over the link";
  EXPECT_EQ(w.F(w.B, 1), 0x63);
}

TEST(CommSupply, PassingSkipsANodeWithoutBit0x20) {
  TwoLines w;
  w.A->GetNode(1)->ClearFlags(kPass);
  w.levels.BuildModel();
  // a1 stays inactive, yet the walk steps over it instead of stopping, so a2 is still fed and
  // hands supply across the link to B.
  EXPECT_FALSE(w.A->GetNode(1)->Has(commflag::Active));
  EXPECT_TRUE(w.A->GetNode(2)->Has(commflag::Active));
  EXPECT_TRUE(w.B->GetNode(1)->Has(commflag::Active));
}

TEST(CommSupply, RebuildingClearsWhatIsNoLongerReached) {
  TwoLines w;
  w.levels.BuildModel();
  // The first build left every node supplied, so the second has to wipe those bits before it looks
  // for sources.
  w.A->GetNode(0)->ClearFlags(commflag::Source);
  w.levels.BuildModel();
  for (TMapComm* line : {w.A, w.B})
    for (int k = 0; k < line->GetNodeCount(); ++k) EXPECT_EQ(line->GetNode(k)->Flags() & commflag::Supply, 0);
}

TEST(CommSupply, TypeOneLinkToAnInactiveNodeBlocksOnlyTheLine) {
  TwoLines w;
  // a0 also holds a type-1 link to an inactive node of level 0, and a type-2
  // link into level 1.
  TMapComm* dead = AddLine(w.Level(0), {{500, 500}, {600, 600}});
  // Without the pass flag neither node can become active, which leaves the type-1 link pointing at
  // an unsupplied node.
  dead->GetNode(0)->ClearFlags(kPass);
  dead->GetNode(1)->ClearFlags(kPass);
  TMapComm* side = AddLine(w.Level(0), {{700, 0}, {800, 0}});
  TMapComm* up = AddLine(w.EnsureLevel(1), {{0, 0}, {5, 5}});
  w.A->GetNode(0)->AddLink(0, 2, 0, 1);
  w.A->GetNode(0)->AddLink(1, 0, 0, 2);
  w.A->GetNode(0)->AddLink(0, 3, 0, 0);
  w.levels.BuildModel();
  EXPECT_FALSE(w.A->GetNode(1)->Has(commflag::Active)) << "not passed along A";
  EXPECT_FALSE(w.A->GetNode(2)->Has(commflag::Active));
  EXPECT_EQ(side->GetNode(0)->Flags(), 0x65) << "over the type-0 link";
  EXPECT_EQ(side->GetNode(1)->Flags(), 0x63);
  EXPECT_EQ(up->GetNode(0)->Flags(), 0x65) << "over the type-2 link";
  EXPECT_EQ(up->GetNode(1)->Flags(), 0x63);
}

TEST(CommSupply, LinkTypesAcrossLevels) {
  struct Case {
    const char* name;
    int holderLevel, targetLevel, type;
    bool carries;
  };
  const Case cases[] = {
      {"type 0 across levels", 0, 1, 0, false},
      {"type 2 upwards", 0, 1, 2, true},
      {"type 2 downwards", 1, 0, 2, false},
      {"type 2 within a level", 0, 0, 2, true},
      {"unknown type", 0, 0, 7, false},
  };
  for (const auto& c : cases) {
    // A fresh world for each case keeps supply and links of one case out of the next.
    CommWorld w;
    w.EnsureLevel(1);
    w.Level(0).AutoConnect = w.Level(1).AutoConnect = 0;
    TMapComm* holder = AddLine(w.Level(c.holderLevel), {{0, 0}, {1, 1}});
    TMapComm* target = AddLine(w.Level(c.targetLevel), {{100, 0}, {101, 1}});
    holder->GetNode(0)->AddFlags(commflag::Source);
    const int targetLine = w.Level(c.targetLevel).IndexOf(target);
    holder->GetNode(0)->AddLink(c.targetLevel, targetLine, 0, c.type);
    holder->GetNode(0)->AddLink(9, 9, 9, 2);  // names nothing
    w.levels.BuildModel();
    EXPECT_EQ(target->GetNode(0)->Has(commflag::Active), c.carries) << c.name;
  }
}

TEST(CommSupply, ColoursComeFromTheSourceAndPaintBoundObjects) {
  TwoLines w;
  TMapObjects& layer = *w.page.GetLayer(w.page.AddLayer());
  // The square spans 25 to 35 by 5 to 15, so b1 at (30, 10) lies inside it.
  TMapObject* under = AddSquare(layer, 25, 5, 10);   // under b1
  TMapObject* source = AddSquare(layer, -5, -5, 10); // under a0
  under->SetColor(0x00777777);
  source->SetColor(0x00333333);
  TMapCommNode& a0 = *w.A->GetNode(0);
  a0.SetActiveColor(0x0000FF00);
  a0.SetPassiveColor(0x000000FF);
  a0.AddFlags(commflag::Binds);
  a0.FindBoundObject();
  TMapCommNode& b1 = *w.B->GetNode(1);
  b1.AddFlags(commflag::Binds);
  b1.FindBoundObject();
  ASSERT_EQ(b1.GetBoundObject(), under);
  w.levels.BuildModel();
  // b1 was given no colours of its own; these travelled from a0 through a1, a2 and b0.
  EXPECT_EQ(b1.ActiveColor(), 0x0000FF00u) << "handed on from feeder to target";
  EXPECT_EQ(b1.PassiveColor(), 0x000000FFu);
  EXPECT_EQ(under->GetColor(), 0x0000FF00u);
  EXPECT_EQ(source->GetColor(), 0x00333333u) << "a source is never recoloured";
  EXPECT_EQ(a0.ActiveColor(), 0x0000FF00u);

  // Without sources every bound non-source object takes its node's passive colour.
  a0.ClearFlags(commflag::Source);
  w.levels.BuildModel();
  // b1 still holds the passive colour received in the first build, so losing supply turns the
  // object to 0x0000FF.
  EXPECT_EQ(under->GetColor(), 0x000000FFu);
  EXPECT_FALSE(b1.Has(commflag::Active));
}

TEST(CommSupply, PassiveColourTopByteIsTheAndOfBoth) {
  CommWorld w;
  TMapObjects& layer = *w.page.GetLayer(w.page.AddLayer());
  TMapObject* o = AddSquare(layer, 0, 0, 10);
  TMapComm* line = AddLine(w.EnsureLevel(0), {{5, 5}, {50, 50}});
  TMapCommNode& n = *line->GetNode(0);
  n.AddFlags(commflag::Binds);
  // The binding is set by hand to the first object of the first layer, so no search by position is
  // involved.
  n.Binding() = {0, 0};
  struct Case {
    uint32_t active, passive;
    bool on;
    uint32_t expect;
  };
  // Kind-1 objects keep only the low 24 bits of their colour word.
  for (const Case& c : {Case{0, 0xAB123456, false, 0x00123456}, Case{0x00654321, 0, true, 0x00654321}}) {
    n.SetActiveColor(c.active);
    n.SetPassiveColor(c.passive);
    // Active is switched by hand with the other bits kept, because painting picks the active or
    // passive colour by this flag and no build runs here.
    n.SetFlags(uint8_t((n.Flags() & ~commflag::Active) | (c.on ? commflag::Active : 0)));
    TMapCommNode::PaintBoundObject(nullptr, n);
    EXPECT_EQ(o->GetColor(), c.expect);
  }
}

TEST(CommSupply, HiddenLevelsStillPropagate) {
  TwoLines w;
  w.Level(0).Visible = 0;
  w.levels.BuildModel();
  EXPECT_TRUE(w.B->GetNode(1)->Has(commflag::Active));
}

TEST(CommSupply, LaterSourceColoursLast) {
  TwoLines w;
  TMapCommNode& b1 = *w.B->GetNode(1);
  b1.AddFlags(commflag::Source);
  b1.SetActiveColor(0x111111);
  w.A->GetNode(0)->SetActiveColor(0x222222);
  w.levels.BuildModel();
  // b0 first takes 0x222222 over the link from a2, then b1 spreads back along B and overwrites it
  // with 0x111111.
  EXPECT_EQ(w.B->GetNode(0)->ActiveColor(), 0x111111u) << "b1 propagates after a0";
}

}  // namespace
