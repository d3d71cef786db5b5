// Lines and shapes with GDI's edge rules on Qt's aliased rasteriser: a box
// (l, t, r, b) outlined by a one-pixel pen covers l .. r-1 in GM_COMPATIBLE and
// l .. r in GM_ADVANCED; without a pen its fill covers the same pixels.
#include <QPainterPath>
#include <QPolygon>
#include <cmath>

#include "platform/gdi/RasterDevice.h"

namespace gdi {
namespace {

// The box Qt is given so that the drawn pixels follow the rule above.
QRectF QtBox(const DcState& s, const RECT& r) {
  const double extra = (s.graphicsMode == GM_ADVANCED ? 1.0 : 0.0) - (s.pen.isNull() ? 0.0 : 1.0);
  return QRectF(r.left, r.top, double(r.right) - r.left + extra, double(r.bottom) - r.top + extra);
}

bool EmptyBox(const RECT& r) { return r.left >= r.right || r.top >= r.bottom; }

// Reuses the buffer: a layer draws thousands of small polygons per paint.
const QPolygon& ToQPolygon(QPolygon& poly, const POINT* pts, int count) {
  poly.resize(count);
  for (int i = 0; i < count; ++i) poly.setPoint(i, pts[i].x, pts[i].y);
  return poly;
}

// Counter-clockwise angle on the screen, in degrees, of the ray from the box's
// centre through p, as the ellipse's parametric angle (what Qt's arcs take).
double ArcAngle(const RECT& b, POINT p) {
  const double a = std::max(1.0, double(b.right) - b.left);
  const double c = std::max(1.0, double(b.bottom) - b.top);
  const double dx = 2.0 * p.x - (double(b.left) + b.right);
  const double dy = 2.0 * p.y - (double(b.top) + b.bottom);
  return std::atan2(-dy * a, dx * c) * 180.0 / M_PI;
}

// GDI leaves a line's last pixel unpainted. Qt paints both ends of a cosmetic
// line (whichever way it runs), so thin lines end one step early instead.
POINT StepBefore(POINT from, POINT to) {
  const std::int64_t dx = std::int64_t(to.x) - from.x, dy = std::int64_t(to.y) - from.y;
  const std::int64_t n = std::max(dx < 0 ? -dx : dx, dy < 0 ? -dy : dy);
  if (n <= 1) return from;
  auto along = [n](std::int64_t d) {  // round(d (n - 1) / n), halves away from zero
    const std::int64_t num = d * (n - 1);
    return num >= 0 ? (2 * num + n) / (2 * n) : -((-2 * num + n) / (2 * n));
  };
  return {std::int32_t(from.x + along(dx)), std::int32_t(from.y + along(dy))};
}

}  // namespace

template <class Draw>
void RasterDevice::shape(const DcState& s, bool closed, Draw draw) {
  const bool fill = closed && !s.brush.isHollow();
  const bool stroke = !s.pen.isNull();
  if ((!fill && !stroke) || !prepare(s, Space::World)) return;
  if (stroke && s.pen.style() != PS_SOLID && s.bkMode == OPAQUE) {
    // The gaps of a styled pen take the background colour: lay it solid first.
    useBrush(s, s.brush, fill);
    useSolidPen(s.bkColor, 1);
    draw();
    useBrush(s, s.brush, false);
    usePen(s, true);
    draw();
    return;
  }
  useBrush(s, s.brush, fill);
  usePen(s, stroke);
  draw();
}

void RasterDevice::LineTo(const DcState& s, POINT from, POINT to) {
  if (from == to) return;
  if (!s.pen.isCosmetic()) {
    const QLine line(from.x, from.y, to.x, to.y);
    shape(s, false, [&] { painter_.drawLine(line); });
    return;
  }
  const POINT last = StepBefore(from, to);
  const QLine line(from.x, from.y, last.x, last.y);
  if (last == from)
    shape(s, false, [&] { painter_.drawPoint(from.x, from.y); });
  else
    shape(s, false, [&] { painter_.drawLine(line); });
}

void RasterDevice::Polyline(const DcState& s, const POINT* pts, int count) {
  if (count < 2) return;
  QPolygon& poly = polygon_;
  ToQPolygon(poly, pts, count);
  if (s.pen.isCosmetic()) {
    const POINT last = StepBefore(pts[count - 2], pts[count - 1]);
    poly.setPoint(count - 1, last.x, last.y);
  }
  shape(s, false, [&] { painter_.drawPolyline(poly); });
}

void RasterDevice::Polygon(const DcState& s, const POINT* pts, int count) {
  if (count < 2) return;
  const QPolygon& poly = ToQPolygon(polygon_, pts, count);
  shape(s, true, [&] { painter_.drawPolygon(poly, Qt::OddEvenFill); });
}

void RasterDevice::Rectangle(const DcState& s, const RECT& r) {
  if (EmptyBox(r)) return;
  const QRectF box = QtBox(s, r);
  shape(s, true, [&] { painter_.drawRect(box); });
}

void RasterDevice::Ellipse(const DcState& s, const RECT& r) {
  if (EmptyBox(r)) return;
  const QRectF box = QtBox(s, r);
  shape(s, true, [&] { painter_.drawEllipse(box); });
}

void RasterDevice::Arc(const DcState& s, const RECT& b, POINT start, POINT end) {
  if (EmptyBox(b) || s.pen.isNull()) return;
  const QRectF box = QtBox(s, b);
  const double a0 = ArcAngle(b, start);
  double sweep = ArcAngle(b, end) - a0;
  // Rays that coincide give the whole ellipse.
  const double sx = 2.0 * start.x - (double(b.left) + b.right), sy = 2.0 * start.y - (double(b.top) + b.bottom);
  const double ex = 2.0 * end.x - (double(b.left) + b.right), ey = 2.0 * end.y - (double(b.top) + b.bottom);
  if (sx * ey - sy * ex == 0.0 && sx * ex + sy * ey >= 0.0)
    sweep = 360.0;
  else if (sweep <= 0.0)
    sweep += 360.0;
  QPainterPath path;
  path.arcMoveTo(box, a0);
  path.arcTo(box, a0, sweep);
  shape(s, false, [&] { painter_.drawPath(path); });
}

void RasterDevice::FillRect(const DcState& s, const RECT& r, const Brush& brush) {
  if (EmptyBox(r) || brush.isHollow() || !prepare(s, Space::World)) return;
  useBrush(s, brush, true);
  usePen(s, false);
  painter_.drawRect(QRectF(r.left, r.top, double(r.right) - r.left, double(r.bottom) - r.top));
}

}  // namespace gdi
