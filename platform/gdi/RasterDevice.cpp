/*
 * Keeps one QPainter in step with the device context's state, translating its pens, brushes, clip
 * and transform into Qt's. attach() sets the target and forgets what was applied; begin() starts
 * the painter at the first prepare(). Drawing code calls prepare() first, then usePen() and
 * useBrush(), which leave the painter alone while the cached value still matches. Code that
 * changes the painter's pen, brush or transform directly must clear the matching valid flag, or a
 * later call will trust a stale cache.
 */
#include "platform/gdi/RasterDevice.h"

#include <QRegion>

#include <algorithm>
#include <vector>

#include "platform/gdi/Raster.h"

namespace gdi {
namespace {

// One hatch cell: 8 x 8 device pixels.
bool HatchBit(int hatch, int x, int y) {
  switch (hatch) {
    case HS_HORIZONTAL: return y == 7;
    case HS_VERTICAL: return x == 7;
    case HS_FDIAGONAL: return x == y;
    case HS_BDIAGONAL: return x == 7 - y;
    case HS_CROSS: return x == 7 || y == 7;
    default: return x == y || x == 7 - y;
  }
}

QImage HatchImage(int hatch, COLORREF color, bool opaque, COLORREF bk) {
  QImage img(8, 8, QImage::Format_ARGB32_Premultiplied);
  const QRgb on = ToQColor(color).rgba();
  // Zero is fully transparent, so in transparent mode the gaps show what lies beneath.
  const QRgb off = opaque ? ToQColor(bk).rgba() : 0;
  for (int y = 0; y < 8; ++y)
    for (int x = 0; x < 8; ++x) img.setPixel(x, y, HatchBit(hatch, x, y) ? on : off);
  return img;
}

// The part of the region on the surface, row by row, so the cost follows what
// can show and not the region's size (a band along a segment of 300000 pixels
// costs the rows of the window). Equal rows become one band.
QRegion ToQRegion(const Region& rgn, const RECT& surface) {
  const RECT b = rgn.Bounds();
  const std::int64_t top = std::max(b.top, surface.top), bottom = std::min(b.bottom, surface.bottom);
  std::vector<QRect> rects;
  std::vector<std::pair<std::int64_t, std::int64_t>> row, band;
  std::int64_t bandTop = top;
  auto flush = [&](std::int64_t y) {
    for (const auto& r : band)
      rects.emplace_back(int(r.first), int(bandTop), int(r.second - r.first), int(y - bandTop));
  };
  for (std::int64_t y = top; y < bottom; ++y) {
    rgn.RowSpans(y, surface.left, surface.right, row);
    if (y == top || row != band) {
      // Closes the band that ended above y. Rows 0 to 3 spanning [0, 10) and rows 4 to 5 spanning
      // [0, 5) give two rectangles, 4 and 2 rows high. At the first row the band is still empty
      // and nothing is added.
      flush(y);
      band.swap(row);
      bandTop = y;
    }
  }
  if (bottom > top) flush(bottom);
  QRegion out;
  // QRegion needs the rectangles sorted by top, then left, with equal heights inside a band;
  // building them band by band from the top provides the vertical order and the heights.
  if (!rects.empty()) out.setRects(rects.data(), int(rects.size()));
  return out;
}

}  // namespace

QColor ToQColor(COLORREF c) { return QColor(GetRValue(c), GetGValue(c), GetBValue(c)); }

QTransform ToQTransform(const XFORM& x) { return QTransform(x.eM11, x.eM12, x.eM21, x.eM22, x.eDx, x.eDy); }

RasterDevice::RasterDevice(QImage* target) { attach(target); }

RasterDevice::~RasterDevice() {
  if (painter_.isActive()) painter_.end();
}

void RasterDevice::attach(QImage* target) {
  if (painter_.isActive()) painter_.end();
  // The painter's own refusal, known without starting it.
  const bool paintable = target && !target->isNull() && target->format() != QImage::Format_Indexed8;
  target_ = paintable ? target : nullptr;
  // A restarted painter has Qt's defaults, so nothing cached holds for it. The all-ones serial
  // makes the next prepare() apply the clip afresh.
  penValid_ = brushValid_ = transformValid_ = false;
  clipSerial_ = ~std::uint64_t(0);
}

bool RasterDevice::begin() {
  if (painter_.isActive()) return true;
  // Started at the first drawing call: a memory device that only serves as a
  // transfer's source never pays for a painter.
  if (!painter_.begin(target_)) {
    // Dropping the target makes later calls fail at once in prepare() instead of trying again,
    // until another bitmap is attached.
    target_ = nullptr;
    return false;
  }
  painter_.setRenderHint(QPainter::Antialiasing, false);
  return true;
}

std::unique_ptr<Device> RasterDevice::CreateCompatible() { return std::make_unique<RasterDevice>(nullptr); }

void RasterDevice::SelectBitmap(const Bitmap& bitmap) {
  // Selecting the current image again keeps the running painter and its cached state. Without a
  // target the bitmap is always taken over.
  if (bitmap.image() == target_ && target_) return;
  bitmap_ = bitmap;
  attach(bitmap.image());
}

bool RasterDevice::SurfaceBounds(RECT& out) const {
  // With no bitmap the surface is reported as an empty box, not as a failure.
  out = target_ ? RECT{0, 0, target_->width(), target_->height()} : RECT{};
  return true;
}

void RasterDevice::setTransform(const QTransform& t) {
  painter_.setWorldTransform(t);
  // xform_ no longer describes the painter, so the next prepare() must set the transform again.
  transformValid_ = false;
}

bool RasterDevice::prepare(const DcState& s, Space space) {
  if (!target_ || !begin()) return false;
  // Only the serial is compared, so a changed clip has to arrive with a new serial to be noticed.
  if (s.clipSerial != clipSerial_) {
    // Clip regions are device units: set them with no transform in force.
    painter_.resetTransform();
    transformValid_ = false;
    if (s.clip)
      painter_.setClipRegion(ToQRegion(*s.clip, RECT{0, 0, target_->width(), target_->height()}));
    else
      painter_.setClipping(false);
    clipSerial_ = s.clipSerial;
    clipKind_ = ClipKind::None;
    if (s.clip) {
      const int type = s.clip->Type();
      const RECT b = s.clip->Bounds();
      clipKind_ = type == COMPLEXREGION ? ClipKind::Complex : ClipKind::Rect;
      // An empty region counts as a rectangle with no area, which lets direct transfers write
      // nothing without asking the painter.
      clipRect_ = type == SIMPLEREGION ? QRect(b.left, b.top, b.right - b.left, b.bottom - b.top) : QRect();
    }
  }
  if (space == Space::Device) {
    if (!transformValid_ || !xform_.isIdentity()) {
      painter_.resetTransform();
      xform_ = XFORM{};
      transformValid_ = true;
    }
  } else if (!transformValid_ || !(xform_ == s.xform)) {
    painter_.setWorldTransform(ToQTransform(s.xform));
    xform_ = s.xform;
    transformValid_ = true;
  }
  return true;
}

void RasterDevice::usePen(const DcState& s, bool on) {
  // The conditional makes a temporary copy, which the reference keeps alive to the end of the
  // function.
  const Pen& want = on ? s.pen : Pen::Null();
  if (penValid_ && pen_ == want) return;
  pen_ = want;
  penValid_ = true;
  if (want.isNull()) {
    painter_.setPen(Qt::NoPen);
    return;
  }
  QPen qp(ToQColor(want.color()));
  if (want.isCosmetic()) {
    // Widths 0 and 1 both become one device pixel. Dash lengths count in pen widths, so here they
    // are pixels.
    qp.setWidth(1);
    qp.setCosmetic(true);
    qp.setCapStyle(Qt::SquareCap);  // both ends painted; lines stop short themselves
    qp.setJoinStyle(Qt::MiterJoin);
    switch (want.style()) {
      case PS_DASH: qp.setDashPattern({18, 6}); break;
      case PS_DOT: qp.setDashPattern({3, 3}); break;
      case PS_DASHDOT: qp.setDashPattern({9, 6, 3, 6}); break;
      case PS_DASHDOTDOT: qp.setDashPattern({9, 3, 3, 3, 3, 3}); break;
      default: break;
    }
  } else {
    qp.setWidth(want.width());
    qp.setCapStyle(Qt::RoundCap);
    qp.setJoinStyle(Qt::RoundJoin);
  }
  painter_.setPen(qp);
}

void RasterDevice::useSolidPen(COLORREF color, int width) {
  // pen_ is not updated here, so without this the following usePen() could take the background pen
  // for the one it wants.
  penValid_ = false;
  QPen qp(ToQColor(color));
  qp.setWidth(width < 1 ? 1 : width);
  qp.setCosmetic(width <= 1);
  qp.setCapStyle(Qt::SquareCap);
  painter_.setPen(qp);
}

QBrush RasterDevice::makeBrush(const DcState& s, const Brush& brush) const {
  QBrush qb;
  switch (brush.style()) {
    case BS_SOLID: return QBrush(ToQColor(brush.color()));
    case BS_HATCHED:
      qb = QBrush(HatchImage(brush.hatch(), brush.color(), s.bkMode == OPAQUE, s.bkColor));
      break;
    case BS_PATTERN:
      if (!brush.pattern()) return QBrush(Qt::NoBrush);
      qb = QBrush(*brush.pattern());
      break;
    default: return QBrush(Qt::NoBrush);
  }
  // Tiles stay on device pixels counted from the brush origin.
  QTransform t = QTransform::fromTranslate(s.brushOrg.x, s.brushOrg.y);
  // The painter applies the world transform to brushes too, so its inverse cancels that. With
  // origin 3 and a scale of 2 the tile starts at 1.5 in world units, which lands on device pixel 3
  // again.
  if (!s.xform.isIdentity()) t = t * ToQTransform(s.xform).inverted();
  qb.setTransform(t);
  return qb;
}

void RasterDevice::useBrush(const DcState& s, const Brush& brush, bool on) {
  const Brush& want = on ? brush : Brush::Hollow();
  const bool tiled = want.style() == BS_HATCHED || want.style() == BS_PATTERN;
  // A solid brush depends on its own value alone. Tiled ones also depend on origin and transform,
  // and hatches on the background that fills their gaps.
  if (brushValid_ && brush_ == want &&
      (!tiled || (brushOrg_ == s.brushOrg && brushXform_ == s.xform &&
                  (want.style() != BS_HATCHED ||
                   (brushBkMode_ == s.bkMode && brushBkColor_ == s.bkColor)))))
    return;
  brush_ = want;
  brushOrg_ = s.brushOrg;
  brushXform_ = s.xform;
  brushBkMode_ = s.bkMode;
  brushBkColor_ = s.bkColor;
  brushValid_ = true;
  painter_.setBrush(makeBrush(s, want));
}

DC CreateRasterDC(QImage& target) { return DC(std::make_unique<RasterDevice>(&target)); }

}  // namespace gdi
