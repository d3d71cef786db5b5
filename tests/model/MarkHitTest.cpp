// Hit tests of a mark's figures, in mark units.
#include <gtest/gtest.h>

#include <vector>

#include "model/marks/Marks.h"

namespace {

// Probes which figure of a mark lies under a point, and which figure has a control-point handle
// there. Both calls return the index of the figure or -1, and the later figure wins where two
// overlap. A handle is a square from 3 below to 2 above its control point, and a line is hit at
// these squares alone, not along its length. Figures built here have no fill, yet the inside of a
// closed shape still counts.
TMapFigure Fig(int32_t type, std::vector<int32_t> pts) {
  pts.resize(8, 0);
  return TMapFigure{type, pts[0], pts[1], pts[2], pts[3], pts[4], pts[5], pts[6], pts[7], 0, -1, 1};
}

struct Probe {
  int32_t x, y;
  bool in;
};

struct ShapeCase {
  const char* name;
  TMapFigure figure;
  std::vector<Probe> probes;
};

TEST(MarkHit, ShapeOfEachKind) {
  const ShapeCase cases[] = {
      {"line: squares at both ends only",
       Fig(ftLine, {10, 20, 40, 20}),
       {{10, 20, true}, {7, 17, true}, {12, 22, true}, {13, 20, false}, {10, 23, false}, {6, 20, false},
        {25, 20, false}, {37, 17, true}, {42, 22, true}, {43, 22, false}}},
      {"rectangle: left and top in, right and bottom out",
       Fig(ftRectangle, {0, 0, 10, 10}),
       {{0, 0, true}, {9, 9, true}, {10, 5, false}, {5, 10, false}, {-1, 5, false}}},
      {"rectangle given from its other corners", Fig(ftRectangle, {10, 10, 0, 0}), {{0, 0, true}, {10, 10, false}}},
      {"ellipse", Fig(ftEllipce, {0, 0, 20, 10}), {{10, 5, true}, {0, 5, true}, {1, 1, false}, {19, 9, false}}},
      {"triangle: point 3 is not part of it",
       Fig(ftTriangle, {0, 0, 20, 0, 0, 20, 100, 100}),
       {{2, 2, true}, {15, 15, false}, {99, 99, false}}},
      {"tetragon", Fig(ftTetragon, {0, 0, 20, 0, 20, 20, 0, 20}), {{10, 10, true}, {19, 19, true}, {20, 10, false}}},
      {"crossed tetragon, alternate fill",
       Fig(ftTetragon, {0, 0, 20, 20, 20, 0, 0, 20}),
       {{2, 10, true}, {18, 10, true}, {10, 2, false}, {10, 18, false}}},
      {"sector hits as the whole ellipse",
       Fig(ftSector, {0, 0, 20, 20, 20, 10, 10, 0}),
       {{15, 5, true}, {5, 15, true}, {10, 10, true}, {1, 1, false}, {200, 200, false}}},
      {"unknown kind never hits", Fig(9, {0, 0, 20, 20, 0, 20, 20, 0}), {{10, 10, false}, {0, 0, false}}},
  };
  // Each figure is alone in a fresh mark, so a hit must return 0. The crossed tetragon's edges
  // meet at (10, 10) and enclose a left and a right triangle: (2, 10) and (18, 10) are in, while
  // (10, 2) and (10, 18) lie above and below the crossing and are out.
  for (const auto& c : cases) {
    TMapMarks list;
    TMapMark* m = list.GetItem(list.Add());
    m->AddFigure(c.figure);
    for (const Probe& p : c.probes)
      EXPECT_EQ(m->HitTestFigure(p.x, p.y), p.in ? 0 : -1) << c.name << " at (" << p.x << "," << p.y << ")";
  }
}

TEST(MarkHit, LaterFigureWins) {
  TMapMarks list;
  TMapMark* m = list.GetItem(list.Add());
  m->AddFigure(Fig(ftRectangle, {0, 0, 10, 10}));
  m->AddFigure(Fig(ftEllipce, {5, 5, 15, 15}));
  m->AddFigure(Fig(9, {0, 0, 20, 20}));  // an unknown figure on top hides nothing
  // (7, 7) lies in the rectangle and also in the ellipse, about 4.2 from its centre (10, 10) with
  // radius 5, so the later index is returned.
  EXPECT_EQ(m->HitTestFigure(7, 7), 1);
  EXPECT_EQ(m->HitTestFigure(1, 1), 0);
  EXPECT_EQ(m->HitTestFigure(12, 12), 1);
  EXPECT_EQ(m->HitTestFigure(19, 19), -1);

  // The rectangle's corner (10, 10) covers 7 to 12 and the ellipse's first point (5, 5) covers 2
  // to 7, so the two squares share just the point (7, 7).
  EXPECT_EQ(m->HitTestHandle(7, 7), 1);  // squares of both figures hold it; the later wins
  EXPECT_EQ(m->HitTestHandle(9, 9), 0);  // only the rectangle's corner (10, 10)
  EXPECT_EQ(m->HitTestHandle(1, 1), 0);
  EXPECT_EQ(m->HitTestHandle(20, 20), -1);  // the unknown figure's point 1 is no handle
}

TEST(MarkHit, HandleSquareEdges) {
  TMapMarks list;
  TMapMark* m = list.GetItem(list.Add());
  m->AddFigure(Fig(ftLine, {10, 20, 100, 200}));
  const Probe probes[] = {{13, 20, false}, {12, 20, true}, {7, 20, true},   {6, 20, false},
                          {10, 23, false}, {10, 22, true}, {10, 17, true},  {10, 16, false},
                          {7, 17, true},   {12, 22, true}, {103, 200, false}, {97, 197, true}};
  // For the end (10, 20) the square spans x 7 to 12 and y 17 to 22. It is lopsided, so 7 is in but
  // 13 is out, though both are 3 away; the far end behaves alike, with 97 in and 103 out.
  for (const Probe& p : probes)
    EXPECT_EQ(m->HitTestHandle(p.x, p.y), p.in ? 0 : -1) << "(" << p.x << "," << p.y << ")";
}

TEST(MarkHit, HandlesAtTheControlPointsOfEachKind) {
  struct Case {
    int32_t type;
    bool point2, point3;
  } cases[] = {{ftLine, false, false},    {ftRectangle, false, false}, {ftEllipce, false, false},
               {ftTetragon, true, true},  {ftTriangle, true, false},   {ftSector, true, true},
               {9, false, false}};
  for (const auto& c : cases) {
    TMapMarks list;
    TMapMark* m = list.GetItem(list.Add());
    // The points are the corners of a square of side 100, far enough apart that no probe can fall
    // into the handle of a neighbouring point.
    m->AddFigure(Fig(c.type, {0, 0, 100, 0, 100, 100, 0, 100}));
    const bool known = c.type != 9;
    EXPECT_EQ(m->HitTestHandle(1, -1), known ? 0 : -1) << c.type;
    EXPECT_EQ(m->HitTestHandle(101, 2), known ? 0 : -1) << c.type;
    EXPECT_EQ(m->HitTestHandle(99, 101), c.point2 ? 0 : -1) << c.type;
    // Point 3 is (0, 100), whose square spans x -3 to 2 and y 97 to 102. A triangle stores that
    // point but offers no handle for it.
    EXPECT_EQ(m->HitTestHandle(-2, 102), c.point3 ? 0 : -1) << c.type;
    // The centre lies inside several of these shapes, but being inside a figure does not make a
    // handle hit.
    EXPECT_EQ(m->HitTestHandle(50, 50), -1) << c.type;
  }
}

TEST(MarkHit, FarCoordinatesDoNotOverflow) {
  TMapMarks list;
  TMapMark* m = list.GetItem(list.Add());
  m->AddFigure(Fig(ftLine, {INT32_MIN, INT32_MIN, INT32_MAX, INT32_MAX}));
  m->AddFigure(Fig(ftTetragon, {INT32_MIN, INT32_MIN, INT32_MAX, INT32_MIN, INT32_MAX, INT32_MAX, INT32_MIN, INT32_MAX}));
  // The square starts at INT32_MIN - 3, which does not fit in 32 bits; if it wrapped round to a
  // large positive number, the corner itself would miss.
  EXPECT_EQ(m->HitTestHandle(INT32_MIN, INT32_MIN), 1);
  EXPECT_EQ(m->HitTestHandle(INT32_MAX - 1, INT32_MAX - 1), 1);
  EXPECT_EQ(m->HitTestFigure(0, 0), 1);
  EXPECT_EQ(m->HitTestFigure(INT32_MIN + 1, INT32_MIN + 1), 1);
  // With the tetragon gone the line is all that remains, still at index 0. It runs through (0, 0)
  // but misses there, since a line is hit at its ends; INT32_MIN + 2 is the last value inside the
  // first square.
  m->DeleteFigure(1);
  EXPECT_EQ(m->HitTestFigure(INT32_MIN + 2, INT32_MIN + 2), 0);
  EXPECT_EQ(m->HitTestFigure(0, 0), -1);
}

}  // namespace
