/*
 * Draws on small in-memory images through a GDI-style drawing context and compares the resulting
 * pixels with values worked out by hand or by a plain per-pixel rule. Canvas pairs an image with a
 * context that paints on it, so a drawing call can be followed at once by a pixel read. Dib turns
 * rows of text into a 1-bit bitmap, which tests select into a memory context as a blit source or
 * use as a brush pattern. Pens, brushes, clips, modes and transforms stay in the context until
 * replaced, so they must be set before the drawing they are meant to affect.
 */
#include <gtest/gtest.h>

#include <QImage>
#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "platform/gdi/Raster.h"

using namespace gdi;

namespace {

// COLORREF keeps red in the low byte and blue in the high one, the reverse of Qt's QRgb. Red is
// therefore 0x0000FF here and 0xFF0000 in a QRgb.
constexpr COLORREF kWhite = 0xFFFFFF, kBlack = 0, kRed = 0x0000FF, kGreen = 0x00FF00, kBlue = 0xFF0000;

// The context paints into `img` itself, so at() and ink() see each drawing call without a flush,
// and a test may also preset pixels through `img` directly.
struct Canvas {
  explicit Canvas(int w = 64, int h = 64, COLORREF fill = kWhite) : img(w, h, QImage::Format_RGB32) {
    img.fill(QColor(GetRValue(fill), GetGValue(fill), GetBValue(fill)));
    dc = CreateRasterDC(img);
  }
  // Converts Qt's channel order to COLORREF and drops the alpha byte, so results compare directly
  // with the colour constants. Coordinates must lie within the image.
  COLORREF at(int x, int y) const {
    const QRgb p = img.pixel(x, y);
    return RGB(qRed(p), qGreen(p), qBlue(p));
  }
  // Box of pixels that differ from `bg`; empty (right < left) for none.
  RECT ink(COLORREF bg = kWhite) const {
    // The inverted start lets the first differing pixel set all four sides through min and max.
    // Right and bottom name the last painted pixel, unlike the exclusive edges of a GDI rectangle:
    // a fill of columns 2 to 11 gives left 2 and right 11.
    RECT r{INT_MAX, INT_MAX, INT_MIN, INT_MIN};
    for (int y = 0; y < img.height(); ++y)
      for (int x = 0; x < img.width(); ++x)
        if (at(x, y) != bg) r = {std::min(r.left, x), std::min(r.top, y), std::max(r.right, x), std::max(r.bottom, y)};
    return r;
  }
  QImage img;
  DC dc = DC::Null();
};

// A 1-bit DIB of `w` x `h` from rows given top first as strings of '#' and '.'.
struct Dib {
  // Needs at least one row, and rows of equal length, because the width is taken from the first
  // row alone.
  Dib(std::vector<std::string> rowsTopFirst) : rows(std::move(rowsTopFirst)) {
    const int w = int(rows[0].size()), h = int(rows.size());
    const std::size_t stride = DibRowBytes(w);
    bits.assign(stride * h, 0);
    // A DIB with positive height stores its bottom row first, and the highest bit of a byte is the
    // leftmost pixel. With three rows, the top row "#..#" goes to stored row 2 as 0x80 | 0x10 =
    // 0x90.
    for (int r = 0; r < h; ++r)
      for (int x = 0; x < w; ++x)
        if (rows[r][x] == '#') bits[(h - 1 - r) * stride + x / 8] |= std::uint8_t(0x80 >> (x % 8));
    info.bmiHeader.biWidth = w;
    info.bmiHeader.biHeight = h;
  }
  // Only the two colour table entries change between calls, so one pattern can yield several
  // bitmaps, such as a mask and its coloured twin. RGBQUAD lists blue first, hence the reversed
  // channel order.
  Bitmap make(DC& dc, COLORREF clear, COLORREF set) {
    info.bmiColors[0] = RGBQUAD{std::uint8_t(GetBValue(clear)), std::uint8_t(GetGValue(clear)), std::uint8_t(GetRValue(clear)), 0};
    info.bmiColors[1] = RGBQUAD{std::uint8_t(GetBValue(set)), std::uint8_t(GetGValue(set)), std::uint8_t(GetRValue(set)), 0};
    return CreateDIBitmap(dc, info, bits.data(), bits.size());
  }
  // Counts y from the top, as the strings do, not in stored DIB order. There is no bounds check,
  // so callers must test the range first.
  bool set(int x, int y) const { return rows[y][x] == '#'; }
  std::vector<std::string> rows;
  std::vector<std::uint8_t> bits;
  BITMAPINFO info;
};

}  // namespace

