#pragma once
// The points of a polyline. Most lines and blocks have a handful of points:
// up to five live in the object itself; longer lines move them to the heap.
#include <cstdint>

#include "platform/base/InlineArray.h"

struct TMapPoint {
  int32_t x;
  int32_t y;
};

using TPointArray = InlineArray<TMapPoint, 5>;
