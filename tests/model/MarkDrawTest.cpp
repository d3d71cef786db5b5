// Drawing a mark's figures: pens and brushes, device arithmetic, grips.
#include <gtest/gtest.h>

#include <QImage>
#include <cstdlib>
#include <limits>
#include <memory>
#include <vector>

#include "model/marks/Marks.h"
#include "platform/gdi/Raster.h"
#include "platform/gdi/Recording.h"

namespace {

using gdi::POINT;

// Draws the figures of a mark into a recording device context and checks what was asked of it: the
// pen and brush in force at each call, the device coordinates and the grips of the selected
// figure. One test paints a real image instead, to show that invisible figures change no pixel.
// Figures are built here from up to eight coordinates, with missing ones filled by 0; a border or
// fill of -1 means none. Each draw call is recorded together with the state it ran under, so the
// tests can look at it after drawing has put the caller's pen and brush back.
TMapFigure Fig(int32_t type, std::vector<int32_t> pts, int32_t border = 0, int32_t fill = -1, int32_t width = 1) {
  pts.resize(8, 0);
  return TMapFigure{type, pts[0], pts[1], pts[2], pts[3], pts[4], pts[5], pts[6], pts[7], border, fill, width};
}

// Members are initialised in the order written, and that order counts: mark is fetched from list,
// and dc is built on log. The log is shared, so a test can read the records while the context is
// still alive.
struct Fixture {
  TMapMarks list;
  TMapMark* mark = list.GetItem(list.Add());
  std::shared_ptr<gdi::Recording> log = std::make_shared<gdi::Recording>();
  gdi::DC dc = gdi::CreateRecordingDC(log);
};

// The fields up to mode are input and the last three are expected results; penWidth is not looked
// at when nullPen is true.
struct PenCase {
  const char* name;
  int32_t type, border, fill, width;
  float scale;
  int mode;
  bool nullPen;
  int penWidth;
  bool hollow;
};

TEST(MarkDraw, PenAndBrushRules) {
  const PenCase cases[] = {
      {"hairline hidden in mode 1", ftLine, 0x123456, -1, 1, 50, 1, true, 0, true},
      {"hairline kept in mode 0", ftLine, 0x123456, -1, 1, 50, 0, false, 0, true},
      {"rectangle outlined at width 0, mode 1", ftRectangle, 0x123456, 0x00FF00, 1, 50, 1, false, 0, false},
      {"rectangle outlined at width 0, mode 0", ftRectangle, 0x123456, 0x00FF00, 1, 50, 0, false, 0, false},
      {"wide line scales", ftLine, 0x123456, -1, 3, 200, 1, false, 6, true},
      {"width truncates", ftEllipce, 0x123456, -1, 3, 90, 1, false, 2, true},
      {"no outline, hollow", ftRectangle, -1, -1, 5, 100, 0, true, 0, true},
      {"negative width is one pixel", ftRectangle, 0x123456, -1, -4, 100, 1, false, 0, true},
  };
  // The pen width is width x scale / 100, truncated: 3 at 90 gives 2, and 1 at 50 gives 0. In mode
  // 1 a line whose width falls to 0 gets a null pen, while a rectangle keeps its outline. GDI
  // draws a pen of width 0 one pixel wide, which is why the negative width is expected as 0.
  for (const auto& c : cases) {
    Fixture f;
    f.mark->AddFigure(Fig(c.type, {0, 0, 10, 10}, c.border, c.fill, c.width));
    f.mark->DrawEx(f.dc, 0, 0, c.scale, c.mode);
    auto draws = f.log->Draws();
    ASSERT_EQ(draws.size(), 1u) << c.name;
    const gdi::DcState& s = draws[0]->state;
    EXPECT_EQ(s.pen.isNull(), c.nullPen) << c.name;
    if (!c.nullPen) {
      EXPECT_EQ(s.pen.style(), gdi::PS_SOLID) << c.name;
      EXPECT_EQ(s.pen.width(), c.penWidth) << c.name;
      EXPECT_EQ(s.pen.color(), 0x123456u) << c.name;
    }
    EXPECT_EQ(s.brush.isHollow(), c.hollow) << c.name;
    if (!c.hollow) {
      EXPECT_EQ(s.brush.color(), 0x00FF00u) << c.name;
    }
  }
}

TEST(MarkDraw, ColoursUseTheLowBytes) {
  Fixture f;
  // Both values have something in the top byte yet are not -1, so they count as colours; the top
  // byte is dropped before the pen and brush are made.
  f.mark->AddFigure(Fig(ftRectangle, {0, 0, 4, 4}, int32_t(0x7F0000FF), int32_t(0x0100FF00)));
  f.mark->Draw(f.dc, 0, 0, 100);
  auto r = f.log->Find("Rectangle");
  ASSERT_EQ(r.size(), 1u);
  EXPECT_EQ(r[0]->state.pen.color(), 0x0000FFu);
  EXPECT_EQ(r[0]->state.brush.color(), 0x00FF00u);
}

TEST(MarkDraw, NoOutlineAndHollowLeavesThePixelsAlone) {
  TMapMarks list;
  TMapMark* mark = list.GetItem(list.Add());
  mark->AddFigure(Fig(ftRectangle, {2, 2, 30, 30}, -1, -1, 4));
  mark->AddFigure(Fig(ftEllipce, {2, 2, 30, 30}, -1, -1, 4));
  mark->AddFigure(Fig(ftLine, {2, 2, 30, 30}, -1, -1, 4));
  QImage img(40, 40, QImage::Format_RGB32);
  img.fill(Qt::white);
  // copy() makes a deep copy, so painting on img cannot reach the image used for comparison.
  const QImage before = img.copy();
  {
    // The inner block ends the device context before the images are compared, so nothing is still
    // drawing on img at that point.
    gdi::DC dc = gdi::CreateRasterDC(img);
    mark->DrawEx(dc, 0, 0, 100, 0);
  }
  EXPECT_EQ(img, before);
}

// (origin + coordinate) x scale x 0.01, truncated toward zero, the sum taken first.
TEST(MarkDraw, DeviceCoordinatesTruncateTowardZero) {
  struct Case {
    int32_t origin, coord;
    float scale;
    int32_t device;
  } cases[] = {
      {0, 3, 50, 1},     {0, -3, 50, -1},   {1, 1, 50, 1},  // separately truncated it would be 0
      {-1, -2, 50, -1},  {5, 2, 50, 3},     {0, 7, 33.3f, 2},
      {INT32_MAX, INT32_MAX, 100, gdi::kCoordLimit},       // no 32-bit overflow of the sum
      {INT32_MIN, INT32_MIN, 100, -gdi::kCoordLimit},
      {0, 1, 1e30f, gdi::kCoordLimit},                      // saturates, keeps the sign
      {0, -1, 1e30f, -gdi::kCoordLimit},
  };
  for (const auto& c : cases) {
    Fixture f;
    // Only the first point carries the case's coordinate. The record of a line holds its start and
    // then its end, so points[0] below is the value under test.
    f.mark->AddFigure(Fig(ftLine, {c.coord, c.coord, 0, 0}, 0, -1, 0));
    f.mark->DrawEx(f.dc, c.origin, c.origin, c.scale, 0);
    auto lines = f.log->Find("LineTo");
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0]->points[0], (POINT{c.device, c.device})) << c.origin << " + " << c.coord << " at " << c.scale;
  }
}

