// Drawing a map object for a view: top-left map point, window size, scale.
#include <algorithm>
#include <cmath>

#include "model/draw/DrawPrimitives.h"
#include "model/draw/DrawSwitches.h"
#include "model/draw/MapView.h"
#include "model/marks/Mark.h"
#include "model/marks/Marks.h"
#include "model/objects/MapObject.h"
#include "model/objects/MapObjects.h"
#include "platform/base/Saturate.h"
#include "platform/gdi/DC.h"

namespace {

// Draws a layer's objects, or a single one, into a device context through a view that turns map
// units into window pixels. The layer asks its spatial index for candidates and lists in drawn_
// those whose Draw returned true. Each object checks that it shows, has the painter fix its
// origin, draws by kind and then adds its caption. A reference draws by lending its colour and
// size rule to the library object and calling that object's Draw with a shifted view, so shared
// library state changes during the call.
constexpr uint32_t kBlue = 0x00FF0000;
// Colour words are 0x00BBGGRR, with red in the low byte.
constexpr uint32_t kRed = 0x000000FF;

}  // namespace

// The drawing of each kind, with the view's scaled values computed once.
class MapObjectPainter {
 public:
  MapObjectPainter(TMapObject& o, gdi::DC& dc, const TMapView& v) : o(o), dc(dc), v(v) {
    // Widened before subtracting: X 2000000000 with view offset -2000000000 gives 4000000000,
    // which does not fit in 32 bits.
    rx = int64_t(o.X) - v.OffsetX();
    ry = int64_t(o.Y) - v.OffsetY();
    halfW = o.Width / 2;
    halfH = o.Height / 2;
  }

  // The fixed-size origin, once the object is known to show.
  void Place() {
    // Scales the centre and then steps back half the unscaled size. With rx 100, width 20 and
    // factor 0.5 this is 110 * 0.5 - 10 = 45, so the object covers 45 to 65 around the scaled
    // centre 55.
    cx = gdi::TruncCoord(double(rx + halfW) * v.Factor() - halfW);
    cy = gdi::TruncCoord(double(ry + halfH) * v.Factor() - halfH);
  }

  // Serves for positions too, since rx and ry are lengths from the view's origin.
  int32_t T(int64_t length) const { return v.Pixels(double(length)); }

  bool Visible() const { return v.Meets(o.X, o.Y, o.Width, o.Height) && !v.Tiny(o.Width, o.Height); }

  void SelectionBox() {
    gdi::Selected<gdi::Brush> b(dc, gdi::Brush::Hollow());
    gdi::Selected<gdi::Pen> p(dc, gdi::Pen::Solid(1, kBlue));
    // The width and height of a fixed-size object count as pixels and are added unscaled.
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
      gdi::Bitmap mask = gdi::CreateDIBitmap(dc, o.MaskInfo(), o.bits_.data(), bytes);
      gdi::Bitmap color = gdi::CreateDIBitmap(dc, o.ColorInfo(), o.bits_.data(), bytes);
      const int32_t dx = T(rx), dy = T(ry), dw = T(o.Width), dh = T(o.Height);
      mem.SelectObject(mask);
      // Clear bits must be black in both bitmaps: the ORs then leave the destination alone and the
      // two inversions cancel, so 0x123456 turns into 0xEDCBA9 and back.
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
    // Selection comes before the pattern, so a selected polygon shows the hatch whatever its
    // MarkIndex.
    if (o.Selected) return gdi::Brush::Hatched(gdi::HS_DIAGCROSS, color);
    if (o.MarkIndex == -1) return gdi::Brush::Solid(color);
    const TMapObject* pattern = o.library_ ? o.library_->GetItem(o.MarkIndex) : nullptr;
    // No pattern (or an empty one): drawn without fill.
    if (!pattern || pattern->Kind() != objkind::Bitmap || pattern->Bits().empty()) return gdi::Brush::Hollow();
    gdi::Bitmap bits = pattern->CreateFillBitmap(dc, o.ColorA, color);
    return bits.isNull() ? gdi::Brush::Hollow() : gdi::Brush::Pattern(bits);
  }

  // Mark 0 of a kind-3 library object, when it is tall enough to tile a line.
  const TMapMark* LineMark() const {
    const TMapObject* holder = o.library_ ? o.library_->GetItem(o.MarkIndex) : nullptr;
    if (!holder || holder->Kind() != objkind::Marks || holder->OwnMarks()->GetCount() == 0) return nullptr;
    const TMapMark* mark = holder->OwnMarks()->GetItem(0);
    int32_t w, h;
    mark->GetExtent(w, h);
    // At two pixels or less the caller draws a plain pen line instead. A mark 4 units high needs a
    // factor above 0.5.
    return double(h) * v.Factor() > 2 ? mark : nullptr;
  }

