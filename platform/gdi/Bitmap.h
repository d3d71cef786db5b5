#pragma once
// Device bitmaps: 32-bit pixels (QImage Format_RGB32) shared by reference, so
// drawing through a memory DC that has the bitmap selected shows in every copy
// of the Bitmap value. Device bitmaps from 1-bit DIBs take their two colours
// from the palette when made.
#include <cstddef>
#include <cstdint>
#include <memory>

#include "platform/gdi/Types.h"

class QImage;

namespace gdi {

class DC;

struct RGBQUAD {
  std::uint8_t rgbBlue = 0;
  std::uint8_t rgbGreen = 0;
  std::uint8_t rgbRed = 0;
  std::uint8_t rgbReserved = 0;
  friend bool operator==(const RGBQUAD&, const RGBQUAD&) = default;
};

struct BITMAPINFOHEADER {
  std::uint32_t biSize = 40;
  std::int32_t biWidth = 0;
  std::int32_t biHeight = 0;  // > 0: bottom-up rows; < 0: top-down
  std::uint16_t biPlanes = 1;
  std::uint16_t biBitCount = 1;
  std::uint32_t biCompression = 0;
  std::uint32_t biSizeImage = 0;
  std::int32_t biXPelsPerMeter = 0;
  std::int32_t biYPelsPerMeter = 0;
  std::uint32_t biClrUsed = 0;
  std::uint32_t biClrImportant = 0;
};
static_assert(sizeof(BITMAPINFOHEADER) == 40);

// A 1-bit DIB description: header and its two-entry palette.
struct BITMAPINFO {
  BITMAPINFOHEADER bmiHeader;
  RGBQUAD bmiColors[2];
};

constexpr COLORREF ToColorRef(RGBQUAD q) { return RGB(q.rgbRed, q.rgbGreen, q.rgbBlue); }

// Bitmaps larger than this on either side are not made (null bitmap).
constexpr int kMaxBitmapSide = 1 << 15;

class Bitmap {
 public:
  Bitmap() = default;  // null bitmap

  // A width x height bitmap filled with `fill`; null when a side is < 1 or too large.
  static Bitmap Create(int width, int height, COLORREF fill = 0);

  bool isNull() const { return !image_; }
  int width() const;
  int height() const;
  // Process-wide id, for recordings; 0 for the null bitmap.
  std::uint64_t id() const { return id_; }
  COLORREF GetPixel(int x, int y) const;  // 0xFFFFFFFF (CLR_INVALID) outside

  QImage* image() const { return image_.get(); }

  friend bool operator==(const Bitmap& a, const Bitmap& b) { return a.image_ == b.image_; }

 private:
  friend Bitmap CreateDIBitmap(DC& dc, const BITMAPINFO& info, const void* bits, std::size_t bitsBytes);
  // As Create, the pixels left unset: for makers that write every one.
  static Bitmap Make(int width, int height);

  std::shared_ptr<QImage> image_;
  std::uint64_t id_ = 0;
};

// From the bits of a 1-bit DIB: rows padded to 32 bits, leftmost pixel in the most
// significant bit, bottom-up when biHeight > 0. Clear bits take bmiColors[0], set
// bits bmiColors[1]. Bits beyond bitsBytes read as clear. Any other bit count, or
// an empty or oversized header, gives a null bitmap.
Bitmap CreateDIBitmap(DC& dc, const BITMAPINFO& info, const void* bits, std::size_t bitsBytes);
Bitmap CreateCompatibleBitmap(DC& dc, int width, int height);

// Bytes of one padded row of a 1-bit DIB of this width (0 for width < 1).
std::size_t DibRowBytes(std::int64_t width);

}  // namespace gdi
