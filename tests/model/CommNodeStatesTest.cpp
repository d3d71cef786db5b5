// Node states kept in the level list's arrays: every node keeps its own bits
// and colours through edits that grow, move, drop and pack the lines' runs.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "tests/support/CommFixtures.h"

namespace {

struct State {
  uint8_t flags;
  uint32_t active, passive;
};

// The network as the test expects it: per level, per line, per node.
struct Shadowed : CommWorld {
  std::vector<std::vector<std::vector<State>>> want;
  uint32_t next = 1;
  int32_t place = 0;

  Shadowed() {
    for (int l = 0; l < 2; ++l) EnsureLevel(l).AutoConnect = 0;
    want.resize(2);
  }
  // Bits propagation leaves alone without sources; colours nobody else has.
  State Fresh() {
    const uint32_t v = next++;
    return {uint8_t(0x40 | ((v & 7) << 4) & 0xF0), v * 3 + 1, ~v};
  }
  void Give(TMapCommNode& node, const State& s) {
    node.SetFlags(s.flags);
    node.SetActiveColor(s.active);
    node.SetPassiveColor(s.passive);
  }
  void AddLine(int l) {
    Level(l).Add();
    want[size_t(l)].emplace_back();
  }
  void DeleteLine(int l, int j) {
    Level(l).Delete(j);
    want[size_t(l)].erase(want[size_t(l)].begin() + j);
  }
  // Every node's place is new, so placing never drops one.
  void InsertNode(int l, int j, int k) {
    TMapComm& line = *Level(l).GetItem(j);
    ASSERT_EQ(line.InsertNode(k, place, place), k);
    place += 7;
    const State s = Fresh();
    Give(*line.GetNode(k), s);
    auto& nodes = want[size_t(l)][size_t(j)];
    nodes.insert(nodes.begin() + k, s);
  }
  void AppendNode(int l, int j) {
    TMapComm& line = *Level(l).GetItem(j);
    const int k = line.AddNode(place, place);
    ASSERT_EQ(k, line.GetNodeCount() - 1);
    place += 7;
    const State s = Fresh();
    Give(*line.GetNode(k), s);
    want[size_t(l)][size_t(j)].push_back(s);
  }
  void DeleteNode(int l, int j, int k) {
    Level(l).GetItem(j)->DeleteNode(k);
    auto& nodes = want[size_t(l)][size_t(j)];
    nodes.erase(nodes.begin() + k);
  }
  void Check(const char* when) {
    for (int l = 0; l < 2; ++l) {
      ASSERT_EQ(Level(l).GetCount(), int(want[size_t(l)].size())) << when;
      for (int j = 0; j < Level(l).GetCount(); ++j) {
        const TMapComm& line = *Level(l).GetItem(j);
        const auto& nodes = want[size_t(l)][size_t(j)];
        ASSERT_EQ(line.GetNodeCount(), int(nodes.size())) << when;
        for (int k = 0; k < line.GetNodeCount(); ++k) {
          const TMapCommNode& n = *line.GetNode(k);
          ASSERT_EQ(n.Flags(), nodes[size_t(k)].flags) << when << " " << l << "/" << j << "." << k;
          ASSERT_EQ(n.ActiveColor(), nodes[size_t(k)].active) << when << " " << l << "/" << j << "." << k;
          ASSERT_EQ(n.PassiveColor(), nodes[size_t(k)].passive) << when << " " << l << "/" << j << "." << k;
        }
      }
    }
  }
};

TEST(CommNodeStates, EveryNodeKeepsItsStateThroughEditsThatMoveTheRuns) {
  Shadowed w;
  // Lines of both levels built in turn, so the list's order is not the order made.
  for (int i = 0; i < 1200; ++i) {
    w.AddLine(i % 2);
    for (int k = 0; k < 12; ++k) w.AppendNode(i % 2, i / 2);
  }
  w.Check("built");
  w.levels.BuildModel();
  w.Check("laid out in list order");
  // Early lines grow and move to the end; nodes go from the middle and the front.
  for (int j = 0; j < 40; ++j) {
    w.AppendNode(0, j);
    w.InsertNode(1, j, 3);
    w.InsertNode(0, j, 0);
    w.DeleteNode(1, j + 1, 5);
    w.DeleteNode(0, j + 2, 0);
  }
  w.Check("edited");
  // Most lines go, leaving their runs behind; the next moves pack what is left.
  for (int j = 0; j < 1000; ++j) w.DeleteLine(j % 2, 10);
  w.Check("lines deleted");
  for (int j = 0; j < 50; ++j) {
    w.AppendNode(j % 2, j % 40);
    w.AddLine(1);
    w.AppendNode(1, w.Level(1).GetCount() - 1);
  }
  w.Check("packed after the deletions");
  w.levels.BuildModel();
  w.Check("laid out again");
  w.levels.BuildModel();
  w.Check("run twice");
}

TEST(CommNodeStates, ALineOutsideAListKeepsItsOwnStates) {
  TParams schema;
  TMapComm line(&schema, nullptr, nullptr, nullptr);
  for (int k = 0; k < 9; ++k) {
    line.AddNode(k * 10, 0);
    line.GetNode(k)->SetActiveColor(uint32_t(k));
  }
  line.InsertNode(0, -10, 5);
  line.DeleteNode(4);
  const std::vector<uint32_t> want{0xFFFFFF, 0, 1, 2, 4, 5, 6, 7, 8};
  ASSERT_EQ(line.GetNodeCount(), int(want.size()));
  for (int k = 0; k < line.GetNodeCount(); ++k) EXPECT_EQ(line.GetNode(k)->ActiveColor(), want[size_t(k)]) << k;
  EXPECT_EQ(line.GetNode(0)->Flags(), commflag::Passes | commflag::Created);
}

// Nodes and lines are made in the list's own room: a place given back is
// handed out again, never the handle of what stood there.
TEST(CommNodeStates, AHandleOfADestroyedNodeOrLineStaysDeadWhenItsRoomIsReused) {
  CommWorld w;
  TMapComms& level = w.EnsureLevel(0);
  TMapComm* line = AddLine(level, {{0, 0}, {10, 0}});
  const uint32_t node = line->GetNode(1)->Handle();
  const uint32_t gone = level.GetItem(level.Add())->Handle();
  line->DeleteNode(1);
  level.Delete(1);
  line->AddNode(20, 0);
  TMapComm* again = level.GetItem(level.Add());
  EXPECT_EQ(live::resolve<TMapCommNode>(node), nullptr);
  EXPECT_EQ(live::resolve<TMapComm>(gone), nullptr);
  EXPECT_EQ(live::resolve<TMapCommNode>(line->GetNode(1)->Handle()), line->GetNode(1));
  EXPECT_EQ(live::resolve<TMapComm>(again->Handle()), again);
  EXPECT_NE(line->GetNode(1)->Handle(), node);
}

}  // namespace
