// Whether a map point hits a line. Pure geometry: no device context.
#include "model/comms/Comm.h"
#include "model/draw/SegmentBand.h"
#include "model/marks/Mark.h"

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
    if (InSegmentBand(p.X(), p.Y(), q.X(), q.Y(), b, x, y)) return true;
  }
  return false;
}