TEST(MarkDraw, NonFiniteScaleDrawsWithinLimits) {
  // Converting NaN or infinity to an integer is undefined in C++, so the limits have to be applied
  // before the conversion.
  for (float scale : {std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity()}) {
    Fixture f;
    f.mark->AddFigure(Fig(ftRectangle, {1, 1, 5, 5}, 0, 0, 3));
    // Selecting the figure brings in the grips as well, whose squares must stay within the same
    // limits as the figure.
    f.mark->SelectedFigure = 0;
    f.mark->DrawEx(f.dc, 0, 0, scale, 1);
    for (const gdi::Record* r : f.log->Draws())
      for (POINT p : r->points) {
        EXPECT_LE(std::abs(int64_t(p.x)), gdi::kCoordLimit);
        EXPECT_LE(std::abs(int64_t(p.y)), gdi::kCoordLimit);
      }
  }
}

TEST(MarkDraw, EachKindDrawsItsCall) {
  Fixture f;
  f.mark->AddFigure(Fig(ftLine, {1, 2, 3, 4}));
  f.mark->AddFigure(Fig(ftRectangle, {1, 2, 3, 4}));
  f.mark->AddFigure(Fig(ftEllipce, {1, 2, 3, 4}));
  f.mark->AddFigure(Fig(ftTetragon, {1, 2, 3, 4, 5, 6, 7, 8}));
  // All eight coordinates are given, but a triangle uses three points; the fourth pair (7, 8) must
  // not appear in its polygon.
  f.mark->AddFigure(Fig(ftTriangle, {1, 2, 3, 4, 5, 6, 7, 8}));
  f.mark->AddFigure(Fig(ftSector, {1, 2, 3, 4, 5, 6, 7, 8}, 0, 0x00FF00));
  // At scale 100 the origin is simply added: (1, 2) becomes (11, 22).
  f.mark->Draw(f.dc, 10, 20, 100);
  auto draws = f.log->Draws();
  ASSERT_EQ(draws.size(), 6u);
  EXPECT_EQ(draws[0]->op, "LineTo");
  EXPECT_EQ(draws[0]->points, (std::vector<POINT>{{11, 22}, {13, 24}}));
  EXPECT_EQ(draws[1]->op, "Rectangle");
  EXPECT_EQ(draws[1]->points, (std::vector<POINT>{{11, 22}, {13, 24}}));
  EXPECT_EQ(draws[2]->op, "Ellipse");
  EXPECT_EQ(draws[3]->op, "Polygon");
  EXPECT_EQ(draws[3]->points, (std::vector<POINT>{{11, 22}, {13, 24}, {15, 26}, {17, 28}}));
  EXPECT_EQ(draws[4]->op, "Polygon");
  EXPECT_EQ(draws[4]->points, (std::vector<POINT>{{11, 22}, {13, 24}, {15, 26}}));
  EXPECT_EQ(draws[5]->op, "Arc");  // outline only, whatever the fill colour says
  EXPECT_EQ(draws[5]->points, (std::vector<POINT>{{11, 22}, {13, 24}, {15, 26}, {17, 28}}));
}

