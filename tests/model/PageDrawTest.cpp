// Painting a page on the recording backend: the order of the parts, the grid
// with its labels, the compass rose, the selection frame and the drawn lists.
#include <gtest/gtest.h>

#include <QImage>

#include "model/comms/Comm.h"
#include "model/comms/CommLevels.h"
#include "model/comms/Comms.h"
#include "model/draw/DrawSwitches.h"
#include "model/objects/MapObjects.h"
#include "model/pages/Page.h"
#include "platform/gdi/Raster.h"
#include "tests/support/PageFixtures.h"

namespace {

using gdi::Record;

struct Painted {
  std::shared_ptr<RecordingWindow> window = std::make_shared<RecordingWindow>();
  TMapPage page{nullptr};
  Painted(int32_t width, int32_t height, int32_t top = 0, int32_t left = 0) {
    page.SetWindow(window, top, left, width, height);
  }
  const std::vector<Record>& Paint() {
    window->log->Clear();
    page.Draw();
    return window->log->records;
  }
  // Draws on the memory context with the given op and pen style.
  std::vector<const Record*> Drawn(const char* op, int penStyle = -1) const {
    std::vector<const Record*> out;
    for (const Record& r : window->log->records)
      if (r.dc != 0 && r.op == op && (penStyle < 0 || r.state.pen.style() == penStyle)) out.push_back(&r);
    return out;
  }
  std::vector<int32_t> GridX() const {
    std::vector<int32_t> xs;
    for (const Record* r : Drawn("LineTo", gdi::PS_DOT))
      if (r->points[0].x == r->points[1].x) xs.push_back(r->points[0].x);
    return xs;
  }
};

class PageDraw : public ::testing::Test {
 protected:
  void SetUp() override { SetCompassShown(true); }
  void TearDown() override { SetCompassShown(true); }
};

TEST_F(PageDraw, PartsInOrderThenOneBlockTransfer) {
  Painted p(300, 200, 7, 9);
  FillRectLayers(p.page, 1, 1);
  TMapComms* level = p.page.CommLevels()->GetItem(p.page.CommLevels()->Add());
  TMapComm* line = level->GetItem(level->Add());
  line->AddNode(50, 50);
  line->AddNode(150, 60);
  p.page.SelX1 = 5, p.page.SelY1 = 5, p.page.SelX2 = 40, p.page.SelY2 = 45;
  const auto& recs = p.Paint();

  // Everything but the final transfer goes to the memory context.
  std::vector<std::string> phases;
  for (const Record& r : recs) {
    if (!r.draws) continue;
    std::string phase;
    if (r.dc == 0)
      phase = "blit";
    else if (r.op == "FillRect")
      phase = "background";
    else if (r.op == "Polygon")
      phase = "object";
    else if (r.state.pen.style() == gdi::PS_DASH)
      phase = "selection";
    else if (r.state.pen.style() == gdi::PS_DOT)
      phase = "grid";
    else if (r.op == "Polyline" && r.state.pen.color() == 0x0000FF && r.points.size() >= 4 &&
             r.points[0].x >= 300 - 52)
      phase = "compass";
    else
      phase = "line";
    if (phases.empty() || phases.back() != phase) phases.push_back(phase);
  }
  EXPECT_EQ(phases, (std::vector<std::string>{"background", "object", "line", "selection", "grid", "compass", "blit"}));

  auto blits = p.window->log->Find("StretchBlt");
  ASSERT_EQ(blits.size(), 1u);
  EXPECT_EQ(blits[0]->dc, 0);
  EXPECT_EQ(blits[0]->srcDc, 1);
  EXPECT_EQ(blits[0]->rop, gdi::SRCCOPY);
  EXPECT_EQ(blits[0]->dst, (gdi::BltBox{9, 7, 300, 200}));
  EXPECT_EQ(blits[0]->src, (gdi::BltBox{0, 0, 300, 200}));
  auto fills = p.Drawn("FillRect");
  ASSERT_EQ(fills.size(), 1u);
  EXPECT_EQ(fills[0]->fill.color(), 0x7F7F7Fu);
  EXPECT_EQ(fills[0]->points[1], (gdi::POINT{300, 200}));
  EXPECT_EQ(p.window->paints, 1);
}

TEST_F(PageDraw, VerticalGridAtFullScale) {
  Painted p(1200, 50);
  p.Paint();
  EXPECT_EQ(p.GridX(), (std::vector<int32_t>{0, 100, 200, 300, 400, 500, 600, 700, 800, 900, 1000, 1100, 1200}));
  // Every tenth line is solid (opaque gaps), the others dotted.
  for (const Record* r : p.Drawn("LineTo", gdi::PS_DOT)) {
    if (r->points[0].x != r->points[1].x) continue;
    const bool tenth = r->points[0].x % 1000 == 0;
    EXPECT_EQ(r->state.bkMode, tenth ? gdi::OPAQUE : gdi::TRANSPARENT) << r->points[0].x;
    EXPECT_EQ(r->state.bkColor, 0x000000u);
    EXPECT_EQ(r->points[1].y, 50);
  }
  // Labels sit beside their lines, drawn transparent; the second is a longitude.
  auto texts = p.Drawn("TextOutA");
  ASSERT_GE(texts.size(), 2u);
  EXPECT_EQ(texts[1]->points[0], (gdi::POINT{103, 3}));
  EXPECT_EQ(texts[1]->text, p.page.FormatLongitude(100, 0));
  EXPECT_EQ(texts[1]->state.bkMode, gdi::TRANSPARENT);
  // Horizontal lines: rows 0 and 100 (the loop runs one step past the view).
  std::vector<int32_t> ys;
  for (const Record* r : p.Drawn("LineTo", gdi::PS_DOT))
    if (r->points[0].y == r->points[1].y) ys.push_back(r->points[0].y);
  EXPECT_EQ(ys, (std::vector<int32_t>{0, 100}));
  const Record* rowLabel = texts.back();
  EXPECT_EQ(rowLabel->points[0], (gdi::POINT{3, 103}));
  EXPECT_EQ(rowLabel->text, p.page.FormatLatitude(100));
}

TEST_F(PageDraw, BelowFullScaleOnlyTenthLines) {
  Painted p(1200, 50);
  p.page.SetScale(50);
  p.Paint();
  EXPECT_EQ(p.GridX(), (std::vector<int32_t>{0, 500, 1000}));
}

TEST_F(PageDraw, NegativeOffsetDrawsTheZeroLineTwice) {
  Painted p(300, 20);
  p.page.SetOffset(-150, 0);
  p.page.GridFlags = 0x0001;  // metric labels
  p.Paint();
  // d = -150, -50, 50, 150 give map x -100, 0, 0, 100: integer division
  // truncates toward zero, so no line is missing and one is drawn twice.
  EXPECT_EQ(p.GridX(), (std::vector<int32_t>{50, 150, 150, 250}));
  std::vector<std::string> labels;
  for (const Record* r : p.Drawn("TextOutA"))
    if (r->points[0].x != 3) labels.push_back(r->text);
  EXPECT_EQ(labels, (std::vector<std::string>{"-100", "0", "0", "100"}));
}

TEST_F(PageDraw, LabelForms) {
  struct Case {
    uint32_t flags;
    size_t labels;
    const char* first;
  } cases[] = {
      {0x0100, 0, nullptr},  // labels off
      {0x0001, 5, "0"},      // metres; three columns and two rows
      {0x0201, 5, ""},       // an unknown form draws the one text, still empty
      {0x0102, 5, "0\xB0" "0'0\" O"},
  };
  for (const auto& c : cases) {
    Painted p(200, 50);
    p.page.GridFlags = c.flags;
    p.Paint();
    auto texts = p.Drawn("TextOutA");
    ASSERT_EQ(texts.size(), c.labels) << std::hex << c.flags;
    if (c.first) {
      EXPECT_EQ(texts[0]->text, c.first) << std::hex << c.flags;
    }
  }
}

TEST_F(PageDraw, NoGridWithoutStepOrScale) {
  Painted p(200, 50);
  p.page.GridStep = 0;
  p.Paint();
  EXPECT_TRUE(p.Drawn("LineTo", gdi::PS_DOT).empty());
  Painted q(200, 50);
  q.page.SetScale(-100);  // a scale below 0 shows no map
  q.page.SelX1 = 1, q.page.SelY1 = 1, q.page.SelX2 = 9, q.page.SelY2 = 9;
  q.Paint();
  EXPECT_TRUE(q.Drawn("LineTo", gdi::PS_DOT).empty());
  EXPECT_TRUE(q.Drawn("Polyline", gdi::PS_DASH).empty());
  EXPECT_EQ(q.Drawn("FillRect").size(), 1u);
  EXPECT_EQ(q.window->log->Find("StretchBlt").size(), 1u);
}

TEST_F(PageDraw, CompassRoseCornerAndColour) {
  struct Case {
    int32_t offsetY;
    gdi::COLORREF colour;
  } cases[] = {
      {0, 0x0000FF},         // bottom edge on the southern side: red
      {-1000000, 0xFF0000},  // bottom edge north of the equator: blue
      {-100, 0x0000FF},      // the bottom edge on the equator counts as south
  };
  for (const auto& c : cases) {
    Painted p(300, 100);
    p.page.SetOffset(0, c.offsetY);
    p.page.GridStep = 0;
    p.Paint();
    auto lines = p.Drawn("Polyline");
    ASSERT_EQ(lines.size(), 5u) << c.offsetY;
    std::vector<size_t> sizes;
    for (const Record* r : lines) {
      sizes.push_back(r->points.size());
      EXPECT_EQ(r->state.pen.color(), c.colour) << c.offsetY;
      EXPECT_EQ(r->state.pen.style(), gdi::PS_SOLID);
    }
    EXPECT_EQ(sizes, (std::vector<size_t>{13, 4, 12, 5, 8}));
    EXPECT_EQ(lines[0]->points[0], (gdi::POINT{248 + 23, 48 + 8}));
    EXPECT_EQ(lines[1]->points[3], (gdi::POINT{248 + 25, 48 - 1}));
  }
  SetCompassShown(false);
  Painted p(300, 100);
  p.page.GridStep = 0;
  p.Paint();
  EXPECT_TRUE(p.Drawn("Polyline").empty());
}

TEST_F(PageDraw, SelectionFrame) {
  Painted p(400, 300);
  p.page.GridStep = 0;
  SetCompassShown(false);
  p.page.SetScale(200);
  p.page.SetOffset(10, 20);
  p.page.SelX1 = 15, p.page.SelY1 = 30, p.page.SelX2 = 60, p.page.SelY2 = 70;
  p.Paint();
  auto frame = p.Drawn("Polyline", gdi::PS_DASH);
  ASSERT_EQ(frame.size(), 1u);
  EXPECT_EQ(frame[0]->points, (std::vector<gdi::POINT>{{10, 20}, {100, 20}, {100, 100}, {10, 100}, {10, 20}}));
  EXPECT_EQ(frame[0]->state.pen.color(), 0xCFCFCFu);
  EXPECT_EQ(frame[0]->state.bkMode, gdi::TRANSPARENT);
  auto grips = p.Drawn("Rectangle", gdi::PS_DASH);
  ASSERT_EQ(grips.size(), 4u);
  EXPECT_EQ(grips[0]->points, (std::vector<gdi::POINT>{{7, 17}, {13, 23}}));
  EXPECT_EQ(grips[2]->points, (std::vector<gdi::POINT>{{97, 97}, {103, 103}}));
  EXPECT_EQ(grips[1]->state.brush.color(), 0x7F7F7Fu);
  // The former background mode comes back.
  auto modes = p.window->log->Find("SetBkMode");
  ASSERT_FALSE(modes.empty());
  EXPECT_EQ(modes.back()->state.bkMode, gdi::OPAQUE);

  p.page.NoGrips = 1;
  p.Paint();
  EXPECT_TRUE(p.Drawn("Rectangle", gdi::PS_DASH).empty());
  EXPECT_EQ(p.Drawn("Polyline", gdi::PS_DASH).size(), 1u);
  p.page.SelY2 = p.page.SelY1;  // a flat frame is no frame
  p.Paint();
  EXPECT_TRUE(p.Drawn("Polyline", gdi::PS_DASH).empty());
}

TEST_F(PageDraw, DrawnListsFollowVisibleLayers) {
  Painted p(100, 100);
  FillRectLayers(p.page, 2, 3);
  TMapObjects* hiddenLater = p.page.GetLayer(1);
  // An object far outside the view is not drawn.
  p.page.GetLayer(0)->GetItem(2)->Move(100000, 0);
  p.Paint();
  EXPECT_EQ(p.page.GetLayer(0)->DrawnObjects().size(), 2u);
  EXPECT_EQ(hiddenLater->DrawnObjects().size(), 3u);
  hiddenLater->Visible = 0;
  p.page.SetOffset(500000, 0);  // nothing in view now
  p.Paint();
  EXPECT_TRUE(p.page.GetLayer(0)->DrawnObjects().empty());
  EXPECT_EQ(hiddenLater->DrawnObjects().size(), 3u) << "the last paint that showed it";
}

TEST_F(PageDraw, NoWindowOrNoSizeShowsNothing) {
  TMapPage page(nullptr);
  page.Draw();  // never given a window
  auto window = std::make_shared<RecordingWindow>();
  page.SetWindow(window, 0, 0, 0, 0);
  page.Draw();
  EXPECT_TRUE(window->log->Find("StretchBlt").empty());
  EXPECT_TRUE(window->log->Draws().empty());
  page.SetWindow(window, 0, 0, 40, 40);
  window.reset();  // the window went away
  page.Draw();
}

TEST_F(PageDraw, BackgroundPictureStretch) {
  auto log = std::make_shared<gdi::Recording>();
  gdi::DC dc = gdi::CreateRecordingDC(log);
  TMapPage page(nullptr);
  page.Picture().Picture() = gdi::Bitmap::Create(50, 50);
  page.Picture().OriginX = 10;
  page.Picture().OriginY = 20;
  page.Picture().Scale = 200;
  page.SetScale(50);
  page.DrawContent(dc, 30, 40, 100, 80);
  auto blits = log->Find("StretchBlt");
  ASSERT_EQ(blits.size(), 1u);
  EXPECT_EQ(blits[0]->dst, (gdi::BltBox{0, 0, 100, 80}));
  EXPECT_EQ(blits[0]->src, (gdi::BltBox{40, 40, 400, 320}));
  EXPECT_EQ(blits[0]->srcBitmap, page.Picture().Picture().id());
  log->Clear();
  page.Picture().Enabled = 0;
  page.DrawContent(dc, 30, 40, 100, 80);
  EXPECT_TRUE(log->Find("StretchBlt").empty());
  TMapPage plain(nullptr);  // the empty picture is skipped
  plain.DrawContent(dc, 0, 0, 10, 10);
  EXPECT_TRUE(log->Find("StretchBlt").empty());
}

// The window's pixels after a raster paint.
class RasterWindow : public TPageWindow {
 public:
  QImage image{120, 90, QImage::Format_RGB32};
  gdi::DC GetDC() override { return gdi::CreateRasterDC(image); }
};

TEST_F(PageDraw, RasterPaintShowsTheBlock) {
  auto window = std::make_shared<RasterWindow>();
  window->image.fill(Qt::white);
  TMapPage page(nullptr);
  page.GridFlags = 0x0100;  // lines without labels
  SetCompassShown(false);
  page.SetWindow(window, 10, 20, 100, 80);
  page.Draw();
  const QImage& img = window->image;
  EXPECT_EQ(img.pixel(5, 5) & 0xFFFFFF, 0xFFFFFFu) << "outside the block stays";
  EXPECT_EQ(img.pixel(20 + 50, 10 + 50) & 0xFFFFFF, 0x7F7F7Fu) << "background";
  // The line at map x 0 is a tenth line: solid black, the gaps filled.
  for (int y = 12; y < 18; ++y) EXPECT_EQ(img.pixel(20, 10 + y) & 0xFFFFFF, 0u) << y;
}

}  // namespace
