// Whether a map point hits a line. Pure geometry: no device context.
#include <cmath>

#include "model/comms/Comm.h"
#include "model/marks/Mark.h"
#include "platform/base/Saturate.h"
#include "platform/gdi/Region.h"

// Band corners are map units, not device pixels: they saturate to 32 bits only.
bool TMapComm::HitTest(int32_t x, int32_t y) const {
  if (nodes_.empty()) return false;
  // Both edges of the box count.
  if (x < bounds_.X || int64_t(x) > int64_t(bounds_.X) + bounds_.Width || y < bounds_.Y ||
      int64_t(y) > int64_t(bounds_.Y) + bounds_.Height)
    return false;
  if (IsPointSymbol()) {
    const TMapMark* mark = LibraryMark(mark_);
    if (!mark) return false;
    const int64_t lx = int64_t(x) - nodes_[0]->X(), ly = int64_t(y) - nodes_[0]->Y();
    if (lx < INT32_MIN || lx > INT32_MAX || ly < INT32_MIN || ly > INT32_MAX) return false;
    // Only the symbol's figures count, not the empty parts of its box.
    return mark->HitTestFigure(int32_t(lx), int32_t(ly)) >= 0;
  }
  return HitPlain(x, y);
}

bool TMapComm::HitPlain(int32_t x, int32_t y) const {
  if (nodes_.size() < 2) return false;
  const float b = width_ <= 6 ? 3.0f : float(width_ / 2);
  for (size_t i = 0; i + 1 < nodes_.size(); ++i) {
    const TMapCommNode& p = *nodes_[i];
    const TMapCommNode& q = *nodes_[i + 1];
    // Single precision, as the band has always been computed.
    const float dx = float(int64_t(q.X()) - p.X());
    const float dy = float(int64_t(q.Y()) - p.Y());
    const float len = std::sqrt(dx * dx + dy * dy);
    // Two equal nodes add no band.
    if (len == 0.0f) continue;
    const float ox = b * dy / len;
    const float oy = b * dx / len;
    const gdi::POINT band[4] = {
        {Trunc32(double(p.X()) + ox), Trunc32(double(p.Y()) - oy)},
        {Trunc32(double(p.X()) - ox), Trunc32(double(p.Y()) + oy)},
        {Trunc32(double(q.X()) - ox), Trunc32(double(q.Y()) + oy)},
        {Trunc32(double(q.X()) + ox), Trunc32(double(q.Y()) - oy)},
    };
    if (gdi::Region::Polygon(band, 4, gdi::ALTERNATE).Contains(x, y)) return true;
  }
  return false;
}
