// Communication lines: marks, bounds, node edits with auto-connection and link
// re-indexing, copying, and the line section in both versions.
#include <gtest/gtest.h>

#include <array>

#include "model/file/Section.h"
#include "model/file/Tags.h"
#include "tests/support/Bytes.h"
#include "tests/support/CommFixtures.h"
#include "tests/support/MapFixtures.h"

namespace {

using Links = std::vector<TMapCommLink>;

TEST(CommLine, NewLineDefaults) {
  CommWorld w;
  // EnsureLevel runs before the argument is evaluated, as C++17 guarantees, so Level(0) already
  // exists when Add is called on it.
  TMapComm* line = w.EnsureLevel(0).GetItem(w.Level(0).Add());
  EXPECT_EQ(line->Reserved, 0u);
  EXPECT_EQ(line->Bounds(), TMapCommBounds{});
  // -1 means no mark; such a line is drawn as a plain line and not as a point symbol.
  EXPECT_EQ(line->GetMarkIndex(), -1);
  EXPECT_EQ(line->GetFillMarkIndex(), -1);
  EXPECT_EQ(line->Color, 0xFFFFFFu);
  EXPECT_EQ(line->GetWidth(), 1);
  const TMapCommCaption& c = line->GetCaptionInfo();
  EXPECT_EQ(c.Color, 0u);
  EXPECT_EQ(c.Node, 0);
  EXPECT_EQ(c.Align, 0);
  EXPECT_EQ(c.Size, 16);
  EXPECT_EQ(line->Values().GetCount(), 3);
  EXPECT_EQ(line->EditMode, 0);
  EXPECT_EQ(line->States().GetCount(), 0);
}

TEST(CommLine, MarkSettersRefuseIndexesOutsideTheLibrary) {
  CommWorld w;
  AddRectMark(w.doc.MarkLibrary(), 30, 20);
  TMapComm* line = AddLine(w.EnsureLevel(0), {{5, 6}});
  // With one mark in the library the valid index is 0. The value 1 checks the upper limit exactly,
  // and -2 lies just below the "no mark" value.
  for (int32_t bad : {-2, 1, 99}) {
    line->SetFillMarkIndex(bad);
    EXPECT_EQ(line->GetFillMarkIndex(), -1);
    line->SetMarkIndex(bad);
    EXPECT_EQ(line->GetMarkIndex(), -1);
  }
  line->SetFillMarkIndex(0);
  EXPECT_EQ(line->GetFillMarkIndex(), 0);
  line->SetMarkIndex(0);
  EXPECT_EQ(line->Bounds(), (TMapCommBounds{5, 6, 30, 20})) << "point symbol: mark size at node 0";
}

TEST(CommLine, Bounds) {
  CommWorld w;
  TMapComm* line = AddLine(w.EnsureLevel(0), {{10, 50}});
  EXPECT_EQ(line->Bounds(), (TMapCommBounds{10, 50, 0, 0}));
  line->AddNode(-20, 70);
  line->AddNode(40, 0);
  // Bounds are left, top, width and height, not two corners: x runs from -20 to 40, which is 60
  // wide, and y from 0 to 70.
  EXPECT_EQ(line->Bounds(), (TMapCommBounds{-20, 0, 60, 70}));
  TMapComm* far = AddLine(w.Level(0), {{INT32_MIN, INT32_MIN}, {INT32_MAX, INT32_MAX}});
  // The true width is 2^32 - 1, which an int32_t cannot hold, so it is cut to INT32_MAX instead of
  // wrapping to -1.
  EXPECT_EQ(far->Bounds(), (TMapCommBounds{INT32_MIN, INT32_MIN, INT32_MAX, INT32_MAX})) << "saturated";
}

TEST(CommLine, AddNodeOnTheLastNode) {
  CommWorld w;
  AddRectMark(w.doc.MarkLibrary(), 10, 10);
  TMapComm* plain = AddLine(w.EnsureLevel(0), {{0, 0}, {10, 0}});
  // The new node coincides with the last one and is dropped, yet 2 is returned. The result is
  // therefore not a valid index in this case, and callers must check the node count before using
  // it.
  EXPECT_EQ(plain->AddNode(10, 0), 2) << "the former node count";
  EXPECT_EQ(plain->GetNodeCount(), 2);
  TMapComm* symbol = AddLine(w.Level(0), {{0, 0}});
  symbol->SetMarkIndex(0);
  EXPECT_EQ(symbol->AddNode(0, 0), 1);
  EXPECT_EQ(symbol->GetNodeCount(), 2) << "a point symbol keeps it";
}

TEST(CommLine, InsertNodeBounds) {
  CommWorld w;
  TMapComm* line = AddLine(w.EnsureLevel(0), {{0, 0}, {10, 0}});
  // An index equal to the node count appends; anything above it or below 0 gives -1 and changes
  // nothing.
  EXPECT_EQ(line->InsertNode(2, 20, 0), 2);
  EXPECT_EQ(line->GetNode(2)->X(), 20);
  EXPECT_EQ(line->InsertNode(4, 30, 0), -1);
  EXPECT_EQ(line->InsertNode(-1, 30, 0), -1);
  EXPECT_EQ(line->GetNodeCount(), 3);
  // As with AddNode, the index comes back although no node was kept there.
  EXPECT_EQ(line->InsertNode(1, 0, 0), 1) << "placed on a neighbour: removed again";
  EXPECT_EQ(line->GetNodeCount(), 3);
  // Neither index 3 nor 7 names a node, so both calls must do nothing.
  line->DeleteNode(3);
  line->PlaceNode(7, 0, 0);
  EXPECT_EQ(line->GetNode(3), nullptr);
  EXPECT_EQ(line->GetNodeCount(), 3);
}

TEST(CommLine, AutoConnectLinksCoincidentNodesBothWays) {
  CommWorld w;
  TMapComm* a = AddLine(w.EnsureLevel(0), {{0, 0}, {50, 50}});
  TMapComm* b = AddLine(w.EnsureLevel(1), {{50, 50}, {100, 0}});
  EXPECT_EQ(LinksOf(*b->GetNode(0)), (Links{{0, 0, 1, 0}}));
  EXPECT_EQ(LinksOf(*a->GetNode(1)), (Links{{1, 0, 0, 0}}));
  TMapComm* c = AddLine(w.Level(0), {{0, 100}, {50, 50}});
  // A link reads level, line, node, type. The new node takes its links in level and line order,
  // while the partners below append the link back at their end, so a's node lists b before c.
  EXPECT_EQ(LinksOf(*c->GetNode(1)), (Links{{0, 0, 1, 0}, {1, 0, 0, 0}}));
  EXPECT_EQ(LinksOf(*a->GetNode(1)), (Links{{1, 0, 0, 0}, {0, 1, 1, 0}}));
  EXPECT_EQ(LinksOf(*b->GetNode(0)), (Links{{0, 0, 1, 0}, {0, 1, 1, 0}}));

  // Placing again drops the old links first.
  c->PlaceNode(1, 60, 60);
  EXPECT_TRUE(LinksOf(*c->GetNode(1)).empty());
  // Moving c away also removes the link that a held back to it; otherwise a would go on naming a
  // node that is no longer at its place.
  EXPECT_EQ(LinksOf(*a->GetNode(1)), (Links{{1, 0, 0, 0}}));

  // The switch belongs to the level. Both nodes of d lie on nodes of a, but placing them must
  // leave d's node 1 unlinked.
  w.Level(0).AutoConnect = 0;
  TMapComm* d = AddLine(w.Level(0), {{0, 0}, {50, 50}});
  EXPECT_TRUE(LinksOf(*d->GetNode(1)).empty());
}

TEST(CommLine, PointSymbolAnchorsAreNeverConnected) {
  CommWorld w;
  AddRectMark(w.doc.MarkLibrary(), 10, 10);
  TMapComms& level = w.EnsureLevel(0);
  TMapComm* symbol = level.GetItem(level.Add());
  // The mark is set before the first node is placed, so node 0 counts as an anchor from the start
  // and is never offered for connection.
  symbol->SetMarkIndex(0);
  symbol->AddNode(50, 50);  // anchor
  symbol->AddNode(80, 80);  // a pin
  TMapComm* line = AddLine(level, {{50, 50}, {80, 80}});
  EXPECT_TRUE(LinksOf(*symbol->GetNode(0)).empty());
  // The line's node lies exactly on the anchor, so the rule has to hold from this side as well,
  // when the other line is the one being placed.
  EXPECT_TRUE(LinksOf(*line->GetNode(0)).empty());
  EXPECT_EQ(LinksOf(*line->GetNode(1)), (Links{{0, 0, 1, 0}}));
  EXPECT_EQ(LinksOf(*symbol->GetNode(1)), (Links{{0, 1, 1, 0}}));
}

TEST(CommLine, DeleteNodeReindexesEveryLevel) {
  CommWorld w;
  AddLine(w.EnsureLevel(0), {{0, 0}, {1, 0}, {2, 0}, {3, 0}});
  TMapComm* holder = AddLine(w.EnsureLevel(1), {{100, 100}});
  TMapCommNode& n = *holder->GetNode(0);
  for (int k = 0; k < 4; ++k) n.AddLink(0, 0, k, 0);
  n.AddLink(0, 1, 3, 0);
  w.Level(0).GetItem(0)->DeleteNode(1);
  // The link to node 1 is gone, and 2 and 3 became 1 and 2.
  EXPECT_EQ(LinksOf(n), (Links{{0, 0, 0, 0}, {0, 0, 1, 0}, {0, 0, 2, 0}, {0, 1, 3, 0}}));
  // Puts a new node in front of the one holding the links, so it is node 1 of its line from here
  // on.
  holder->InsertNode(0, 200, 200);
  w.Level(0).GetItem(0)->InsertNode(0, -5, 0);
  EXPECT_EQ(LinksOf(*holder->GetNode(1)), (Links{{0, 0, 1, 0}, {0, 0, 2, 0}, {0, 0, 3, 0}, {0, 1, 3, 0}}));
}

// Appending a node drops every link that names it, however the link came to
// name it: held from the start, moved there by re-indexing, or rewritten in place.
TEST(CommLine, AppendingDropsLinksThatNameTheNewNode) {
  enum How { Held, Reindexed, Rewritten };
  for (How how : {Held, Reindexed, Rewritten}) {
    SCOPED_TRACE(int(how));
    CommWorld w;
    // Without auto-connection the links are just the ones made by hand below, so the count of
    // dropped links can be exact.
    w.EnsureLevel(0).AutoConnect = 0;
    TMapComm* a = AddLine(w.Level(0), {{0, 0}, {10, 0}});
    TMapComm* holder = AddLine(w.Level(0), {{100, 100}});
    TMapCommNode& n = *holder->GetNode(0);
    // A link to an existing node, which has to survive the append in all three cases.
    n.AddLink(0, 0, 0, 0);
    a->AddNode(20, 0);  // asks once, so the links are indexed from here on
    if (how == Held) n.AddLink(0, 0, 3, 0);
    if (how == Reindexed) {
      n.AddLink(0, 0, 3, 0);
      a->InsertNode(0, -10, 0);  // (0, 0, 3) now names node 4, the next to come
    }
    if (how == Rewritten) {
      n.AddLink(0, 0, 0, 0);
      // Changes the link in place, past AddLink. An index of links by target that is updated only
      // on adding would still file it under node 0 and miss it.
      n.GetLink(1)->Node = 3;
    }
    const Links before = LinksOf(n);
    // The index the appended node will get: 3 in general, but 4 in the Reindexed case, where a
    // node was inserted first.
    const int next = a->GetNodeCount();
    a->AddNode(30, 0);
    Links expected;
    for (const TMapCommLink& l : before)
      if (!(l.Level == 0 && l.Line == 0 && l.Node == next)) expected.push_back(l);
    // Guards the test itself: exactly one link must name the new node, or the comparison below
    // would prove nothing.
    EXPECT_EQ(expected.size(), before.size() - 1);
    EXPECT_EQ(LinksOf(n), expected);
  }
}

TEST(CommLine, AutoConnectLinksInListOrderWhateverThePlacingOrder) {
  CommWorld w;
  TMapComms& level = w.EnsureLevel(0);
  TMapComm* first = level.GetItem(level.Add());
  TMapComm* second = level.GetItem(level.Add());
  // The second line gets its nodes first, so a lookup that answered in placing order would list it
  // ahead of the first line.
  second->AddNode(0, 0);
  second->AddNode(50, 50);
  first->AddNode(50, 50);
  first->AddNode(0, 100);
  TMapComm* third = AddLine(w.EnsureLevel(1), {{50, 50}, {100, 0}});
  EXPECT_EQ(LinksOf(*third->GetNode(0)), (Links{{0, 0, 0, 0}, {0, 1, 1, 0}}));
  // Here the order is that of linking: the second line was already in place when this node was
  // set, and the third came later.
  EXPECT_EQ(LinksOf(*first->GetNode(0)), (Links{{0, 1, 1, 0}, {1, 0, 0, 0}}));
}

TEST(CommLine, TextIdAndNodeAddress) {
  CommWorld w;
  w.EnsureLevel(1);
  for (int i = 0; i < 4; ++i) AddLine(w.Level(0), {});
  TMapComm* fourth = w.Level(0).GetItem(3);
  // Level and line index, both counted from 0, so the fourth line is 3.
  EXPECT_EQ(fourth->GetTextID(), "0/3");
  TMapComm* other = AddLine(w.Level(1), {{0, 0}, {5, 5}});
  int l, j, k;
  other->GetNodeAddress(other->GetNode(1), l, j, k);
  EXPECT_EQ((std::array<int, 3>{l, j, k}), (std::array<int, 3>{1, 0, 1}));
  other->GetNodeAddress(nullptr, l, j, k);
  EXPECT_EQ(k, -1);
}

TEST(CommLine, CopyFromWithoutStates) {
  CommWorld w;
  TMapComms& level = w.EnsureLevel(0);
  TMapComm* src = AddLine(level, {{10, 20}, {30, 60}});
  src->Color = 0x123456;
  src->SetWidth(9);
  src->GetCaptionInfo().Size = 40;
  src->GetNode(0)->SetFlags(0x7F);
  src->GetNode(1)->SetFlags(0x40);
  // The copy goes in at index 0 and moves the source to 1. Node 0 lands on the given point and the
  // others keep their distance from it: y 60 - 20 + 100 = 140.
  level.InsertCopy(0, *src, 100, 100);
  TMapComm* copy = level.GetItem(0);
  ASSERT_EQ(copy->GetNodeCount(), 2);
  EXPECT_EQ(copy->GetNode(0)->X(), 100);
  EXPECT_EQ(copy->GetNode(1)->Y(), 140);
  EXPECT_EQ(copy->Color, 0x123456u);
  EXPECT_EQ(copy->GetWidth(), 9);
  EXPECT_EQ(copy->GetCaptionInfo().Size, 16) << "caption not copied";
  // 0x7F comes out as 0x78, so the lowest three bits stay behind.
  EXPECT_EQ(copy->GetNode(0)->Flags(), 0x78) << "switching bits only";
  EXPECT_EQ(copy->GetNode(1)->Flags(), 0x40);
  copy->CopyFrom(*copy, 0, 0);
  EXPECT_EQ(copy->GetNodeCount(), 2) << "copying onto itself does nothing";
}

TEST(CommLine, CopyFromCarriesEverySavedState) {
  CommWorld w;
  AddRectMark(w.doc.MarkLibrary(), 10, 10);
  AddRectMark(w.doc.MarkLibrary(), 20, 20);
  TMapComms& level = w.EnsureLevel(0);
  TMapComm* src = AddLine(level, {{0, 0}, {5, 5}});
  src->SetMarkIndex(0);
  src->GetNode(1)->AddFlags(commflag::Source);
  // State 0 holds mark 0 with Source set; the state saved further down holds mark 1 with Source
  // cleared. They differ in both parts, so a mix-up between them would show.
  src->SaveState();
  src->SetMarkIndex(1);
  src->GetNode(1)->ClearFlags(commflag::Source);
  src->SaveState();
  src->SetStatus(0);  // current: state 0
  level.InsertCopy(1, *src, 0, 0);
  TMapComm* copy = level.GetItem(1);
  ASSERT_EQ(copy->States().GetCount(), 2);
  EXPECT_EQ(copy->States().GetMarkIndex(0), 0);
  EXPECT_EQ(copy->States().GetMarkIndex(1), 1);
  EXPECT_EQ(copy->GetMarkIndex(), 0);
  EXPECT_TRUE(copy->GetNode(1)->Has(commflag::Source));
  // Copying must not leave the source switched to another of its states.
  EXPECT_EQ(src->GetMarkIndex(), 0) << "the source back in its state";
  EXPECT_TRUE(src->GetNode(1)->Has(commflag::Source));
}

// A plain line with two saved states of equal switching bits and a configuration
// that is not saved: the copy takes all of it and the source keeps all of it.
TEST(CommLine, CopyFromLeavesTheSourceAsItWas) {
  CommWorld w;
  TMapComms& level = w.EnsureLevel(0);
  TMapComm* src = AddLine(level, {{0, 0}, {10, 0}, {20, 0}});
  src->GetNode(0)->AddFlags(commflag::Source);
  src->SaveState();
  // Saves a second state although nothing was switched since the first; the size check below
  // relies on both being kept.
  src->States().Save(true);
  // Switches a node after the last save, so the current configuration matches neither state and
  // would be lost if the copy restored a saved one at the end.
  src->GetNode(2)->AddFlags(commflag::Source);
  // One row for each saved state, its words followed by its mark, and a last row with the current
  // mark and the switching bits of the nodes.
  auto snapshot = [](const TMapComm& line) {
    std::vector<std::vector<uint32_t>> out;
    for (int i = 0; i < line.States().GetCount(); ++i) {
      std::vector<uint32_t> s = line.States().GetState(i)->Words;
      s.push_back(uint32_t(line.States().GetMarkIndex(i)));
      out.push_back(s);
    }
    std::vector<uint32_t> nodes{uint32_t(line.GetMarkIndex())};
    for (int k = 0; k < line.GetNodeCount(); ++k) nodes.push_back(line.GetNode(k)->Flags() & commflag::Switching);
    out.push_back(nodes);
    return out;
  };
  const auto before = snapshot(*src);
  ASSERT_EQ(before.size(), 3u);
  level.InsertCopy(1, *src, 0, 50);
  TMapComm* copy = level.GetItem(1);
  EXPECT_EQ(snapshot(*src), before) << "the source changed";
  EXPECT_EQ(snapshot(*copy), before) << "the copy differs";
  EXPECT_EQ(copy->GetNode(2)->Y(), 50);
}

// A point symbol may have coincident nodes; its anchor is never connected.
TEST(CommLine, CopyOfAPointSymbolKeepsItsNodesAndLeavesTheAnchorUnconnected) {
  CommWorld w;
  AddRectMark(w.doc.MarkLibrary(), 10, 10);
  TMapComms& level = w.EnsureLevel(0);
  level.AutoConnect = 1;
  TMapComm* other = AddLine(level, {{100, 100}, {200, 100}});
  TMapComm* src = AddLine(level, {{0, 0}});
  src->SetMarkIndex(0);
  // Lies on top of node 0. It is kept because the mark was set first; on a plain line it would be
  // dropped.
  src->AddNode(0, 0);
  src->AddNode(5, 5);
  ASSERT_EQ(src->GetNodeCount(), 3);
  level.InsertCopy(2, *src, 100, 100);
  TMapComm* copy = level.GetItem(2);
  // The copy needs its mark before its nodes are placed. Otherwise node 1 would be dropped as a
  // duplicate, and the anchor would be connected to the line at (100, 100).
  ASSERT_EQ(copy->GetNodeCount(), 3);
  EXPECT_EQ(copy->GetMarkIndex(), 0);
  EXPECT_TRUE(LinksOf(*copy->GetNode(0)).empty()) << "the anchor is connected";
  EXPECT_EQ(LinksOf(*copy->GetNode(1)), (Links{{0, 0, 0, 0}}));
  EXPECT_EQ(LinksOf(*other->GetNode(0)), (Links{{0, 2, 1, 0}}));
}

// A version-2 line with two nodes, one saved state, and a caption.
TMapComm* SampleLine(CommWorld& w) {
  // The library needs a mark, or SetFillMarkIndex(0) below is refused. A world that reads this
  // line back gets a mark of its own for the same reason.
  AddRectMark(w.doc.MarkLibrary(), 10, 10);
  TMapComm* line = AddLine(w.EnsureLevel(0), {{1, 2}, {30, 40}});
  line->Reserved = 7;
  line->Color = 0x00ABCDEF;
  line->SetWidth(5);
  line->SetFillMarkIndex(0);
  line->GetCaptionInfo() = {0x112233, 0, 0x06, 20};
  line->Values().SetValue(2, "feeder");
  // The target does not exist; it shows that links are stored as plain numbers and come back
  // unchanged.
  line->GetNode(0)->AddLink(3, 4, 5, 1);
  line->SaveState();
  return line;
}

TEST(CommLine, SectionRoundTripWithExactLength) {
  CommWorld w;
  TMapComm* line = SampleLine(w);
  const auto bytes = SectionBytes(*line);
  const size_t nested = SectionBytes(*line->GetNode(0)).size() + SectionBytes(*line->GetNode(1)).size() +
                        SectionBytes(line->States()).size() + SectionBytes(line->Values()).size();
  EXPECT_EQ(ReadU32(bytes, 0), tags::CommV2);
  // The fixed fields take 32 bytes after the 8-byte header, so they end at offset 40, where the
  // first node section begins. The offsets below count from the start of the section, header
  // included.
  EXPECT_EQ(ReadU32(bytes, 4), 32 + nested);
  EXPECT_EQ(ReadU32(bytes, 32), 0u) << "pattern mark";
  EXPECT_EQ(ReadU32(bytes, 36), 2u) << "node count";
  EXPECT_EQ(ReadU32(bytes, 40), tags::CommNode);

  CommWorld v;
  AddRectMark(v.doc.MarkLibrary(), 10, 10);
  // Three nodes at other positions, so leftovers from before the read would show in the node count
  // and the bounds.
  TMapComm* back = AddLine(v.EnsureLevel(0), {{9, 9}, {8, 8}, {7, 7}});
  io::File f(bytes);
  EXPECT_EQ(back->ReadChunk(f, 0), int64_t(bytes.size()));
  EXPECT_FALSE(f.HasCorruption());
  EXPECT_EQ(back->Reserved, 7u);
  EXPECT_EQ(back->Color, 0x00ABCDEFu);
  EXPECT_EQ(back->GetWidth(), 5);
  EXPECT_EQ(back->GetFillMarkIndex(), 0);
  EXPECT_EQ(back->GetCaptionInfo().Size, 20);
  EXPECT_EQ(back->GetCaptionInfo().Align, 0x06);
  EXPECT_EQ(back->GetCaptionInfo().Color, 0x112233u);
  ASSERT_EQ(back->GetNodeCount(), 2);
  EXPECT_EQ(back->GetNode(1)->X(), 30);
  EXPECT_EQ(LinksOf(*back->GetNode(0)), (Links{{3, 4, 5, 1}}));
  EXPECT_EQ(back->States().GetCount(), 1);
  EXPECT_EQ(back->Values().GetValue(2), "feeder");
  EXPECT_EQ(back->Bounds(), (TMapCommBounds{1, 2, 29, 38}));
  // Writing the line again must give identical bytes, which also covers fields not checked one by
  // one.
  EXPECT_EQ(SectionBytes(*back), bytes);
}

TEST(CommLine, VersionOneSectionHasNoPatternMark) {
  CommWorld w;
  TMapComm* line = SampleLine(w);
  auto v2 = SectionBytes(*line);
  // Version 1: drop the pattern mark at offset 32, four bytes shorter.
  std::vector<uint8_t> v1(v2.begin(), v2.begin() + 32);
  // Skips bytes 32 to 35, the pattern mark, so the node count moves to 32.
  v1.insert(v1.end(), v2.begin() + 36, v2.end());
  v1[0] = 0x01;
  const uint32_t len = ReadU32(v2, 4) - 4;
  // The length is stored low byte first and has to shrink by the same 4 bytes, or the reader would
  // run past the end of the section.
  for (int i = 0; i < 4; ++i) v1[size_t(4 + i)] = uint8_t(len >> (8 * i));
  ASSERT_EQ(ReadU32(v1, 36), tags::CommNode) << "nodes start at offset 36";

  CommWorld v;
  AddRectMark(v.doc.MarkLibrary(), 10, 10);
  TMapComm* back = v.EnsureLevel(0).GetItem(v.Level(0).Add());
  io::File f(v1);
  EXPECT_EQ(back->ReadChunk(f, 0), int64_t(v1.size()));
  // The sample line had pattern mark 0, so -1 shows that the reader falls back to "none" when the
  // field is absent and does not take it from the bytes that follow.
  EXPECT_EQ(back->GetFillMarkIndex(), -1);
  EXPECT_EQ(back->GetNodeCount(), 2);
  EXPECT_EQ(back->Values().GetValue(2), "feeder");
  EXPECT_EQ(ReadU32(SectionBytes(*back), 0), tags::CommV2) << "written back as version 2";
}

TEST(CommLine, ReadingDropsTheOldNodesAndTheirIncomingLinks) {
  CommWorld w;
  TMapComm* a = AddLine(w.EnsureLevel(0), {{0, 0}, {50, 50}});
  TMapComm* b = AddLine(w.Level(0), {{50, 50}, {90, 0}});
  ASSERT_EQ(b->GetNode(0)->GetLinkCount(), 1);
  Bytes body;
  // The 32 bytes of fixed fields with a node count of 0, and nothing after them: no states and no
  // values.
  body.u32(0).u32(0).i32(1).u32(0).u8(0).u8(0).u8(0).u8(16).i32(-1).i32(-1).u32(0);
  const Bytes sec = Section(tags::CommV2, body);
  io::File f = sec.file();
  EXPECT_EQ(a->ReadChunk(f, 0), int64_t(sec.size()));
  EXPECT_EQ(a->GetNodeCount(), 0);
  // The link named node 1 of the line just read, which no longer exists.
  EXPECT_EQ(b->GetNode(0)->GetLinkCount(), 0);
  EXPECT_EQ(a->Values().GetCount(), 3) << "missing values filled";
}

TEST(CommLine, NodeCountLargerThanTheSection) {
  CommWorld w;
  Bytes body;
  // Claims over two thousand million nodes while one follows. Reading has to stop at the end of
  // the section, and reserving memory by this count would fail.
  body.u32(0).u32(0).i32(1).u32(0).u8(0).u8(0).u8(0).u8(16).i32(-1).i32(-1).u32(0x7FFFFFFF);
  const TMapCommNode node(4, 4, nullptr, nullptr, nullptr);
  const auto nodeBytes = SectionBytes(node);
  body.b.insert(body.b.end(), nodeBytes.begin(), nodeBytes.end());
  const Bytes sec = Section(tags::CommV2, body);
  TMapComm* line = w.EnsureLevel(0).GetItem(w.Level(0).Add());
  io::File f = sec.file();
  EXPECT_EQ(line->ReadChunk(f, 0), int64_t(sec.size()));
  // The node that was really there is kept, and the whole section still counts as consumed, so a
  // caller can go on with the next one. The wrong count is reported through the file's corruption
  // flag.
  EXPECT_EQ(line->GetNodeCount(), 1);
  EXPECT_TRUE(f.HasCorruption());
}

}  // namespace