// A rectangle to (12,12) stops at pixel 11 in GM_COMPATIBLE, where the right and bottom edges are
// exclusive, and reaches pixel 12 in GM_ADVANCED, where they are inclusive. The extent is expected
// to be the same with a null pen.
TEST(Raster, RectangleEdgesFollowTheGraphicsMode) {
  struct Case { int mode; bool pen; int lastPixel; } cases[] = {
      {GM_COMPATIBLE, true, 11}, {GM_COMPATIBLE, false, 11}, {GM_ADVANCED, true, 12}, {GM_ADVANCED, false, 12}};
  for (const auto& c : cases) {
    Canvas cv(20, 20);
    cv.dc.SetGraphicsMode(c.mode);
    cv.dc.SelectObject(c.pen ? Pen::Solid(1, kBlack) : Pen::Null());
    cv.dc.SelectObject(Brush::Solid(kRed));
    cv.dc.Rectangle(2, 2, 12, 12);
    const RECT ink = cv.ink();
    EXPECT_EQ(ink, (RECT{2, 2, c.lastPixel, c.lastPixel})) << c.mode << " " << c.pen;
    EXPECT_EQ(cv.at(6, 6), kRed);
    // The outline lies on the outermost pixels. Without a pen the brush has to reach those same
    // pixels, which is why the expected colour changes but the position does not.
    EXPECT_EQ(cv.at(2, 6), c.pen ? kBlack : kRed);
    EXPECT_EQ(cv.at(c.lastPixel, 6), c.pen ? kBlack : kRed);
  }
}

TEST(Raster, EllipseMatchesItsRegionAndStaysInItsBox) {
  Canvas cv(40, 30);
  cv.dc.SelectObject(Pen::Null());
  cv.dc.SelectObject(Brush::Solid(kBlue));
  cv.dc.Ellipse(4, 2, 36, 22);
  const RECT ink = cv.ink();
  // Only limits are checked, since how closely the curve touches its box depends on rasterisation.
  // Right and bottom are exclusive, so 36 and 22 allow pixels up to 35 and 21.
  EXPECT_GE(ink.left, 4);
  EXPECT_GE(ink.top, 2);
  EXPECT_LE(ink.right, 35);
  EXPECT_LE(ink.bottom, 21);
  EXPECT_EQ(cv.at(20, 12), kBlue);
  EXPECT_EQ(cv.at(5, 3), kWhite);  // corners of the box stay clear
  EXPECT_EQ(cv.at(34, 20), kWhite);
  // Hit tests and drawing may differ only on the rim of the region.
  const Region rgn = CreateEllipticRgn(4, 2, 36, 22);
  for (int y = 1; y < 29; ++y)
    for (int x = 1; x < 39; ++x) {
      if (PtInRegion(rgn, x, y) == (cv.at(x, y) == kBlue)) continue;
      const bool in = PtInRegion(rgn, x, y);
      // A pixel is on the rim when one of its four neighbours has the opposite region membership.
      // A mismatch deeper inside or further outside means that the drawn shape and the hit test
      // really disagree.
      const bool rim = PtInRegion(rgn, x - 1, y) != in || PtInRegion(rgn, x + 1, y) != in ||
                       PtInRegion(rgn, x, y - 1) != in || PtInRegion(rgn, x, y + 1) != in;
      EXPECT_TRUE(rim) << x << "," << y;
    }
}

TEST(Raster, LineToLeavesTheEndPixel) {
  // The diagonal case runs towards smaller coordinates: from (12,12) to (2,2) the last painted
  // pixel is (3,3). This shows that the omitted pixel is the end of the line and not simply its
  // right or lower one.
  struct Case { POINT from, to, last, end; } cases[] = {
      {{2, 5}, {12, 5}, {11, 5}, {12, 5}},
      {{5, 2}, {5, 12}, {5, 11}, {5, 12}},
      {{12, 12}, {2, 2}, {3, 3}, {2, 2}},
  };
  for (const auto& c : cases) {
    Canvas cv(16, 16);
    cv.dc.MoveToEx(c.from.x, c.from.y);
    cv.dc.LineTo(c.to.x, c.to.y);
    // No pen was selected, so the context's initial black pen draws the line.
    EXPECT_EQ(cv.at(c.from.x, c.from.y), kBlack);
    EXPECT_EQ(cv.at(c.last.x, c.last.y), kBlack);
    EXPECT_EQ(cv.at(c.end.x, c.end.y), kWhite) << c.end.x << "," << c.end.y;
  }
}

TEST(Raster, DashedPenGapsTakeTheBackgroundOnlyWhenOpaque) {
  for (int mode : {OPAQUE, TRANSPARENT}) {
    Canvas cv(100, 5, kRed);
    cv.dc.SelectObject(Pen::Styled(PS_DASH, 1, kBlack));
    cv.dc.SetBkColor(kGreen);
    cv.dc.SetBkMode(mode);
    // The line covers columns 0 to 89, because LineTo leaves out its end pixel. The scan below
    // visits exactly those columns.
    cv.dc.MoveToEx(0, 2);
    cv.dc.LineTo(90, 2);
    int dash = 0, gap = 0, other = 0;
    const COLORREF gapColour = mode == OPAQUE ? kGreen : kRed;
    for (int x = 0; x < 90; ++x) {
      const COLORREF c = cv.at(x, 2);
      c == kBlack ? ++dash : c == gapColour ? ++gap : ++other;
    }
    // The exact dash lengths are left open. With `other` at zero the two counts add up to 90, so
    // these limits only make sure that both dashes and gaps occur and that dashes cover a good
    // part of the line.
    EXPECT_GT(dash, 40) << mode;
    EXPECT_GT(gap, 10) << mode;
    EXPECT_EQ(other, 0) << mode;
    // Filling the gaps in opaque mode must not spill onto the row above the one-pixel line.
    EXPECT_EQ(cv.at(50, 1), kRed);
  }
}

