// Whether a map point hits an object. Pure geometry: no device context.
#include <cmath>

#include "model/marks/Mark.h"
#include "model/marks/Marks.h"
#include "model/objects/MapObject.h"
#include "model/objects/MapObjects.h"
#include "platform/base/Saturate.h"
#include "platform/gdi/Region.h"

namespace {

// The union of the bands around each segment of a line; half width h.
bool HitsLineBands(const std::vector<TMapPoint>& pts, int h, int64_t x, int64_t y) {
  for (size_t i = 0; i + 1 < pts.size(); ++i) {
    const TMapPoint& p = pts[i];
    const TMapPoint& q = pts[i + 1];
    // Single precision, as the band has always been computed.
    float dx = float(int64_t(q.x) - p.x);
    float dy = float(int64_t(q.y) - p.y);
    float len = std::sqrt(dx * dx + dy * dy);
    if (len == 0.0f) continue;
    float ex = float(h) * dy / len;
    float ey = float(h) * dx / len;
    gdi::POINT band[4] = {
        {Trunc32(double(p.x) + ex), Trunc32(double(p.y) - ey)},
        {Trunc32(double(p.x) - ex), Trunc32(double(p.y) + ey)},
        {Trunc32(double(q.x) - ex), Trunc32(double(q.y) + ey)},
        {Trunc32(double(q.x) + ex), Trunc32(double(q.y) - ey)},
    };
    if (gdi::Region::Polygon(band, 4, gdi::ALTERNATE).Contains(x, y)) return true;
  }
  return false;
}

}  // namespace

bool TMapObject::MarkHit(const TMapMark* mark, int64_t x, int64_t y) const {
  if (!mark) return false;
  if (x < INT32_MIN || x > INT32_MAX || y < INT32_MIN || y > INT32_MAX) return false;
  return mark->HitTestFigure(int32_t(x), int32_t(y)) >= 0 || mark->HitTestHandle(int32_t(x), int32_t(y)) >= 0;
}

bool TMapObject::HitTest(int32_t x, int32_t y) const {
  // Both edges of the box count; node binding relies on it.
  if (int64_t(x) < X || int64_t(x) > int64_t(X) + Width || int64_t(y) < Y || int64_t(y) > int64_t(Y) + Height)
    return false;
  int64_t lx = int64_t(x) - X, ly = int64_t(y) - Y;
  switch (kind_) {
    case 0:
      return GetPixel(int32_t(lx), int32_t(ly));
    case 1: {
      if (points_.size() < 2) return false;
      if (LineWidth() == 0 && points_.size() >= 3) {
        std::vector<gdi::POINT> poly(points_.size());
        for (size_t i = 0; i < points_.size(); ++i) poly[i] = {points_[i].x, points_[i].y};
        return gdi::Region::Polygon(poly.data(), int(poly.size()), gdi::ALTERNATE).Contains(x, y);
      }
      int h = LineWidth() >= 7 ? LineWidth() / 2 : 3;
      return HitsLineBands(points_, h, x, y);
    }
    case 2: {
      const TMapObject* target = library_ ? library_->GetItem(MarkIndex) : nullptr;
      if (!target) return false;
      if (target->Kind() == 3) return MarkHit(ShownMark(), lx, ly);
      if (lx < INT32_MIN || lx > INT32_MAX || ly < INT32_MIN || ly > INT32_MAX) return false;
      return target->HitTest(int32_t(lx), int32_t(ly));
    }
    case 3:
      return MarkHit(ShownMark(), lx, ly);
  }
  return false;
}
