#pragma once
// A page's background picture: a bitmap placed at a map origin at its own
// scale. The page section keeps only the placement, so the bitmap stays empty.
#include <cstdint>

#include "platform/gdi/DC.h"

class TBMP {
 public:
  int32_t OriginX = 0;  // map units
  int32_t OriginY = 0;
  int32_t Scale = 100;  // percent
  uint8_t Enabled = 1;

  gdi::Bitmap& Picture() { return bitmap_; }
  const gdi::Bitmap& Picture() const { return bitmap_; }

  // The picture's canvas: a memory context like `like` with the picture
  // selected. An empty picture has no canvas (the null context).
  gdi::DC GetCanvasHandle(gdi::DC& like) const;
  bool HasCanvas() const { return !bitmap_.isNull(); }

 private:
  gdi::Bitmap bitmap_;
};
