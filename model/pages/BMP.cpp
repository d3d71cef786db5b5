/*
 * Selects the bitmap into a fresh memory context, ready to blit from.
 */
#include "model/pages/BMP.h"

gdi::DC TBMP::GetCanvasHandle(gdi::DC& like) const {
  if (bitmap_.isNull()) return gdi::DC::Null();
  gdi::DC canvas = like.CreateCompatibleDC();
  canvas.SelectObject(bitmap_);
  return canvas;
}
