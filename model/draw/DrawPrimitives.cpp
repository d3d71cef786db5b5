#include "model/draw/DrawPrimitives.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>

#include "model/marks/Mark.h"
#include "platform/base/Saturate.h"
#include "platform/gdi/DC.h"

namespace {

gdi::Font CaptionFont(int32_t height, int32_t escapement) {
  return gdi::CreateFontA(height, 0, escapement, escapement, gdi::FW_BOLD, false, false, false, gdi::RUSSIAN_CHARSET,
                          gdi::OUT_STRING_PRECIS, 0, gdi::ANTIALIASED_QUALITY, 0, "Times New Roman");
}

}  // namespace

int32_t RoundToInt(double value) {
  double i = std::trunc(value);
  double f = value - i;
  if (f >= 0.5)
    i += 1;
  else if (f <= -0.5)
    i -= 1;
  return Trunc32(i);
}

void DrawCaptionText(gdi::DC& dc, int32_t x, int32_t y, int32_t escapement, uint32_t textColor, uint32_t backColor,
                     int32_t height, const std::string& text) {
  if (height <= 4) return;
  gdi::COLORREF oldBack = dc.SetBkColor(backColor);
  gdi::COLORREF oldText = dc.SetTextColor(textColor);
  gdi::Font oldFont = dc.SelectObject(CaptionFont(height, escapement));
  dc.TextOutA(x, y, text);
  dc.SetBkColor(oldBack);
  dc.SetTextColor(oldText);
  dc.SelectObject(oldFont);
}

void MeasureCaptionText(gdi::DC& dc, int32_t& width, int32_t& height, int32_t fontHeight, const std::string& text) {
  gdi::Font oldFont = dc.SelectObject(CaptionFont(fontHeight, 0));
  gdi::SIZE size = dc.GetTextExtent(text);
  dc.SelectObject(oldFont);
  width = size.cx;
  height = size.cy;
}

void DrawMarkLine(gdi::DC& dc, const gdi::POINT* points, int count, const TMapMark* mark, float scale, int mode) {
  // What is drawn after the line must not depend on it: the graphics mode
  // found is put back (the advanced mode draws boxes a pixel larger).
  const int foundMode = dc.GetGraphicsMode();
  if (count >= 2 && mark && scale > 0.0f) {
    int32_t carry = 0;
    int32_t markW = 0, markH = 0;
    mark->GetSize(markW, markH);
    // Single precision throughout, the map format's rule, so patterns fall where
    // stored maps place them.
    const int32_t W = RoundToInt(double(markW) * scale * 0.01);
    const int32_t H = RoundToInt(double(markH) * scale * 0.01);
    const int32_t m1 = Trunc32(double(scale) * 0.01);
    const int32_t m2 = Trunc32(2.0 * double(scale) * 0.01);
    const int64_t half = (int64_t(H) + m2) / 2;
    // What the caller's clip and the surface leave visible; copies outside it
    // are never laid (a surface of nothing, like the null one, gets none).
    gdi::RECT clipBox{0, 0, 0, 0};
    const bool haveClip = dc.GetClipBox(clipBox);
    const bool nothingVisible = haveClip && (clipBox.right <= clipBox.left || clipBox.bottom <= clipBox.top);
    // How far a copy's drawing can reach from its origin, in device pixels.
    double reach = 0;
    if (mark->GetFigureCount() > 0) {
      int32_t minX = 0, minY = 0, maxX = 0, maxY = 0;
      mark->GetBounds(minX, minY, maxX, maxY);
      int64_t widest = 0;
      for (int k = 0; k < mark->GetFigureCount(); ++k)
        widest = std::max<int64_t>(widest, std::llabs(int64_t(mark->GetFigure(k)->BorderWidth)));
      double units = std::max({std::fabs(double(minX)), std::fabs(double(maxX)), std::fabs(double(minY)),
                               std::fabs(double(maxY))}) + double(widest);
      reach = 2 * units * double(scale) * 0.01 + double(H) + 4;
    }
    for (int i = 0; i + 1 < count; ++i) {
      const int32_t x0 = points[i].x, y0 = points[i].y;
      const float dx = float(int64_t(points[i + 1].x) - x0);
      const float dy = float(int64_t(points[i + 1].y) - y0);
      const float L = std::sqrt(dx * dx + dy * dy);
      if (L == 0.0f) continue;
      const float s = dy / L, c = dx / L;
      gdi::XFORM xf;
      xf.eM11 = c;
      xf.eM12 = s;
      xf.eM21 = -s;
      xf.eM22 = c;
      xf.eDx = float(double(x0) - double(x0) * c + double(y0) * s);
      xf.eDy = float(double(y0) - double(x0) * s - double(y0) * c);
      dc.SetGraphicsMode(gdi::GM_ADVANCED);
      // A transform the device refuses would draw under the previous one.
      if (!dc.SetWorldTransform(xf)) continue;

      // The band along the segment, mapped to device units by hand because
      // clip regions are not transformed.
      const double corners[4][2] = {{double(x0) - m1, double(y0) - half},
                                    {double(x0) + m1 + L, double(y0) - half},
                                    {double(x0) + m1 + L, double(y0) + half},
                                    {double(x0) - m1, double(y0) + half}};
      gdi::POINT band[4];
      for (int k = 0; k < 4; ++k) {
        double u = corners[k][0], v = corners[k][1];
        band[k] = {gdi::TruncCoord(u * c - v * s + xf.eDx), gdi::TruncCoord(u * s + v * c + xf.eDy)};
      }
      gdi::Region bandRgn = gdi::Region::Polygon(band, 4, gdi::ALTERNATE);
      dc.SelectClipRgn(&bandRgn);

      if (W < 1) {
        carry = 0;
        continue;
      }
      const int64_t end = int64_t(x0) + RoundToInt(L);
      int64_t p = int64_t(x0) + carry;
      int64_t stop = end;
      if (nothingVisible) {
        stop = p;
      } else if (haveClip) {
        // Copies outside the caller's clip cannot show: start at the first copy
        // that can reach it and stop after the last one. The positions stay on
        // the same grid, so the phase and the carry are those of the full run.
        double lo = 1e300, hi = -1e300;
        const double bx[2] = {double(clipBox.left), double(clipBox.right)};
        const double by[2] = {double(clipBox.top), double(clipBox.bottom)};
        for (double cx : bx)
          for (double cy : by) {
            double u = (cx - x0) * c + (cy - y0) * s;  // along the segment, from x0
            lo = std::min(lo, u);
            hi = std::max(hi, u);
          }
        const double first = double(x0) + lo - reach - W;
        if (double(p) < first) p += int64_t((first - double(p)) / W) * W;
        const double last = double(x0) + hi + reach;
        if (last < double(stop)) stop = std::max<int64_t>(p, int64_t(std::ceil(last)) + 1);
      }
      const int32_t copyY = RoundToInt(double(int64_t(y0) - H / 2) * 100.0 / scale);
      for (; p < stop; p += W) mark->DrawEx(dc, RoundToInt(double(p) * 100.0 / scale), copyY, scale, mode);
      // The first position at or past the segment's end, as the full run ends.
      if (p < end) p += (end - p + W - 1) / W * W;
      carry = Saturate32(std::llabs(end - p) - W);
    }
  }
  dc.SetWorldTransform(gdi::XFORM{});
  if (dc.GetGraphicsMode() != foundMode) dc.SetGraphicsMode(foundMode);
}
