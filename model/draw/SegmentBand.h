#pragma once
// The band a click must fall in to hit a line, shared by map objects and
// communication lines.
#include <cstdint>

// Whether (x, y) lies in the band around the segment p-q: the quadrilateral
// whose corners stand `half` map units either side of each end, across the
// segment, corners truncated to whole map units. Computed in single precision,
// the map format's rule, so a stored map is hit where it is drawn. Two equal
// ends make no band.
bool InSegmentBand(int32_t px, int32_t py, int32_t qx, int32_t qy, float half, int64_t x, int64_t y);
