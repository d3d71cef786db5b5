// Rounding, captions and mark-tiled lines.
#include <gtest/gtest.h>

#include <optional>

#include <QImage>
#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>
#include <set>
#include <tuple>
#include <vector>

#include "model/draw/DrawPrimitives.h"
#include "model/marks/Marks.h"
#include "platform/gdi/Raster.h"
#include "platform/gdi/Recording.h"

namespace {

using gdi::POINT;

TEST(RoundToInt, HalvesAwayFromZero) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  const struct {
    double value;
    int32_t result;
  } cases[] = {
      {2.5, 3},          {-2.5, -3},           {2.49, 2},           {0.5, 1},
      {-0.5, -1},        {-1.49, -1},          {1e-9, 0},           {-1e-9, 0},
      {0.49999999999999994, 0},                {1.5, 2},            {-1.5, -2},
      {nan, 0},          {inf, INT32_MAX},     {-inf, INT32_MIN},   {1e300, INT32_MAX},
      {-1e300, INT32_MIN},                     {2147483646.5, INT32_MAX},
      {2147483647.5, INT32_MAX},               {-2147483648.4, INT32_MIN},
      {-2147483648.5, INT32_MIN},              {-2147483647.5, INT32_MIN},
  };
  for (const auto& c : cases) EXPECT_EQ(RoundToInt(c.value), c.result) << c.value;
}

// --- Captions -----------------------------------------------------------------

struct RecordingDc {
  std::shared_ptr<gdi::Recording> log = std::make_shared<gdi::Recording>();
  gdi::DC dc = gdi::CreateRecordingDC(log);
};

TEST(CaptionText, HeightFourDrawsNothingFiveDraws) {
  RecordingDc r;
  DrawCaptionText(r.dc, 10, 20, 0, 0x0000FF, 0, 4, "Abc");
  DrawCaptionText(r.dc, 10, 20, 0, 0x0000FF, 0, -12, "Abc");
  EXPECT_TRUE(r.log->records.empty());
  DrawCaptionText(r.dc, 10, 20, 0, 0x0000FF, 0, 5, "Abc");
  auto texts = r.log->Find("TextOutA");
  ASSERT_EQ(texts.size(), 1u);
  EXPECT_EQ(texts[0]->points[0], (POINT{10, 20}));
  EXPECT_EQ(texts[0]->text, "Abc");
  EXPECT_EQ(texts[0]->state.font.height, 5);
}

TEST(CaptionText, FontColoursAndRestore) {
  RecordingDc r;
  const gdi::Font previous = gdi::CreateFontA(9, 0, 0, 0, 400, true, false, false, 0, 0, 0, 0, 0, "Sans");
  r.dc.SelectObject(previous);
  r.dc.SetTextColor(0x111111);
  r.dc.SetBkColor(0x222222);
  r.dc.SetBkMode(gdi::TRANSPARENT);
  const std::string text = "\xCA\xE0\xF0\xF2\xE0";  // Windows-1251 bytes pass as they are
  DrawCaptionText(r.dc, -5, 7, 900, 0x0000FF, 0x00FF00, 14, text);

  auto texts = r.log->Find("TextOutA");
  ASSERT_EQ(texts.size(), 1u);
  const gdi::DcState& s = texts[0]->state;
  EXPECT_EQ(texts[0]->text, text);
  EXPECT_EQ(s.font.height, 14);
  EXPECT_EQ(s.font.width, 0);
  EXPECT_EQ(s.font.escapement, 900);
  EXPECT_EQ(s.font.orientation, 900);
  EXPECT_EQ(s.font.weight, 700);
  EXPECT_FALSE(s.font.italic || s.font.underline || s.font.strikeOut);
  EXPECT_EQ(s.font.charSet, 204);
  EXPECT_EQ(s.font.outPrecision, 1);
  EXPECT_EQ(s.font.clipPrecision, 0);
  EXPECT_EQ(s.font.quality, 4);
  EXPECT_EQ(s.font.pitchAndFamily, 0);
  EXPECT_EQ(s.font.face, "Times New Roman");
  EXPECT_EQ(s.textColor, 0x0000FFu);
  EXPECT_EQ(s.bkColor, 0x00FF00u);
  EXPECT_EQ(s.bkMode, gdi::TRANSPARENT);  // left as the caller set it

  EXPECT_EQ(r.dc.GetTextColor(), 0x111111u);
  EXPECT_EQ(r.dc.GetBkColor(), 0x222222u);
  EXPECT_EQ(r.dc.GetBkMode(), gdi::TRANSPARENT);
  EXPECT_EQ(r.dc.GetCurrentFont(), previous);
}

