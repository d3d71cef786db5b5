#pragma once
// Saturating conversions to 32 bits. Arithmetic runs in 64 bits or double and
// comes back to i32 through these, never through an undefined conversion:
// out-of-range values and infinities give the nearest limit, NaN gives 0.
#include <cmath>
#include <cstdint>

inline int32_t Saturate32(int64_t v) {
  return v < INT32_MIN ? INT32_MIN : v > INT32_MAX ? INT32_MAX : static_cast<int32_t>(v);
}

// Truncated toward zero.
inline int32_t Trunc32(double v) {
  if (std::isnan(v)) return 0;
  if (v <= double(INT32_MIN)) return INT32_MIN;
  if (v >= double(INT32_MAX)) return INT32_MAX;
  return static_cast<int32_t>(v);
}

// v + delta, stopping at the limits.
inline int32_t AddSaturated(int32_t v, int64_t delta) { return Saturate32(int64_t(v) + delta); }