TEST(Raster, PatternBrushStaysOnDevicePixelsUnderRotation) {
  // Vertical stripes four pixels wide; a rotated fill must still show them upright.
  Dib dib(std::vector<std::string>(8, "####...."));
  Canvas cv(80, 80);
  const Bitmap bmp = dib.make(cv.dc, kWhite, kBlue);
  cv.dc.SelectObject(Brush::Pattern(bmp));
  cv.dc.SelectObject(Pen::Null());
  // Shifts the pattern so that stripes cover columns 3 to 6, 11 to 14 and so on. A fill that
  // ignored the brush origin would put blue in column 8, for instance.
  cv.dc.SetBrushOrgEx(3, 0);
  cv.dc.SetGraphicsMode(GM_ADVANCED);
  const float c = std::cos(0.5f), s = std::sin(0.5f);
  // Maps (x, y) to (c*x - s*y + 40, s*x + c*y + 10), a turn by 0.5 radians about the origin
  // followed by a shift. The whole 40 x 40 box stays on the 80 x 80 canvas.
  ASSERT_TRUE(cv.dc.SetWorldTransform(XFORM{c, s, -s, c, 40, 10}));
  cv.dc.Rectangle(0, 0, 40, 40);
  int painted = 0, wrong = 0;
  for (int y = 0; y < 80; ++y)
    for (int x = 0; x < 80; ++x) {
      if (cv.at(x, y) == kBlue) {
        ++painted;
        // The remainder of a negative number is negative in C++, so 8 is added before the second
        // remainder. Column 0 gives -3, then 5, which is in the white half of the tile; blue there
        // counts as wrong.
        wrong += ((x - 3) % 8 + 8) % 8 >= 4;
      }
    }
  // Half of the 1600 pixel box should be blue, about 800 pixels. Without this lower limit an empty
  // fill would pass the check for wrong pixels.
  EXPECT_GT(painted, 500);
  EXPECT_EQ(wrong, 0);
  EXPECT_EQ(cv.at(43, 20), kBlue);  // inside the rotated box, on a stripe
  EXPECT_EQ(cv.at(2, 2), kWhite);   // outside it
}

TEST(Raster, HatchedBrushGapsShowTheBackgroundWhenTransparent) {
  Canvas cv(16, 16, kGreen);
  cv.dc.SelectObject(Brush::Hatched(HS_DIAGCROSS, kBlack));
  cv.dc.SelectObject(Pen::Null());
  cv.dc.SetBkMode(TRANSPARENT);
  cv.dc.Rectangle(0, 0, 16, 16);
  // The hatch repeats every 8 pixels: (0,0) and (3,3) lie on one diagonal and (7,0) on the other,
  // while (1,0) is on neither and shows what the gaps receive.
  EXPECT_EQ(cv.at(0, 0), kBlack);
  EXPECT_EQ(cv.at(3, 3), kBlack);
  EXPECT_EQ(cv.at(7, 0), kBlack);
  EXPECT_EQ(cv.at(1, 0), kGreen);
  cv.dc.SetBkMode(OPAQUE);
  cv.dc.Rectangle(0, 0, 16, 16);
  // SetBkColor was not called, so the opaque gaps take the context's initial background colour,
  // white.
  EXPECT_EQ(cv.at(1, 0), kWhite);
}

