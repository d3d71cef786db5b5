#pragma once
// Pictures of map objects for blob items: a 24-bit Windows BMP (file header,
// info header, bottom-up rows padded to four bytes).
#include <cstdint>
#include <string>

class QImage;

namespace velmora {

// Sides from 1 to 16384 and at most this many pixels, so a script cannot ask
// for a picture larger than memory.
constexpr int kMaxPictureSide = 16384;
constexpr int64_t kMaxPicturePixels = int64_t(16) << 20;
bool PictureSizeAllowed(int64_t width, int64_t height);

std::string EncodeBmp24(const QImage& image);

}  // namespace velmora
