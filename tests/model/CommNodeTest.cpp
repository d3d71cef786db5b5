// Network nodes: defaults, link re-indexing primitives, binding to the object
// under the node, and the node section.
#include <gtest/gtest.h>

#include "model/comms/Comm.h"
#include "model/comms/CommNode.h"
#include "model/file/Section.h"
#include "model/file/Tags.h"
#include "tests/support/Bytes.h"
#include "tests/support/CommFixtures.h"
#include "tests/support/MapFixtures.h"

namespace {

using Links = std::vector<TMapCommLink>;

TEST(CommNode, NewNodeDefaults) {
  TMapCommNode n(3, -4, nullptr, nullptr, nullptr);
  EXPECT_EQ(n.X(), 3);
  EXPECT_EQ(n.Y(), -4);
  // 0x60 is Passes (0x20) together with Created (0x40), so a new node passes supply on but is
  // neither a source nor bound to an object.
  EXPECT_EQ(n.Flags(), 0x60);
  EXPECT_EQ(n.FlagsWord(), 0x60u);
  EXPECT_EQ(n.Binding(), (TMapCommBinding{-1, -1}));
  EXPECT_EQ(n.ActiveColor(), 0xFFFFFFu);
  EXPECT_EQ(n.PassiveColor(), 0u);
  EXPECT_EQ(n.Spare, 0);
  EXPECT_EQ(n.GetLinkCount(), 0);
  EXPECT_EQ(n.GetLink(0), nullptr);
  EXPECT_EQ(n.GetBoundObject(), nullptr);
}

TEST(CommNode, LinkListOperations) {
  TMapCommNode n(0, 0, nullptr, nullptr, nullptr);
  n.AddLink(1, 2, 3, 0);
  n.AddLink(4, 5, 6, 2);
  EXPECT_EQ(*n.GetLink(1), (TMapCommLink{4, 5, 6, 2}));
  // An index equal to the count or below zero gives null here, and DeleteLink with such an index
  // leaves the list as it is.
  EXPECT_EQ(n.GetLink(2), nullptr);
  EXPECT_EQ(n.GetLink(-1), nullptr);
  n.DeleteLink(5);
  n.DeleteLink(-1);
  EXPECT_EQ(n.GetLinkCount(), 2);
  n.DeleteLink(0);
  EXPECT_EQ(LinksOf(n), (Links{{4, 5, 6, 2}}));
}

// The op is a plain function pointer, so the lambdas in the table must not capture anything. Links
// are written as level, line, node, type, and the before and after lists are compared in order.
struct PrimitiveCase {
  const char* name;
  Links before;
  void (*op)(TMapCommNode&);
  Links after;
};

TEST(CommNode, ReindexingPrimitives) {
  const PrimitiveCase cases[] = {
      {"adjacent matches all go",
       {{0, 1, 2, 0}, {0, 1, 2, 0}, {0, 1, 3, 0}},
       [](TMapCommNode& n) { n.RemoveLinksToNode(0, 1, 2); },
       {{0, 1, 3, 0}}},
      {"node shift down from 2",
       {{0, 1, 1, 0}, {0, 1, 2, 0}, {0, 1, 3, 0}, {0, 2, 3, 0}, {1, 1, 3, 0}},
       [](TMapCommNode& n) { n.ShiftNodeLinks(0, 1, 2, -1); },
       {{0, 1, 1, 0}, {0, 1, 1, 0}, {0, 1, 2, 0}, {0, 2, 3, 0}, {1, 1, 3, 0}}},
      {"remove line",
       {{0, 1, 0, 0}, {1, 1, 0, 0}, {0, 2, 0, 1}, {0, 1, 5, 2}},
       [](TMapCommNode& n) { n.RemoveLinksToLine(0, 1); },
       {{1, 1, 0, 0}, {0, 2, 0, 1}}},
      {"remove level",
       {{2, 0, 0, 0}, {2, 1, 1, 0}, {1, 0, 0, 0}},
       [](TMapCommNode& n) { n.RemoveLinksToLevel(2); },
       {{1, 0, 0, 0}}},
      {"line shift up from 1",
       {{0, 0, 0, 0}, {0, 1, 0, 0}, {0, 4, 0, 0}, {1, 1, 0, 0}},
       [](TMapCommNode& n) { n.ShiftLineLinks(0, 1, +1); },
       {{0, 0, 0, 0}, {0, 2, 0, 0}, {0, 5, 0, 0}, {1, 1, 0, 0}}},
      {"level shift up from 1",
       {{0, 0, 0, 0}, {1, 1, 0, 0}, {3, 0, 0, 2}},
       [](TMapCommNode& n) { n.ShiftLevelLinks(1, +1); },
       {{0, 0, 0, 0}, {2, 1, 0, 0}, {4, 0, 0, 2}}},
      {"file indexes at the top saturate",
       {{INT32_MAX, 0, 0, 0}, {0, INT32_MAX, 0, 0}},
       [](TMapCommNode& n) {
         // Each call reaches one of the two links: the first has level INT32_MAX, which is at or
         // above 1, and the second is on level 0 with line INT32_MAX. Adding one would overflow a
         // signed int, so the index has to stay at the top value.
         n.ShiftLevelLinks(1, +1);
         n.ShiftLineLinks(0, 0, +1);
       },
       {{INT32_MAX, 0, 0, 0}, {0, INT32_MAX, 0, 0}}},
  };
  for (const auto& c : cases) {
    TMapCommNode n(0, 0, nullptr, nullptr, nullptr);
    for (const auto& l : c.before) n.AddLink(l.Level, l.Line, l.Node, l.Type);
    c.op(n);
    EXPECT_EQ(LinksOf(n), c.after) << c.name;
  }
}

// A node of a page with one layer holding a square at (0, 0)-(100, 100) and
// another square at (200, 0)-(300, 100).
struct BindingWorld : CommWorld {
  TMapObjects* layer;
  TMapComm* line;
  BindingWorld() {
    // This is layer 0, and the squares become its objects 0 and 1 in the order added. The bindings
    // {0, 0} and {0, 2} used by the tests depend on that order.
    layer = page.GetLayer(page.AddLayer());
    AddSquare(*layer, 0, 0, 100);
    AddSquare(*layer, 200, 0, 100);
    line = EnsureLevel(0).GetItem(Level(0).Add());
    line->AddNode(50, 50);
  }
  TMapCommNode& Node() { return *line->GetNode(0); }
};

TEST(CommNode, FindBoundObjectNeedsBitAndPage) {
  BindingWorld w;
  TMapCommNode& n = w.Node();
  // The node at (50, 50) already lies inside object 0, so the missing Binds bit is the one thing
  // that keeps the lookup from finding it.
  n.FindBoundObject();
  EXPECT_EQ(n.Binding(), (TMapCommBinding{-1, -1})) << "bit 0x10 clear";
  n.AddFlags(commflag::Binds);
  n.FindBoundObject();
  EXPECT_EQ(n.Binding(), (TMapCommBinding{0, 0}));
  EXPECT_EQ(n.GetBoundObject(), w.layer->GetItem(0));

  TMapCommNode library(50, 50, nullptr, nullptr, nullptr);
  library.AddFlags(commflag::Binds);
  library.FindBoundObject();
  EXPECT_EQ(library.Binding(), (TMapCommBinding{-1, -1})) << "no page";
  // The binding is written by hand here, which shows that resolving it also needs a page and does
  // not merely rely on the search having failed.
  library.Binding() = {0, 0};
  EXPECT_EQ(library.GetBoundObject(), nullptr);
}

TEST(CommNode, TopmostLayerWinsHiddenOrNot) {
  BindingWorld w;
  TMapObjects* top = w.page.GetLayer(w.page.AddLayer());
  top->Visible = 0;
  // This square spans (40, 40)-(60, 60), so the node at (50, 50) is inside it and inside object 0
  // of layer 0. The expected {1, 0} means the higher layer is preferred even with Visible set to
  // 0.
  AddSquare(*top, 40, 40, 20);
  w.Node().AddFlags(commflag::Binds);
  w.Node().FindBoundObject();
  EXPECT_EQ(w.Node().Binding(), (TMapCommBinding{1, 0}));
}

TEST(CommNode, MovesKeepOrDropTheBinding) {
  struct Case {
    const char* name;
    TMapCommBinding start;
    int32_t x, y;
    TMapCommBinding after;
  };
  // Squares cover x from 0 to 100 and from 200 to 300, so x = 150 is in the gap and x = 250 is
  // inside object 1. A move can drop a binding but never makes one in these cases: landing on
  // object 1 still gives {-1, -1}, and a new binding takes a call to FindBoundObject.
  const Case cases[] = {
      {"within its object", {0, 0}, 80, 20, {0, 0}},
      {"off it", {0, 0}, 150, 50, {-1, -1}},
      {"onto another object", {0, 0}, 250, 50, {-1, -1}},
      {"unbound onto an object", {-1, -1}, 250, 50, {-1, -1}},
  };
  for (const auto& c : cases) {
    BindingWorld w;
    TMapCommNode& n = w.Node();
    n.AddFlags(commflag::Binds);
    n.Binding() = c.start;
    // The setters run one after the other, so the node passes through (x, 50) first. In the first
    // case that is (80, 50), still inside object 0, and the binding survives both steps.
    n.SetX(c.x);
    n.SetY(c.y);
    EXPECT_EQ(n.Binding(), c.after) << c.name;
  }
}

TEST(CommNode, BoundObjectLookupNamesNothing) {
  BindingWorld w;
  TMapCommNode& n = w.Node();
  // Layer 0 holds two objects, so object 2 is one past the end, and layer 1 does not exist. The
  // negative and extreme pairs check that both halves are range-tested before use.
  for (TMapCommBinding b : {TMapCommBinding{0, 2}, TMapCommBinding{1, 0}, TMapCommBinding{-1, 0},
                            TMapCommBinding{0, -1}, TMapCommBinding{INT32_MIN, INT32_MAX}}) {
    n.Binding() = b;
    EXPECT_EQ(n.GetBoundObject(), nullptr);
  }
}

TEST(CommNode, SectionWithTwoLinksIsExact) {
  TMapCommNode n(-5, 7, nullptr, nullptr, nullptr);
  // The word is wider than the flag byte: Flags() gives the low byte 0x39, while the upper bits
  // 0xABCD0000 have to survive writing and reading unchanged.
  n.SetFlagsWord(0xABCD0039);
  n.Binding() = {2, 3};
  n.Spare = 99;
  n.SetActiveColor(0x01020304);
  n.SetPassiveColor(0x05060708);
  n.AddLink(1, 2, 3, 0);
  n.AddLink(4, 5, 6, 2);
  const auto bytes = SectionBytes(n);
  Bytes expect;
  expect.section(tags::CommNode, Bytes()
                                     .i32(-5)
                                     .i32(7)
                                     .u32(0xABCD0039)
                                     .i32(2)
                                     .i32(3)
                                     .i32(99)
                                     .u32(0x01020304)
                                     .u32(0x05060708)
                                     .u32(2)
                                     .i32(1).i32(2).i32(3).i32(0)
                                     .i32(4).i32(5).i32(6).i32(2));
  EXPECT_EQ(bytes, expect.b);
  // The length leaves out the 8-byte header: nine 32-bit fields make 36 bytes and two links of 16
  // bytes make 32, together 68. ReadChunk then returns 76, the offset just past the section.
  EXPECT_EQ(ReadU32(bytes, 4), 68u);

  TMapCommNode back(0, 0, nullptr, nullptr, nullptr);
  // This link must be gone after reading, since the section's links replace the list instead of
  // being appended to it.
  back.AddLink(9, 9, 9, 9);
  io::File f(bytes);
  EXPECT_EQ(back.ReadChunk(f, 0), 76);
  EXPECT_EQ(back.X(), -5);
  EXPECT_EQ(back.Y(), 7);
  EXPECT_EQ(back.FlagsWord(), 0xABCD0039u);
  EXPECT_EQ(back.Flags(), 0x39);
  EXPECT_EQ(back.Binding(), (TMapCommBinding{2, 3}));
  EXPECT_EQ(back.Spare, 99);
  EXPECT_EQ(back.ActiveColor(), 0x01020304u);
  EXPECT_EQ(back.PassiveColor(), 0x05060708u);
  EXPECT_EQ(LinksOf(back), LinksOf(n));
}

TEST(CommNode, LinkCountBeyondTheSectionReadsWhatIsThere) {
  Bytes body;
  // The last field claims 0xFFFFFFFF links, but 24 bytes follow: one link of 16 bytes and 8 bytes
  // of another. The reader has to stop at the section's end, keep the whole link, drop the partial
  // one and mark the file as corrupt.
  body.i32(1).i32(2).u32(0x60).i32(-1).i32(-1).i32(0).u32(0).u32(0).u32(0xFFFFFFFF);
  body.i32(7).i32(8).i32(9).i32(0).i32(1).i32(1);  // one link and a partial one
  const Bytes sec = Section(tags::CommNode, body);
  TMapCommNode n(0, 0, nullptr, nullptr, nullptr);
  io::File f = sec.file();
  EXPECT_EQ(n.ReadChunk(f, 0), int64_t(sec.size()));
  EXPECT_EQ(LinksOf(n), (Links{{7, 8, 9, 0}}));
  EXPECT_TRUE(f.HasCorruption());
}

TEST(CommNode, OtherTagIsPassedOverAndKeepsTheNode) {
  const Bytes sec = Section(tags::CommNode + 1, Bytes().i32(1).i32(2));
  TMapCommNode n(5, 6, nullptr, nullptr, nullptr);
  n.AddLink(1, 1, 1, 0);
  io::File f = sec.file();
  // The 8-byte header plus the 8-byte body give 16, so the caller can go on with the next section
  // although nothing was taken from this one.
  EXPECT_EQ(n.ReadChunk(f, 0), 16);
  EXPECT_EQ(n.X(), 5);
  EXPECT_EQ(n.GetLinkCount(), 1);
}

}  // namespace