TEST(CaptionText, MeasureUsesEscapementZeroAndNoLowerLimit) {
  RecordingDc r;
  std::vector<gdi::Font> asked;
  r.log->textExtent = [&](const gdi::Font& f, std::string_view bytes) {
    asked.push_back(f);
    return gdi::SIZE{int32_t(bytes.size()) * 7, f.height + 1};
  };
  const gdi::Font previous = gdi::CreateFontA(30, 0, 450, 450, 400, false, false, false, 0, 0, 0, 0, 0, "Sans");
  r.dc.SelectObject(previous);
  int32_t w = -1, h = -1;
  MeasureCaptionText(r.dc, w, h, 3, "abcd");
  EXPECT_EQ(w, 28);
  EXPECT_EQ(h, 4);
  ASSERT_EQ(asked.size(), 1u);
  EXPECT_EQ(asked[0].escapement, 0);
  EXPECT_EQ(asked[0].orientation, 0);
  EXPECT_EQ(asked[0].height, 3);
  EXPECT_EQ(asked[0].weight, 700);
  EXPECT_EQ(asked[0].face, "Times New Roman");
  EXPECT_EQ(r.dc.GetCurrentFont(), previous);
  EXPECT_TRUE(r.log->Draws().empty());

  r.log->textExtent = nullptr;
  MeasureCaptionText(r.dc, w, h, 12, "");
  EXPECT_EQ(w, 0);
}

struct Ink {
  int left = INT32_MAX, top = INT32_MAX, right = INT32_MIN, bottom = INT32_MIN;
  bool any() const { return right >= left; }
  int width() const { return right - left + 1; }
  int height() const { return bottom - top + 1; }
};

Ink InkOf(const QImage& img) {
  Ink ink;
  for (int y = 0; y < img.height(); ++y)
    for (int x = 0; x < img.width(); ++x)
      if ((img.pixel(x, y) & 0xFFFFFF) != 0xFFFFFF) {
        ink.left = std::min(ink.left, x);
        ink.right = std::max(ink.right, x);
        ink.top = std::min(ink.top, y);
        ink.bottom = std::max(ink.bottom, y);
      }
  return ink;
}

TEST(CaptionText, RasterUprightAndUpwards) {
  auto draw = [](int escapement) {
    QImage img(200, 200, QImage::Format_RGB32);
    img.fill(Qt::white);
    gdi::DC dc = gdi::CreateRasterDC(img);
    dc.SetBkMode(gdi::TRANSPARENT);
    DrawCaptionText(dc, 100, 100, escapement, 0x000000, 0, 20, "Caption");
    return img;
  };
  const Ink upright = InkOf(draw(0));
  ASSERT_TRUE(upright.any());
  EXPECT_GT(upright.width(), 2 * upright.height());
  EXPECT_GE(upright.left, 99);  // the cell's top-left sits at the reference point
  EXPECT_GE(upright.top, 99);
  EXPECT_LE(upright.bottom, 121);

  const Ink up = InkOf(draw(900));
  ASSERT_TRUE(up.any());
  EXPECT_GT(up.height(), 2 * up.width());
  EXPECT_LE(up.bottom, 101);  // runs upwards from the reference point,
  EXPECT_GE(up.left, 99);     // the cell's top turned to the left
  EXPECT_LE(up.right, 121);
  EXPECT_NEAR(up.height(), upright.width(), 3);

  QImage small(50, 50, QImage::Format_RGB32);
  small.fill(Qt::white);
  {
    gdi::DC dc = gdi::CreateRasterDC(small);
    DrawCaptionText(dc, 5, 5, 0, 0x000000, 0x000000, 4, "Caption");
  }
  EXPECT_FALSE(InkOf(small).any());
}

// --- Mark-tiled lines -----------------------------------------------------------