// Two ORs, each followed by an inversion, colour the set bits and leave the rest alone. The mask
// turns set pixels white and the inversion makes them black while the others hold their
// complement. ORing in the complement of the colour and inverting again yields the colour at set
// bits and the old background elsewhere.
TEST(Raster, TransparentBlitOfAMonochromeBitmapPaintsOnlySetBits) {
  Dib dib({"#..#", ".##.", "#..."});
  for (int zoom : {1, 3}) {
    Canvas cv(20, 12);
    // A background of two colours so "left as it was" is visible.
    for (int y = 0; y < 12; ++y)
      for (int x = 0; x < 20; ++x) cv.img.setPixel(x, y, (x + y) % 2 ? qRgb(10, 200, 30) : qRgb(250, 240, 5));
    const QImage before = cv.img.copy();
    const COLORREF colour = RGB(200, 30, 90);
    DC mem = CreateCompatibleDC(cv.dc);
    const int w = 4 * zoom, h = 3 * zoom;
    mem.SelectObject(dib.make(cv.dc, kBlack, kWhite));                  // mask
    cv.dc.StretchBlt(2, 1, w, h, &mem, 0, 0, 4, 3, SRCPAINT);
    // DSTINVERT works on the destination alone, so there is no source context and the source
    // rectangle is left at zero.
    cv.dc.StretchBlt(2, 1, w, h, nullptr, 0, 0, 0, 0, DSTINVERT);
    // For RGB(200, 30, 90) the complement is RGB(55, 225, 165). The mask clears the high byte,
    // which ~ would otherwise set. Clear bits are black, so ORing them changes nothing.
    mem.SelectObject(dib.make(cv.dc, kBlack, ~colour & 0xFFFFFF));      // colour
    cv.dc.StretchBlt(2, 1, w, h, &mem, 0, 0, 4, 3, SRCPAINT);
    cv.dc.StretchBlt(2, 1, w, h, nullptr, 0, 0, 0, 0, DSTINVERT);
    for (int y = 0; y < 12; ++y)
      for (int x = 0; x < 20; ++x) {
        const bool inside = x >= 2 && x < 2 + w && y >= 1 && y < 1 + h;
        // `inside` must come first, because it keeps the lookup within the pattern. At zoom 3,
        // pixel (5,4) maps to bit (1,1), which is set.
        const bool set = inside && dib.set((x - 2) / zoom, (y - 1) / zoom);
        const QRgb was = before.pixel(x, y);
        const COLORREF expected = set ? colour : RGB(qRed(was), qGreen(was), qBlue(was));
        EXPECT_EQ(cv.at(x, y), expected) << zoom << ": " << x << "," << y;
      }
  }
}

TEST(Raster, ShrinkingKeepsDarkPixels) {
  // Sixteen source pixels with a single black one shrink to one pixel. BLACKONWHITE combines the
  // merged pixels with AND, so the black one survives; COLORONCOLOR drops pixels instead, and the
  // one kept here is white.
  Dib dib({"...#....", "........"});
  for (int mode : {BLACKONWHITE, COLORONCOLOR}) {
    Canvas cv(4, 4);
    DC mem = CreateCompatibleDC(cv.dc);
    mem.SelectObject(dib.make(cv.dc, kWhite, kBlack));
    cv.dc.SetStretchBltMode(mode);
    cv.dc.StretchBlt(0, 0, 1, 1, &mem, 0, 0, 8, 2, SRCCOPY);
    EXPECT_EQ(cv.at(0, 0), mode == BLACKONWHITE ? kBlack : kWhite) << mode;
  }
}

// Same-size copies from a bitmap, inside it and running past its edge (which
// reads as black), copied or ORed, under a clip: each pixel is its source's.
TEST(Raster, SameSizeCopiesTakeEachSourcePixelUnderTheClip) {
  Canvas src(12, 10);
  // Red encodes the column and green the row, so a copy that is off by one pixel in either
  // direction gives a visibly different value.
  for (int y = 0; y < 10; ++y)
    for (int x = 0; x < 12; ++x) src.img.setPixel(x, y, qRgb(x * 20, y * 25, (x * y) % 256));
  struct Case {
    int dx, dy, w, h, sx, sy;
    DWORD rop;
  };
  // The second case starts left of the canvas. The third reads up to column 13 and row 12 of a 12
  // x 10 source, so part of it lies beyond the bitmap.
  for (const Case& c : {Case{3, 2, 8, 6, 1, 1, SRCCOPY}, Case{-2, 4, 9, 7, 0, 2, SRCPAINT},
                        Case{5, 5, 10, 10, 4, 3, SRCCOPY}, Case{0, 0, 12, 10, 0, 0, SRCPAINT}}) {
    Canvas cv(20, 16);
    for (int y = 0; y < 16; ++y)
      for (int x = 0; x < 20; ++x) cv.img.setPixel(x, y, qRgb(7 * x, 3 * y, 40));
    const QImage before = cv.img.copy();
    DC mem = CreateCompatibleDC(cv.dc);
    Bitmap bits = Bitmap::Create(12, 10);
    *bits.image() = src.img.copy();
    mem.SelectObject(bits);
    const Region clip = CreateRectRgn(1, 0, 15, 13);
    cv.dc.SelectClipRgn(&clip);
    cv.dc.StretchBlt(c.dx, c.dy, c.w, c.h, &mem, c.sx, c.sy, c.w, c.h, c.rop);
    for (int y = 0; y < 16; ++y)
      for (int x = 0; x < 20; ++x) {
        QRgb want = before.pixel(x, y);
        const bool inside = x >= c.dx && x < c.dx + c.w && y >= c.dy && y < c.dy + c.h;
        if (inside && x >= 1 && x < 15 && y < 13) {
          // Inside the destination u and v cannot be negative, since the source offsets are not,
          // so only the upper limits need a test. In the third case, destination column 14 gives u
          // = 14 - 5 + 4 = 13, past the last column, and reads black.
          const int u = x - c.dx + c.sx, v = y - c.dy + c.sy;
          const QRgb from = u < 12 && v < 10 ? src.img.pixel(u, v) : qRgb(0, 0, 0);
          // Black from beyond the source overwrites the destination in a plain copy but leaves it
          // as it was under OR.
          want = c.rop == SRCPAINT ? (want | from) : from;
        }
        EXPECT_EQ(cv.img.pixel(x, y), want | 0xFF000000u) << c.dx << "," << c.dy << " at " << x << "," << y;
      }
  }
}

