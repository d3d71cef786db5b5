// Propagation after edits: a network propagated and then edited must come out
// exactly as a copy of the edited network read afresh.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "model/objects/MapObject.h"
#include "tests/support/CommFixtures.h"
#include "tests/support/MapFixtures.h"

namespace {

// Two levels: a feeder of three linked lines on level 0 (a source at its
// start), a line on level 1 fed across levels, a type-1 link to the inactive
// node of a point symbol that keeps the third line from passing supply on,
// and nodes bound to objects.
struct Network : CommWorld {
  TMapObjects* layer;
  Network() {
    AddRectMark(doc.MarkLibrary(), 10, 10);
    layer = page.GetLayer(page.AddLayer());
    for (int i = 0; i < 6; ++i) AddSquare(*layer, i * 100 - 5, -5, 10);
    TMapComms& l0 = EnsureLevel(0);
    TMapComms& l1 = EnsureLevel(1);
    l0.AutoConnect = 0;
    l1.AutoConnect = 0;
    TMapComm* a = AddLine(l0, {{0, 0}, {50, 0}, {100, 0}});
    TMapComm* b = AddLine(l0, {{100, 20}, {150, 20}, {200, 0}});
    TMapComm* c = AddLine(l0, {{200, 20}, {300, 0}});
    TMapComm* d = AddLine(l1, {{300, 20}, {400, 0}, {500, 0}});
    TMapComm* symbol = l0.GetItem(l0.Add());
    symbol->AddNode(500, 20);
    symbol->SetMarkIndex(0);
    a->GetNode(0)->AddFlags(commflag::Source);
    a->GetNode(0)->SetActiveColor(0x00FF00);
    a->GetNode(0)->SetPassiveColor(0x0000FF);
    a->GetNode(2)->AddLink(0, 1, 0, 0);
    b->GetNode(0)->AddLink(0, 0, 2, 0);
    b->GetNode(2)->AddLink(0, 2, 0, 0);
    b->GetNode(1)->AddLink(1, 0, 0, 2);
    c->GetNode(1)->AddLink(1, 0, 2, 2);
    d->GetNode(2)->AddLink(0, 3, 0, 0);
    c->GetNode(0)->AddLink(0, 3, 0, 1);  // to the symbol's node, inactive
    for (TMapComm* line : {a, b, d})
      for (int k = 0; k < line->GetNodeCount(); k += 2) {
        line->GetNode(k)->AddFlags(commflag::Binds);
        line->GetNode(k)->FindBoundObject();
      }
  }
  TMapComm* Line(int level, int index) { return Level(level).GetItem(index); }
};

// Every node's stored word and colours, and every object's colour.
std::vector<uint32_t> Outcome(Network& w) {
  std::vector<uint32_t> out;
  for (int l = 0; l < w.levels.GetCount(); ++l) {
    out.push_back(0xEEEE0000u | uint32_t(w.Level(l).GetCount()));
    for (int j = 0; j < w.Level(l).GetCount(); ++j) {
      const TMapComm& line = *w.Line(l, j);
      out.push_back(0xFFFF0000u | uint32_t(line.GetNodeCount()));
      for (int k = 0; k < line.GetNodeCount(); ++k) {
        const TMapCommNode& n = *line.GetNode(k);
        out.insert(out.end(), {n.FlagsWord(), n.ActiveColor(), n.PassiveColor()});
      }
    }
  }
  for (int i = 0; i < w.layer->GetCount(); ++i) out.push_back(w.layer->GetItem(i)->GetColor());
  return out;
}

struct Edit {
  const char* name;
  std::function<void(Network&)> apply;
};

const std::vector<Edit>& Edits() {
  static const std::vector<Edit> edits = {
      {"append a node", [](Network& w) { w.Line(0, 2)->AddNode(350, 50); }},
      {"insert a node first", [](Network& w) { w.Line(0, 1)->InsertNode(0, 90, 90); }},
      {"delete a node", [](Network& w) { w.Line(0, 1)->DeleteNode(1); }},
      {"place a node", [](Network& w) { w.Line(0, 1)->PlaceNode(2, 210, 30); }},
      {"clear a line", [](Network& w) { w.Line(0, 1)->Clear(); }},
      {"add a link", [](Network& w) { w.Line(0, 0)->GetNode(1)->AddLink(1, 0, 1, 2); }},
      {"delete a link", [](Network& w) { w.Line(0, 1)->GetNode(2)->DeleteLink(0); }},
      {"clear the links", [](Network& w) { w.Line(0, 0)->GetNode(2)->ClearLinks(); }},
      {"write through a link", [](Network& w) { w.Line(0, 2)->GetNode(0)->GetLink(0)->Type = 0; }},
      {"retarget a link", [](Network& w) { w.Line(0, 2)->GetNode(0)->GetLink(0)->Line = 0; }},
      {"insert a line first", [](Network& w) { w.Level(0).Insert(0); }},
      {"append an empty line", [](Network& w) { w.Level(1).Add(); }},
      {"delete a line", [](Network& w) { w.Level(0).Delete(1); }},
      {"insert a level first", [](Network& w) { w.levels.Insert(0); }},
      {"delete a level", [](Network& w) { w.levels.Delete(1); }},
      {"copy a line in", [](Network& w) { w.Level(0).InsertCopy(1, *w.Line(0, 0), 600, 600); }},
      {"move a source", [](Network& w) {
         w.Line(0, 0)->GetNode(0)->ClearFlags(commflag::Source);
         w.Line(0, 2)->GetNode(0)->AddFlags(commflag::Source);
       }},
      {"stop passing", [](Network& w) { w.Line(0, 1)->GetNode(1)->ClearFlags(commflag::Passes); }},
      {"recolour a source", [](Network& w) { w.Line(0, 0)->GetNode(0)->SetActiveColor(0x123456); }},
      {"read the section back", [](Network& w) {
         w.Line(0, 1)->DeleteNode(0);
         io::File f(SectionBytes(w.levels));
         w.levels.ReadChunk(f, 0);
       }},
  };
  return edits;
}

// The same network read from the section bytes, bound objects in the same colours.
void CopyInto(Network& copy, Network& from) {
  io::File f(SectionBytes(from.levels));
  copy.levels.ReadChunk(f, 0);
  for (int i = 0; i < from.layer->GetCount(); ++i) copy.layer->GetItem(i)->SetColor(from.layer->GetItem(i)->GetColor());
}

TEST(CommSupplyEdits, AnEditAfterAPropagationGivesWhatAFreshCopyGives) {
  for (const Edit& e : Edits()) {
    SCOPED_TRACE(e.name);
    Network used;
    used.levels.BuildModel();
    used.levels.BuildModel();  // the second run goes over the kept layout
    e.apply(used);
    Network copy;
    CopyInto(copy, used);
    ASSERT_EQ(Outcome(copy), Outcome(used));
    used.levels.BuildModel();
    copy.levels.BuildModel();
    EXPECT_EQ(Outcome(used), Outcome(copy));
  }
}

TEST(CommSupplyEdits, TheNetworkPropagatesAsExpectedBeforeAnyEdit) {
  Network w;
  w.levels.BuildModel();
  EXPECT_TRUE(w.Line(0, 2)->GetNode(0)->Has(commflag::Active | commflag::ByLink));
  EXPECT_FALSE(w.Line(0, 2)->GetNode(1)->Has(commflag::Active)) << "the type-1 link blocks the line";
  EXPECT_TRUE(w.Line(1, 0)->GetNode(0)->Has(commflag::Active | commflag::ByLink)) << "fed across levels";
  EXPECT_TRUE(w.Line(1, 0)->GetNode(2)->Has(commflag::Active | commflag::ByLine));
  EXPECT_EQ(w.layer->GetItem(1)->GetColor(), 0x00FF00u);
  EXPECT_EQ(w.layer->GetItem(5)->GetColor(), 0x00FF00u);
}

// Each edit changes what propagation gives, so a stale layout could not pass
// the first test.
TEST(CommSupplyEdits, EveryEditChangesTheOutcome) {
  Network base;
  base.levels.BuildModel();
  for (const Edit& e : Edits()) {
    SCOPED_TRACE(e.name);
    Network w;
    e.apply(w);
    w.levels.BuildModel();
    EXPECT_NE(Outcome(w), Outcome(base));
  }
}

}  // namespace
