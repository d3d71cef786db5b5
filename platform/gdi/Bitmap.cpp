/*
 * Creates the 32-bit images that memory contexts draw into, either filled with one colour or
 * expanded from 1-bit DIB rows. Both routes go through one allocator that checks the sides, makes
 * the shared QImage and assigns the id, so a refused size or failed allocation comes back as a
 * null bitmap with id 0. The two functions that take a DC use it only to note the call on its
 * device, and they do so for null results too.
 */
#include "platform/gdi/Bitmap.h"

#include <QImage>
#include <algorithm>
#include <atomic>
#include <cstring>

#include "platform/gdi/DC.h"

namespace gdi {
namespace {

std::uint64_t NextBitmapId() {
  // Atomic, so bitmaps made on different threads still get distinct ids; counting from 1 leaves 0
  // to the null bitmap.
  static std::atomic<std::uint64_t> next{1};
  return next++;
}

QRgb ToQRgb(COLORREF c) { return qRgb(GetRValue(c), GetGValue(c), GetBValue(c)); }

}  // namespace

Bitmap Bitmap::Make(int width, int height) {
  Bitmap b;
  if (width < 1 || height < 1 || width > kMaxBitmapSide || height > kMaxBitmapSide) return b;
  auto image = std::make_shared<QImage>(width, height, QImage::Format_RGB32);
  if (image->isNull()) return b;  // out of memory
  b.image_ = std::move(image);
  b.id_ = NextBitmapId();
  return b;
}

Bitmap Bitmap::Create(int width, int height, COLORREF fill) {
  Bitmap b = Make(width, height);
  if (!b.isNull()) b.image_->fill(ToQRgb(fill));
  return b;
}

int Bitmap::width() const { return image_ ? image_->width() : 0; }
int Bitmap::height() const { return image_ ? image_->height() : 0; }

COLORREF Bitmap::GetPixel(int x, int y) const {
  if (!image_ || x < 0 || y < 0 || x >= image_->width() || y >= image_->height()) return 0xFFFFFFFF;
  const QRgb p = reinterpret_cast<const QRgb*>(image_->constScanLine(y))[x];
  return RGB(qRed(p), qGreen(p), qBlue(p));
}

std::size_t DibRowBytes(std::int64_t width) {
  // Rounds up to whole 32-bit words: width 32 gives 63 / 32 = 1 word or 4 bytes, width 33 gives 64
  // / 32 = 2 words or 8 bytes.
  if (width < 1) return 0;
  return std::size_t((width + 31) / 32) * 4;
}

Bitmap CreateDIBitmap(DC& dc, const BITMAPINFO& info, const void* bits, std::size_t bitsBytes) {
  const BITMAPINFOHEADER& h = info.bmiHeader;
  const std::int64_t width = h.biWidth;
  // Widened before negating, because the lowest 32-bit height has no positive 32-bit counterpart.
  const std::int64_t rows = h.biHeight < 0 ? -std::int64_t(h.biHeight) : h.biHeight;
  Bitmap result;
  // Every pixel is written below: no fill first.
  if (h.biBitCount == 1 && h.biPlanes == 1 && width <= kMaxBitmapSide && rows <= kMaxBitmapSide)
    result = Bitmap::Make(int(width), int(rows));
  if (!result.isNull()) {
    const QRgb c0 = ToQRgb(ToColorRef(info.bmiColors[0]));
    const QRgb c1 = ToQRgb(ToColorRef(info.bmiColors[1]));
    const std::size_t stride = DibRowBytes(width);
    const auto* src = static_cast<const std::uint8_t*>(bits);
    // Null bits count as zero bytes, so the whole bitmap comes out in bmiColors[0].
    if (!src) bitsBytes = 0;
    QImage& img = *result.image();
    const std::size_t w = std::size_t(width);
    for (std::int64_t r = 0; r < rows; ++r) {
      // Bottom-up: the last stored row is the top one.
      const std::int64_t stored = h.biHeight > 0 ? rows - 1 - r : r;
      const std::size_t rowStart = std::size_t(stored) * stride;
      auto* out = reinterpret_cast<QRgb*>(img.scanLine(int(r)));
      // The pixels whose byte lies within the bits; the rest read as clear.
      const std::size_t left = rowStart >= bitsBytes ? 0 : bitsBytes - rowStart;
      // Compares against the bytes that hold pixels, not the padded stride, so a last row without
      // its padding is still read in full. With w = 20 a row needs 3 bytes; if 2 are left, `have`
      // is 16 and the last 4 pixels take c0.
      const std::size_t have = left >= (w + 7) / 8 ? w : left * 8;
      const std::uint8_t* row = have ? src + rowStart : nullptr;
      std::size_t x = 0;
      // Whole bytes first, eight pixels each; the next loop handles the remaining bits of a partly
      // used byte.
      for (; x + 8 <= have; x += 8) {
        const unsigned b = row[x >> 3];
        for (unsigned k = 0; k < 8; ++k) out[x + k] = (b & (0x80u >> k)) ? c1 : c0;
      }
      for (; x < have; ++x) out[x] = (row[x >> 3] & (0x80u >> (x & 7))) ? c1 : c0;
      std::fill(out + x, out + w, c0);
    }
  }
  dc.device()->Note(dc.state(), "CreateDIBitmap",
                    {std::int64_t(result.id()), width, rows, ToColorRef(info.bmiColors[0]),
                     ToColorRef(info.bmiColors[1])});
  return result;
}

Bitmap CreateCompatibleBitmap(DC& dc, int width, int height) {
  Bitmap result = Bitmap::Create(width, height);
  dc.device()->Note(dc.state(), "CreateCompatibleBitmap",
                    {std::int64_t(result.id()), width, height});
  return result;
}

}  // namespace gdi
