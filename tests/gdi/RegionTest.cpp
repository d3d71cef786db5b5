/*
 * Checks which pixels a region holds, by building shapes and asking about single points on both
 * sides of their edges. Left and top edges are in, right and bottom edges are out, so a square
 * polygon can be compared with a rectangle pixel by pixel. The extreme-coordinate tests use
 * corners whose differences do not fit in an int. The last test ties two ways of reading a region
 * together: the half-open runs from RowSpans must cover exactly the pixels for which Contains is
 * true.
 */
#include <gtest/gtest.h>

#include <climits>

#include "platform/gdi/Region.h"

using namespace gdi;

TEST(Region, RectangleHasLeftAndTopEdgesInRightAndBottomOut) {
  const Region r = CreateRectRgn(10, 20, 30, 40);
  struct Case { int x, y; bool in; } cases[] = {
      {10, 20, true}, {29, 39, true}, {30, 25, false}, {15, 40, false}, {9, 25, false}, {15, 19, false}};
  for (const auto& c : cases) EXPECT_EQ(PtInRegion(r, c.x, c.y), c.in) << c.x << "," << c.y;
  // Corners given the other way round make the same rectangle.
  const Region swapped = CreateRectRgn(30, 40, 10, 20);
  EXPECT_TRUE(PtInRegion(swapped, 10, 20));
  EXPECT_FALSE(PtInRegion(swapped, 30, 40));
  EXPECT_EQ(r.Type(), SIMPLEREGION);
  EXPECT_EQ(CreateRectRgn(5, 5, 5, 10).Type(), NULLREGION);
  EXPECT_FALSE(PtInRegion(CreateRectRgn(5, 5, 5, 10), 5, 5));
}

TEST(Region, EllipseStaysInsideItsBoxAndIsSymmetric) {
  const Region e = CreateEllipticRgn(0, 0, 10, 6);
  EXPECT_TRUE(PtInRegion(e, 5, 3));
  EXPECT_TRUE(PtInRegion(e, 0, 3));
  EXPECT_TRUE(PtInRegion(e, 9, 3));
  EXPECT_FALSE(PtInRegion(e, 10, 3));  // right edge of the box is out
  EXPECT_FALSE(PtInRegion(e, 0, 0));
  EXPECT_FALSE(PtInRegion(e, 9, 5));
  EXPECT_FALSE(PtInRegion(e, 5, 6));
  // Mirroring pairs column 0 with 9 and row 0 with 5, so the axes run between pixels. Sampling at
  // pixel centres gives this; sampling at top left corners would pair column 1 with 9.
  for (int y = 0; y < 6; ++y)
    for (int x = 0; x < 10; ++x) {
      EXPECT_EQ(PtInRegion(e, x, y), PtInRegion(e, 9 - x, y)) << x << "," << y;
      EXPECT_EQ(PtInRegion(e, x, y), PtInRegion(e, x, 5 - y)) << x << "," << y;
    }
}

TEST(Region, EllipseAtExtremeCoordinatesDoesNotOverflow) {
  const Region e = CreateEllipticRgn(INT_MIN, INT_MIN, INT_MAX, INT_MAX);
  EXPECT_TRUE(PtInRegion(e, 0, 0));
  EXPECT_FALSE(PtInRegion(e, INT_MAX, INT_MAX));
  EXPECT_FALSE(PtInRegion(e, INT_MIN, INT_MIN));
}

TEST(Region, PolygonSquareFollowsTheRectangleEdgeRule) {
  const POINT square[] = {{0, 0}, {10, 0}, {10, 10}, {0, 10}};
  const Region p = CreatePolygonRgn(square, 4, ALTERNATE);
  const Region r = CreateRectRgn(0, 0, 10, 10);
  for (int y = -2; y < 13; ++y)
    for (int x = -2; x < 13; ++x) EXPECT_EQ(PtInRegion(p, x, y), PtInRegion(r, x, y)) << x << "," << y;
}

TEST(Region, SelfOverlappingStarHasAHoleInAlternateMode) {
  // A pentagram drawn in one stroke: its centre is crossed twice.
  const POINT star[] = {{50, 0}, {79, 90}, {2, 35}, {97, 35}, {21, 90}};
  const Region alt = CreatePolygonRgn(star, 5, ALTERNATE);
  EXPECT_FALSE(PtInRegion(alt, 50, 50));  // the hole
  EXPECT_TRUE(PtInRegion(alt, 50, 10));   // the top point
  EXPECT_TRUE(PtInRegion(alt, 10, 37));   // the left point
  EXPECT_FALSE(PtInRegion(alt, 0, 0));
  // To the right of (50, 50) the outline is crossed at x of about 66 and 76, both times going
  // down. Two crossings are even, so ALTERNATE leaves the point out; the winding number is 2, not
  // zero, so WINDING takes it in.
  EXPECT_TRUE(PtInRegion(CreatePolygonRgn(star, 5, WINDING), 50, 50));
}

