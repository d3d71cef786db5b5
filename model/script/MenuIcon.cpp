/*
 * Gives bounds-checked access to single icon pixels in the column-by-column word array.
 */
#include "model/script/MenuIcon.h"

namespace {
// Both axes need the check: (0, 16) would otherwise reach word 16, which is pixel (1, 0).
bool Inside(int x, int y) { return x >= 0 && x < TMenuIcon::kSide && y >= 0 && y < TMenuIcon::kSide; }
// Pixel (2, 3) is word 2 * 16 + 3 = 35.
size_t At(int x, int y) { return static_cast<size_t>(x) * TMenuIcon::kSide + static_cast<size_t>(y); }
}  // namespace

uint32_t TMenuIcon::Pixel(int x, int y) const { return Inside(x, y) ? colours[At(x, y)] : 0; }

void TMenuIcon::SetPixel(int x, int y, uint32_t colour) {
  if (Inside(x, y)) colours[At(x, y)] = colour;
}
