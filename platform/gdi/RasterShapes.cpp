// Lines and shapes with GDI's edge rules on Qt's aliased rasteriser: a box
// (l, t, r, b) outlined by a one-pixel pen covers l .. r-1 in GM_COMPATIBLE and
// l .. r in GM_ADVANCED; without a pen its fill covers the same pixels.
#include <QPainterPath>
#include <QPainterPathStroker>
#include <QPolygon>
#include <algorithm>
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

constexpr int kWidePen = 1 << 15;

template <class Draw, class Outline>
void RasterDevice::shape(const DcState& s, bool closed, Draw draw, Outline outline) {
  const bool fill = closed && !s.brush.isHollow();
  const bool stroke = !s.pen.isNull();
  if ((!fill && !stroke) || !prepare(s, Space::World)) return;
  if (stroke && s.pen.width() >= kWidePen) {
    if (fill) {
      useBrush(s, s.brush, true);
      usePen(s, false);
      draw();
    }
    strokeWide(s, outline());
    return;
  }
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

namespace {

double DistanceToSegment(QPointF p, QPointF a, QPointF b) {
  const double dx = b.x() - a.x(), dy = b.y() - a.y();
  const double len2 = dx * dx + dy * dy;
  double t = len2 > 0 ? ((p.x() - a.x()) * dx + (p.y() - a.y()) * dy) / len2 : 0;
  t = std::clamp(t, 0.0, 1.0);
  return std::hypot(p.x() - (a.x() + t * dx), p.y() - (a.y() + t * dy));
}

// Liang-Barsky: the part of a-b inside the box; false when none.
bool ClipSegment(QPointF& a, QPointF& b, const QRectF& box) {
  double t0 = 0, t1 = 1;
  const double dx = b.x() - a.x(), dy = b.y() - a.y();
  const double p[4] = {-dx, dx, -dy, dy};
  const double q[4] = {a.x() - box.left(), box.right() - a.x(), a.y() - box.top(), box.bottom() - a.y()};
  for (int i = 0; i < 4; ++i) {
    if (p[i] == 0) {
      if (q[i] < 0) return false;
      continue;
    }
    const double t = q[i] / p[i];
    if (p[i] < 0)
      t0 = std::max(t0, t);
    else
      t1 = std::min(t1, t);
    if (t0 > t1) return false;
  }
  const QPointF from = a;
  a = QPointF(from.x() + t0 * dx, from.y() + t0 * dy);
  b = QPointF(from.x() + t1 * dx, from.y() + t1 * dy);
  return true;
}

}  // namespace

void RasterDevice::strokeWide(const DcState& s, const QPainterPath& world) {
  if (!prepare(s, Space::Device)) return;
  const double det = std::fabs(double(s.xform.eM11) * s.xform.eM22 - double(s.xform.eM12) * s.xform.eM21);
  const double width = double(s.pen.width()) * std::sqrt(det);
  const QRectF surface(0, 0, target_->width(), target_->height());
  const QPointF corners[4] = {surface.topLeft(), surface.topRight(), surface.bottomLeft(), surface.bottomRight()};
  painter_.setPen(Qt::NoPen);
  painter_.setBrush(ToQColor(s.pen.color()));
  penValid_ = brushValid_ = false;
  QPainterPathStroker stroker;
  stroker.setCapStyle(Qt::RoundCap);
  stroker.setJoinStyle(Qt::RoundJoin);
  // Round caps and joins: the stroke is the union of its segments' strokes.
  for (const QPolygonF& poly : ToQTransform(s.xform).map(world).toSubpathPolygons()) {
    for (qsizetype i = 0; i + 1 < poly.size(); ++i) {
      QPointF a = poly[i], b = poly[i + 1];
      double farthest = 0;
      for (const QPointF& c : corners) farthest = std::max(farthest, DistanceToSegment(c, a, b));
      // Wider than twice the farthest corner's distance paints the same pixels.
      const double w = std::min(width, 2 * farthest + 4);
      const double reach = w / 2 + 2;
      if (!ClipSegment(a, b, surface.adjusted(-reach, -reach, reach, reach))) continue;
      QPainterPath seg(a);
      seg.lineTo(b);
      stroker.setWidth(w);
      painter_.fillPath(stroker.createStroke(seg), painter_.brush());
    }
  }
}

void RasterDevice::LineTo(const DcState& s, POINT from, POINT to) {
  if (from == to) return;
  if (!s.pen.isCosmetic()) {
    const QLine line(from.x, from.y, to.x, to.y);
    shape(s, false, [&] { painter_.drawLine(line); }, [&] {
      QPainterPath p(QPointF(from.x, from.y));
      p.lineTo(to.x, to.y);
      return p;
    });
    return;
  }
  const POINT last = StepBefore(from, to);
  const QLine line(from.x, from.y, last.x, last.y);
  auto none = [] { return QPainterPath(); };  // cosmetic pens are never wide
  if (last == from)
    shape(s, false, [&] { painter_.drawPoint(from.x, from.y); }, none);
  else
    shape(s, false, [&] { painter_.drawLine(line); }, none);
}

void RasterDevice::Polyline(const DcState& s, const POINT* pts, int count) {
  if (count < 2) return;
  QPolygon& poly = polygon_;
  ToQPolygon(poly, pts, count);
  if (s.pen.isCosmetic()) {
    const POINT last = StepBefore(pts[count - 2], pts[count - 1]);
    poly.setPoint(count - 1, last.x, last.y);
  }
  shape(s, false, [&] { painter_.drawPolyline(poly); }, [&] {
    QPainterPath p;
    p.addPolygon(QPolygonF(poly));
    return p;
  });
}

void RasterDevice::Polygon(const DcState& s, const POINT* pts, int count) {
  if (count < 2) return;
  const QPolygon& poly = ToQPolygon(polygon_, pts, count);
  shape(s, true, [&] { painter_.drawPolygon(poly, Qt::OddEvenFill); }, [&] {
    QPainterPath p;
    p.addPolygon(QPolygonF(poly));
    p.closeSubpath();
    return p;
  });
}

void RasterDevice::Rectangle(const DcState& s, const RECT& r) {
  if (EmptyBox(r)) return;
  const QRectF box = QtBox(s, r);
  shape(s, true, [&] { painter_.drawRect(box); }, [&] {
    QPainterPath p;
    p.addRect(QRectF(r.left, r.top, double(r.right) - r.left, double(r.bottom) - r.top));
    return p;
  });
}

void RasterDevice::Ellipse(const DcState& s, const RECT& r) {
  if (EmptyBox(r)) return;
  const QRectF box = QtBox(s, r);
  shape(s, true, [&] { painter_.drawEllipse(box); }, [&] {
    QPainterPath p;
    p.addEllipse(QRectF(r.left, r.top, double(r.right) - r.left, double(r.bottom) - r.top));
    return p;
  });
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
  shape(s, false, [&] { painter_.drawPath(path); }, [&] { return path; });
}

void RasterDevice::FillRect(const DcState& s, const RECT& r, const Brush& brush) {
  if (EmptyBox(r) || brush.isHollow() || !prepare(s, Space::World)) return;
  useBrush(s, brush, true);
  usePen(s, false);
  painter_.drawRect(QRectF(r.left, r.top, double(r.right) - r.left, double(r.bottom) - r.top));
}

}  // namespace gdi
