// Drawing a map object for a view: top-left map point, window size, scale.
#include <algorithm>
#include <cmath>

#include "model/DrawPrimitives.h"
#include "model/DrawSwitches.h"
#include "model/MapObject.h"
#include "model/MapObjects.h"
#include "model/Mark.h"
#include "model/Marks.h"
#include "model/Saturate.h"
#include "platform/gdi/DC.h"

namespace {

constexpr uint32_t kBlue = 0x00FF0000;
constexpr uint32_t kRed = 0x000000FF;

}  // namespace

// The drawing of each kind, with the view's scaled values computed once.
class MapObjectPainter {
 public:
  MapObjectPainter(TMapObject& o, gdi::DC& dc, int32_t offsetX, int32_t offsetY, int32_t ww, int32_t wh, float scale)
      : o(o), dc(dc), offsetX(offsetX), offsetY(offsetY), ww(ww), wh(wh), scale(scale), s(double(scale) * 0.01) {
    rx = int64_t(o.X) - offsetX;
    ry = int64_t(o.Y) - offsetY;
    halfW = o.Width / 2;
    halfH = o.Height / 2;
  }

  // The fixed-size origin, once the object is known to show.
  void Place() {
    cx = gdi::TruncCoord(double(rx + halfW) * s - halfW);
    cy = gdi::TruncCoord(double(ry + halfH) * s - halfH);
  }

  // T(v) = trunc(v x s), clamped to what the device handles.
  int32_t T(int64_t v) const { return gdi::TruncCoord(double(v) * s); }

  bool Visible() const {
    // A page asks this of every object with the same window and scale.
    struct ViewSize {
      int32_t ww = 0, wh = 0;
      float scale = 0;
      double vw = 0, vh = 0;
    };
    thread_local ViewSize last;
    if (last.ww != ww || last.wh != wh || !(last.scale == scale)) {
      last = {ww, wh, scale, std::trunc(double(ww) * 100.0 / double(scale)),
              std::trunc(double(wh) * 100.0 / double(scale))};
    }
    const double vw = last.vw, vh = last.vh;
    if (double(rx) > vw || double(ry) > vh || rx + o.Width < 0 || ry + o.Height < 0) return false;
    // Smaller than two pixels both ways: not drawn.
    return !(double(o.Width) * s < 2 && double(o.Height) * s < 2);
  }

  void SelectionBox() {
    gdi::Selected<gdi::Brush> b(dc, gdi::Brush::Hollow());
    gdi::Selected<gdi::Pen> p(dc, gdi::Pen::Solid(1, kBlue));
    if (o.FixedSize)
      dc.Rectangle(cx, cy, Saturate32(int64_t(cx) + o.Width), Saturate32(int64_t(cy) + o.Height));
    else
      dc.Rectangle(T(rx), T(ry), T(rx + o.Width), T(ry + o.Height));
  }

  void Bitmap() {
    if (!o.bits_.empty()) {
      // Transparent in four transfers: set bits white, inverted to black, ORed
      // with the colour's complement, inverted again to the colour; clear bits
      // leave the destination as it was.
      gdi::DC mem = dc.CreateCompatibleDC();
      const size_t bytes = o.bits_.size() * 4;
      gdi::Bitmap mask = gdi::CreateDIBitmap(dc, o.maskInfo_, o.bits_.data(), bytes);
      gdi::Bitmap color = gdi::CreateDIBitmap(dc, o.colorInfo_, o.bits_.data(), bytes);
      const int32_t dx = T(rx), dy = T(ry), dw = T(o.Width), dh = T(o.Height);
      mem.SelectObject(mask);
      dc.StretchBlt(dx, dy, dw, dh, &mem, 0, 0, o.Width, o.Height, gdi::SRCPAINT);
      dc.StretchBlt(dx, dy, dw, dh, nullptr, 0, 0, o.Width, o.Height, gdi::DSTINVERT);
      mem.SelectObject(color);
      dc.StretchBlt(dx, dy, dw, dh, &mem, 0, 0, o.Width, o.Height, gdi::SRCPAINT);
      dc.StretchBlt(dx, dy, dw, dh, nullptr, 0, 0, o.Width, o.Height, gdi::DSTINVERT);
    }
    if (o.Selected) {
      gdi::Selected<gdi::Brush> b(dc, gdi::Brush::Hollow());
      gdi::Selected<gdi::Pen> p(dc, gdi::Pen::Solid(1, kBlue));
      dc.Rectangle(T(rx), T(ry), T(rx + o.Width), T(ry + o.Height));
    }
  }

  gdi::Brush PolygonBrush() {
    const uint32_t color = o.GetColor();
    if (o.Selected) return gdi::Brush::Hatched(gdi::HS_DIAGCROSS, color);
    if (o.MarkIndex == -1) return gdi::Brush::Solid(color);
    const TMapObject* pattern = o.library_ ? o.library_->GetItem(o.MarkIndex) : nullptr;
    // No pattern (or an empty one): drawn without fill.
    if (!pattern || pattern->Kind() != 0 || pattern->Bits().empty()) return gdi::Brush::Hollow();
    gdi::Bitmap bits = pattern->CreateFillBitmap(dc, o.ColorA, color);
    return bits.isNull() ? gdi::Brush::Hollow() : gdi::Brush::Pattern(bits);
  }

  // Mark 0 of a kind-3 library object, when it is tall enough to tile a line.
  const TMapMark* LineMark() const {
    const TMapObject* holder = o.library_ ? o.library_->GetItem(o.MarkIndex) : nullptr;
    if (!holder || holder->Kind() != 3 || holder->OwnMarks()->GetCount() == 0) return nullptr;
    const TMapMark* mark = holder->OwnMarks()->GetItem(0);
    int32_t w, h;
    mark->GetExtent(w, h);
    return double(h) * s > 2 ? mark : nullptr;
  }

