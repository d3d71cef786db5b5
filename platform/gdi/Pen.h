#pragma once
// Pens are small values: selecting one copies it into the device context, so a
// pen may go out of scope while selected.
#include "platform/gdi/Types.h"

namespace gdi {

class Pen {
 public:
  Pen() = default;  // the stock black pen: solid, one pixel

  static Pen Null() { return Pen(PS_NULL, 0, 0); }
  // Width 0 and 1 draw one pixel (cosmetic); wider pens have round caps and joins.
  static Pen Solid(int width, COLORREF color) { return Pen(PS_SOLID, width, color); }
  // PS_DOT and PS_DASH are cosmetic one-pixel pens; their gaps take the
  // background colour in OPAQUE mode. A styled pen wider than one pixel is solid.
  static Pen Styled(int style, int width, COLORREF color) { return Pen(style, width, color); }

  int style() const { return style_; }
  int width() const { return width_; }
  COLORREF color() const { return color_; }
  bool isNull() const { return style_ == PS_NULL; }
  // True when the pen draws one device pixel wide whatever the transform.
  bool isCosmetic() const { return width_ <= 1; }

  friend bool operator==(const Pen&, const Pen&) = default;

 private:
  Pen(int style, int width, COLORREF color);

  int style_ = PS_SOLID;
  int width_ = 0;
  COLORREF color_ = 0;
};

inline Pen CreatePen(int style, int width, COLORREF color) { return Pen::Styled(style, width, color); }

}  // namespace gdi
