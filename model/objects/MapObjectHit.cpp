// Whether a map point hits an object. Pure geometry: no device context.
#include "model/draw/SegmentBand.h"
#include "model/marks/Mark.h"
#include "model/marks/Marks.h"
#include "model/objects/MapObject.h"
#include "model/objects/MapObjects.h"
#include "platform/gdi/Region.h"

namespace {

// The union of the bands around each segment of a line; half width h.
bool HitsLineBands(std::span<const TMapPoint> pts, int h, int64_t x, int64_t y) {
  for (size_t i = 0; i + 1 < pts.size(); ++i)
    if (InSegmentBand(pts[i].x, pts[i].y, pts[i + 1].x, pts[i + 1].y, float(h), x, y)) return true;
  return false;
}

}  // namespace

bool TMapObject::MarkHit(const TMapMark* mark, int64_t x, int64_t y) const {
  if (!mark) return false;
  // Narrowing a larger value would wrap it round to a different point, which might hit.
  if (x < INT32_MIN || x > INT32_MAX || y < INT32_MIN || y > INT32_MAX) return false;
  return mark->HitTestFigure(int32_t(x), int32_t(y)) >= 0 || mark->HitTestHandle(int32_t(x), int32_t(y)) >= 0;
}

bool TMapObject::HitTest(int32_t x, int32_t y) const {
  // Both edges of the box count; node binding relies on it.
  if (int64_t(x) < X || int64_t(x) > int64_t(X) + Width || int64_t(y) < Y || int64_t(y) > int64_t(Y) + Height)
    return false;
  // Relative to the object's corner, for bitmaps, marks and references. Polyline points are map
  // coordinates, so that case uses x and y as given.
  int64_t lx = int64_t(x) - X, ly = int64_t(y) - Y;
  switch (kind_) {
    case objkind::Bitmap:
      return GetPixel(int32_t(lx), int32_t(ly));
    case objkind::Polyline: {
      if (points_.size() < 2) return false;
      // Width 0 means a filled polygon, hit anywhere inside. With only two points there is no
      // area, so the band test below applies.
      if (LineWidth() == 0 && points_.size() >= 3) {
        std::vector<gdi::POINT> poly(points_.size());
        for (size_t i = 0; i < points_.size(); ++i) poly[i] = {points_[i].x, points_[i].y};
        return gdi::Region::Polygon(poly.data(), int(poly.size()), gdi::ALTERNATE).Contains(x, y);
      }
      // Thin lines keep a reach of 3 units: widths 1 to 7 give 3, width 9 gives 4.
      int h = LineWidth() >= 7 ? LineWidth() / 2 : 3;
      return HitsLineBands(points_.view(), h, x, y);
    }
    case objkind::Reference: {
      const TMapObject* target = library_ ? library_->GetItem(MarkIndex) : nullptr;
      if (!target) return false;
      // Tests the mark this object shows; asking the target would test the target's own current
      // mark.
      if (target->Kind() == objkind::Marks) return MarkHit(ShownMark(), lx, ly);
      if (lx < INT32_MIN || lx > INT32_MAX || ly < INT32_MIN || ly > INT32_MAX) return false;
      // The target is tested in its own coordinates: x 130 on a reference at X 100 asks it about
      // 30.
      return target->HitTest(int32_t(lx), int32_t(ly));
    }
    case objkind::Marks:
      return MarkHit(ShownMark(), lx, ly);
  }
  return false;
}