TEST(MarkDraw, UnknownKindsAndEmptyMarksDrawNothing) {
  Fixture f;
  f.mark->Draw(f.dc, 0, 0, 100);
  EXPECT_TRUE(f.log->Draws().empty());

  f.mark->AddFigure(Fig(0, {0, 0, 10, 10}));
  f.mark->AddFigure(Fig(7, {0, 0, 10, 10}));
  f.mark->AddFigure(Fig(-1, {0, 0, 10, 10}));
  f.mark->AddFigure(Fig(ftRectangle, {0, 0, 10, 10}));
  for (int selected : {0, 1, 2}) {
    // The log is emptied for each pass, so one recorded rectangle means the known figure alone. A
    // grip would be a rectangle too and would show up as an extra entry.
    f.log->Clear();
    f.mark->SelectedFigure = selected;  // no grips for an unknown figure either
    f.mark->DrawEx(f.dc, 0, 0, 100, 0);
    EXPECT_EQ(f.log->Ops(), (std::vector<std::string>{"Rectangle"})) << selected;
  }
}

TEST(MarkDraw, PreviousPenAndBrushComeBack) {
  Fixture f;
  f.mark->AddFigure(Fig(ftRectangle, {0, 0, 10, 10}, 0x0000FF, 0x00FF00, 3));
  // A selected figure makes Draw use two sets of pen and brush, the figure's own and the grips',
  // and both must be undone.
  f.mark->SelectedFigure = 0;
  const gdi::Pen pen = gdi::Pen::Styled(gdi::PS_DOT, 1, 0x445566);
  const gdi::Brush brush = gdi::Brush::Hatched(gdi::HS_CROSS, 0x778899);
  // A dotted pen and a hatched brush differ from everything the mark selects itself, so a leftover
  // cannot pass for the original.
  f.dc.SelectObject(pen);
  f.dc.SelectObject(brush);
  f.mark->Draw(f.dc, 0, 0, 100);
  EXPECT_EQ(f.dc.GetCurrentPen(), pen);
  EXPECT_EQ(f.dc.GetCurrentBrush(), brush);
}

