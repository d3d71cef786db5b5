/*
 * Writes a picture as an uncompressed 24-bit BMP in memory, and checks a requested size before a
 * picture is made.
 */
#include "viewer/blobs/Bmp.h"

#include <QImage>

namespace velmora {
namespace {

void put16(std::string& s, uint32_t v) {
  s += static_cast<char>(v & 0xFF);
  s += static_cast<char>((v >> 8) & 0xFF);
}
void put32(std::string& s, uint32_t v) {
  put16(s, v & 0xFFFF);
  put16(s, v >> 16);
}

}  // namespace

bool PictureSizeAllowed(int64_t w, int64_t h) {
  // The sides are bounded before the product is taken, so it cannot overflow. 16384 by 1024 is
  // exactly the pixel limit and passes; 16384 by 1025 does not.
  return w >= 1 && h >= 1 && w <= kMaxPictureSide && h <= kMaxPictureSide && w * h <= kMaxPicturePixels;
}

std::string EncodeBmp24(const QImage& source) {
  QImage img = source.convertToFormat(QImage::Format_RGB32);
  const uint32_t w = static_cast<uint32_t>(img.width());
  const uint32_t h = static_cast<uint32_t>(img.height());
  // Rounds the row up to four bytes: 5 pixels take 15 bytes and give a stride of 16, one byte of
  // padding.
  const uint32_t stride = (w * 3 + 3) / 4 * 4;
  const uint32_t pixels = stride * h;
  std::string s;
  s.reserve(54 + pixels);
  s += "BM";
  put32(s, 54 + pixels);
  put32(s, 0);
  put32(s, 54);
  put32(s, 40);
  put32(s, w);
  put32(s, h);  // positive: bottom-up
  put16(s, 1);
  put16(s, 24);
  put32(s, 0);  // BI_RGB
  put32(s, pixels);
  put32(s, 3780);  // 96 dpi
  put32(s, 3780);
  put32(s, 0);
  put32(s, 0);
  // Testing before the decrement lets the unsigned counter reach row 0 and stop without wrapping.
  for (uint32_t y = h; y-- > 0;) {
    const QRgb* line = reinterpret_cast<const QRgb*>(img.constScanLine(static_cast<int>(y)));
    for (uint32_t x = 0; x < w; ++x) {
      s += static_cast<char>(qBlue(line[x]));
      s += static_cast<char>(qGreen(line[x]));
      s += static_cast<char>(qRed(line[x]));
    }
    s.append(stride - w * 3, '\0');
  }
  return s;
}

}  // namespace velmora
