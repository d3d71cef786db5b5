// Saved switching states of a line: matching, saving, restoring, the section.
#include <gtest/gtest.h>

#include "model/file/Section.h"
#include "model/file/Tags.h"
#include "tests/support/Bytes.h"
#include "tests/support/CommFixtures.h"
#include "tests/support/MapFixtures.h"

namespace {

// A point-symbol line of three nodes with marks 0 and 1 in the library.
struct StatusWorld : CommWorld {
  TMapComm* line;
  StatusWorld() {
    AddRectMark(doc.MarkLibrary(), 10, 10);
    AddRectMark(doc.MarkLibrary(), 20, 20);
    line = AddLine(EnsureLevel(0), {{0, 0}, {10, 0}, {20, 0}});
    // A valid mark index makes the line a point symbol. It is set after the nodes are in place,
    // because adding a node empties the saved states and setting the index to -1 does too.
    line->SetMarkIndex(0);
  }
  TMapCommStatus& S() { return line->States(); }
  TMapCommNode& N(int i) { return *line->GetNode(i); }
  uint8_t F(int i) { return N(i).Flags(); }
};

TEST(CommStatus, FindCurrentComparesOnlySwitchingBits) {
  StatusWorld w;
  EXPECT_EQ(w.S().FindCurrent(), -1) << "no saved states";
  ASSERT_EQ(w.S().Save(false), 0);
  // XOR flips the bit whatever its value, and the same XOR at the end of the loop body restores
  // it, so the bits are tried one at a time against the same saved state.
  for (uint8_t noise : {commflag::Active, commflag::ByLine, commflag::ByLink, commflag::Created}) {
    w.N(1).SetFlags(w.F(1) ^ noise);
    EXPECT_EQ(w.S().FindCurrent(), 0) << int(noise);
    w.N(1).SetFlags(w.F(1) ^ noise);
  }
  w.line->SetMarkIndex(1);
  EXPECT_EQ(w.S().FindCurrent(), 0) << "the mark is not compared";
  // These three bits make up the mask 0x38. Flipping one of them on a single node is enough for
  // the whole line to match no state.
  for (uint8_t sw : {commflag::Source, commflag::Binds, commflag::Passes}) {
    w.N(2).SetFlags(w.F(2) ^ sw);
    EXPECT_EQ(w.S().FindCurrent(), -1) << int(sw);
    w.N(2).SetFlags(w.F(2) ^ sw);
  }
}

TEST(CommStatus, SaveUpdatesTheMarkOfAnEqualStateUnlessForced) {
  StatusWorld w;
  w.N(0).AddFlags(commflag::Source | commflag::Active);
  EXPECT_EQ(w.line->SaveState(), 0);
  w.line->SetMarkIndex(1);
  // The live flags go from 0x69 to 0x68. Active is not a switching bit, so the line still equals
  // state 0 and the unforced save returns that index, changing its mark to 1 without adding a
  // record.
  w.N(0).ClearFlags(commflag::Active);
  EXPECT_EQ(w.S().Save(false), 0);
  EXPECT_EQ(w.S().GetCount(), 1);
  EXPECT_EQ(w.S().GetMarkIndex(0), 1);
  EXPECT_EQ(w.S().GetState(0)->Words[0], 0x69u) << "stored words stay as saved";
  // Forcing skips the search for an equal state, so a second record is appended with the words as
  // they are now, 0x68 for node 0.
  EXPECT_EQ(w.S().Save(true), 1);
  EXPECT_EQ(w.S().GetCount(), 2);
  EXPECT_EQ(w.S().GetState(1)->Words, (std::vector<uint32_t>{0x68, 0x60, 0x60}));
}

TEST(CommStatus, RestoreCopiesSwitchingBitsAndTheMark) {
  StatusWorld w;
  w.N(0).SetFlags(0x78);  // source, binds, passes, created
  w.N(1).SetFlags(0x40);
  w.line->SaveState();
  w.N(0).SetFlags(0x41);
  w.N(1).SetFlags(0x67);
  w.line->SetMarkIndex(1);
  // Restoring replaces the bits under 0x38 and keeps the rest. Node 0 has 0x41 and takes 0x38 from
  // the saved 0x78, giving 0x79; node 1 has 0x67 and loses Passes because the saved 0x40 lacks it,
  // giving 0x47.
  w.line->SetStatus(0);
  EXPECT_EQ(w.line->GetMarkIndex(), 0);
  EXPECT_EQ(w.F(0), 0x79) << "other bits stay";
  EXPECT_EQ(w.F(1), 0x47);
  EXPECT_EQ(w.S().GetCount(), 1);
  // One state exists, so 5 and -1 are both out of range; the calls have to return without reading
  // a record.
  w.line->SetStatus(5);
  w.line->SetStatus(-1);
  EXPECT_EQ(w.S().GetMarkIndex(5), -1);
}

TEST(CommStatus, RestoringAStateWithoutValidMarkKeepsStatesAndTheMark) {
  StatusWorld w;
  w.line->SaveState();
  w.N(1).AddFlags(commflag::Source);
  w.S().Save(true);
  // The marks are gone from the library: restoring applies the switching bits,
  // keeps every state and leaves the line's mark as it is.
  w.doc.MarkLibrary().Delete(0);
  // The second mark slid down to index 0 when the first was deleted, so deleting index 0 twice
  // empties the library.
  w.doc.MarkLibrary().Delete(0);
  w.N(1).ClearFlags(commflag::Source);
  w.line->SetStatus(1);
  EXPECT_EQ(w.line->GetMarkIndex(), 0);
  EXPECT_EQ(w.S().GetCount(), 2);
  EXPECT_TRUE(w.line->GetNode(1)->Has(commflag::Source));
}

// Every state of a plain line has mark -1: restoring one switches the nodes.
TEST(CommStatus, RestoringAStateOfAPlainLine) {
  CommWorld w;
  TMapComm* line = AddLine(w.EnsureLevel(0), {{0, 0}, {10, 0}});
  line->GetNode(0)->AddFlags(commflag::Source);
  line->SaveState();
  line->GetNode(0)->ClearFlags(commflag::Source);
  line->GetNode(1)->AddFlags(commflag::Source);
  line->SaveState();
  ASSERT_EQ(line->States().GetCount(), 2);
  // State 0 has the source on node 0 and state 1 has it on node 1, so the restore must set a bit
  // on one node and clear it on the other.
  line->SetStatus(0);
  EXPECT_EQ(line->States().GetCount(), 2);
  EXPECT_EQ(line->GetMarkIndex(), -1);
  EXPECT_TRUE(line->GetNode(0)->Has(commflag::Source));
  EXPECT_FALSE(line->GetNode(1)->Has(commflag::Source));
  EXPECT_EQ(line->States().FindCurrent(), 0);
}

TEST(CommStatus, NodeEditsAndPlainLineDeleteStates) {
  StatusWorld w;
  w.line->SaveState();
  w.line->SetMarkIndex(1);
  EXPECT_EQ(w.S().GetCount(), 1) << "a valid mark keeps them";
  // A saved state holds one word per node, so after a change in the number of nodes the old
  // records no longer fit the line and the list is emptied.
  w.line->AddNode(30, 0);
  EXPECT_EQ(w.S().GetCount(), 0);
  w.line->SaveState();
  w.line->SetMarkIndex(-1);
  EXPECT_EQ(w.S().GetCount(), 0);
}

TEST(CommStatus, SectionLengthAndRoundTrip) {
  StatusWorld w;
  w.N(2).AddFlags(commflag::Source);
  w.line->SaveState();
  w.line->SetMarkIndex(1);
  w.N(2).ClearFlags(commflag::Source);
  w.line->SaveState();
  const auto bytes = SectionBytes(w.S());
  // The size is 8 bytes of header, 4 of count and two records of 16, each a mark followed by three
  // node words. The first record's mark is therefore at 12, its word for node 2 at 24, and the
  // second mark at 28.
  ASSERT_EQ(bytes.size(), 44u);
  EXPECT_EQ(ReadU32(bytes, 0), tags::CommStatus);
  EXPECT_EQ(ReadU32(bytes, 4), 36u);
  EXPECT_EQ(ReadU32(bytes, 8), 2u);
  EXPECT_EQ(ReadU32(bytes, 12), 0u);
  EXPECT_EQ(ReadU32(bytes, 24), 0x68u);
  EXPECT_EQ(ReadU32(bytes, 28), 1u);

  // The records carry no node count, so the reading object needs a line with the same three nodes
  // to know where a record ends.
  TMapCommStatus back(w.line);
  io::File f(bytes);
  EXPECT_EQ(back.ReadChunk(f, 0), 44);
  ASSERT_EQ(back.GetCount(), 2);
  EXPECT_EQ(back.GetMarkIndex(1), 1);
  EXPECT_EQ(back.GetState(0)->Words, w.S().GetState(0)->Words);
}

TEST(CommStatus, RecordsThatDoNotFitAreDropped) {
  StatusWorld w;  // three nodes: records of 16 bytes
  Bytes body;
  // The count claims 1000 records, but after the first full one 8 bytes remain, half a record.
  // That tail is dropped and the file is marked corrupt.
  body.u32(1000).i32(1).u32(0x68).u32(0x60).u32(0x60).i32(0).u32(0x60);
  const Bytes sec = Section(tags::CommStatus, body);
  io::File f = sec.file();
  EXPECT_EQ(w.S().ReadChunk(f, 0), int64_t(sec.size()));
  ASSERT_EQ(w.S().GetCount(), 1);
  EXPECT_EQ(w.S().GetMarkIndex(0), 1);
  EXPECT_TRUE(f.HasCorruption());

  // Another tag empties the list and reads nothing.
  const Bytes other = Section(tags::CommNode, Bytes().u32(1));
  io::File g = other.file();
  EXPECT_EQ(w.S().ReadChunk(g, 0), 12);
  EXPECT_EQ(w.S().GetCount(), 0);
}

}  // namespace