struct MarkLine {
  TMapMarks list;
  TMapMark* mark = list.GetItem(list.Add());
  RecordingDc r;

  // A box mark of the given size (placing size = far corner, near corner at 0).
  explicit MarkLine(int32_t w = 30, int32_t h = 10) {
    mark->AddFigure(TMapFigure{ftRectangle, 0, 0, w, h, 0, 0, 0, 0, 0, -1, 1});
  }
  void Draw(std::vector<POINT> pts, float scale = 100, int mode = 1) {
    DrawMarkLine(r.dc, pts.data(), int(pts.size()), mark, scale, mode);
  }
  std::vector<const gdi::Record*> Copies() const { return r.log->Find("Rectangle"); }
  std::vector<std::vector<POINT>> Bands() const {
    std::vector<std::vector<POINT>> out;
    for (const gdi::Record* c : r.log->Find("SelectClipRgn")) {
      EXPECT_TRUE(c->state.clip);
      EXPECT_EQ(c->state.clip->shapes().size(), 1u);
      out.push_back(c->state.clip->shapes().at(0).points);
    }
    return out;
  }
};

// Device position of a world point under the transform a record drew with.
POINT Map(const gdi::XFORM& x, POINT p) {
  return {int32_t(std::lround(p.x * double(x.eM11) + p.y * double(x.eM21) + x.eDx)),
          int32_t(std::lround(p.x * double(x.eM12) + p.y * double(x.eM22) + x.eDy))};
}

TEST(MarkLine, AlongTheXAxis) {
  MarkLine t;
  t.Draw({{0, 0}, {100, 0}});
  auto copies = t.Copies();
  ASSERT_EQ(copies.size(), 4u);
  for (int k = 0; k < 4; ++k) {
    // Centred across the segment: origin y0 - H/2 = -5.
    EXPECT_EQ(copies[size_t(k)]->points, (std::vector<POINT>{{30 * k, -5}, {30 * k + 30, 5}})) << k;
    EXPECT_TRUE(copies[size_t(k)]->state.xform.isIdentity());
    EXPECT_EQ(copies[size_t(k)]->state.graphicsMode, gdi::GM_ADVANCED);
  }
  // m1 = 1, m2 = 2, half = (10 + 2) / 2: the fourth copy is clipped at 101.
  EXPECT_EQ(t.Bands(), (std::vector<std::vector<POINT>>{{{-1, -6}, {101, -6}, {101, 6}, {-1, 6}}}));
  EXPECT_TRUE(copies[3]->state.clip->Contains(100, 0));
  EXPECT_FALSE(copies[3]->state.clip->Contains(101, 0));

  EXPECT_EQ(t.r.dc.GetGraphicsMode(), gdi::GM_COMPATIBLE) << "the mode it found";
  gdi::XFORM now;
  t.r.dc.GetWorldTransform(now);
  EXPECT_TRUE(now.isIdentity());
  ASSERT_TRUE(t.r.dc.GetClipRgn());
  EXPECT_EQ(t.r.dc.GetClipRgn()->shapes().at(0).points, t.Bands().back());
}

TEST(MarkLine, CarryContinuesAroundTheCorner) {
  MarkLine t;
  t.Draw({{0, 0}, {100, 0}, {100, 100}, {100, 200}});
  auto copies = t.Copies();
  // Carry -10 after the first segment: the second lays copies from 90 in its
  // own frame, 10 pixels before its start; it ends at 210, so the carry is -20.
  ASSERT_EQ(copies.size(), 4u + 4u + 4u);
  const gdi::XFORM down{0, 1, -1, 0, 100, -100};
  for (int k = 0; k < 4; ++k) {
    const gdi::Record* c = copies[size_t(4 + k)];
    EXPECT_EQ(c->state.xform, down);
    EXPECT_EQ(c->points, (std::vector<POINT>{{90 + 30 * k, -5}, {120 + 30 * k, 5}})) << k;
  }
  EXPECT_EQ(Map(down, copies[4]->points[0]), (POINT{105, -10}));
  EXPECT_EQ(Map(down, copies[4]->points[1]), (POINT{95, 20}));
  // Third segment: rotated about (100, 100); starts 20 before it.
  const gdi::XFORM third{0, 1, -1, 0, 200, 0};
  EXPECT_EQ(copies[8]->state.xform, third);
  EXPECT_EQ(copies[8]->points[0], (POINT{80, 95}));
  EXPECT_EQ(Map(third, copies[8]->points[0]), (POINT{105, 80}));
  // The band of the second segment clips away what lies more than m1 before it.
  const std::vector<POINT> band2 = {{106, -1}, {106, 101}, {94, 101}, {94, -1}};
  EXPECT_EQ(t.Bands().at(1), band2);
  EXPECT_FALSE(copies[4]->state.clip->Contains(100, -2));
  EXPECT_TRUE(copies[4]->state.clip->Contains(100, -1));
}