  bool Poly() {
    if (o.points_.size() < 2) return false;
    std::vector<gdi::POINT> pts(o.points_.size());
    for (size_t i = 0; i < pts.size(); ++i)
      pts[i] = {T(int64_t(o.points_[i].x) - offsetX), T(int64_t(o.points_[i].y) - offsetY)};
    const int n = int(pts.size());
    const uint8_t lw = o.LineWidth();
    const uint32_t penColor = (ContrastObjects() && lw == 0) ? 0 : o.GetColor();
    gdi::Pen oldPen = dc.SelectObject(gdi::Pen::Solid(T(lw), penColor));
    gdi::Brush oldBrush = dc.GetCurrentBrush();
    if (lw == 0) {
      dc.SelectObject(PolygonBrush());
      dc.SetBrushOrgEx(pts[0].x, pts[0].y);  // the pattern moves with the polygon
    }
    const int oldMode = dc.SetBkMode(gdi::TRANSPARENT);
    if (lw == 0) {
      dc.Polygon(pts.data(), n);
    } else if (const TMapMark* mark = LineMark()) {
      DrawMarkLine(dc, pts.data(), n, mark, scale, 1);
      gdi::Region window = gdi::Region::Rect(0, 0, ww, wh);
      dc.SelectClipRgn(&window);
    } else {
      dc.Polyline(pts.data(), n);
    }
    if (o.Selected) {
      gdi::Selected<gdi::Brush> b(dc, gdi::Brush::Solid(kRed));
      gdi::Selected<gdi::Pen> p(dc, gdi::Pen::Solid(1, kRed));
      for (const gdi::POINT& q : pts) dc.Ellipse(q.x - 3, q.y - 3, q.x + 3, q.y + 3);
    }
    dc.SetBkMode(oldMode);
    dc.SelectObject(oldPen);
    dc.SelectObject(oldBrush);
    return true;
  }

  void Reference() {
    if (o.MarkIndex == -1 || !o.library_) return;
    TMapObject* L = o.library_->GetItem(o.MarkIndex);
    if (!L) return;
    // The library object shows this object's colour word and size rule for the
    // call; everything it had is put back directly, so drawing never changes it.
    const gdi::RGBQUAD savedColor = L->colorInfo_.bmiColors[1];
    const int32_t savedMark = L->CurrentMark, savedW = L->Width, savedH = L->Height;
    const uint8_t savedFixed = L->FixedSize;
    L->FixedSize = o.FixedSize;
    L->SetColor(o.GetColor());
    if (o.FixedSize) {
      // Map-sized values, not device coordinates: only their difference is small.
      const double left = std::trunc(double(int64_t(o.X) + halfW) * s - halfW);
      const double top = std::trunc(double(int64_t(o.Y) + halfH) * s - halfH);
      L->Draw(dc, Trunc32(double(offsetX) * s - left), Trunc32(double(offsetY) * s - top), ww, wh, 100.0f);
    } else {
      L->Draw(dc, Saturate32(int64_t(offsetX) - o.X), Saturate32(int64_t(offsetY) - o.Y), ww, wh, scale);
    }
    L->colorInfo_.bmiColors[1] = savedColor;
    L->CurrentMark = savedMark;
    L->Width = savedW;
    L->Height = savedH;
    L->FixedSize = savedFixed;
    if (o.Selected) SelectionBox();
  }

  void OwnMark() {
    const TMapMark* mark = o.ownMarks_ ? o.ownMarks_->GetItem(o.CurrentMark) : nullptr;
    if (!mark) return;
    if (o.FixedSize)
      mark->Draw(dc, cx, cy, 100.0f);
    else
      mark->Draw(dc, Saturate32(rx), Saturate32(ry), scale);
    if (o.Selected) SelectionBox();
  }

  void Caption() {
    const std::string text = o.values_.GetValue(2);
    if (text.empty()) return;
    const int oldMode = dc.SetBkMode(gdi::TRANSPARENT);
    if (o.FixedSize)
      DrawCaptionText(dc, Saturate32(int64_t(cx) + o.CaptionX), Saturate32(int64_t(cy) + o.CaptionY), o.CaptionOrient,
                      o.GetCaptionColor(), 0, o.CaptionSize, text);
    else
      DrawCaptionText(dc, T(rx + o.CaptionX), T(ry + o.CaptionY), o.CaptionOrient, o.GetCaptionColor(), 0,
                      T(o.CaptionSize), text);
    dc.SetBkMode(oldMode);
  }

  TMapObject& o;
  gdi::DC& dc;
  int32_t offsetX, offsetY, ww, wh;
  float scale;
  double s;
  int64_t rx, ry;
  int32_t halfW, halfH;
  int32_t cx = 0, cy = 0;
};

bool TMapObject::Draw(gdi::DC& dc, int32_t offsetX, int32_t offsetY, int32_t windowWidth, int32_t windowHeight,
                      float scale) {
  if (!(scale > 0.0f) || !std::isfinite(scale)) return false;
  MapObjectPainter p(*this, dc, offsetX, offsetY, windowWidth, windowHeight, scale);
  if (!p.Visible()) return false;
  p.Place();
  switch (kind_) {
    case 0:
      p.Bitmap();
      break;
    case 1:
      if (!p.Poly()) return false;
      break;
    case 2:
      p.Reference();
      break;
    case 3:
      p.OwnMark();
      break;
  }
  p.Caption();
  return true;
}
