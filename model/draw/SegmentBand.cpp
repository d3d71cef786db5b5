/*
 * Builds a rectangle around the segment from its scaled normal and asks a polygon region whether
 * it holds the point.
 */
#include "model/draw/SegmentBand.h"

#include <cmath>

#include "platform/base/Saturate.h"
#include "platform/gdi/Region.h"

bool InSegmentBand(int32_t px, int32_t py, int32_t qx, int32_t qy, float half, int64_t x, int64_t y) {
  const float dx = float(int64_t(qx) - px);
  const float dy = float(int64_t(qy) - py);
  const float len = std::sqrt(dx * dx + dy * dy);
  if (len == 0.0f) return false;
  // For (0,0) to (10,0) with half 3, ex is 0 and ey is 3: the corners run (0,-3), (0,3), (10,3),
  // (10,-3), round the outline.
  const float ex = half * dy / len;
  const float ey = half * dx / len;
  const gdi::POINT band[4] = {
      {Trunc32(double(px) + ex), Trunc32(double(py) - ey)},
      {Trunc32(double(px) - ex), Trunc32(double(py) + ey)},
      {Trunc32(double(qx) - ex), Trunc32(double(qy) + ey)},
      {Trunc32(double(qx) + ex), Trunc32(double(qy) - ey)},
  };
  return gdi::Region::Polygon(band, 4, gdi::ALTERNATE).Contains(x, y);
}