TEST(MarkLine, VerticalAndRightToLeftSegmentsRotate) {
  struct Case {
    const char* name;
    POINT a, b;
    gdi::XFORM xf;
    POINT firstFrom, firstDeviceStart;
  } cases[] = {
      {"down", {0, 0}, {0, 100}, {0, 1, -1, 0, 0, 0}, {0, -5}, {5, 0}},
      {"up", {0, 100}, {0, 0}, {0, -1, 1, 0, -100, 100}, {0, 95}, {-5, 100}},
      {"right to left", {100, 0}, {0, 0}, {-1, 0, 0, -1, 200, 0}, {100, -5}, {100, 5}},
  };
  for (const auto& c : cases) {
    MarkLine t;
    t.Draw({c.a, c.b});
    auto copies = t.Copies();
    ASSERT_EQ(copies.size(), 4u) << c.name;
    const gdi::XFORM& x = copies[0]->state.xform;
    EXPECT_EQ(x, c.xf) << c.name;
    // A rotation, never a mirror.
    EXPECT_GT(double(x.eM11) * x.eM22 - double(x.eM12) * x.eM21, 0) << c.name;
    EXPECT_EQ(copies[0]->points[0], c.firstFrom) << c.name;
    EXPECT_EQ(Map(x, copies[0]->points[0]), c.firstDeviceStart) << c.name;
    // Successive copies advance 30 pixels along the segment's direction.
    const POINT p0 = Map(x, copies[0]->points[0]), p1 = Map(x, copies[1]->points[0]);
    EXPECT_EQ((POINT{p1.x - p0.x, p1.y - p0.y}),
              (POINT{(c.b.x - c.a.x) * 30 / 100, (c.b.y - c.a.y) * 30 / 100})) << c.name;
  }
}

TEST(MarkLine, ZeroLengthSegmentsAreSkipped) {
  MarkLine plain, doubled;
  plain.Draw({{0, 0}, {100, 0}, {100, 100}});
  doubled.Draw({{0, 0}, {0, 0}, {100, 0}, {100, 0}, {100, 0}, {100, 100}, {100, 100}});
  EXPECT_EQ(doubled.r.log->Dump(false), plain.r.log->Dump(false));
}

TEST(MarkLine, MarkNarrowerThanAPixelLaysNothing) {
  MarkLine t(1, 1);
  t.Draw({{0, 0}, {100, 0}, {100, 100}}, 40);
  EXPECT_TRUE(t.r.log->Draws().empty());
  EXPECT_EQ(t.r.log->Find("SelectClipRgn").size(), 2u);  // the bands are still laid
  // At scale 50 the width rounds up to 1: one copy per pixel.
  MarkLine half(1, 1);
  half.Draw({{0, 0}, {10, 0}}, 50);
  EXPECT_EQ(half.Copies().size(), 10u);
}

