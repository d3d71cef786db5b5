/*
 * Turns pen and brush requests into normalised values. Out-of-range pen styles and hatches fall
 * back to a usable one, colours lose their top byte, and the free Create functions go through the
 * same Brush factories. A pattern brush holds a read-only snapshot, so later drawing into the
 * bitmap leaves it unchanged.
 */
#include <QImage>
#include <algorithm>
#include <cmath>

#include "platform/base/Saturate.h"
#include "platform/gdi/Bitmap.h"
#include "platform/gdi/Brush.h"
#include "platform/gdi/Pen.h"

namespace gdi {

std::int32_t TruncCoord(double v) { return std::clamp(Trunc32(v), -kCoordLimit, kCoordLimit); }

Pen::Pen(int style, int width, COLORREF color)
    : style_(style), width_(width < 0 ? 0 : width), color_(color & 0xFFFFFF) {
  if (style_ < PS_SOLID || style_ > PS_NULL) style_ = PS_SOLID;
  if (style_ == PS_NULL) {
    // Null pens carry no width or colour, so the defaulted operator== finds them equal whatever
    // was asked for.
    width_ = 0;
    color_ = 0;
  } else if (style_ != PS_SOLID && width_ > 1) {
    style_ = PS_SOLID;  // styled pens exist only one pixel wide
  }
  if (width_ > kCoordLimit) width_ = kCoordLimit;
}

Brush Brush::Hollow() {
  Brush b;
  b.style_ = BS_HOLLOW;
  b.color_ = 0;
  return b;
}

Brush Brush::Solid(COLORREF color) {
  Brush b;
  b.color_ = color & 0xFFFFFF;
  return b;
}

Brush Brush::Hatched(int hatch, COLORREF color) {
  Brush b;
  b.style_ = BS_HATCHED;
  b.color_ = color & 0xFFFFFF;
  b.hatch_ = (hatch >= HS_HORIZONTAL && hatch <= HS_DIAGCROSS) ? hatch : HS_DIAGCROSS;
  return b;
}

Brush Brush::Pattern(const Bitmap& bitmap) {
  if (bitmap.isNull()) return Hollow();
  Brush b;
  b.style_ = BS_PATTERN;
  b.color_ = 0;
  // A copy of its own: the bitmap may go on being drawn into or be dropped.
  b.pattern_ = std::make_shared<const QImage>(bitmap.image()->copy());
  b.patternId_ = bitmap.id();
  return b;
}

Brush CreatePatternBrush(const Bitmap& bitmap) { return Brush::Pattern(bitmap); }

Brush CreateBrushIndirect(const LOGBRUSH& lb) {
  switch (lb.lbStyle) {
    case BS_SOLID: return Brush::Solid(lb.lbColor);
    // Capped before the conversion to int, so narrowing cannot turn a huge value into a different
    // valid hatch.
    case BS_HATCHED: return Brush::Hatched(int(lb.lbHatch > 5 ? 5 : lb.lbHatch), lb.lbColor);
    default: return Brush::Hollow();
  }
}

}  // namespace gdi
