// Drawing a mark's figures onto a device context.
#include <cmath>

#include "model/marks/Mark.h"
#include "platform/gdi/DC.h"

namespace {

// Device position of mark coordinate c on an axis with origin o, truncated
// toward zero (not rounded); s is the scale in percent, multiplied in the
// format's order, (o + c) x scale x 0.01, so marks land on the same pixels on
// every map.
inline double Unrounded(int32_t o, int32_t c, double s) { return (double(o) + double(c)) * s * 0.01; }
inline int32_t D(int32_t o, int32_t c, double s) { return gdi::TruncCoord(Unrounded(o, c, s)); }

}  // namespace

void TMapMark::DrawEx(gdi::DC& dc, int32_t originX, int32_t originY, float scale, int mode) const {
  if (figures_.empty()) return;
  const double s = double(scale);
  gdi::Pen oldPen = dc.GetCurrentPen();
  gdi::Brush oldBrush = dc.GetCurrentBrush();
  for (int i = 0; i < GetFigureCount(); ++i) {
    const TMapFigure& f = figures_[size_t(i)];
    const int32_t w = gdi::TruncCoord(double(f.BorderWidth) * s * 0.01);
    gdi::Pen pen;
    if (f.BorderColor == -1 || (w <= 0 && f.Type == ftLine && mode == 1))
      pen = gdi::Pen::Null();  // a line thinner than a pixel is hidden
    else
      pen = gdi::Pen::Solid(w < 0 ? 0 : w, uint32_t(f.BorderColor) & 0xFFFFFF);
    gdi::Brush brush = f.FillColor == -1 ? gdi::Brush::Hollow() : gdi::Brush::Solid(uint32_t(f.FillColor) & 0xFFFFFF);
    dc.SelectObject(pen);
    dc.SelectObject(brush);
    const int32_t x0 = D(originX, f.X0, s), y0 = D(originY, f.Y0, s);
    const int32_t x1 = D(originX, f.X1, s), y1 = D(originY, f.Y1, s);
    switch (f.Type) {
      case ftLine:
        dc.MoveToEx(x0, y0);
        dc.LineTo(x1, y1);
        break;
      case ftRectangle:
        dc.Rectangle(x0, y0, x1, y1);
        break;
      case ftEllipce:
        dc.Ellipse(x0, y0, x1, y1);
        break;
      case ftTetragon: {
        gdi::POINT p[4] = {{x0, y0}, {x1, y1}, {D(originX, f.X2, s), D(originY, f.Y2, s)},
                           {D(originX, f.X3, s), D(originY, f.Y3, s)}};
        dc.Polygon(p, 4);
        break;
      }
      case ftTriangle: {
        gdi::POINT p[3] = {{x0, y0}, {x1, y1}, {D(originX, f.X2, s), D(originY, f.Y2, s)}};
        dc.Polygon(p, 3);
        break;
      }
      case ftSector:
        dc.Arc(x0, y0, x1, y1, D(originX, f.X2, s), D(originY, f.Y2, s), D(originX, f.X3, s), D(originY, f.Y3, s));
        break;
      default:
        continue;  // unknown figures are kept but never drawn, nor given grips
    }
    if (i == SelectedFigure) {
      dc.SelectObject(gdi::Pen::Solid(1, 0x00FF0000));
      dc.SelectObject(gdi::Brush::Solid(0x000000FF));
      const int32_t* coords = &f.X0;
      int n = 2;
      if (f.Type == ftTetragon || f.Type == ftTriangle || f.Type == ftSector) n = 3;
      if (f.Type == ftTetragon || f.Type == ftSector) n = 4;
      for (int k = 0; k < n; ++k) {
        double vx = Unrounded(originX, coords[2 * k], s), vy = Unrounded(originY, coords[2 * k + 1], s);
        dc.Rectangle(gdi::TruncCoord(vx - 3), gdi::TruncCoord(vy - 3), gdi::TruncCoord(vx + 3), gdi::TruncCoord(vy + 3));
      }
    }
  }
  dc.SelectObject(oldPen);
  dc.SelectObject(oldBrush);
}