TEST(MarkLine, FewerThanTwoPointsOnlyResetsTheTransform) {
  MarkLine t;
  t.r.dc.SetGraphicsMode(gdi::GM_ADVANCED);
  t.r.dc.SetWorldTransform(gdi::XFORM{2, 0, 0, 2, 5, 5});
  const gdi::Region clip = gdi::Region::Rect(0, 0, 50, 50);
  t.r.dc.SelectClipRgn(&clip);
  for (int count : {0, 1}) {
    t.r.log->Clear();
    POINT one{10, 10};
    DrawMarkLine(t.r.dc, &one, count, t.mark, 100, 1);
    EXPECT_EQ(t.r.log->Ops(false), (std::vector<std::string>{"SetWorldTransform"}));
    gdi::XFORM now;
    t.r.dc.GetWorldTransform(now);
    EXPECT_TRUE(now.isIdentity());
    EXPECT_EQ(t.r.dc.GetClipRgn()->Bounds(), (gdi::RECT{0, 0, 50, 50}));
  }
  // Without a mark or with a useless scale nothing is drawn either.
  t.r.log->Clear();
  const POINT two[2] = {{0, 0}, {100, 0}};
  DrawMarkLine(t.r.dc, two, 2, nullptr, 100, 1);
  DrawMarkLine(t.r.dc, two, 2, t.mark, 0, 1);
  DrawMarkLine(t.r.dc, two, 2, t.mark, std::numeric_limits<float>::quiet_NaN(), 1);
  EXPECT_TRUE(t.r.log->Draws().empty());
}

TEST(MarkLine, ModeReachesTheMark) {
  MarkLine t;
  t.mark->AddFigure(TMapFigure{ftLine, 0, 5, 30, 5, 0, 0, 0, 0, 0x0000FF, -1, 1});
  t.Draw({{0, 0}, {60, 0}}, 50, 0);
  auto lines = t.r.log->Find("LineTo");
  ASSERT_FALSE(lines.empty());
  EXPECT_FALSE(lines[0]->state.pen.isNull());
  t.r.log->Clear();
  t.Draw({{0, 0}, {60, 0}}, 50, 1);
  lines = t.r.log->Find("LineTo");
  ASSERT_FALSE(lines.empty());
  EXPECT_TRUE(lines[0]->state.pen.isNull());
}

// A thin backend that keeps only the rectangles, so very long runs stay cheap.
class CopyLog final : public gdi::Device {
 public:
  struct Copy {
    gdi::XFORM xf;
    gdi::RECT r;
    auto key() const {
      return std::make_tuple(xf.eM11, xf.eM12, xf.eM21, xf.eM22, xf.eDx, xf.eDy, r.left, r.top, r.right, r.bottom);
    }
    bool operator<(const Copy& o) const { return key() < o.key(); }
  };
  std::vector<Copy>* out;
  std::optional<gdi::RECT> surface;  // none: unbounded, like a recording
  explicit CopyLog(std::vector<Copy>* o, std::optional<gdi::RECT> s = std::nullopt) : out(o), surface(s) {}

  bool SurfaceBounds(gdi::RECT& r) const override {
    if (surface) r = *surface;
    return surface.has_value();
  }

  std::unique_ptr<Device> CreateCompatible() override { return std::make_unique<gdi::NullDevice>(); }
  void SelectBitmap(const gdi::Bitmap&) override {}
  void LineTo(const gdi::DcState&, POINT, POINT) override {}
  void Polyline(const gdi::DcState&, const POINT*, int) override {}
  void Polygon(const gdi::DcState&, const POINT*, int) override {}
  void Rectangle(const gdi::DcState& s, const gdi::RECT& r) override { out->push_back({s.xform, r}); }
  void Ellipse(const gdi::DcState&, const gdi::RECT&) override {}
  void Arc(const gdi::DcState&, const gdi::RECT&, POINT, POINT) override {}
  void FillRect(const gdi::DcState&, const gdi::RECT&, const gdi::Brush&) override {}
  void TextOut(const gdi::DcState&, POINT, std::string_view) override {}
  gdi::SIZE TextExtent(const gdi::DcState&, std::string_view) override { return {}; }
  void StretchBlt(const gdi::DcState&, const gdi::BltBox&, Device*, const gdi::BltBox&, gdi::DWORD) override {}
};

// Device bounds of a copy's rectangle under its transform.
gdi::RECT DeviceBox(const CopyLog::Copy& c) {
  const POINT corners[4] = {{c.r.left, c.r.top}, {c.r.right, c.r.top}, {c.r.right, c.r.bottom}, {c.r.left, c.r.bottom}};
  gdi::RECT b{INT32_MAX, INT32_MAX, INT32_MIN, INT32_MIN};
  for (POINT p : corners) {
    const POINT d = Map(c.xf, p);
    b = {std::min(b.left, d.x), std::min(b.top, d.y), std::max(b.right, d.x), std::max(b.bottom, d.y)};
  }
  return b;
}

