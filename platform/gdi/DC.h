#pragma once
// Device contexts: the drawing API of the map document model.
//
//   gdi::DC& dc = ...;                                // raster, recording or null
//   gdi::Pen pen = gdi::Pen::Solid(width, color);
//   gdi::Brush brush = gdi::Brush::Solid(fill);
//   gdi::Pen oldPen = dc.SelectObject(pen);           // returns the previous object
//   gdi::Brush oldBrush = dc.SelectObject(brush);
//   dc.Rectangle(x0, y0, x1, y1);
//   dc.SelectObject(oldPen);                          // put back
//   dc.SelectObject(oldBrush);
// or, scoped:
//   gdi::Selected sel(dc, gdi::Pen::Null());          // previous pen back at scope end
//   gdi::SavedDC saved(dc);                           // SaveDC now, RestoreDC at scope end
//
// Objects (Pen, Brush, Font, Bitmap, Region) are values: selecting copies them
// into the context, so they may be destroyed while selected and nothing needs
// deleting. Bitmaps share their pixels by reference.
//
// Coordinates are device pixels unless a world transform is set (in
// GM_ADVANCED only). Every coordinate is clamped to +-kCoordLimit; degenerate
// input (fewer than two points, empty boxes, zero sizes) draws nothing.
// Clip regions are in device units and are not transformed.
#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

#include "platform/gdi/Bitmap.h"
#include "platform/gdi/Brush.h"
#include "platform/gdi/Device.h"
#include "platform/gdi/Font.h"
#include "platform/gdi/Pen.h"
#include "platform/gdi/Region.h"
#include "platform/gdi/State.h"
#include "platform/gdi/Types.h"

namespace gdi {

class DC {
 public:
  // Takes the backend; a null device gives the null surface.
  explicit DC(std::unique_ptr<Device> device);
  DC(DC&&) noexcept;
  DC& operator=(DC&&) noexcept;
  ~DC();

  static DC Null();

  // A memory DC of the same backend; select a bitmap into it to draw.
  DC CreateCompatibleDC();

  // Each returns the object selected before.
  Pen SelectObject(const Pen& pen);
  Brush SelectObject(const Brush& brush);
  Font SelectObject(const Font& font);
  Bitmap SelectObject(const Bitmap& bitmap);  // memory DCs
  const Pen& GetCurrentPen() const { return state_.pen; }
  const Brush& GetCurrentBrush() const { return state_.brush; }
  const Font& GetCurrentFont() const { return state_.font; }
  const Bitmap& GetCurrentBitmap() const { return bitmap_; }

  // SaveDC returns the new save level (1 for the first), 0 on failure.
  // RestoreDC(n > 0) returns to the state saved at level n; n < 0 goes back -n levels.
  // The selected bitmap is not part of the saved state.
  int SaveDC();
  bool RestoreDC(int level);

  int SetBkMode(int mode);  // returns the previous mode, 0 for an invalid one
  int GetBkMode() const { return state_.bkMode; }
  COLORREF SetBkColor(COLORREF color);  // returns the previous colour
  COLORREF GetBkColor() const { return state_.bkColor; }
  COLORREF SetTextColor(COLORREF color);
  COLORREF GetTextColor() const { return state_.textColor; }
  bool SetBrushOrgEx(int x, int y, POINT* previous = nullptr);
  int SetStretchBltMode(int mode);  // returns the previous mode, 0 for an invalid one

  // As with GDI: GM_COMPATIBLE cannot be set back while the transform is not the
  // identity (returns 0), and SetWorldTransform fails outside GM_ADVANCED.
  // A transform with a non-finite or zero-determinant matrix is refused.
  int SetGraphicsMode(int mode);
  int GetGraphicsMode() const { return state_.graphicsMode; }
  bool SetWorldTransform(const XFORM& xf);
  bool ModifyWorldTransform(const XFORM* xf, int mode);
  bool GetWorldTransform(XFORM& out) const;

  // Replaces the clip by a copy of the region (device units); null removes it.
  // Returns the region type (see Region.h).
  int SelectClipRgn(const Region* region);
  const Region* GetClipRgn() const { return state_.clip.get(); }
  // The part of the surface drawing can reach: the clip's bounds cut to the
  // surface. False when neither bounds it (a recording without a clip).
  bool GetClipBox(RECT& out) const;

  bool MoveToEx(int x, int y, POINT* previous = nullptr);
  bool LineTo(int x, int y);  // the end pixel is not painted
  bool Polyline(const POINT* points, int count);
  bool Polygon(const POINT* points, int count);  // alternate fill
  // Right and bottom edges are excluded in GM_COMPATIBLE, included in GM_ADVANCED.
  bool Rectangle(int left, int top, int right, int bottom);
  bool Ellipse(int left, int top, int right, int bottom);
  // Counter-clockwise (on the screen) from the ray to (xs, ys) to the ray to
  // (xe, ye); a full ellipse when the rays coincide.
  bool Arc(int left, int top, int right, int bottom, int xs, int ys, int xe, int ye);
  // Fills without the pen; the right and bottom edges are excluded.
  int FillRect(const RECT& rect, const Brush& brush);

  // 8-bit Windows-1251 text; the top-left of the text cell is at (x, y).
  bool TextOutA(int x, int y, const char* text, int length);
  bool TextOutA(int x, int y, std::string_view text);
  bool GetTextExtentPoint32A(const char* text, int length, SIZE* size);
  SIZE GetTextExtent(std::string_view text);

  // Block transfers in device units (the world transform does not apply).
  // SRCCOPY, SRCPAINT (dest OR source) and DSTINVERT (src may be null).
  // Shrinking keeps dark pixels unless the stretch mode says otherwise; a
  // negative size mirrors.
  bool BitBlt(int x, int y, int width, int height, DC* src, int xs, int ys, DWORD rop);
  bool StretchBlt(int x, int y, int width, int height, DC* src, int xs, int ys, int ws, int hs,
                  DWORD rop);

  const DcState& state() const { return state_; }
  Device* device() const { return device_ptr_; }  // never null

 private:
  const POINT* ClampedPoints(const POINT* points, int count);

  std::unique_ptr<Device> device_;
  Device* device_ptr_ = nullptr;  // device_, or a shared null device
  DcState state_;
  std::vector<DcState> saved_;
  Bitmap bitmap_;
  std::vector<POINT> scratch_;  // clamped copies of out-of-range point lists
};

inline DC CreateCompatibleDC(DC& dc) { return dc.CreateCompatibleDC(); }

// Selects an object for the scope and puts the previous one back.
template <class T>
class Selected {
 public:
  Selected(DC& dc, const T& object) : dc_(dc), previous_(dc.SelectObject(object)) {}
  ~Selected() { dc_.SelectObject(previous_); }
  Selected(const Selected&) = delete;
  Selected& operator=(const Selected&) = delete;

 private:
  DC& dc_;
  T previous_;
};

// SaveDC for the scope; RestoreDC to that level at its end.
class SavedDC {
 public:
  explicit SavedDC(DC& dc) : dc_(dc), level_(dc.SaveDC()) {}
  ~SavedDC() {
    if (level_ > 0) dc_.RestoreDC(level_);
  }
  SavedDC(const SavedDC&) = delete;
  SavedDC& operator=(const SavedDC&) = delete;

 private:
  DC& dc_;
  int level_;
};

}  // namespace gdi