// Grips: blue one-pixel pen, red brush, a square of +-3 around the unrounded
// device position of each control point.
TEST(MarkDraw, GripsOfTheSelectedFigure) {
  struct Case {
    int32_t type;
    int grips;
  } cases[] = {{ftLine, 2}, {ftRectangle, 2}, {ftEllipce, 2}, {ftTetragon, 4}, {ftTriangle, 3}, {ftSector, 4}};
  const std::vector<int32_t> pts = {10, 20, 30, 40, 50, 60, 70, 80};
  for (const auto& c : cases) {
    Fixture f;
    f.mark->AddFigure(Fig(ftRectangle, {0, 0, 5, 5}));
    f.mark->AddFigure(Fig(c.type, pts, 0x00FF00, 0x00FF00, 2));
    f.mark->SelectedFigure = 1;
    f.mark->DrawEx(f.dc, 100, 200, 100, 0);
    auto draws = f.log->Draws();
    // Two draws for the figures come first and the grips follow, so grips lie on top and start at
    // index 2. The first figure is not selected and adds none.
    ASSERT_EQ(draws.size(), size_t(2 + c.grips)) << c.type;
    for (int k = 0; k < c.grips; ++k) {
      const gdi::Record* g = draws[size_t(2 + k)];
      EXPECT_EQ(g->op, "Rectangle");
      // For grip 1 of the case table, x = 100 + 30 and y = 200 + 40, so the square runs from (127,
      // 237) to (133, 243).
      const int x = 100 + pts[size_t(2 * k)], y = 200 + pts[size_t(2 * k + 1)];
      EXPECT_EQ(g->points, (std::vector<POINT>{{x - 3, y - 3}, {x + 3, y + 3}})) << c.type << " grip " << k;
      // Colours have red in the low byte, so 0x00FF0000 is blue and 0x000000FF is red.
      EXPECT_EQ(g->state.pen, gdi::Pen::Solid(1, 0x00FF0000));
      EXPECT_EQ(g->state.brush, gdi::Brush::Solid(0x000000FF));
    }
  }
}

TEST(MarkDraw, GripsComeFromUnroundedPositions) {
  Fixture f;
  // At scale 150 point (1, 1) lies at 1.5: the grip runs from trunc(-1.5) to
  // trunc(4.5), not from the drawn pixel 1.
  f.mark->AddFigure(Fig(ftTetragon, {1, 1, 3, -1, 3, 5, -3, 5}));
  f.mark->SelectedFigure = 0;
  // The 3 pixels are added after scaling, so grips keep their size at every scale. Point (3, -1)
  // lies at (4.5, -1.5); its square from (1.5, -4.5) to (7.5, 1.5) truncates to (1, -4) and (7,
  // 1). Taken from the drawn pixel, the first grip would start at -2 instead of -1.
  f.mark->DrawEx(f.dc, 0, 0, 150, 1);
  auto draws = f.log->Draws();
  ASSERT_EQ(draws.size(), 5u);
  EXPECT_EQ(draws[0]->points, (std::vector<POINT>{{1, 1}, {4, -1}, {4, 7}, {-4, 7}}));
  EXPECT_EQ(draws[1]->points, (std::vector<POINT>{{-1, -1}, {4, 4}}));   // 1.5
  EXPECT_EQ(draws[2]->points, (std::vector<POINT>{{1, -4}, {7, 1}}));    // (4.5, -1.5)
  EXPECT_EQ(draws[3]->points, (std::vector<POINT>{{1, 4}, {7, 10}}));    // (4.5, 7.5)
  EXPECT_EQ(draws[4]->points, (std::vector<POINT>{{-7, 4}, {-1, 10}}));  // (-4.5, 7.5)
}

}  // namespace