bool Touches(const gdi::RECT& a, const gdi::RECT& window) {
  return a.right >= window.left && a.left < window.right && a.bottom >= window.top && a.top < window.bottom;
}

// At high zoom a long segment would lay millions of copies; with a window clip
// only those that can reach it are drawn, on the grid and with the carry of the
// full run.
TEST(MarkLine, WindowClipDrawsOnlyNearCopiesOnTheFullGrid) {
  TMapMarks list;
  TMapMark* mark = list.GetItem(list.Add());
  mark->AddFigure(TMapFigure{ftRectangle, 0, 0, 3, 2, 0, 0, 0, 0, 0, -1, 1});
  const float scale = 700;  // W = 21, H = 14
  // A short lead-in sets a carry, a very long slanted segment, then a turn
  // whose copies depend on the carry the long one leaves.
  const std::vector<POINT> pts = {{-7000017, 300}, {-7000000, 290}, {7000013, 701}, {7000013, 5000}, {-9000, 5000}};
  struct Window {
    const char* name;
    gdi::RECT box;
  } windows[] = {
      {"middle of the long segment", {0, 0, 1024, 768}},
      {"around the turn", {7000013 - 500, 0, 7000013 + 524, 768}},
      {"around the last turn", {7000013 - 500, 4700, 7000013 + 524, 5468}},
      {"far away", {-3000, -90000, -2000, -89000}},
  };

  std::vector<CopyLog::Copy> full;
  {
    gdi::DC dc(std::make_unique<CopyLog>(&full));
    DrawMarkLine(dc, pts.data(), int(pts.size()), mark, scale, 1);
  }
  ASSERT_GT(full.size(), 900000u);
  std::vector<CopyLog::Copy> all = full;
  std::sort(all.begin(), all.end());

  for (const auto& w : windows) {
    std::vector<CopyLog::Copy> clipped;
    gdi::DC dc(std::make_unique<CopyLog>(&clipped));
    const gdi::Region clip = gdi::Region::Rect(w.box.left, w.box.top, w.box.right, w.box.bottom);
    dc.SelectClipRgn(&clip);
    DrawMarkLine(dc, pts.data(), int(pts.size()), mark, scale, 1);
    EXPECT_LT(clipped.size(), 2000u) << w.name;

    const std::set<CopyLog::Copy> drawn(clipped.begin(), clipped.end());
    for (const auto& c : clipped)
      EXPECT_TRUE(std::binary_search(all.begin(), all.end(), c)) << w.name << ": a copy off the full run's grid";
    size_t inWindow = 0;
    for (const auto& c : full)
      if (Touches(DeviceBox(c), w.box)) {
        ++inWindow;
        EXPECT_TRUE(drawn.count(c)) << w.name << ": a copy in the window is missing";
      }
    if (std::string(w.name) != "far away") {
      EXPECT_GT(inWindow, 10u) << w.name;
    }
    // The same state afterwards: the last band, identity, the mode it found.
    gdi::XFORM now;
    dc.GetWorldTransform(now);
    EXPECT_TRUE(now.isIdentity());
    EXPECT_EQ(dc.GetGraphicsMode(), gdi::GM_COMPATIBLE);
  }
}

