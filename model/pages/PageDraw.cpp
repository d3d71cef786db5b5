// Painting a page: everything goes into one memory bitmap of the window's size,
// then one block transfer shows it, so the window never shows a half-drawn page.
#include "model/comms/CommLevels.h"
#include "model/draw/DrawSwitches.h"
#include "model/draw/MapView.h"
#include "model/objects/MapObjects.h"
#include "model/pages/Page.h"

void TMapPage::Draw() {
  std::shared_ptr<TPageWindow> window = window_.lock();
  if (!window) return;
  gdi::DC dc = window->GetDC();
  gdi::DC mem = dc.CreateCompatibleDC();
  // Only a solid background covers the whole bitmap; under any other the
  // paint starts from a new one.
  if (buffer_.isNull() || buffer_.width() != width_ || buffer_.height() != height_ ||
      background_.lbStyle != gdi::BS_SOLID)
    buffer_ = gdi::CreateCompatibleBitmap(dc, width_, height_);
  gdi::Bitmap bitmap = buffer_;
  gdi::Bitmap oldBitmap = mem.SelectObject(bitmap);
  // Without a bitmap (an empty or oversized window) nothing could be shown.
  if (!bitmap.isNull()) {
    DrawContent(mem, offsetX_, offsetY_, width_, height_);
    if (GridStep > 0) DrawGrid(mem);
    if (CompassShown()) DrawCompass(mem);
    dc.BitBlt(left_, top_, width_, height_, &mem, 0, 0, gdi::SRCCOPY);
  }
  mem.SelectObject(oldBitmap);
}

void TMapPage::DrawContent(gdi::DC& dc, int32_t ox, int32_t oy, int32_t width, int32_t height) {
  dc.FillRect(gdi::RECT{0, 0, width, height}, gdi::CreateBrushIndirect(background_));

  // The stretch is skipped for an empty picture and for a scale that gives no size.
  if (picture_.Enabled && picture_.HasCanvas() && scale_ > 0) {
    gdi::DC canvas = picture_.GetCanvasHandle(dc);
    const int64_t s = picture_.Scale;
    dc.StretchBlt(0, 0, width, height, &canvas, gdi::ClampCoord((int64_t(ox) - picture_.OriginX) * s / 100),
                  gdi::ClampCoord((int64_t(oy) - picture_.OriginY) * s / 100),
                  gdi::ClampCoord(int64_t(width) * s / scale_), gdi::ClampCoord(int64_t(height) * s / scale_),
                  gdi::SRCCOPY);
  }

  const TMapView view(ox, oy, width, height, scale_);
  // Hidden layers keep the list of the last paint that showed them.
  for (auto& layer : layers_)
    if (layer->Visible) layer->Draw(dc, view);

  if (levels_) levels_->Draw(dc, view);

  // Without a positive scale the frame has no place on the window either.
  if (SelX1 != SelX2 && SelY1 != SelY2 && scale_ > 0) DrawSelection(dc, view);
}

void TMapPage::DrawSelection(gdi::DC& dc, const TMapView& view) {
  const int64_t ox = view.OffsetX(), oy = view.OffsetY();
  gdi::Selected<gdi::Pen> pen(dc, gdi::CreatePen(gdi::PS_DASH, 1, 0xCFCFCF));
  gdi::Selected<gdi::Brush> brush(dc, gdi::CreateBrushIndirect(background_));
  const int oldMode = dc.SetBkMode(gdi::TRANSPARENT);
  const int32_t x1 = view.WholePixels(int64_t(SelX1) - ox), y1 = view.WholePixels(int64_t(SelY1) - oy);
  const int32_t x2 = view.WholePixels(int64_t(SelX2) - ox), y2 = view.WholePixels(int64_t(SelY2) - oy);
  const gdi::POINT corners[5] = {{x1, y1}, {x2, y1}, {x2, y2}, {x1, y2}, {x1, y1}};
  dc.Polyline(corners, 5);
  if (!NoGrips)
    for (int i = 0; i < 4; ++i) {
      const gdi::POINT c = corners[i];
      dc.Rectangle(c.x - 3, c.y - 3, c.x + 3, c.y + 3);
    }
  dc.SetBkMode(oldMode);
}
