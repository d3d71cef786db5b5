// Block transfers: the source is stretched onto the visible part of the
// destination, shrinking by AND (BLACKONWHITE, keeps dark pixels) or OR
// (WHITEONBLACK), then combined with the raster operation under the clip.
#include <QImage>
#include <algorithm>
#include <vector>

#include "platform/gdi/RasterDevice.h"

namespace gdi {
namespace {

using Span = RasterDevice::BlitSpan;

// For each visible destination index, the source indices it takes.
void AxisSpans(std::vector<Span>& spans, std::int64_t visibleFrom, std::int64_t visibleTo, std::int64_t dstPos,
               std::int64_t dstLen, std::int64_t srcPos, std::int64_t srcLen, bool mirror, bool combine,
               std::int64_t imageLen) {
  spans.clear();
  spans.reserve(std::size_t(visibleTo - visibleFrom));
  for (std::int64_t d = visibleFrom; d < visibleTo; ++d) {
    std::int64_t i = d - dstPos;
    // Reversed before scaling, so the spans themselves are computed as usual: with dstLen 4 the
    // first pixel takes i = 3.
    if (mirror) i = dstLen - 1 - i;
    std::int64_t a, b;
    // Decided for each axis alone: 8 x 2 onto 4 x 4 merges pairs of columns but repeats rows.
    if (combine && srcLen > dstLen) {
      // One pixel's end is the next one's start, so no source index is skipped or used twice: 5
      // onto 2 gives [0, 2) and [2, 5).
      a = i * srcLen / dstLen;
      b = (i + 1) * srcLen / dstLen;
    } else {
      // Growing 2 onto 4 picks 0, 0, 1, 1.
      a = (2 * i + 1) * srcLen / (2 * dstLen);  // nearest, sampled at the pixel centre
      b = a + 1;
    }
    a += srcPos;
    b += srcPos;
    // Clamping keeps later reads inside the image. A span [-1, 1) becomes [0, 1) and is flagged;
    // one wholly outside becomes empty and is flagged too.
    const std::int64_t ca = std::clamp<std::int64_t>(a, 0, imageLen);
    const std::int64_t cb = std::clamp<std::int64_t>(b, 0, imageLen);
    spans.push_back({ca, cb, ca != a || cb != b || ca >= cb});
  }
}

}  // namespace

// Boxes are device pixels, so the world transform is left out. Destination-only operations return
// first, then plain same-size copies; whatever remains is resampled into blitPixels_ and written
// directly or through the painter.
void RasterDevice::StretchBlt(const DcState& s, const BltBox& dstIn, Device* srcDevice,
                              const BltBox& srcIn, DWORD rop) {
  if (!prepare(s, Space::Device)) return;
  // A negative size runs the box the other way; opposite signs mirror.
  auto normalise = [](std::int64_t& pos, std::int64_t& len) {
    if (len < 0) {
      // The start pixel belongs to the box: position 10 with length -4 covers 7 to 10, so it
      // becomes position 7, length 4.
      pos += len + 1;
      len = -len;
    }
  };
  std::int64_t dx = dstIn.x, dy = dstIn.y, dw = dstIn.w, dh = dstIn.h;
  std::int64_t sx = srcIn.x, sy = srcIn.y, sw = srcIn.w, sh = srcIn.h;
  // Read before normalise() drops the signs. Two negative lengths cancel out and do not mirror.
  const bool mirrorX = (dw < 0) != (sw < 0), mirrorY = (dh < 0) != (sh < 0);
  normalise(dx, dw);
  normalise(dy, dh);
  normalise(sx, sw);
  normalise(sy, sh);
  if (dw == 0 || dh == 0) return;
  // Cutting to the target here bounds the spans and buffers by what can show, however large the
  // stretch. The full dx and dw are still needed for scaling.
  const std::int64_t x0 = std::max<std::int64_t>(dx, 0), x1 = std::min<std::int64_t>(dx + dw, target_->width());
  const std::int64_t y0 = std::max<std::int64_t>(dy, 0), y1 = std::min<std::int64_t>(dy + dh, target_->height());
  if (x0 >= x1 || y0 >= y1) return;
  const QRect visible(int(x0), int(y0), int(x1 - x0), int(y1 - y0));

  if (rop == DSTINVERT || rop == PATCOPY) {
    if (rop == PATCOPY) {
      if (s.brush.isHollow()) return;
      useBrush(s, s.brush, true);
      // Without an outline the rectangle fills exactly the visible pixels.
      usePen(s, false);
      painter_.drawRect(visible);
      return;
    }
    QRect area;
    if (direct(visible, area)) {
      // What the painter's NOT-destination fill leaves in an RGB32 target.
      uchar* const bits = target_->bits();
      for (int y = area.top(); y <= area.bottom(); ++y) {
        QRgb* row = reinterpret_cast<QRgb*>(bits + qsizetype(y) * target_->bytesPerLine());
        // The complement also clears the alpha byte, so it is set again: 0xFF102030 becomes
        // 0xFFEFDFCF.
        for (int x = area.left(); x <= area.right(); ++x) row[x] = ~row[x] | 0xFF000000u;
      }
      return;
    }
    painter_.setCompositionMode(QPainter::RasterOp_NotDestination);
    painter_.fillRect(visible, Qt::white);
    painter_.setCompositionMode(QPainter::CompositionMode_SourceOver);
    return;
  }

  auto* from = dynamic_cast<RasterDevice*>(srcDevice);
  // Checked only now because the operations above need no source. The cast also gives null for a
  // null device or one of another backend.
  if (!from || !from->target_ || sw == 0 || sh == 0) return;
  const QImage* srcImage = from->target_;
  QImage converted;
  // The loops below read rows as 32-bit QRgb values, which other formats do not hold.
  if (srcImage->format() != QImage::Format_RGB32 && srcImage->format() != QImage::Format_ARGB32) {
    converted = srcImage->convertToFormat(QImage::Format_RGB32);
    srcImage = &converted;
  }
  const QPainter::CompositionMode compose =
      rop == SRCPAINT ? QPainter::RasterOp_SourceOrDestination : QPainter::CompositionMode_Source;
  // A copy at the same size from inside another source: whole rows at once. An
  // opaque source only, since the pixel-wise path makes every pixel opaque.
  const std::int64_t fx = sx + (x0 - dx), fy = sy + (y0 - dy);
  // A transfer within one image takes the buffered path instead, where overlapping boxes are
  // harmless because reading ends before writing starts. The bounds test matters as well: pixels
  // outside the source have to come out black, which this path does not do.
  if (from->target_ != target_ && sw == dw && sh == dh && !mirrorX && !mirrorY && srcImage->format() == QImage::Format_RGB32 && fx >= 0 &&
      fy >= 0 && fx + (x1 - x0) <= srcImage->width() && fy + (y1 - y0) <= srcImage->height()) {
    painter_.setCompositionMode(compose);
    painter_.drawImage(visible.topLeft(), *srcImage, QRect(int(fx), int(fy), visible.width(), visible.height()));
    painter_.setCompositionMode(QPainter::CompositionMode_SourceOver);
    return;
  }

  const int mode = s.stretchMode;
  const bool combine = mode == BLACKONWHITE || mode == WHITEONBLACK;
  const bool andMode = mode == BLACKONWHITE;
  std::vector<Span>& cols = blitCols_;
  std::vector<Span>& rows = blitRows_;
  AxisSpans(cols, x0, x1, dx, dw, sx, sw, mirrorX, combine, srcImage->width());
  AxisSpans(rows, y0, y1, dy, dh, sy, sh, mirrorY, combine, srcImage->height());

  // Outside the source reads as black.
  auto combineRow = [&](std::int64_t srcRow, QRgb* out) {
    const auto* row = reinterpret_cast<const QRgb*>(srcImage->constScanLine(int(srcRow)));
    for (std::size_t c = 0; c < cols.size(); ++c) {
      const Span& sp = cols[c];
      // Each start value is neutral for its operation: white for AND, black for OR. Modes that do
      // not combine also use OR, and with one source pixel per span that is a plain copy.
      QRgb v = andMode ? 0xFFFFFFFFu : 0xFF000000u;
      // Black ANDed with anything stays black, so one missing source pixel settles the result.
      // Under OR a missing pixel adds nothing.
      if (sp.outside && andMode) v = 0xFF000000u;
      for (std::int64_t x = sp.from; x < sp.to; ++x) {
        const QRgb p = row[x] | 0xFF000000u;
        v = andMode ? (v & p) : (v | p);
      }
      if (sp.from >= sp.to && !andMode) v = 0xFF000000u;
      out[c] = v;
    }
  };

  // The stretched pixels go into buffers kept from call to call.
  const std::size_t width = cols.size();
  // Sized to the visible part only and filled completely before the target is touched, so source
  // and target may be the same image.
  blitPixels_.resize(width * rows.size());
  blitLine_.resize(width);
  std::vector<QRgb>& line = blitLine_;
  for (std::size_t r = 0; r < rows.size(); ++r) {
    const Span& sp = rows[r];
    QRgb* out = blitPixels_.data() + r * width;
    // The same rule down the rows: a span partly outside starts black under AND and stays so.
    const QRgb start = (andMode && !sp.outside) ? 0xFFFFFFFFu : 0xFF000000u;
    std::fill(out, out + cols.size(), start);
    for (std::int64_t y = sp.from; y < sp.to; ++y) {
      combineRow(y, line.data());
      for (std::size_t c = 0; c < cols.size(); ++c) out[c] = andMode ? (out[c] & line[c]) : (out[c] | line[c]);
    }
  }
  QRect area;
  if (direct(visible, area)) {
    // The stretched pixels are opaque: copied, or ORed in, as the painter would.
    uchar* const bits = target_->bits();
    const int left = visible.left();
    for (int y = area.top(); y <= area.bottom(); ++y) {
      // The buffer starts at the corner of visible, while the clip may start area further in: with
      // visible at row 10 and area at row 12, reading begins at buffer row 2.
      const QRgb* in = blitPixels_.data() + std::size_t(y - visible.top()) * width;
      QRgb* row = reinterpret_cast<QRgb*>(bits + qsizetype(y) * target_->bytesPerLine());
      if (rop == SRCPAINT)
        for (int x = area.left(); x <= area.right(); ++x) row[x] |= in[x - left];
      else
        for (int x = area.left(); x <= area.right(); ++x) row[x] = in[x - left];
    }
    return;
  }
  // This wraps blitPixels_ without copying it, so the buffer must stay unchanged until drawImage()
  // returns.
  const QImage result(reinterpret_cast<const uchar*>(blitPixels_.data()), int(width), int(rows.size()),
                      qsizetype(width * sizeof(QRgb)), QImage::Format_RGB32);
  painter_.setCompositionMode(compose);
  painter_.drawImage(visible.topLeft(), result);
  painter_.setCompositionMode(QPainter::CompositionMode_SourceOver);
}

// Relies on the clip kind recorded by prepare(), which must run first. An empty intersection still
// returns true: its bottom lies above its top, so the callers' loops write nothing.
bool RasterDevice::direct(const QRect& visible, QRect& area) {
  if (target_->format() != QImage::Format_RGB32 || clipKind_ == ClipKind::Complex) return false;
  area = clipKind_ == ClipKind::Rect ? visible & clipRect_ : visible;
  return true;
}

}  // namespace gdi
