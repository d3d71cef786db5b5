#pragma once
// Brushes are small values like pens. A pattern brush keeps its own copy of the
// bitmap's pixels, so the bitmap may be deleted as soon as the brush exists.
#include <cstdint>
#include <memory>

#include "platform/gdi/Types.h"

class QImage;

namespace gdi {

class Bitmap;

class Brush {
 public:
  Brush() = default;  // the stock white brush

  static Brush Hollow();
  static Brush Solid(COLORREF color);
  // Hatch lines in `color`; the gaps take the background colour in OPAQUE mode.
  static Brush Hatched(int hatch, COLORREF color);
  // Tiled in device pixels from the brush origin, whatever the world transform.
  // A null bitmap gives a hollow brush.
  static Brush Pattern(const Bitmap& bitmap);

  int style() const { return style_; }
  COLORREF color() const { return color_; }
  int hatch() const { return hatch_; }
  bool isHollow() const { return style_ == BS_HOLLOW; }
  // BS_PATTERN only: the pixels and the id of the bitmap they came from.
  const QImage* pattern() const { return pattern_.get(); }
  std::uint64_t patternBitmapId() const { return patternId_; }

  friend bool operator==(const Brush& a, const Brush& b) {
    return a.style_ == b.style_ && a.color_ == b.color_ && a.hatch_ == b.hatch_ &&
           a.pattern_ == b.pattern_;
  }

 private:
  int style_ = BS_SOLID;
  COLORREF color_ = 0xFFFFFF;
  int hatch_ = 0;
  std::shared_ptr<const QImage> pattern_;
  std::uint64_t patternId_ = 0;
};

inline Brush CreateSolidBrush(COLORREF color) { return Brush::Solid(color); }
inline Brush CreateHatchBrush(int hatch, COLORREF color) { return Brush::Hatched(hatch, color); }
Brush CreatePatternBrush(const Bitmap& bitmap);

struct LOGBRUSH {
  std::uint32_t lbStyle = BS_SOLID;
  COLORREF lbColor = 0;
  std::uintptr_t lbHatch = 0;
};
// Solid, hollow and hatched styles; anything else gives a hollow brush.
Brush CreateBrushIndirect(const LOGBRUSH& lb);

}  // namespace gdi