TEST(Raster, ClipStaysInDeviceUnitsUnderATransform) {
  Canvas cv(30, 30);
  const Region clip = CreateRectRgn(0, 0, 10, 10);
  cv.dc.SelectClipRgn(&clip);
  cv.dc.SetGraphicsMode(GM_ADVANCED);
  // The fill moves to (5,5)-(25,25) while the clip set earlier stays at (0,0)-(10,10). Their
  // overlap is pixels 5 to 9; a clip that moved along would let the fill reach pixel 14.
  cv.dc.SetWorldTransform(XFORM{1, 0, 0, 1, 5, 5});
  cv.dc.FillRect(RECT{0, 0, 20, 20}, Brush::Solid(kRed));
  EXPECT_EQ(cv.ink(), (RECT{5, 5, 9, 9}));
  // The long side of the triangle runs along x + y = 30, so (2,2) is inside and (25,25) is well
  // outside.
  const POINT tri[] = {{0, 0}, {30, 0}, {0, 30}};
  const Region poly = CreatePolygonRgn(tri, 3, ALTERNATE);
  cv.dc.SelectClipRgn(&poly);
  cv.dc.ModifyWorldTransform(nullptr, MWT_IDENTITY);
  cv.dc.FillRect(RECT{0, 0, 30, 30}, Brush::Solid(kBlue));
  EXPECT_EQ(cv.at(2, 2), kBlue);
  EXPECT_EQ(cv.at(25, 25), kWhite);
  // A null region removes the clip. The fill that follows covers just the pixel the triangle kept
  // white a moment ago.
  cv.dc.SelectClipRgn(nullptr);
  cv.dc.FillRect(RECT{25, 25, 26, 26}, Brush::Solid(kBlue));
  EXPECT_EQ(cv.at(25, 25), kBlue);
}

TEST(Raster, ArcRunsCounterClockwiseFromRayToRay) {
  Canvas cv(32, 32);
  // From the ray to the right to the ray upwards: the upper right quarter.
  cv.dc.Arc(4, 4, 25, 25, 30, 14, 14, 0);
  const RECT q = cv.ink();
  // The limits leave a pixel of slack around the quarter, but an arc running clockwise would cover
  // the other three quarters and break the left and bottom limits.
  EXPECT_GE(q.left, 13);
  EXPECT_LE(q.top, 5);
  EXPECT_GE(q.right, 23);
  EXPECT_LE(q.bottom, 14);
  Canvas full(32, 32);
  full.dc.Arc(4, 4, 25, 25, 30, 14, 40, 14);  // same ray: the whole ellipse
  EXPECT_EQ(full.ink(), (RECT{4, 4, 24, 24}));
  EXPECT_EQ(full.at(14, 14), kWhite);  // outline only
}

TEST(Raster, CaptionsRunUprightAndUpwards) {
  const Font font = CreateFontA(24, 0, 0, 0, FW_BOLD, false, false, false, RUSSIAN_CHARSET,
                                OUT_STRING_PRECIS, 0, ANTIALIASED_QUALITY, 0, "Times New Roman");
  const std::string text = "\xD0\xE5\xEA\xE0 WW";  // Cyrillic, then Latin
  Canvas upright(120, 120);
  upright.dc.SelectObject(font);
  upright.dc.SetBkMode(TRANSPARENT);
  // The later limits come from this measurement, so they check that drawing and measuring agree
  // rather than fixing exact glyph widths.
  const SIZE extent = upright.dc.GetTextExtent(text);
  EXPECT_GT(extent.cx, 60);
  EXPECT_NEAR(extent.cy, 24, 1);
  upright.dc.TextOutA(10, 50, text);
  const RECT a = upright.ink();
  EXPECT_GE(a.left, 10);
  EXPECT_GE(a.top, 50);
  EXPECT_LE(a.right, 10 + extent.cx);
  EXPECT_LE(a.bottom, 50 + extent.cy);
  EXPECT_GT(a.right - a.left, 2 * (a.bottom - a.top));

  Canvas up(120, 120);
  Font rotated = font;
  // Angles are in tenths of a degree, counter-clockwise, so 900 makes the text run straight up.
  // The extent is still the one measured upright: its width now limits the height of the ink and
  // its height the width.
  rotated.escapement = rotated.orientation = 900;
  up.dc.SelectObject(rotated);
  up.dc.SetBkMode(TRANSPARENT);
  up.dc.TextOutA(50, 110, text);
  const RECT b = up.ink();
  EXPECT_GE(b.left, 50);  // the cell's top faces left, so it lies right of the point
  EXPECT_LE(b.right, 50 + extent.cy);
  EXPECT_LE(b.bottom, 110);
  EXPECT_GE(b.top, 110 - extent.cx - 1);
  EXPECT_GT(b.bottom - b.top, 2 * (b.right - b.left));

  // The face is served by Liberation Serif.
  Font serif = font;
  serif.face = "Liberation Serif";
  Font sans = font;
  sans.face = "Liberation Sans";
  Canvas m;
  m.dc.SelectObject(serif);
  EXPECT_EQ(m.dc.GetTextExtent(text), extent);
  m.dc.SelectObject(sans);
  // The sans face has to measure differently; otherwise the match with the serif face would say
  // nothing about which font was used.
  EXPECT_NE(m.dc.GetTextExtent(text).cx, extent.cx);
}

