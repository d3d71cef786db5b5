#pragma once
// The raster backend's device (internal to platform/gdi). The painter starts
// on the target at the first drawing call and stays active for the device's
// life; pen, brush, transform and clip are applied lazily and only when they
// differ from what the painter holds.
#include <QBrush>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QPen>
#include <QPolygon>
#include <QTransform>
#include <cstdint>
#include <vector>

#include "platform/gdi/Device.h"

namespace gdi {

class RasterDevice final : public Device {
 public:
  explicit RasterDevice(QImage* target);  // null: a memory device with no bitmap yet
  ~RasterDevice() override;

  const QImage* target() const { return target_; }

  std::unique_ptr<Device> CreateCompatible() override;
  void SelectBitmap(const Bitmap& bitmap) override;
  bool SurfaceBounds(RECT& out) const override;

  void LineTo(const DcState& s, POINT from, POINT to) override;
  void Polyline(const DcState& s, const POINT* pts, int count) override;
  void Polygon(const DcState& s, const POINT* pts, int count) override;
  void Rectangle(const DcState& s, const RECT& r) override;
  void Ellipse(const DcState& s, const RECT& r) override;
  void Arc(const DcState& s, const RECT& box, POINT start, POINT end) override;
  void FillRect(const DcState& s, const RECT& r, const Brush& brush) override;
  void TextOut(const DcState& s, POINT at, std::string_view bytes) override;
  SIZE TextExtent(const DcState& s, std::string_view bytes) override;
  void StretchBlt(const DcState& s, const BltBox& dst, Device* src, const BltBox& srcBox,
                  DWORD rop) override;

 private:
  enum class Space { World, Device };

  void attach(QImage* target);
  // Starts the painter on the target if it is not yet; false when it cannot.
  bool begin();
  // True when a transfer may write the pixels of `visible` itself: an RGB32
  // target under no clip or one rectangle; `area` is what the clip leaves.
  bool direct(const QRect& visible, QRect& area);
  // Clip and transform for the next primitive; false when nothing can be drawn.
  bool prepare(const DcState& s, Space space);
  void setTransform(const QTransform& t);
  void usePen(const DcState& s, bool on);
  void useSolidPen(COLORREF color, int width);  // outlines of opaque styled pens
  void useBrush(const DcState& s, const Brush& brush, bool on);
  QBrush makeBrush(const DcState& s, const Brush& brush) const;

  // Fills (closed shapes) and strokes one primitive; `draw` paints it with the
  // painter's pen and brush in world coordinates.
  // `outline` gives the stroked path in world coordinates; it is asked only
  // for pens too wide for the painter (strokeWide).
  template <class Draw, class Outline>
  void shape(const DcState& s, bool closed, Draw draw, Outline outline);
  // Pens of kWidePen or more (the painter refuses them): the outline stroked
  // here, segment by segment, each cut to the surface and its width cut to
  // what covers the surface, then filled in the pen's colour.
  void strokeWide(const DcState& s, const QPainterPath& world);

  QImage* target_ = nullptr;
  Bitmap bitmap_;  // keeps a memory device's pixels alive
  QPainter painter_;
  QPolygon polygon_;  // reused point buffer

 public:
  // The source indices [from, to) one destination pixel of a stretch takes,
  // clamped to the image; outside: part of them fell outside it.
  struct BlitSpan {
    std::int64_t from, to;
    bool outside;
  };

 private:
  // Reused by the stretching transfers: a layer draws thousands of small
  // bitmaps a paint.
  std::vector<BlitSpan> blitCols_, blitRows_;
  std::vector<QRgb> blitPixels_, blitLine_;

  // What the painter holds now.
  bool penValid_ = false;
  Pen pen_;
  bool brushValid_ = false;
  Brush brush_;
  POINT brushOrg_;
  int brushBkMode_ = 0;
  COLORREF brushBkColor_ = 0;
  XFORM brushXform_;
  bool transformValid_ = false;
  XFORM xform_;
  std::uint64_t clipSerial_ = ~std::uint64_t(0);
  // The clip in force as the transfers can use it: none, one rectangle (empty
  // for an empty region), or anything else.
  enum class ClipKind { None, Rect, Complex };
  ClipKind clipKind_ = ClipKind::None;
  QRect clipRect_;
};

QColor ToQColor(COLORREF c);
QTransform ToQTransform(const XFORM& x);

}  // namespace gdi
