/*
 * Keeps the 32-bit image that pages draw into and replaces it with a new white one only when its
 * size changes.
 */
#include "control/Surface.h"

#include <algorithm>

#include "platform/gdi/Raster.h"

void TControlSurface::Resize(int width, int height) {
  width = std::max(width, 0);
  height = std::max(height, 0);
  if (image_.width() == width && image_.height() == height) return;
  // A zero width or height gives a null image, for which GetDC returns DC::Null().
  image_ = width > 0 && height > 0 ? QImage(width, height, QImage::Format_RGB32) : QImage();
  if (!image_.isNull()) image_.fill(Qt::white);
}

gdi::DC TControlSurface::GetDC() {
  if (image_.isNull()) return gdi::DC::Null();
  return gdi::CreateRasterDC(image_);
}

void TControlSurface::Clear() {
  if (!image_.isNull()) image_.fill(Qt::white);
}