// Without a clip the surface bounds the copies: a window-sized surface lays
// the copies a window clip would, a surface of nothing (the null one) none.
TEST(MarkLine, SurfaceBoundsTheCopiesWithoutAClip) {
  TMapMarks list;
  TMapMark* mark = list.GetItem(list.Add());
  mark->AddFigure(TMapFigure{ftRectangle, 0, 0, 3, 2, 0, 0, 0, 0, 0, -1, 1});
  const std::vector<POINT> pts = {{-7000000, 290}, {7000013, 701}};
  const gdi::RECT window{0, 0, 1024, 768};

  std::vector<CopyLog::Copy> clipped, bounded, none;
  {
    gdi::DC dc(std::make_unique<CopyLog>(&clipped));
    const gdi::Region clip = gdi::Region::Rect(window.left, window.top, window.right, window.bottom);
    dc.SelectClipRgn(&clip);
    DrawMarkLine(dc, pts.data(), int(pts.size()), mark, 700, 1);
  }
  {
    gdi::DC dc(std::make_unique<CopyLog>(&bounded, window));
    DrawMarkLine(dc, pts.data(), int(pts.size()), mark, 700, 1);
  }
  {
    gdi::DC dc(std::make_unique<CopyLog>(&none, gdi::RECT{}));
    DrawMarkLine(dc, pts.data(), int(pts.size()), mark, 700, 1);
  }
  ASSERT_FALSE(clipped.empty());
  ASSERT_EQ(bounded.size(), clipped.size());
  for (size_t i = 0; i < bounded.size(); ++i) EXPECT_FALSE(bounded[i] < clipped[i] || clipped[i] < bounded[i]);
  EXPECT_TRUE(none.empty());
}

// --- Mark-tiled lines on the raster backend ------------------------------------

struct RasterMarkLine {
  TMapMarks list;
  TMapMark* mark = list.GetItem(list.Add());
  QImage img{1024, 768, QImage::Format_RGB32};
  gdi::DC dc = gdi::DC::Null();
  // A filled black box 3 x 2: at scale 700 copies 21 x 14 pixels across the line.
  RasterMarkLine() {
    mark->AddFigure(TMapFigure{ftRectangle, 0, 0, 3, 2, 0, 0, 0, 0, 0, 0, 1});
    img.fill(Qt::white);
    dc = gdi::CreateRasterDC(img);
  }
  bool Black(int x, int y) const { return (img.pixel(x, y) & 0xFFFFFF) == 0; }
};

// Steep segments far longer than the window: the band is cut to the surface
// before it reaches the backend, so the line shows at every length.
TEST(MarkLineRaster, SteepSegmentsOfEveryLengthShow) {
  for (int32_t half : {1000, 10000, 25000, 100000, 150000}) {
    RasterMarkLine t;
    const POINT pts[2] = {{400, 384 - half}, {600, 384 + half}};
    DrawMarkLine(t.dc, pts, 2, t.mark, 700, 0);
    for (int y : {0, 200, 384, 767}) {
      const int x = int(std::lround(400 + 200.0 * (y - (384 - half)) / (2.0 * half)));
      EXPECT_TRUE(t.Black(x, y)) << half << " at row " << y;
      // Copies are 14 pixels across with a 7-pixel outline; the band clips at 14.
      EXPECT_FALSE(t.Black(x - 16, y)) << half << " at row " << y;
      EXPECT_FALSE(t.Black(x + 16, y)) << half << " at row " << y;
    }
  }
}

// The band still clips: copies stop m1 past the segment's end.
TEST(MarkLineRaster, TheBandClipsAtTheSegmentsEnd) {
  RasterMarkLine t;
  const POINT pts[2] = {{500, -200000}, {500, 300}};
  DrawMarkLine(t.dc, pts, 2, t.mark, 700, 0);
  EXPECT_TRUE(t.Black(500, 100));
  EXPECT_TRUE(t.Black(500, 306));
  EXPECT_FALSE(t.Black(500, 308)) << "drawn past the band";
}

// A box drawn after a mark-tiled line is the box drawn before it.
TEST(MarkLineRaster, ShapesAfterTheLineDrawAsBefore) {
  RasterMarkLine t;
  auto box = [&] {
    t.dc.SelectObject(gdi::Pen::Solid(1, 0));
    t.dc.SelectObject(gdi::Brush::Hollow());
    t.dc.Rectangle(10, 10, 20, 20);
  };
  box();
  const bool before = t.Black(20, 20);
  const POINT pts[2] = {{300, 300}, {600, 500}};
  DrawMarkLine(t.dc, pts, 2, t.mark, 700, 0);
  EXPECT_EQ(t.dc.GetGraphicsMode(), gdi::GM_COMPATIBLE);
  t.dc.SelectClipRgn(nullptr);
  t.img.fill(Qt::white);
  box();
  EXPECT_FALSE(before);
  EXPECT_EQ(t.Black(20, 20), before) << "the box grew by a pixel";
  EXPECT_TRUE(t.Black(19, 19));
}

}  // namespace
