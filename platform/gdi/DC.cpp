/*
 * Holds the drawing state of a context and passes each drawing call, with that state, to a backend
 * device. Setters check or clamp their arguments, change the state and then note the call, so the
 * device sees the state after the change. Drawing calls clamp coordinates and reject unusable
 * arguments before the device is reached. Saved levels are full copies of the state kept on a
 * stack, while the selected bitmap is held apart from them. A context without a device of its own
 * points at a shared null device, so calls need no null check.
 */
#include "platform/gdi/DC.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <utility>

namespace gdi {
namespace {

// Moved-from contexts draw here, so no call on them can reach freed memory.
NullDevice g_nullDevice;

// SaveDC returns 0 once this many levels are held, which bounds the memory used by unbalanced
// saves.
constexpr std::size_t kMaxSaveLevels = 1 << 16;

// Gives each clip selection its own number. The number is stored in the state beside the clip, so
// RestoreDC brings back the old number together with the old clip.
std::uint64_t NextClipSerial() {
  static std::atomic<std::uint64_t> next{1};
  return next++;
}

POINT ClampPoint(std::int64_t x, std::int64_t y) { return {ClampCoord(x), ClampCoord(y)}; }

bool InRange(const POINT& p) {
  return p.x >= -kCoordLimit && p.x <= kCoordLimit && p.y >= -kCoordLimit && p.y <= kCoordLimit;
}

// Rectangle and Ellipse draw the same whichever corners come first.
RECT NormalisedBox(int l, int t, int r, int b) {
  // Clamping comes before the swap; corners (10, 20) and (0, 5) become left 0, top 5, right 10,
  // bottom 20.
  RECT box{ClampCoord(l), ClampCoord(t), ClampCoord(r), ClampCoord(b)};
  if (box.left > box.right) std::swap(box.left, box.right);
  if (box.top > box.bottom) std::swap(box.top, box.bottom);
  return box;
}

// Limits the size of the terms and requires an invertible matrix. The explicit isfinite test is
// needed because NaN compares false with any limit.
bool AcceptableTransform(const XFORM& x) {
  const float m[4] = {x.eM11, x.eM12, x.eM21, x.eM22};
  for (float v : m)
    if (!std::isfinite(v) || std::fabs(v) > 65536.0f) return false;
  for (float v : {x.eDx, x.eDy})
    if (!std::isfinite(v) || std::fabs(v) > float(1 << 27)) return false;
  // The product of two floats is exact in double, so a singular matrix such as 2, 4, 1, 2 gives 8
  // - 4 - 4 = 0 without rounding noise in the products.
  const double det = double(x.eM11) * x.eM22 - double(x.eM12) * x.eM21;
  return det != 0.0 && std::isfinite(det);
}

// a then b (the order CombineTransform takes them in).
XFORM Combine(const XFORM& a, const XFORM& b) {
  // Points are row vectors, so the order matters. Moving by 10 and then scaling by 2 gives eDx =
  // 10 * 2 + 0 = 20; scaling first and then moving gives eDx = 10. Sums are formed in double and
  // rounded to float once at the end.
  XFORM r;
  r.eM11 = float(double(a.eM11) * b.eM11 + double(a.eM12) * b.eM21);
  r.eM12 = float(double(a.eM11) * b.eM12 + double(a.eM12) * b.eM22);
  r.eM21 = float(double(a.eM21) * b.eM11 + double(a.eM22) * b.eM21);
  r.eM22 = float(double(a.eM21) * b.eM12 + double(a.eM22) * b.eM22);
  r.eDx = float(double(a.eDx) * b.eM11 + double(a.eDy) * b.eM21 + b.eDx);
  r.eDy = float(double(a.eDx) * b.eM12 + double(a.eDy) * b.eM22 + b.eDy);
  return r;
}

}  // namespace

DC::DC(std::unique_ptr<Device> device) : device_(std::move(device)) {
  device_ptr_ = device_ ? device_.get() : &g_nullDevice;
}

// The device stays at the same address when its unique_ptr moves, so the raw pointer can be
// copied. The source must then be redirected, or it would keep drawing on a device it no longer
// owns. The scratch buffer is left behind, as it holds nothing between calls.
DC::DC(DC&& other) noexcept
    : device_(std::move(other.device_)),
      device_ptr_(other.device_ptr_),
      state_(std::move(other.state_)),
      saved_(std::move(other.saved_)),
      bitmap_(std::move(other.bitmap_)) {
  other.device_ptr_ = &g_nullDevice;
}

DC& DC::operator=(DC&& other) noexcept {
  // Without this test a self-move would end by pointing the context at the null device.
  if (this != &other) {
    device_ = std::move(other.device_);
    device_ptr_ = other.device_ptr_;
    state_ = std::move(other.state_);
    saved_ = std::move(other.saved_);
    bitmap_ = std::move(other.bitmap_);
    other.device_ptr_ = &g_nullDevice;
  }
  return *this;
}

DC::~DC() = default;

DC DC::Null() { return DC(nullptr); }

DC DC::CreateCompatibleDC() { return DC(device_ptr_->CreateCompatible()); }

// The pen is copied into the state, and the former one is returned so that the caller can select
// it again. The brush and font overloads work the same way.
Pen DC::SelectObject(const Pen& pen) {
  Pen previous = std::exchange(state_.pen, pen);
  device_ptr_->Note(state_, "SelectObject", {OBJ_PEN});
  return previous;
}

Brush DC::SelectObject(const Brush& brush) {
  Brush previous = std::exchange(state_.brush, brush);
  device_ptr_->Note(state_, "SelectObject", {OBJ_BRUSH});
  return previous;
}

Font DC::SelectObject(const Font& font) {
  Font previous = std::exchange(state_.font, font);
  device_ptr_->Note(state_, "SelectObject", {OBJ_FONT});
  return previous;
}

Bitmap DC::SelectObject(const Bitmap& bitmap) {
  Bitmap previous = std::exchange(bitmap_, bitmap);
  // The device must be told as well, since the bitmap is not in the state passed with drawing
  // calls.
  device_ptr_->SelectBitmap(bitmap_);
  device_ptr_->Note(state_, "SelectObject", {OBJ_BITMAP, std::int64_t(bitmap_.id())});
  return previous;
}

int DC::SaveDC() {
  if (saved_.size() >= kMaxSaveLevels) return 0;
  saved_.push_back(state_);
  // Levels count from 1, so the new level equals the stack size after the push.
  const int level = int(saved_.size());
  device_ptr_->Note(state_, "SaveDC", {level});
  return level;
}

bool DC::RestoreDC(int level) {
  const std::int64_t count = std::int64_t(saved_.size());
  // Negative levels count back from the newest: with 3 saved, -1 gives 3 and -3 gives 1. The
  // 64-bit arithmetic keeps extreme arguments from overflowing.
  const std::int64_t target = level > 0 ? level : count + level + 1;
  if (level == 0 || target < 1 || target > count) return false;
  state_ = std::move(saved_[std::size_t(target - 1)]);
  // Drops the restored level and all above it: with 3 saved, RestoreDC(2) leaves one, and the next
  // SaveDC returns 2 again.
  saved_.resize(std::size_t(target - 1));
  device_ptr_->Note(state_, "RestoreDC", {level, target - 1});
  return true;
}

int DC::SetBkMode(int mode) {
  if (mode != TRANSPARENT && mode != OPAQUE) return 0;
  const int previous = std::exchange(state_.bkMode, mode);
  device_ptr_->Note(state_, "SetBkMode", {mode});
  return previous;
}

COLORREF DC::SetBkColor(COLORREF color) {
  // Only the three colour bytes are kept; the top byte of a COLORREF is cleared, so a later getter
  // may return a different value from the one passed in.
  const COLORREF previous = std::exchange(state_.bkColor, color & 0xFFFFFF);
  device_ptr_->Note(state_, "SetBkColor", {state_.bkColor});
  return previous;
}

COLORREF DC::SetTextColor(COLORREF color) {
  const COLORREF previous = std::exchange(state_.textColor, color & 0xFFFFFF);
  device_ptr_->Note(state_, "SetTextColor", {state_.textColor});
  return previous;
}

bool DC::SetBrushOrgEx(int x, int y, POINT* previous) {
  if (previous) *previous = state_.brushOrg;
  state_.brushOrg = ClampPoint(x, y);
  device_ptr_->Note(state_, "SetBrushOrgEx", {state_.brushOrg.x, state_.brushOrg.y});
  return true;
}

int DC::SetStretchBltMode(int mode) {
  if (mode < BLACKONWHITE || mode > HALFTONE) return 0;
  const int previous = std::exchange(state_.stretchMode, mode);
  device_ptr_->Note(state_, "SetStretchBltMode", {mode});
  return previous;
}

int DC::SetGraphicsMode(int mode) {
  if (mode != GM_COMPATIBLE && mode != GM_ADVANCED) return 0;
  // The transform has to be reset first, for instance with MWT_IDENTITY, so compatible mode is
  // never entered with a transform in force.
  if (mode == GM_COMPATIBLE && !state_.xform.isIdentity()) return 0;
  const int previous = std::exchange(state_.graphicsMode, mode);
  device_ptr_->Note(state_, "SetGraphicsMode", {mode});
  return previous;
}

bool DC::SetWorldTransform(const XFORM& xf) {
  if (state_.graphicsMode != GM_ADVANCED || !AcceptableTransform(xf)) return false;
  state_.xform = xf;
  device_ptr_->Note(state_, "SetWorldTransform");
  return true;
}

bool DC::ModifyWorldTransform(const XFORM* xf, int mode) {
  // Worked out in a local, so a refused call leaves the current transform as it was. MWT_IDENTITY
  // uses the default-constructed value and ignores `xf`.
  XFORM next;
  switch (mode) {
    case MWT_IDENTITY: break;
    case MWT_LEFTMULTIPLY:
      if (!xf) return false;
      next = Combine(*xf, state_.xform);
      break;
    case MWT_RIGHTMULTIPLY:
      if (!xf) return false;
      next = Combine(state_.xform, *xf);
      break;
    default: return false;
  }
  // The product is checked, not `xf` alone: two scales of 1000 are each acceptable, but together
  // they give 1000000, above the 65536 limit.
  if (state_.graphicsMode != GM_ADVANCED || (mode != MWT_IDENTITY && !AcceptableTransform(next)))
    return false;
  state_.xform = next;
  device_ptr_->Note(state_, "ModifyWorldTransform", {mode});
  return true;
}

bool DC::GetWorldTransform(XFORM& out) const {
  out = state_.xform;
  return true;
}

int DC::SelectClipRgn(const Region* region) {
  // The copy is immutable and shared, so saving the state copies a pointer, not the region, and
  // later changes to the caller's region have no effect here.
  state_.clip = region ? std::make_shared<const Region>(*region) : nullptr;
  state_.clipSerial = NextClipSerial();
  const int type = region ? region->Type() : SIMPLEREGION;
  device_ptr_->Note(state_, "SelectClipRgn", {type});
  return type;
}

bool DC::GetClipBox(RECT& out) const {
  RECT surface;
  const bool bounded = device_ptr_->SurfaceBounds(surface);
  // Without a clip the surface alone decides; if that has no bounds either, `out` is left
  // untouched.
  if (!state_.clip) {
    if (bounded) out = surface;
    return bounded;
  }
  out = state_.clip->Bounds();
  if (bounded) {
    out.left = std::max(out.left, surface.left);
    out.top = std::max(out.top, surface.top);
    out.right = std::min(out.right, surface.right);
    out.bottom = std::min(out.bottom, surface.bottom);
    // A clip outside the surface would give crossed edges. Clip 0..50 on surface 100..200 yields
    // left 100 and right 50, so right is raised to 100 and the box is empty.
    if (out.right < out.left) out.right = out.left;
    if (out.bottom < out.top) out.bottom = out.top;
  }
  return true;
}

bool DC::MoveToEx(int x, int y, POINT* previous) {
  if (previous) *previous = state_.pos;
  state_.pos = ClampPoint(x, y);
  device_ptr_->Note(state_, "MoveToEx", {state_.pos.x, state_.pos.y});
  return true;
}

bool DC::LineTo(int x, int y) {
  const POINT to = ClampPoint(x, y);
  // Draws from the old position, so the position may only move afterwards; consecutive calls then
  // form a connected path.
  device_ptr_->LineTo(state_, state_.pos, to);
  state_.pos = to;
  return true;
}

// Returns the caller's own array when no point needs clamping, which avoids a copy in the usual
// case. Otherwise the result points into scratch_ and holds only until the next call that has to
// clamp, so it must be used at once. Callers check for null and for the count beforehand.
const POINT* DC::ClampedPoints(const POINT* points, int count) {
  bool inRange = true;
  for (int i = 0; i < count && inRange; ++i) inRange = InRange(points[i]);
  if (inRange) return points;
  scratch_.assign(points, points + count);
  for (POINT& p : scratch_) p = ClampPoint(p.x, p.y);
  return scratch_.data();
}

bool DC::Polyline(const POINT* points, int count) {
  if (!points || count < 2) return false;
  device_ptr_->Polyline(state_, ClampedPoints(points, count), count);
  return true;
}

bool DC::Polygon(const POINT* points, int count) {
  if (!points || count < 2) return false;
  device_ptr_->Polygon(state_, ClampedPoints(points, count), count);
  return true;
}

bool DC::Rectangle(int left, int top, int right, int bottom) {
  device_ptr_->Rectangle(state_, NormalisedBox(left, top, right, bottom));
  return true;
}

bool DC::Ellipse(int left, int top, int right, int bottom) {
  device_ptr_->Ellipse(state_, NormalisedBox(left, top, right, bottom));
  return true;
}

bool DC::Arc(int left, int top, int right, int bottom, int xs, int ys, int xe, int ye) {
  device_ptr_->Arc(state_, NormalisedBox(left, top, right, bottom), ClampPoint(xs, ys),
                   ClampPoint(xe, ye));
  return true;
}

// The corners are clamped but not swapped, unlike in Rectangle, so a reversed rectangle reaches
// the device reversed. The brush goes along as an argument and the selected one stays in place.
int DC::FillRect(const RECT& rect, const Brush& brush) {
  const RECT r{ClampCoord(rect.left), ClampCoord(rect.top), ClampCoord(rect.right),
               ClampCoord(rect.bottom)};
  device_ptr_->FillRect(state_, r, brush);
  return 1;
}

bool DC::TextOutA(int x, int y, const char* text, int length) {
  // Null text is accepted with length 0 and then treated as an empty string; a negative length is
  // refused before it could turn into a huge size_t.
  if (length < 0 || (!text && length > 0)) return false;
  return TextOutA(x, y, std::string_view(text ? text : "", std::size_t(length)));
}

bool DC::TextOutA(int x, int y, std::string_view text) {
  device_ptr_->TextOut(state_, ClampPoint(x, y), text);
  return true;
}

bool DC::GetTextExtentPoint32A(const char* text, int length, SIZE* size) {
  if (!size || length < 0 || (!text && length > 0)) return false;
  *size = GetTextExtent(std::string_view(text ? text : "", std::size_t(length)));
  return true;
}

// Measured by the device with the current state, so select the font before asking.
SIZE DC::GetTextExtent(std::string_view text) { return device_ptr_->TextExtent(state_, text); }

bool DC::BitBlt(int x, int y, int width, int height, DC* src, int xs, int ys, DWORD rop) {
  // Equal source and destination sizes make this a stretch at scale 1, leaving the checks in one
  // place.
  return StretchBlt(x, y, width, height, src, xs, ys, width, height, rop);
}

bool DC::StretchBlt(int x, int y, int width, int height, DC* src, int xs, int ys, int ws, int hs,
                    DWORD rop) {
  // Just these two operations read the source. For DSTINVERT and PATCOPY the device gets a null
  // source even if the caller supplied one.
  const bool needsSource = rop == SRCCOPY || rop == SRCPAINT;
  if (!needsSource && rop != DSTINVERT && rop != PATCOPY) return false;
  if (needsSource && !src) return false;
  // Sizes are clamped like coordinates and keep their sign, which the device needs in order to
  // mirror.
  const BltBox dst{ClampCoord(x), ClampCoord(y), ClampCoord(width), ClampCoord(height)};
  const BltBox from{ClampCoord(xs), ClampCoord(ys), ClampCoord(ws), ClampCoord(hs)};
  device_ptr_->StretchBlt(state_, dst, needsSource ? src->device_ptr_ : nullptr, from, rop);
  return true;
}

}  // namespace gdi