TEST(Region, DegeneratePolygonsContainNothing) {
  const POINT line[] = {{0, 0}, {10, 10}, {20, 20}};
  const Region flat = CreatePolygonRgn(line, 3, ALTERNATE);
  for (int i = 0; i <= 20; ++i) EXPECT_FALSE(PtInRegion(flat, i, i)) << i;
  EXPECT_TRUE(CreatePolygonRgn(line, 2, ALTERNATE).IsEmpty());
  EXPECT_TRUE(CreatePolygonRgn(nullptr, 5, ALTERNATE).IsEmpty());
}

TEST(Region, PolygonAtExtremeCoordinatesDoesNotOverflow) {
  const POINT tri[] = {{INT_MIN, INT_MIN}, {INT_MAX, INT_MIN}, {INT_MIN, INT_MAX}};
  const Region p = CreatePolygonRgn(tri, 3, ALTERNATE);
  // The long side is the line x + y = -1: (0, -10) sums to -10 and is inside, (10, 10) sums to 20
  // and is outside. The product of two side lengths here exceeds even a signed 64-bit integer.
  EXPECT_TRUE(PtInRegion(p, 0, -10));
  EXPECT_FALSE(PtInRegion(p, 10, 10));
  EXPECT_TRUE(PtInRegion(p, INT_MIN, INT_MIN));
}

TEST(Region, UnionHoldsThePointsOfBoth) {
  Region u;
  EXPECT_EQ(CombineRgn(u, CreateRectRgn(0, 0, 4, 4), CreateRectRgn(10, 10, 14, 14), RGN_OR), COMPLEXREGION);
  EXPECT_TRUE(PtInRegion(u, 3, 3));
  EXPECT_TRUE(PtInRegion(u, 10, 13));
  EXPECT_FALSE(PtInRegion(u, 4, 4));
  EXPECT_FALSE(PtInRegion(u, 7, 7));
  EXPECT_EQ(u.Bounds(), (RECT{0, 0, 14, 14}));
  // Unsupported modes fail and leave the destination as it was.
  EXPECT_EQ(CombineRgn(u, CreateRectRgn(0, 0, 1, 1), u, RGN_AND), ERROR);
  EXPECT_TRUE(PtInRegion(u, 10, 13));
  // A region united with itself keeps its points.
  u.Unite(u);
  EXPECT_TRUE(PtInRegion(u, 3, 3));
}

// The rows a raster clip is built from hold exactly the pixels Contains
// answers for, cut to the asked range.
TEST(Region, RowSpansAreTheContainedPixelsOfTheRow) {
  const POINT star[] = {{20, 0}, {32, 38}, {0, 14}, {40, 14}, {8, 38}};
  // At y = 0 this band covers roughly x 5 to 25, so the tested rows cut the middle of edges 60000
  // units tall.
  const POINT slant[] = {{-9000, -30000}, {9010, 30000}, {9030, 30000}, {-8980, -30000}};
  const struct {
    const char* name;
    Region region;
  } cases[] = {
      {"rectangle", CreateRectRgn(3, 4, 17, 30)},
      {"ellipse", CreateEllipticRgn(-3, 2, 36, 33)},
      {"thin ellipse", CreateEllipticRgn(5, 0, 8, 40)},
      {"star alternate", CreatePolygonRgn(star, 5, ALTERNATE)},
      {"star winding", CreatePolygonRgn(star, 5, WINDING)},
      {"long slanted band", CreatePolygonRgn(slant, 4, ALTERNATE)},
      {"union", Region(CreateEllipticRgn(0, 0, 20, 20)).Unite(CreateRectRgn(15, 5, 38, 9))},
      {"empty", Region()},
  };
  std::vector<std::pair<std::int64_t, std::int64_t>> spans;
  for (const auto& c : cases) {
    for (int y = -2; y < 42; ++y) {
      // The same vector serves all calls, so RowSpans must replace its contents; runs left from an
      // earlier row would mark wrong pixels below.
      c.region.RowSpans(y, -1, 39, spans);
      std::vector<bool> fromSpans(40, false);
      for (size_t k = 0; k < spans.size(); ++k) {
        EXPECT_LT(spans[k].first, spans[k].second) << c.name;
        // The strict comparison also rules out adjacent runs: [2, 5) and [5, 8) must arrive as one
        // run.
        if (k > 0) EXPECT_LT(spans[k - 1].second, spans[k].first) << c.name << ": runs touch or overlap";
        for (auto x = spans[k].first; x < spans[k].second; ++x) fromSpans[size_t(x + 1)] = true;
      }
      for (int x = -1; x < 39; ++x)
        EXPECT_EQ(fromSpans[size_t(x + 1)], c.region.Contains(x, y)) << c.name << " at " << x << "," << y;
    }
  }
}
