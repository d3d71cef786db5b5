// Hit tests of a mark's figures in mark units; the last figure that hits wins.
#include "model/marks/Mark.h"
#include "platform/base/Saturate.h"
#include "platform/gdi/Region.h"

namespace {

using gdi::Region;

// The sides are worked out in 64 bits and then saturated, so a point at 2147483647 keeps its right
// side there instead of wrapping to a negative number.
Region Square(int64_t x, int64_t y) {
  return Region::Rect(Saturate32(x - 3), Saturate32(y - 3), Saturate32(x + 3), Saturate32(y + 3));
}

// Control points: 0 and 1 of every kind, 2 for kinds 4-6, 3 for kinds 4 and 6.
int ControlPoints(const TMapFigure& f, gdi::POINT out[4]) {
  int n = 0;
  out[n++] = {f.X0, f.Y0};
  out[n++] = {f.X1, f.Y1};
  if (f.Type == ftTetragon || f.Type == ftTriangle || f.Type == ftSector) out[n++] = {f.X2, f.Y2};
  if (f.Type == ftTetragon || f.Type == ftSector) out[n++] = {f.X3, f.Y3};
  return n;
}

// Relies on the figure types being numbered without gaps, from ftLine = 1 to ftSector = 6.
bool KnownKind(int32_t type) { return type >= ftLine && type <= ftSector; }

bool ShapeContains(const TMapFigure& f, int32_t x, int32_t y) {
  switch (f.Type) {
    case ftLine:
      // Only the squares around the two ends count, so a point halfway along a long line does not
      // hit it.
      return Square(f.X0, f.Y0).Contains(x, y) || Square(f.X1, f.Y1).Contains(x, y);
    case ftRectangle:
      return Region::Rect(f.X0, f.Y0, f.X1, f.Y1).Contains(x, y);
    case ftEllipce:
    case ftSector:  // the whole ellipse, also for the arc
      return Region::Ellipse(f.X0, f.Y0, f.X1, f.Y1).Contains(x, y);
    case ftTetragon: {
      gdi::POINT p[4] = {{f.X0, f.Y0}, {f.X1, f.Y1}, {f.X2, f.Y2}, {f.X3, f.Y3}};
      // ALTERNATE is the even-odd rule: where a tetragon's sides cross, an area enclosed twice
      // counts as outside.
      return Region::Polygon(p, 4, gdi::ALTERNATE).Contains(x, y);
    }
    case ftTriangle: {
      gdi::POINT p[3] = {{f.X0, f.Y0}, {f.X1, f.Y1}, {f.X2, f.Y2}};
      return Region::Polygon(p, 3, gdi::ALTERNATE).Contains(x, y);
    }
    default:
      return false;
  }
}

}  // namespace

int TMapMark::HitTestFigure(int32_t x, int32_t y) const {
  // Later figures are drawn over earlier ones, so going backward finds the topmost hit first.
  for (int i = GetFigureCount() - 1; i >= 0; --i)
    if (ShapeContains(figures_[size_t(i)], x, y)) return i;
  return -1;
}

int TMapMark::HitTestHandle(int32_t x, int32_t y) const {
  for (int i = GetFigureCount() - 1; i >= 0; --i) {
    const TMapFigure& f = figures_[size_t(i)];
    if (!KnownKind(f.Type)) continue;  // unknown figures have no handles
    gdi::POINT pts[4];
    // The count depends on the type: 2 for a line, 3 for a triangle, 4 for a sector. Entries of
    // pts beyond it stay unset and must not be read.
    int n = ControlPoints(f, pts);
    for (int k = 0; k < n; ++k)
      if (Square(pts[k].x, pts[k].y).Contains(x, y)) return i;
  }
  return -1;
}
