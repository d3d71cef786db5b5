// Drawing and hit-testing lines, asserted on the recording backend.
#include <gtest/gtest.h>

#include "platform/gdi/Recording.h"
#include "tests/support/CommFixtures.h"
#include "tests/support/MapFixtures.h"

namespace {

struct Rec {
  std::shared_ptr<gdi::Recording> log = std::make_shared<gdi::Recording>();
  // Built from log, so log has to stay declared above it: members are initialised in declaration
  // order.
  gdi::DC dc = gdi::CreateRecordingDC(log);
  std::vector<const gdi::Record*> Find(const char* op) const { return log->Find(op); }
};

TEST(CommDraw, PlainLinePenAndPoints) {
  CommWorld w;
  TMapComm* line = AddLine(w.EnsureLevel(0), {{10, 20}, {110, 20}, {110, 220}});
  line->SetWidth(7);
  line->Color = 0x00112233;
  Rec r;
  const gdi::Pen penBefore = r.dc.GetCurrentPen();
  const gdi::Brush brushBefore = r.dc.GetCurrentBrush();
  // Offset (10, 20) is in map units and 50 is a percentage, so a node lands at (node - offset) x
  // 0.5. Node (110, 220) becomes (50, 100).
  line->Draw(r.dc, 10, 20, 500, 500, 50.0f);
  auto polys = r.Find("Polyline");
  ASSERT_EQ(polys.size(), 1u);
  EXPECT_EQ(polys[0]->points, (std::vector<gdi::POINT>{{0, 0}, {50, 0}, {50, 100}}));
  EXPECT_EQ(polys[0]->state.pen.width(), 3) << "trunc(7 x 0.5)";
  EXPECT_EQ(polys[0]->state.pen.color(), 0x00112233u);
  EXPECT_TRUE(r.Find("Ellipse").empty()) << "no sources, no unbound binding nodes";
  // Draw selects its own pen and brush into the caller's DC and has to put the former ones back,
  // or later drawing would inherit them.
  EXPECT_EQ(r.dc.GetCurrentPen(), penBefore);
  EXPECT_EQ(r.dc.GetCurrentBrush(), brushBefore);
}

TEST(CommDraw, NothingForTooFewNodesOrNoScale) {
  CommWorld w;
  TMapComm* one = AddLine(w.EnsureLevel(0), {{10, 20}});
  // The caption gives the one-node line something else it could draw, so the empty log shows that
  // the text is skipped together with the line.
  one->Values().SetValue(2, "caption");
  TMapComm* two = AddLine(w.Level(0), {{0, 0}, {100, 0}});
  Rec r;
  one->Draw(r.dc, 0, 0, 500, 500, 100.0f);
  // NaN compares false with everything, so a plain "scale <= 0" check would let it through.
  for (float s : {0.0f, -100.0f, std::numeric_limits<float>::quiet_NaN()}) two->Draw(r.dc, 0, 0, 500, 500, s);
  EXPECT_TRUE(r.log->Draws().empty());
}

TEST(CommDraw, Culling) {
  CommWorld w;
  TMapComm* line = AddLine(w.EnsureLevel(0), {{0, 0}, {100, 50}});
  // The line's box is 0..100 by 0..50, and a box that just touches the view still counts as
  // visible. Offset 100 puts the right end on pixel 0 and is drawn, 101 is not; offset -200 puts
  // the left end on pixel 200, one past the last column, and is still drawn.
  struct Case {
    int32_t ox, oy;
    bool drawn;
  };
  // View 200 x 100 pixels at scale 100.
  for (const Case& c : {Case{101, 0, false}, Case{100, 0, true}, Case{0, 51, false}, Case{0, 50, true},
                        Case{-201, 0, false}, Case{-200, 0, true}, Case{0, -101, false}, Case{0, -100, true}}) {
    Rec r;
    line->Draw(r.dc, c.ox, c.oy, 200, 100, 100.0f);
    EXPECT_EQ(!r.Find("Polyline").empty(), c.drawn) << c.ox << "," << c.oy;
  }
}

TEST(CommDraw, PatternMarkThreshold) {
  CommWorld w;
  AddRectMark(w.doc.MarkLibrary(), 10, 8);
  TMapComm* line = AddLine(w.EnsureLevel(0), {{0, 0}, {200, 0}});
  line->SetFillMarkIndex(0);
  {
    Rec r;
    // The mark is 10 wide, and 10 x 0.5 = 5 would pass the threshold of 4. The plain polyline
    // shows that the height of 8 holds the pattern back here.
    line->Draw(r.dc, 0, 0, 300, 100, 50.0f);
    EXPECT_EQ(r.Find("Polyline").size(), 1u) << "8 x 0.5 = 4 is not above 4";
  }
  Rec r;
  line->Draw(r.dc, 0, 0, 300, 100, 100.0f);
  EXPECT_TRUE(r.Find("Polyline").empty());
  EXPECT_FALSE(r.Find("Rectangle").empty()) << "copies of the mark";
  auto clips = r.log->Find("SelectClipRgn");
  ASSERT_FALSE(clips.empty());
  ASSERT_TRUE(r.dc.GetClipRgn());
  // Drawing the pattern changes the clip, and the DC is left clipped to the whole view. A narrower
  // clip left behind would cut whatever is drawn next.
  EXPECT_EQ(r.dc.GetClipRgn()->Bounds(), (gdi::RECT{0, 0, 300, 100}));
}

TEST(CommDraw, MarkersInEditModeZero) {
  CommWorld w;
  TMapComm* line = AddLine(w.EnsureLevel(0), {{0, 0}, {10, 0}, {20, 0}, {30, 0}, {40, 0}});
  line->GetNode(0)->AddFlags(commflag::Source | commflag::Active);
  line->GetNode(1)->AddFlags(commflag::Source);
  line->GetNode(2)->AddFlags(commflag::Binds | commflag::Active);
  line->GetNode(3)->AddFlags(commflag::Binds);
  line->GetNode(4)->AddFlags(commflag::Binds | commflag::Active);
  line->GetNode(4)->Binding() = {0, 0};  // bound: no marker
  line->Color = 0x00ABCDEF;
  Rec r;
  line->Draw(r.dc, 0, 0, 500, 500, 100.0f);
  auto e = r.Find("Ellipse");
  ASSERT_EQ(e.size(), 4u);
  // Sources use the low byte and binding nodes the middle byte; the value is 0xFF when Active is
  // set and 0x5F when it is not. Node 4 has no entry because its binding is filled in.
  const uint32_t brushes[] = {0x0000FF, 0x00005F, 0x00FF00, 0x005F00};
  for (size_t i = 0; i < 4; ++i) {
    EXPECT_EQ(e[i]->points[0], (gdi::POINT{int32_t(i) * 10 - 5, -5}));
    EXPECT_EQ(e[i]->points[1], (gdi::POINT{int32_t(i) * 10 + 5, 5}));
    EXPECT_EQ(e[i]->state.brush.color(), brushes[i]);
    EXPECT_EQ(e[i]->state.pen.color(), 0x00ABCDEFu);
  }
}

TEST(CommDraw, MarkersInEditModeAndPointSymbols) {
  CommWorld w;
  AddRectMark(w.doc.MarkLibrary(), 20, 20);
  TMapComms& level = w.EnsureLevel(0);
  TMapComm* symbol = level.GetItem(level.Add());
  symbol->SetMarkIndex(0);
  symbol->AddNode(100, 100);
  symbol->AddNode(110, 100);
  symbol->AddNode(120, 100);
  // The link names a level that does not exist. Its presence alone is enough to give node 1 a
  // different marker colour from node 2, which has no link.
  symbol->GetNode(1)->AddLink(5, 5, 5, 0);
  // Flags the anchor as a source, which would earn a marker on a plain line; here node 0 must stay
  // unmarked in both modes.
  symbol->GetNode(0)->AddFlags(commflag::Source);
  {
    Rec r;
    symbol->Draw(r.dc, 0, 0, 500, 500, 100.0f);
    EXPECT_TRUE(r.Find("Ellipse").empty()) << "edit mode 0: no markers on a point symbol";
    EXPECT_FALSE(r.Find("Rectangle").empty()) << "the symbol";
  }
  symbol->EditMode = 1;
  Rec r;
  symbol->Draw(r.dc, 0, 0, 500, 500, 100.0f);
  auto e = r.Find("Ellipse");
  ASSERT_EQ(e.size(), 2u) << "from node 1";
  // Edit markers reach 3 pixels each way from the node, against 5 for the source and binding
  // markers: 110 - 3 = 107.
  EXPECT_EQ(e[0]->points[0], (gdi::POINT{107, 97}));
  EXPECT_EQ(e[0]->state.brush.color(), 0x00FF00u);
  EXPECT_EQ(e[0]->state.pen.color(), 0x00FF00u);
  EXPECT_EQ(e[1]->state.brush.color(), 0xFF00FFu);
}

TEST(CommDraw, MissingPointSymbolDrawsNoBody) {
  CommWorld w;
  AddRectMark(w.doc.MarkLibrary(), 20, 20);
  TMapComm* symbol = AddLine(w.EnsureLevel(0), {{100, 100}});
  symbol->SetMarkIndex(0);
  // The mark has to exist while it is assigned, since SetMarkIndex refuses indexes outside the
  // library. Deleting it afterwards leaves a symbol with no figures to draw or hit.
  w.doc.MarkLibrary().Delete(0);
  Rec r;
  symbol->Draw(r.dc, 0, 0, 500, 500, 100.0f);
  EXPECT_TRUE(r.log->Draws().empty());
  EXPECT_FALSE(symbol->HitTest(100, 100));
}

struct CaptionCase {
  const char* name;
  std::vector<std::pair<int32_t, int32_t>> nodes;
  // In these cases the low two bits place the text along the segment (0 centred, 1 left end, 2
  // right end) and the next two across it (1 above, 2 below, 3 on the line). So 0x09 is left end
  // and below.
  uint8_t align;
  gdi::POINT at;
  // Tenths of a degree counter-clockwise, so 900 is text that reads upwards.
  int escapement;
};

TEST(CommDraw, CaptionPlacement) {
  const CaptionCase cases[] = {
      {"centred above a horizontal segment", {{0, 100}, {200, 100}}, 0x00, {75, 90}, 0},
      {"right to left starts at the left end", {{200, 100}, {0, 100}}, 0x00, {75, 90}, 0},
      {"right end", {{0, 100}, {200, 100}}, 0x02, {150, 90}, 0},
      {"left end, no offset", {{0, 100}, {200, 100}}, 0x0D, {0, 100}, 0},
      {"above: size + half + 2", {{0, 100}, {200, 100}}, 0x05, {0, 81}, 0},
      {"below: half", {{0, 100}, {200, 100}}, 0x09, {0, 101}, 0},
      {"vertical segment starts at the later node", {{50, 0}, {50, 200}}, 0x0D, {50, 200}, 900},
  };
  for (const auto& c : cases) {
    CommWorld w;
    TMapComm* line = AddLine(w.EnsureLevel(0), {});
    for (auto [x, y] : c.nodes) line->AddNode(x, y);
    line->SetWidth(3);
    line->GetCaptionInfo().Align = c.align;
    line->GetCaptionInfo().Color = 0x00445566;
    line->Values().SetValue(2, "Main");
    Rec r;
    // A fixed text size keeps the expected positions independent of fonts. Centred text starts at
    // (200 - 50) / 2 = 75 and right-aligned text at 200 - 50 = 150. With width 3 the half width is
    // 1, so "above" gives 100 - 16 - 1 - 2 = 81.
    r.log->textExtent = [](const gdi::Font&, std::string_view) { return gdi::SIZE{50, 16}; };
    line->Draw(r.dc, 0, 0, 500, 500, 100.0f);
    auto t = r.Find("TextOutA");
    ASSERT_EQ(t.size(), 1u) << c.name;
    EXPECT_EQ(t[0]->points[0], c.at) << c.name;
    EXPECT_EQ(t[0]->text, "Main");
    EXPECT_EQ(t[0]->state.font.escapement, c.escapement) << c.name;
    EXPECT_EQ(t[0]->state.textColor, 0x00445566u);
    EXPECT_EQ(t[0]->state.bkMode, gdi::TRANSPARENT);
    EXPECT_EQ(r.dc.GetBkMode(), gdi::OPAQUE) << "restored";
  }
}

TEST(CommDraw, NoCaptionPastTheLastSegmentOrOnAZeroBaseline) {
  CommWorld w;
  TMapComm* line = AddLine(w.EnsureLevel(0), {{0, 0}, {100, 0}});
  line->Values().SetValue(2, "x");
  // The caption's node is the first node of its segment. Node 1 is the last node here, so no
  // segment starts at it.
  line->GetCaptionInfo().Node = 1;
  Rec r;
  line->Draw(r.dc, 0, 0, 500, 500, 100.0f);
  EXPECT_TRUE(r.Find("TextOutA").empty());
  EXPECT_EQ(r.Find("Polyline").size(), 1u) << "the rest is drawn";
  line->GetCaptionInfo().Node = 0;
  Rec tiny;
  line->Draw(tiny.dc, 0, 0, 500, 500, 0.5f);  // 100 x 0.005 = 0 pixels
  EXPECT_TRUE(tiny.Find("TextOutA").empty());
}

TEST(CommHit, BandHalfWidth) {
  struct Case {
    uint8_t width;
    int32_t y;
    bool hit;
  };
  // Segment (0, 0)-(100, 0) plus a vertical one so the bounds have height.
  for (const Case& c : {Case{0, 2, true}, Case{7, 2, true}, Case{7, 3, false}, Case{8, 3, true},
                        Case{8, 4, false}, Case{10, 4, true}, Case{10, 5, false}}) {
    CommWorld w;
    TMapComm* line = AddLine(w.EnsureLevel(0), {{0, 0}, {100, 0}, {100, 100}});
    line->SetWidth(c.width);
    EXPECT_EQ(line->HitTest(50, c.y), c.hit) << int(c.width) << " at y " << c.y;
  }
}

TEST(CommHit, WorkedPointsAndFlatLines) {
  CommWorld w;
  TMapComm* bent = AddLine(w.EnsureLevel(0), {{0, 0}, {100, 0}, {100, 100}});
  bent->SetWidth(2);
  EXPECT_TRUE(bent->HitTest(50, 2));
  EXPECT_TRUE(bent->HitTest(98, 50));
  EXPECT_FALSE(bent->HitTest(50, 4));
  EXPECT_FALSE(bent->HitTest(50, 50));

  TMapComm* flat = AddLine(w.Level(0), {{0, 0}, {100, 0}});
  // A band of width 200 would reach y 1 easily. The miss below shows that the bounds are checked
  // as well as the band.
  flat->SetWidth(200);
  EXPECT_TRUE(flat->HitTest(0, 0));
  EXPECT_TRUE(flat->HitTest(99, 0));  // the band's right edge is outside, as with every region
  EXPECT_FALSE(flat->HitTest(50, 1)) << "bounds of height 0";
  EXPECT_FALSE(flat->HitTest(101, 0));

  TMapComm* empty = AddLine(w.Level(0), {});
  EXPECT_FALSE(empty->HitTest(0, 0));
  TMapComm* same = AddLine(w.Level(0), {{5, 5}});
  // A node inserted on top of its neighbour is removed again, so it goes in at (6, 6) and is then
  // moved onto node 0.
  same->InsertNode(1, 6, 6);
  same->GetNode(1)->SetX(5);  // a direct move: two equal nodes
  same->GetNode(1)->SetY(5);
  same->UpdateBounds();
  EXPECT_FALSE(same->HitTest(5, 5)) << "a zero-length segment adds no band";
}

TEST(CommHit, ALineIsDrawnAndHitWhereItsMovedNodeNowIs) {
  CommWorld w;
  TMapComms& level = w.EnsureLevel(0);
  TMapComm* line = AddLine(level, {{0, 0}, {100, 0}});
  ASSERT_EQ(level.HitTest(50, 0), line);  // the level's index is made by this first question
  // The node is moved directly, with no UpdateBounds call, so both the line's box and the level's
  // index have to notice the change by themselves.
  line->GetNode(1)->SetX(300);
  line->GetNode(1)->SetY(40);
  EXPECT_EQ(line->Bounds(), (TMapCommBounds{0, 0, 300, 40}));
  // On the line from (0, 0) to (300, 40), x 225 gives y 225 x 40 / 300 = 30, far outside the old
  // box.
  EXPECT_TRUE(line->HitTest(225, 30));
  EXPECT_EQ(level.HitTest(225, 30), line);
  {
    Rec r;
    line->Draw(r.dc, 200, 0, 100, 100, 100.0f);  // only the moved end is in view
    EXPECT_FALSE(r.Find("Polyline").empty());
  }
  // Moved back, the box shrinks with it.
  line->GetNode(1)->SetX(100);
  line->GetNode(1)->SetY(0);
  EXPECT_EQ(line->Bounds(), (TMapCommBounds{0, 0, 100, 0}));
  EXPECT_EQ(level.HitTest(225, 30), nullptr);
  EXPECT_EQ(level.HitTest(50, 0), line);
}

TEST(CommHit, PointSymbolHitsOnlyItsFigures) {
  CommWorld w;
  TMapMark* m = w.doc.MarkLibrary().GetItem(w.doc.MarkLibrary().Add());
  // The two 10 x 10 figures sit at opposite corners of a 30 x 30 box, which leaves a gap around
  // (15, 15) that belongs to the bounds but to neither figure.
  m->AddFigure(ftRectangle, 0, 0, 10, 10, 0, 0, 0, 0, 0, 0xFF, 1);
  m->AddFigure(ftRectangle, 20, 20, 30, 30, 0, 0, 0, 0, 0, 0xFF, 1);
  TMapComm* symbol = AddLine(w.EnsureLevel(0), {{100, 100}});
  symbol->SetMarkIndex(0);
  EXPECT_TRUE(symbol->HitTest(105, 105));
  EXPECT_TRUE(symbol->HitTest(125, 125));
  EXPECT_FALSE(symbol->HitTest(115, 115)) << "inside the bounds, between the figures";
  EXPECT_FALSE(symbol->HitTest(99, 105));
}

}  // namespace