  bool Poly() {
    // False makes Draw skip the caption and keeps the object out of drawn_.
    if (o.points_.size() < 2) return false;
    std::vector<gdi::POINT> pts(o.points_.size());
    for (size_t i = 0; i < pts.size(); ++i) pts[i] = v.Window(o.points_[i].x, o.points_[i].y);
    const int n = int(pts.size());
    const uint8_t lw = o.LineWidth();
    // Contrast turns only the outline of a polygon (width 0) black; wider lines keep their colour.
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
      DrawMarkLine(dc, pts.data(), n, mark, v.Scale(), 1);
      gdi::Region window = gdi::Region::Rect(0, 0, v.Width(), v.Height());
      // After a mark line the clip is the whole window rectangle, not whatever it was before.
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
    const gdi::RGBQUAD savedColor = L->color_;
    // SetColor also drives the choice of mark, so the current mark and the size are saved along
    // with the colour.
    const int32_t savedMark = L->CurrentMark;
    const int32_t savedW = L->Width, savedH = L->Height;
    const uint8_t savedFixed = L->FixedSize;
    L->FixedSize = o.FixedSize;
    L->SetColor(o.GetColor());
    if (o.FixedSize) {
      // Map-sized values, not device coordinates: only their difference is small.
      const double s = v.Factor();
      // Take view offset 1000, X 1100, half width 10 and factor 0.5. left is 545 and the new
      // offset 500 - 545 = -45, so the library object's zero point lands at pixel 45, the same
      // place as cx.
      const double left = std::trunc(double(int64_t(o.X) + halfW) * s - halfW);
      const double top = std::trunc(double(int64_t(o.Y) + halfH) * s - halfH);
      L->Draw(dc, TMapView(Trunc32(double(v.OffsetX()) * s - left), Trunc32(double(v.OffsetY()) * s - top), v.Width(),
                           v.Height(), 100.0f));
    } else {
      // Moves the origin so that library coordinates count from this object's X and Y: offset 1000
      // with X 1100 gives -100, which puts library point 0 at 100 units into the window.
      L->Draw(dc, TMapView(Saturate32(int64_t(v.OffsetX()) - o.X), Saturate32(int64_t(v.OffsetY()) - o.Y), v.Width(),
                           v.Height(), v.Scale()));
    }
    L->color_ = savedColor;
    L->CurrentMark = savedMark;
    L->Width = savedW;
    L->Height = savedH;
    L->FixedSize = savedFixed;
    if (o.Selected) SelectionBox();
  }

  void OwnMark() {
    const TMapMark* mark = o.OwnMarks() ? o.OwnMarks()->GetItem(o.CurrentMark) : nullptr;
    if (!mark) return;
    // The fixed branch passes window pixels at scale 100; the other passes unscaled map offsets
    // together with the view's scale.
    if (o.FixedSize)
      mark->Draw(dc, cx, cy, 100.0f);
    else
      mark->Draw(dc, Saturate32(rx), Saturate32(ry), v.Scale());
    if (o.Selected) SelectionBox();
  }

  void Caption() {
    // Drawn only above four pixels, so nothing is looked up below.
    const int32_t height = o.FixedSize ? o.CaptionSize : T(o.CaptionSize);
    // A caption of size 12 at factor 0.25 is 3 pixels high and is left out; a fixed-size object's
    // caption ignores the scale.
    if (height <= 4) return;
    const std::string text = o.values_.GetValue(2);
    if (text.empty()) return;
    const int oldMode = dc.SetBkMode(gdi::TRANSPARENT);
    if (o.FixedSize)
      DrawCaptionText(dc, Saturate32(int64_t(cx) + o.CaptionX), Saturate32(int64_t(cy) + o.CaptionY), o.CaptionOrient,
                      o.GetCaptionColor(), 0, height, text);
    else
      DrawCaptionText(dc, T(rx + o.CaptionX), T(ry + o.CaptionY), o.CaptionOrient, o.GetCaptionColor(), 0, height,
                      text);
    dc.SetBkMode(oldMode);
  }

  TMapObject& o;
  gdi::DC& dc;
  const TMapView& v;
  int64_t rx, ry;
  int32_t halfW, halfH;
  int32_t cx = 0, cy = 0;
};

bool TMapObject::Draw(gdi::DC& dc, int32_t offsetX, int32_t offsetY, int32_t windowWidth, int32_t windowHeight,
                      float scale) {
  return Draw(dc, TMapView(offsetX, offsetY, windowWidth, windowHeight, scale));
}

bool TMapObject::Draw(gdi::DC& dc, const TMapView& view) {
  if (!view.Drawable()) return false;
  MapObjectPainter p(*this, dc, view);
  if (!p.Visible()) return false;
  // Must come before the kind's drawing and the caption, which read cx and cy; until then both are
  // 0.
  p.Place();
  switch (kind_) {
    case objkind::Bitmap:
      p.Bitmap();
      break;
    case objkind::Polyline:
      if (!p.Poly()) return false;
      break;
    case objkind::Reference:
      p.Reference();
      break;
    case objkind::Marks:
      p.OwnMark();
      break;
  }
  p.Caption();
  return true;
}

void TMapObjects::Draw(gdi::DC& dc, const TMapView& view) {
  // Emptied before the view is checked, so a view that cannot be drawn leaves no objects listed
  // from the last drawing.
  drawn_.clear();
  if (!view.Drawable()) return;
  std::vector<uint32_t> shown;
  // These are only candidates; each object checks its own box again in Draw.
  Find(view.Culling(true), shown);
  for (uint32_t i : shown) {
    TMapObject* o = objects_[i];
    if (o->Draw(dc, view)) drawn_.push_back(o);
  }
}
