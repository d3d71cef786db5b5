// Drawing a line for a view: body, node markers, caption.
#include <algorithm>
#include <cmath>
#include <numbers>
#include <vector>

#include "model/comms/Comm.h"
#include "model/comms/Comms.h"
#include "model/draw/DrawPrimitives.h"
#include "model/draw/MapView.h"
#include "model/marks/Mark.h"
#include "platform/base/Saturate.h"
#include "platform/gdi/DC.h"

namespace {

// The values are in COLORREF order with red in the lowest byte, so 0x0000FF is red and 0xFF00FF
// magenta. The Off variants are darker shades of the On ones.
constexpr uint32_t kSourceOn = 0x0000FF, kSourceOff = 0x00005F;
constexpr uint32_t kUnboundOn = 0x00FF00, kUnboundOff = 0x005F00;
constexpr uint32_t kLinked = 0x00FF00, kUnlinked = 0xFF00FF;

}  // namespace

void TMapComm::Draw(gdi::DC& dc, int32_t offsetX, int32_t offsetY, int32_t widthPx, int32_t heightPx,
                    float scale) const {
  Draw(dc, TMapView(offsetX, offsetY, widthPx, heightPx, scale));
}

// Paints the body first, then the markers, then the caption, so each lies over the one before. All
// three use the pixel positions worked out once in `pts`.
void TMapComm::Draw(gdi::DC& dc, const TMapView& p) const {
  // Culling divides by the scale; no scale shows nothing.
  if (!p.Drawable()) return;
  if (!p.Meets(bounds_.X, bounds_.Y, bounds_.Width, bounds_.Height)) return;
  const int n = GetNodeCount();
  // A symbol needs its anchor and a plain line at least one segment; the code below reads pts[0]
  // and nodes_[0] without further checks.
  if (n == 0 || (!IsPointSymbol() && n < 2)) return;

  std::vector<gdi::POINT> pts(static_cast<size_t>(n));
  for (int i = 0; i < n; ++i) pts[size_t(i)] = p.Window(nodes_[size_t(i)]->X(), nodes_[size_t(i)]->Y());

  // Body.
  if (IsPointSymbol()) {
    // If the mark is not in the library the body is left out, but edit markers can still appear.
    if (const TMapMark* mark = LibraryMark(mark_))
      mark->Draw(dc, Saturate32(int64_t(nodes_[0]->X()) - p.OffsetX()), Saturate32(int64_t(nodes_[0]->Y()) - p.OffsetY()),
                 p.Scale());
  } else {
    const TMapMark* pattern = LibraryMark(fillMark_);
    if (pattern) {
      int32_t w = 0, h = 0;
      pattern->GetExtent(w, h);
      // A pattern of 4 pixels or less in height falls back to the plain pen. At a factor of 0.25
      // an extent of 16 gives 4.0 and is dropped, while 20 gives 5.0 and is used.
      if (!(double(h) * p.Factor() > 4.0)) pattern = nullptr;
    }
    if (pattern) {
      DrawMarkLine(dc, pts.data(), n, pattern, p.Scale(), 0);
      const gdi::Region window = gdi::Region::Rect(0, 0, p.Width(), p.Height());
      // Clipping is set to the whole drawn area again, so the markers and caption do not depend on
      // the clip in force while the pattern was drawn.
      dc.SelectClipRgn(&window);
    } else {
      gdi::Selected<gdi::Pen> pen(dc, gdi::Pen::Solid(p.Pixels(double(width_)), Color));
      dc.Polyline(pts.data(), n);
    }
  }

  // Node markers.
  {
    gdi::Selected<gdi::Pen> outline(dc, gdi::Pen::Solid(1, Color));
    if (EditMode) {
      // A symbol's anchor is skipped because ConnectCoincident never links it, so its link colour
      // would say nothing.
      for (int i = IsPointSymbol() ? 1 : 0; i < n; ++i) {
        const uint32_t c = nodes_[size_t(i)]->GetLinkCount() > 0 ? kLinked : kUnlinked;
        gdi::Selected<gdi::Brush> brush(dc, gdi::Brush::Solid(c));
        gdi::Selected<gdi::Pen> pen(dc, gdi::Pen::Solid(1, c));
        const gdi::POINT& q = pts[size_t(i)];
        dc.Ellipse(q.x - 3, q.y - 3, q.x + 3, q.y + 3);
      }
    } else if (!IsPointSymbol()) {
      for (int i = 0; i < n; ++i) {
        const TMapCommNode& node = *nodes_[size_t(i)];
        const bool on = node.Has(commflag::Active);
        uint32_t c;
        // Being a source takes precedence over being bound. A node that is neither, or whose
        // binding has a layer other than -1, gets no marker.
        if (node.Has(commflag::Source))
          c = on ? kSourceOn : kSourceOff;
        else if (node.Has(commflag::Binds) && node.Binding().Layer == -1)
          c = on ? kUnboundOn : kUnboundOff;
        else
          continue;
        gdi::Selected<gdi::Brush> brush(dc, gdi::Brush::Solid(c));
        const gdi::POINT& q = pts[size_t(i)];
        dc.Ellipse(q.x - 5, q.y - 5, q.x + 5, q.y + 5);
      }
    }
  }

  // Caption; drawn only above four pixels, so nothing is looked up or measured below.
  const int32_t fontHeight = p.Pixels(double(caption_.Size));
  if (fontHeight <= 4) return;
  const std::string text = values_.GetValue(2);
  if (text.empty()) return;
  int64_t sx, sy, ex, ey;
  if (!IsPointSymbol()) {
    const int k = caption_.Node;
    // The segment needs node k + 1 as well: with three nodes only 0 and 1 can carry the caption,
    // and any other value draws none.
    if (k >= n - 1) return;
    const gdi::POINT a = pts[size_t(k)], b = pts[size_t(k) + 1];
    // The baseline runs from its left end; a vertical segment starts at the later node.
    const gdi::POINT& S = a.x < b.x ? a : b;
    const gdi::POINT& E = a.x < b.x ? b : a;
    sx = S.x, sy = S.y, ex = E.x, ey = E.y;
  } else {
    const gdi::POINT P = pts[0];
    // A symbol has no segment, so a middle line of its box serves as baseline. With its corner at
    // (100, 100) and 40 by 20 pixels, the horizontal one runs from (100, 110) to (140, 110).
    const int64_t W = p.Pixels(double(bounds_.Width)), H = p.Pixels(double(bounds_.Height));
    if (caption_.Node == 0) {
      sx = P.x, sy = P.y + H / 2, ex = P.x + W, ey = P.y + H / 2;
    } else {
      sx = P.x + W / 2, sy = P.y, ex = P.x + W / 2, ey = P.y + H;
    }
  }
  const int64_t dx = ex - sx, dy = ey - sy;
  const int64_t len = int64_t(std::trunc(std::sqrt(double(dx) * double(dx) + double(dy) * double(dy))));
  // The code below divides by the length, so two ends on the same pixel must stop here.
  if (len == 0) return;
  // |dy| never exceeds the truncated length, so asin stays defined.
  const double sine = std::clamp(double(dy) / double(len), -1.0, 1.0);
  // The angle is in tenths of a degree and negated because window y grows downwards. For dx 30 and
  // dy 40 the length is 50, the sine 0.8 and the result -531.
  const int32_t escapement = -int32_t(std::trunc(std::asin(sine) * 1800.0 / std::numbers::pi));
  int32_t tw = 0, th = 0;
  MeasureCaptionText(dc, tw, th, fontHeight, text);

  // Distance of the text's start along the baseline. For length 100 and text width 40 it is 30
  // centred, 60 right and 0 left; text wider than the baseline makes the centred value negative
  // and overhangs both ends.
  int64_t k = 0;
  switch (caption_.Align & 3) {
    case 0: k = (len - tw) / 2; break;
    case 2: k = len - tw; break;
    default: break;
  }
  sx += dx * k / len;
  sy += dy * k / len;

  const int32_t size = caption_.Size;
  const int64_t half = IsPointSymbol() ? bounds_.Height / 2 : width_ / 2;
  double fx = double(sx), fy = double(sy);
  switch ((caption_.Align >> 2) & 3) {
    case 0:
    case 1: {
      // Moves the text at right angles to the baseline, towards the top of the window on a level
      // one. On a level segment at factor 1 with size 16 and width 4, centred shifts it up by 10
      // and above by 16 + 2 + 2 = 20.
      const int64_t m = (caption_.Align >> 2 & 3) == 0 ? size / 2 + 2 : size + half + 2;
      fx = std::trunc(fx + double(dy * m / len) * p.Factor());
      fy = std::trunc(fy - double(dx * m / len) * p.Factor());
      break;
    }
    case 2: {
      const int64_t m = half;
      fx = std::trunc(fx - double(dy * m / len) * p.Factor());
      fy = std::trunc(fy + double(dx * m / len) * p.Factor());
      break;
    }
    default: break;
  }
  // Transparent mode keeps the text background from covering the line; the caller's mode is put
  // back afterwards.
  const int oldMode = dc.SetBkMode(gdi::TRANSPARENT);
  DrawCaptionText(dc, gdi::TruncCoord(fx), gdi::TruncCoord(fy), escapement, caption_.Color, 0, fontHeight, text);
  dc.SetBkMode(oldMode);
}

void TMapComms::Draw(gdi::DC& dc, int32_t offsetX, int32_t offsetY, int32_t widthPx, int32_t heightPx,
                     float scale) const {
  Draw(dc, TMapView(offsetX, offsetY, widthPx, heightPx, scale));
}

void TMapComms::Draw(gdi::DC& dc, const TMapView& view) const {
  if (!view.Drawable()) return;
  std::vector<uint32_t> shown;
  // The level's index picks the candidates, and each line still tests its own box when it draws.
  Find(view.Culling(false), shown);
  for (uint32_t i : shown) lines_[i]->Draw(dc, view);
}
