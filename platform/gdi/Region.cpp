#include "platform/gdi/Region.h"

#include <algorithm>
#include <cmath>

namespace gdi {
namespace {

using i64 = std::int64_t;
using i128 = __int128;

// Ellipse boxes are kept within this so the membership products fit 128 bits.
constexpr i64 kEllipseLimit = i64(1) << 30;

i64 ClampEllipse(i64 v) { return std::clamp(v, -kEllipseLimit, kEllipseLimit); }

bool InRect(const RECT& r, i64 x, i64 y) {
  return x >= r.left && x < r.right && y >= r.top && y < r.bottom;
}

// The point (x, y) is sampled as the pixel whose top-left corner it is; the
// pixel's centre must lie inside the ellipse inscribed in the box. Doubled so
// everything stays integral: centre (l + r) / 2, pixel centre x + 1/2.
bool InEllipse(const RECT& b, i64 x, i64 y) {
  if (!InRect(b, x, y)) return false;
  const i64 a = i64(b.right) - b.left;   // doubled semi-axes
  const i64 c = i64(b.bottom) - b.top;
  const i64 dx = 2 * x + 1 - (i64(b.left) + b.right);
  const i64 dy = 2 * y + 1 - (i64(b.top) + b.bottom);
  // (dx / a)^2 + (dy / c)^2 <= 1
  const i128 lhs = i128(dx) * dx * c * c + i128(dy) * dy * a * a;
  return lhs <= i128(a) * a * c * c;
}

// Crossings of a ray to the right: an edge counts when the point's y is in
// [min y, max y) and the edge lies strictly right of the point, so left and top
// edges are inside and right and bottom edges outside.
bool InPolygon(const Region::Shape& s, i64 x, i64 y) {
  if (!InRect(s.box, x, y)) return false;
  const auto& p = s.points;
  int crossings = 0, winding = 0;
  for (std::size_t i = 0, n = p.size(); i < n; ++i) {
    const POINT& a = p[i];
    const POINT& b = p[(i + 1) % n];
    if (a.y == b.y) continue;
    const bool up = a.y < b.y;
    const i64 y0 = up ? a.y : b.y, y1 = up ? b.y : a.y;
    if (y < y0 || y >= y1) continue;
    const POINT& lo = up ? a : b;
    const POINT& hi = up ? b : a;
    // Edge x at y is lo.x + (y - lo.y) (hi.x - lo.x) / (hi.y - lo.y) > x
    const i128 side = i128(i64(lo.x) - x) * (i64(hi.y) - lo.y) + i128(y - lo.y) * (i64(hi.x) - lo.x);
    if (side > 0) {
      ++crossings;
      winding += up ? 1 : -1;
    }
  }
  return s.fillMode == WINDING ? winding != 0 : (crossings & 1) != 0;
}

RECT Normalised(int l, int t, int r, int b) {
  if (l > r) std::swap(l, r);
  if (t > b) std::swap(t, b);
  return {l, t, r, b};
}

}  // namespace

Region Region::Rect(int left, int top, int right, int bottom) {
  Region rgn;
  const RECT box = Normalised(left, top, right, bottom);
  if (box.left < box.right && box.top < box.bottom) rgn.shapes_.push_back({Kind::Rect, ALTERNATE, box, {}});
  return rgn;
}

Region Region::Ellipse(int left, int top, int right, int bottom) {
  Region rgn;
  RECT box = Normalised(left, top, right, bottom);
  box = {int(ClampEllipse(box.left)), int(ClampEllipse(box.top)), int(ClampEllipse(box.right)),
         int(ClampEllipse(box.bottom))};
  if (box.left < box.right && box.top < box.bottom)
    rgn.shapes_.push_back({Kind::Ellipse, ALTERNATE, box, {}});
  return rgn;
}

Region Region::Polygon(const POINT* points, int count, int fillMode) {
  Region rgn;
  if (!points || count < 3) return rgn;
  Shape s{Kind::Polygon, fillMode == WINDING ? WINDING : ALTERNATE, {}, {points, points + count}};
  auto [minX, maxX] = std::minmax_element(s.points.begin(), s.points.end(),
                                          [](const POINT& a, const POINT& b) { return a.x < b.x; });
  auto [minY, maxY] = std::minmax_element(s.points.begin(), s.points.end(),
                                          [](const POINT& a, const POINT& b) { return a.y < b.y; });
  s.box = {minX->x, minY->y, maxX->x, maxY->y};
  if (s.box.left < s.box.right && s.box.top < s.box.bottom) rgn.shapes_.push_back(std::move(s));
  return rgn;
}

Region& Region::Unite(const Region& other) {
  if (&other == this) return *this;
  shapes_.insert(shapes_.end(), other.shapes_.begin(), other.shapes_.end());
  return *this;
}

bool Region::Contains(std::int64_t x, std::int64_t y) const {
  for (const Shape& s : shapes_) {
    switch (s.kind) {
      case Kind::Rect:
        if (InRect(s.box, x, y)) return true;
        break;
      case Kind::Ellipse:
        if (InEllipse(s.box, x, y)) return true;
        break;
      case Kind::Polygon:
        if (InPolygon(s, x, y)) return true;
        break;
    }
  }
  return false;
}

RECT Region::Bounds() const {
  if (shapes_.empty()) return {};
  RECT r = shapes_.front().box;
  for (const Shape& s : shapes_) {
    r.left = std::min(r.left, s.box.left);
    r.top = std::min(r.top, s.box.top);
    r.right = std::max(r.right, s.box.right);
    r.bottom = std::max(r.bottom, s.box.bottom);
  }
  return r;
}

namespace {

using Spans = std::vector<std::pair<i64, i64>>;

// ceil(num / den) for den > 0.
i64 CeilDiv(i128 num, i128 den) {
  i128 q = num / den;
  if (num % den != 0 && num > 0) ++q;
  return i64(q);
}

// Pixels x of row y with InEllipse true: |dx| <= the largest d with
// d^2 c^2 <= a^2 (c^2 - dy^2), dx = 2x + 1 - (l + r).
void EllipseRow(const RECT& b, i64 y, Spans& out) {
  if (y < b.top || y >= b.bottom) return;
  const i64 a = i64(b.right) - b.left, c = i64(b.bottom) - b.top;
  const i64 dy = 2 * y + 1 - (i64(b.top) + b.bottom);
  const i128 room = i128(a) * a * (i128(c) * c - i128(dy) * dy);
  if (room < 0) return;
  i64 d = i64(std::sqrt(double(room)) / double(c));
  auto fits = [&](i64 v) { return i128(v) * v * c * c <= room; };
  while (d > 0 && !fits(d)) --d;
  while (fits(d + 1)) ++d;
  // x = (dx + l + r - 1) / 2 for dx in [-d, d] with the right parity.
  const i64 s = i64(b.left) + b.right - 1;
  i64 lo = CeilDiv(-d + s, 2);
  i64 hi = -CeilDiv(-(i128(d) + s), 2);
  lo = std::max<i64>(lo, b.left);
  hi = std::min<i64>(hi, i64(b.right) - 1);
  if (lo <= hi) out.push_back({lo, hi + 1});
}

// The same crossings InPolygon counts: pixel x is right of edge e's crossing
// when x >= ceil(edge x at y).
void PolygonRow(const Region::Shape& s, i64 y, Spans& out, std::vector<std::pair<i64, int>>& cross) {
  if (y < s.box.top || y >= s.box.bottom) return;
  cross.clear();
  const auto& p = s.points;
  for (std::size_t i = 0, n = p.size(); i < n; ++i) {
    const POINT& a = p[i];
    const POINT& b = p[(i + 1) % n];
    if (a.y == b.y) continue;
    const bool up = a.y < b.y;
    const i64 y0 = up ? a.y : b.y, y1 = up ? b.y : a.y;
    if (y < y0 || y >= y1) continue;
    const POINT& lo = up ? a : b;
    const POINT& hi = up ? b : a;
    const i128 num = i128(lo.x) * (i64(hi.y) - lo.y) + i128(y - lo.y) * (i64(hi.x) - lo.x);
    cross.push_back({CeilDiv(num, i64(hi.y) - lo.y), up ? 1 : -1});
  }
  std::sort(cross.begin(), cross.end());
  // Left of every crossing all of them count (winding 0, an even number);
  // each one passed stops counting.
  int total = 0;
  for (const auto& c : cross) total += c.second;
  int winding = total, count = int(cross.size());
  for (std::size_t k = 0; k + 1 < cross.size(); ++k) {
    winding -= cross[k].second;
    --count;
    const bool inside = s.fillMode == WINDING ? winding != 0 : (count & 1) != 0;
    if (inside && cross[k].first < cross[k + 1].first) out.push_back({cross[k].first, cross[k + 1].first});
  }
}

}  // namespace

void Region::RowSpans(std::int64_t y, std::int64_t xFrom, std::int64_t xTo, Spans& out) const {
  out.clear();
  if (xFrom >= xTo) return;
  std::vector<std::pair<i64, int>> cross;
  for (const Shape& s : shapes_) {
    switch (s.kind) {
      case Kind::Rect:
        if (y >= s.box.top && y < s.box.bottom) out.push_back({s.box.left, s.box.right});
        break;
      case Kind::Ellipse: EllipseRow(s.box, y, out); break;
      case Kind::Polygon: PolygonRow(s, y, out, cross); break;
    }
  }
  for (auto& r : out) r = {std::max(r.first, xFrom), std::min(r.second, xTo)};
  std::sort(out.begin(), out.end());
  std::size_t w = 0;
  for (const auto& r : out) {
    if (r.first >= r.second) continue;
    if (w > 0 && r.first <= out[w - 1].second)
      out[w - 1].second = std::max(out[w - 1].second, r.second);
    else
      out[w++] = r;
  }
  out.resize(w);
}

int Region::Type() const {
  if (shapes_.empty()) return NULLREGION;
  return shapes_.size() == 1 && shapes_.front().kind == Kind::Rect ? SIMPLEREGION : COMPLEXREGION;
}

Region CreateRectRgn(int left, int top, int right, int bottom) {
  return Region::Rect(left, top, right, bottom);
}
Region CreateEllipticRgn(int left, int top, int right, int bottom) {
  return Region::Ellipse(left, top, right, bottom);
}
Region CreatePolygonRgn(const POINT* points, int count, int fillMode) {
  return Region::Polygon(points, count, fillMode);
}

int CombineRgn(Region& dst, const Region& a, const Region& b, int mode) {
  switch (mode) {
    case RGN_COPY: dst = a; break;
    case RGN_OR: {
      Region r = a;
      r.Unite(b);
      dst = std::move(r);
      break;
    }
    default: return ERROR;
  }
  return dst.Type();
}

bool PtInRegion(const Region& region, int x, int y) { return region.Contains(x, y); }

}  // namespace gdi