TEST(Raster, WidePensAndPolygonsDraw) {
  Canvas cv(40, 40);
  cv.dc.SelectObject(Pen::Solid(5, kRed));
  cv.dc.MoveToEx(10, 20);
  cv.dc.LineTo(30, 20);
  // A pen of width 5 centred on row 20 covers rows 18 to 22, so row 24 stays white.
  EXPECT_EQ(cv.at(20, 18), kRed);
  EXPECT_EQ(cv.at(31, 20), kRed);  // round cap
  EXPECT_EQ(cv.at(20, 24), kWhite);
  Canvas poly(20, 20);
  poly.dc.SelectObject(Pen::Null());
  poly.dc.SelectObject(Brush::Solid(kBlack));
  const POINT sq[] = {{2, 2}, {12, 2}, {12, 12}, {2, 12}};
  poly.dc.Polygon(sq, 4);
  EXPECT_EQ(poly.ink(), (RECT{2, 2, 11, 11}));
}

// The painter refuses pens of 32768 pixels or more; they still paint every
// pixel within half their width of the line, and only those.
TEST(Raster, PensTooWideForThePainterPaintWhatTheyReach) {
  // Half the width decides each case. Width 50000 reaches 25000 pixels: from y = 20050 it passes
  // row 0, but from y = 30050 it stops at 5050, below the canvas. Width 40000 at y = -19990 ends
  // near row 10, which paints the top row and not the bottom one. Width 32767 is the widest that
  // the painter itself accepts.
  struct Case {
    int width, y;
    bool top, bottom;  // (50, 0) and (50, 99) painted
  } cases[] = {
      {50000, 50, true, true},         {50000, 20050, true, true},    {50000, 30050, false, false},
      {40000, -19990, true, false},    {1 << 30, 5000000, true, true}, {32767, 50, true, true},
  };
  for (const auto& c : cases) {
    Canvas cv(100, 100);
    cv.dc.SelectObject(Pen::Solid(c.width, kRed));
    // The ends lie far to either side of the canvas, so the sampled column is reached by the body
    // of the line and the shape of its caps does not matter.
    cv.dc.MoveToEx(-300000, c.y);
    cv.dc.LineTo(300000, c.y);
    EXPECT_EQ(cv.at(50, 0) == kRed, c.top) << c.width << " at " << c.y;
    EXPECT_EQ(cv.at(50, 99) == kRed, c.bottom) << c.width << " at " << c.y;
  }
  // Under a rotation, and as the outline of a closed shape.
  Canvas turned(100, 100);
  turned.dc.SetGraphicsMode(GM_ADVANCED);
  // Maps (x, y) to (-y, x), which turns the horizontal line at y = -50 into a vertical one at x =
  // 50.
  turned.dc.SetWorldTransform(XFORM{0, 1, -1, 0, 0, 0});
  turned.dc.SelectObject(Pen::Solid(50000, kRed));
  const POINT line[] = {{-1000, -50}, {1000, -50}};
  turned.dc.Polyline(line, 2);
  // With red as the background, ink() looks for pixels that are not red, so its inverted empty box
  // means that none were left.
  EXPECT_EQ(turned.ink(kRed), (RECT{INT_MAX, INT_MAX, INT_MIN, INT_MIN})) << "every pixel red";
  Canvas box(100, 100);
  box.dc.SelectObject(Pen::Solid(60000, kBlue));
  box.dc.SelectObject(Brush::Solid(kRed));
  // The pen reaches 30000 pixels from the outline, so the top edge at y = 20000 covers everything
  // down from -10000. The canvas is blue from the outline alone; the red interior lies far below
  // it.
  box.dc.Rectangle(-200000, 20000, 200000, 20010);
  EXPECT_EQ(box.at(0, 0), kBlue);
  EXPECT_EQ(box.at(99, 99), kBlue);
}

