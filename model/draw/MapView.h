#pragma once
// A view onto the map: the map point at the window's top-left corner, the
// window's size in pixels and the scale in percent (100: one map unit per
// pixel). Map units become window pixels and back here, and here is the box a
// paint culls by, so every painter and the control share one rule for each.
#include <algorithm>
#include <cmath>
#include <cstdint>

#include "model/draw/SpatialIndex.h"
#include "platform/base/Saturate.h"
#include "platform/gdi/Types.h"

class TMapView {
 public:
  // What the painters take: any scale; nothing shows unless it is positive and finite.
  TMapView(int32_t offsetX, int32_t offsetY, int32_t width, int32_t height, float scale)
      : ox_(offsetX), oy_(offsetY), w_(width), h_(height), scale_(scale), s_(double(scale) * 0.01) {
    if (Drawable()) {
      mapW_ = std::trunc(double(width) * 100.0 / double(scale));
      mapH_ = std::trunc(double(height) * 100.0 / double(scale));
    }
  }
  // A page's view: its whole-number scale also drives the whole-number rules below.
  TMapView(int32_t offsetX, int32_t offsetY, int32_t width, int32_t height, int32_t scale)
      : TMapView(offsetX, offsetY, width, height, float(scale)) {
    whole_ = scale;
  }

  int32_t OffsetX() const { return ox_; }
  int32_t OffsetY() const { return oy_; }
  int32_t Width() const { return w_; }
  int32_t Height() const { return h_; }
  float Scale() const { return scale_; }
  // Scale / 100 in double.
  double Factor() const { return s_; }
  bool Drawable() const { return scale_ > 0.0f && std::isfinite(scale_); }

  // A map length in pixels: trunc(length x scale / 100), clamped to the device.
  int32_t Pixels(double mapLength) const { return gdi::TruncCoord(mapLength * s_); }
  // A map point in window pixels.
  gdi::POINT Window(int32_t x, int32_t y) const {
    return {Pixels(double(int64_t(x) - ox_)), Pixels(double(int64_t(y) - oy_))};
  }

  // Whether a box can show: it meets the window's map area, from the offset to
  // the offset plus the window's size in map units (truncated), edges included.
  bool Meets(int64_t x, int64_t y, int64_t width, int64_t height) const {
    const int64_t rx = x - ox_, ry = y - oy_;
    return !(double(rx) > mapW_ || double(ry) > mapH_ || rx + width < 0 || ry + height < 0);
  }
  // Under two pixels both ways: never drawn.
  bool Tiny(int32_t width, int32_t height) const { return double(width) * s_ < 2 && double(height) * s_ < 2; }
  // The question for an index: every box that Meets passes is in it; with
  // `leaveOutTiny`, so are only those Tiny does not refuse.
  TSpatialQuery Culling(bool leaveOutTiny) const {
    if (!Drawable()) return {1, 1, 0, 0};
    constexpr double kFar = double(int64_t(1) << 40);
    const int64_t mw = int64_t(std::clamp(mapW_, -kFar, kFar)), mh = int64_t(std::clamp(mapH_, -kFar, kFar));
    return {std::min<int64_t>(ox_, ox_ + mw), std::min<int64_t>(oy_, oy_ + mh), std::max<int64_t>(ox_, ox_ + mw),
            std::max<int64_t>(oy_, oy_ + mh), leaveOutTiny ? s_ : 0.0};
  }

  // The whole-number rules of a page's overlays and of the mouse, truncating
  // toward zero: map length x scale / 100 in pixels, pixels x 100 / scale in map
  // units (a scale of 0 counts as 100), and a window pixel as a map coordinate.
  int32_t WholePixels(int64_t mapLength) const { return gdi::ClampCoord(mapLength * whole_ / 100); }
  int64_t MapUnits(int64_t pixels) const { return pixels * 100 / (whole_ != 0 ? whole_ : 100); }
  int32_t MapX(int64_t pixel) const { return Saturate32(MapUnits(pixel) + ox_); }
  int32_t MapY(int64_t pixel) const { return Saturate32(MapUnits(pixel) + oy_); }

 private:
  int32_t ox_, oy_, w_, h_;
  float scale_;
  double s_;
  double mapW_ = 0, mapH_ = 0;
  int32_t whole_ = 100;
};