// Most of these calls have no expected picture: returning normally is the result being tested.
TEST(Raster, HostileInputDrawsNothingOrClampsWithoutFaults) {
  Canvas cv(16, 16);
  cv.dc.SelectObject(Pen::Solid(3, kBlack));
  cv.dc.Rectangle(INT_MIN, INT_MIN, INT_MAX, INT_MAX);
  cv.dc.Ellipse(INT_MIN, 0, INT_MAX, 5);
  cv.dc.Rectangle(5, 5, 5, 9);  // empty
  const POINT far[] = {{INT_MIN, INT_MIN}, {INT_MAX, 3}, {0, INT_MAX}};
  cv.dc.Polygon(far, 3);
  cv.dc.Polyline(far, 3);
  cv.dc.Arc(0, 0, 10, 10, 5, 5, 5, 5);
  cv.dc.StretchBlt(INT_MIN, INT_MIN, INT_MAX, INT_MAX, &cv.dc, INT_MAX, 0, -3, INT_MIN, SRCCOPY);
  cv.dc.StretchBlt(0, 0, 16, 16, &cv.dc, 0, 0, INT_MAX, INT_MAX, SRCPAINT);
  BITMAPINFO info;
  info.bmiHeader.biWidth = INT_MAX;
  // INT_MIN has no positive counterpart in an int, so the row count cannot be found by plain
  // negation. The header has to be refused with a null bitmap.
  info.bmiHeader.biHeight = INT_MIN;
  EXPECT_TRUE(CreateDIBitmap(cv.dc, info, nullptr, 0).isNull());
  info.bmiHeader.biWidth = 40;
  info.bmiHeader.biHeight = 3;
  const std::uint8_t few[2] = {0xFF, 0xFF};  // shorter than the rows: the rest reads clear
  const Bitmap b = CreateDIBitmap(cv.dc, info, few, sizeof few);
  ASSERT_FALSE(b.isNull());
  EXPECT_EQ(b.GetPixel(0, 2), 0u);
  DC mem = CreateCompatibleDC(cv.dc);
  mem.Rectangle(0, 0, 5, 5);  // no bitmap selected: nothing to draw on
  cv.dc.BitBlt(0, 0, 5, 5, &mem, 0, 0, SRCCOPY);
  SUCCEED();
}

// Each pixel by the rule: its bit in its stored row, clear past the bits given.
TEST(Raster, DibBitsBecomeTheirColoursAtEveryWidthAndCut) {
  Canvas cv(4, 4);
  struct Case {
    int width, height;  // height < 0: top-down rows
    std::size_t keep;   // bytes of the bits handed over
  };
  const Case cases[] = {{1, 3, 12}, {7, 2, 8},  {8, 4, 16}, {9, 3, 5},   {33, 5, 40},
                        {40, 3, 2}, {40, -3, 9}, {64, 2, 0}, {17, -4, 13}, {100, 3, 100}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height) + " keep " + std::to_string(c.keep));
    const int rows = std::abs(c.height);
    const std::size_t stride = DibRowBytes(c.width);
    std::vector<std::uint8_t> bits(stride * rows);
    // Multiplying by an odd number gives 256 different bytes before the pattern repeats, so a read
    // from the wrong byte or row shows up.
    for (std::size_t i = 0; i < bits.size(); ++i) bits[i] = std::uint8_t(i * 37 + 11);
    BITMAPINFO info;
    info.bmiHeader.biWidth = c.width;
    info.bmiHeader.biHeight = c.height;
    // RGBQUAD lists blue first, so {10, 20, 30} is expected back as RGB(30, 20, 10). Neither
    // colour is black, which tells a clear bit from a pixel that was never written.
    info.bmiColors[0] = RGBQUAD{10, 20, 30, 0};
    info.bmiColors[1] = RGBQUAD{200, 100, 50, 0};
    // The last case asks for 100 bytes although its three rows hold fewer; the limit keeps the
    // length passed within the vector.
    const Bitmap b = CreateDIBitmap(cv.dc, info, bits.data(), std::min(c.keep, bits.size()));
    ASSERT_FALSE(b.isNull());
    for (int y = 0; y < rows; ++y)
      for (int x = 0; x < c.width; ++x) {
        // For 9 x 3 with 5 bytes kept, the stride is 4 and the middle row starts at byte 4. Its
        // first eight pixels have their data, the ninth needs byte 5 and reads clear, and so does
        // the whole top row, which starts at byte 8.
        const std::size_t stored = std::size_t(c.height > 0 ? rows - 1 - y : y);
        const std::size_t byte = stored * stride + std::size_t(x / 8);
        const bool set = byte < c.keep && (bits[byte] & (0x80 >> (x % 8)));
        ASSERT_EQ(b.GetPixel(x, y), set ? RGB(50, 100, 200) : RGB(30, 20, 10)) << x << "," << y;
      }
  }
}

// A target the painter cannot take is no surface: nothing is drawn and the
// clip box is empty, as for a memory context with no bitmap.
TEST(Raster, AnUnpaintableTargetIsAnEmptySurface) {
  QImage indexed(8, 8, QImage::Format_Indexed8);
  indexed.setColorCount(2);
  indexed.setColor(0, qRgb(255, 255, 255));
  indexed.setColor(1, qRgb(0, 0, 0));
  indexed.fill(0);
  DC dc = CreateRasterDC(indexed);
  RECT box{1, 1, 1, 1};
  ASSERT_TRUE(dc.GetClipBox(box));
  EXPECT_EQ(box.right - box.left, 0);
  dc.Rectangle(0, 0, 8, 8);
  dc.FillRect(RECT{0, 0, 8, 8}, Brush::Solid(kBlack));
  // Compares raw palette indices, so a stray write is noticed whatever colour it maps to.
  for (int y = 0; y < 8; ++y)
    for (int x = 0; x < 8; ++x) ASSERT_EQ(indexed.pixelIndex(x, y), 0);
}

// Stretches and inversions under no clip and under one rectangle give, bit for
// bit, what they give under the same pixels made of two rectangles.
TEST(Raster, TransfersGiveTheSamePixelsUnderEveryFormOfTheSameClip) {
  Dib dib({"#..#.##.", ".##..#..", "#....###", "..#.#..#", "##......"});
  struct Case {
    int dx, dy, w, h;  // destination; the source is the whole bitmap
  };
  // Covers equal size, shrinking, a start off the canvas and a negative width, which mirrors the
  // image.
  const Case cases[] = {{2, 3, 8, 5}, {1, 1, 3, 2}, {-3, 4, 20, 11}, {18, -2, -6, 9}, {5, 5, 1, 1}, {0, 0, 24, 16}};
  const RECT inside{2, 1, 19, 13};
  const RECT whole{0, 0, 24, 16};
  for (const RECT& r : {inside, whole})
    for (const Case& c : cases) {
      SCOPED_TRACE(std::to_string(c.dx) + "," + std::to_string(c.dy) + " " + std::to_string(c.w) + "x" +
                   std::to_string(c.h) + " clip right " + std::to_string(r.right));
      QImage result[3];
      for (int form = 0; form < 3; ++form) {
        Canvas cv(24, 16);
        for (int y = 0; y < 16; ++y)
          for (int x = 0; x < 24; ++x) cv.img.setPixel(x, y, qRgb(x * 11, y * 15, (x * y * 7) % 256));
        Region clip = CreateRectRgn(r.left, r.top, r.right, r.bottom);
        if (form == 2) {
          clip = CreateRectRgn(r.left, r.top, r.right, r.top + 5);
          clip.Unite(CreateRectRgn(r.left, r.top + 5, r.right, r.bottom));
          // Had the two touching halves merged into one rectangle, this form would repeat the one
          // before it and the comparison would prove nothing.
          ASSERT_EQ(clip.Type(), COMPLEXREGION);
        }
        // Form 0 goes without a clip only for the rectangle that covers the whole canvas. For the
        // smaller one it needs the same single-rectangle clip as form 1, or the pixels outside
        // would differ.
        if (form > 0 || r.right != whole.right) cv.dc.SelectClipRgn(&clip);
        DC mem = CreateCompatibleDC(cv.dc);
        mem.SelectObject(dib.make(cv.dc, kBlack, kWhite));
        cv.dc.StretchBlt(c.dx, c.dy, c.w, c.h, &mem, 0, 0, 8, 5, SRCPAINT);
        cv.dc.StretchBlt(c.dx, c.dy, c.w, c.h, nullptr, 0, 0, 0, 0, DSTINVERT);
        mem.SelectObject(dib.make(cv.dc, RGB(0, 0, 40), RGB(90, 160, 10)));
        cv.dc.SetStretchBltMode(c.w < 0 ? COLORONCOLOR : BLACKONWHITE);
        cv.dc.StretchBlt(c.dx, c.dy, c.w, c.h, &mem, 0, 0, 8, 5, SRCCOPY);
        // The offset by one pixel makes this transfer overlap the previous result unevenly, so the
        // OR acts on varied destination values.
        cv.dc.StretchBlt(c.dx + 1, c.dy, c.w, c.h, &mem, 0, 0, 8, 5, SRCPAINT);
        cv.dc.StretchBlt(c.dx, c.dy + 1, c.w, c.h, nullptr, 0, 0, 0, 0, DSTINVERT);
        // QImage shares its pixel data by reference count, so the result outlives the canvas it
        // came from.
        result[form] = cv.img;
      }
      for (int form = 0; form < 2; ++form)
        for (int y = 0; y < 16; ++y)
          ASSERT_EQ(std::memcmp(result[form].constScanLine(y), result[2].constScanLine(y), 24 * 4), 0)
              << "form " << form << " row " << y;
    }
}
