/*
 * Exercises a drawing context that writes its calls to a log instead of painting, and so pins down
 * the state rules of the interface without any pixels. Rec ties a context to a shared log: the
 * test draws through one and reads the other, either as text or as records that carry the state in
 * force at the call. A memory context derived from the recording one writes to the same log. Some
 * tests look only at what the context returns, such as save levels, refused transforms and text
 * extents.
 */
#include <gtest/gtest.h>

#include <climits>

#include "platform/gdi/Recording.h"

using namespace gdi;

namespace {

// `log` must be declared before `dc`, because members are initialised in that order and the
// context is created from the log. Both hold on to the same Recording.
struct Rec {
  std::shared_ptr<Recording> log = std::make_shared<Recording>();
  DC dc = CreateRecordingDC(log);
};

}  // namespace

TEST(Recording, DrawingCallsCarryTheSelectedPenAndBrush) {
  Rec r;
  // SelectObject hands back the object it replaces, so the first call on a new context reveals the
  // initial pen. It is kept here to be selected again further down.
  const Pen oldPen = r.dc.SelectObject(Pen::Solid(2, 0x0000FF));
  const Brush oldBrush = r.dc.SelectObject(Brush::Solid(0x00FF00));
  EXPECT_EQ(oldPen, Pen());  // the stock black pen
  EXPECT_EQ(oldBrush, Brush());
  r.dc.Rectangle(0, 0, 10, 10);
  r.dc.SelectObject(oldPen);
  r.dc.SelectObject(Brush::Hollow());
  r.dc.Ellipse(5, 6, 1, 2);  // corners normalised
  r.dc.MoveToEx(1, 1);
  r.dc.SelectObject(Pen::Null());
  r.dc.LineTo(4, 1);
  // The default dump leaves out the SelectObject and MoveToEx calls. Their effect shows in the
  // drawing lines instead: the line starts at (1,1), where MoveToEx put the position.
  EXPECT_EQ(r.log->Dump(),
            "Rectangle (0,0)-(10,10) pen=SOLID/2/0x0000FF brush=SOLID/0x00FF00\n"
            "Ellipse (1,2)-(5,6) pen=SOLID/0/0x000000 brush=HOLLOW\n"
            "LineTo (1,1)-(4,1) pen=NULL\n");
  // State calls are kept too, with the values they set.
  const auto selects = r.log->Find("SelectObject");
  // Three pens and two brushes were selected, counting the old pen that was put back.
  ASSERT_EQ(selects.size(), 5u);
  EXPECT_EQ(selects[0]->values, (std::vector<std::int64_t>{OBJ_PEN}));
  EXPECT_EQ(selects[1]->str(), "SelectObject brush=SOLID/0x00FF00");
}

TEST(Recording, ColoursKeepTheirLowTwentyFourBits) {
  Rec r;
  r.dc.SelectObject(Pen::Solid(1, 0xFF123456));
  r.dc.SetTextColor(0x7F0000FF);
  EXPECT_EQ(r.dc.GetCurrentPen().color(), 0x123456u);
  EXPECT_EQ(r.dc.GetTextColor(), 0x0000FFu);
  // Styled pens exist only one pixel wide.
  EXPECT_EQ(Pen::Styled(PS_DASH, 3, 0).style(), PS_SOLID);
  EXPECT_EQ(Pen::Styled(PS_DOT, 1, 0).style(), PS_DOT);
}

// SaveDC returns the new depth of the stack. RestoreDC takes either that level or a negative count
// back from the top, and drops the level it restores together with those above it.
TEST(Recording, SaveAndRestoreBringBackTheWholeState) {
  Rec r;
  const Region clip = CreateRectRgn(0, 0, 50, 50);
  EXPECT_EQ(r.dc.SaveDC(), 1);
  r.dc.SelectObject(Pen::Solid(3, 0x112233));
  r.dc.SetBkMode(TRANSPARENT);
  r.dc.SetGraphicsMode(GM_ADVANCED);
  ASSERT_TRUE(r.dc.SetWorldTransform(XFORM{0, 1, -1, 0, 5, 6}));
  r.dc.SelectClipRgn(&clip);
  EXPECT_EQ(r.dc.SaveDC(), 2);
  r.dc.SelectObject(Brush::Hatched(HS_DIAGCROSS, 0x0000FF));
  r.dc.SetBkColor(0x00FF00);
  r.dc.SelectClipRgn(nullptr);
  EXPECT_EQ(r.dc.SaveDC(), 3);

  // Pops the third save, which was taken after the background colour and the clip had changed, so
  // those later values are still in place.
  EXPECT_TRUE(r.dc.RestoreDC(-1));  // back to level 2's state
  EXPECT_EQ(r.dc.GetBkColor(), 0x00FF00u);
  EXPECT_EQ(r.dc.GetClipRgn(), nullptr);
  // Returns to the moment of the second save: the clip, transform and pen set before it are back,
  // and the brush and background colour set after it are gone. Only level 1 is left.
  EXPECT_TRUE(r.dc.RestoreDC(2));
  EXPECT_EQ(r.dc.GetCurrentBrush(), Brush());
  EXPECT_EQ(r.dc.GetBkColor(), 0xFFFFFFu);
  ASSERT_NE(r.dc.GetClipRgn(), nullptr);
  EXPECT_TRUE(PtInRegion(*r.dc.GetClipRgn(), 49, 49));
  XFORM xf;
  r.dc.GetWorldTransform(xf);
  EXPECT_EQ(xf, (XFORM{0, 1, -1, 0, 5, 6}));
  EXPECT_FALSE(r.dc.RestoreDC(2));  // that level is gone
  EXPECT_FALSE(r.dc.RestoreDC(0));
  EXPECT_TRUE(r.dc.RestoreDC(1));
  EXPECT_EQ(r.dc.GetCurrentPen(), Pen());
  EXPECT_EQ(r.dc.GetBkMode(), OPAQUE);
  EXPECT_EQ(r.dc.GetGraphicsMode(), GM_COMPATIBLE);
  // The stack is empty now, so even a relative restore has to fail.
  EXPECT_FALSE(r.dc.RestoreDC(-1));
  {
    // Both objects undo their change when the scope ends, in reverse order: first the pen goes
    // back, then the saved state, which also resets the background mode.
    SavedDC saved(r.dc);
    Selected<Pen> sel(r.dc, Pen::Null());
    r.dc.SetBkMode(TRANSPARENT);
    EXPECT_TRUE(r.dc.GetCurrentPen().isNull());
  }
  EXPECT_EQ(r.dc.GetCurrentPen(), Pen());
  EXPECT_EQ(r.dc.GetBkMode(), OPAQUE);
}

TEST(Recording, WorldTransformFollowsTheGraphicsModeRules) {
  Rec r;
  // 0.6 and 0.8 form a true rotation, as 0.36 + 0.64 = 1.
  const XFORM rot{0.6f, 0.8f, -0.8f, 0.6f, 10, 20};
  EXPECT_FALSE(r.dc.SetWorldTransform(rot));  // not in GM_COMPATIBLE
  EXPECT_EQ(r.dc.SetGraphicsMode(GM_ADVANCED), GM_COMPATIBLE);
  EXPECT_TRUE(r.dc.SetWorldTransform(rot));
  EXPECT_EQ(r.dc.SetGraphicsMode(GM_COMPATIBLE), 0);  // refused while transformed
  // The determinant is 1*4 - 2*2 = 0, so the matrix cannot be inverted.
  EXPECT_FALSE(r.dc.SetWorldTransform(XFORM{1, 2, 2, 4, 0, 0}));  // singular
  EXPECT_FALSE(r.dc.SetWorldTransform(XFORM{std::numeric_limits<float>::quiet_NaN(), 0, 0, 1, 0, 0}));
  r.dc.Rectangle(0, 0, 4, 4);
  EXPECT_EQ(r.log->Draws().back()->state.xform, rot);
  EXPECT_NE(r.log->Draws().back()->str().find("gm=ADVANCED xf=[0.6,0.8,-0.8,0.6,10,20]"), std::string::npos);
  // The transform must be the identity again before the context may leave GM_ADVANCED.
  EXPECT_TRUE(r.dc.ModifyWorldTransform(nullptr, MWT_IDENTITY));
  EXPECT_EQ(r.dc.SetGraphicsMode(GM_COMPATIBLE), GM_ADVANCED);
  // Translation then the rotation.
  r.dc.SetGraphicsMode(GM_ADVANCED);
  r.dc.SetWorldTransform(rot);
  const XFORM shift{1, 0, 0, 1, 1, 0};
  // Left multiplication applies the shift first. The origin moves to (1,0), and the rotation takes
  // that to (0.6 + 10, 0.8 + 20). In the opposite order the offset would be (11, 20).
  EXPECT_TRUE(r.dc.ModifyWorldTransform(&shift, MWT_LEFTMULTIPLY));
  XFORM xf;
  r.dc.GetWorldTransform(xf);
  EXPECT_FLOAT_EQ(xf.eDx, 10.6f);
  EXPECT_FLOAT_EQ(xf.eDy, 20.8f);
}

TEST(Recording, ClipIsACopyAndReplacesTheOldOne) {
  Rec r;
  const POINT band[] = {{0, 0}, {100, 0}, {100, 10}, {0, 10}};
  Region rgn = CreatePolygonRgn(band, 4, ALTERNATE);
  // The polygon happens to be a rectangle, but its region is still reported as complex.
  EXPECT_EQ(r.dc.SelectClipRgn(&rgn), COMPLEXREGION);
  rgn = CreateRectRgn(0, 0, 1, 1);  // changing ours afterwards does not move the clip
  r.dc.LineTo(50, 5);
  EXPECT_EQ(r.log->Draws().back()->str(), "LineTo (0,0)-(50,5) pen=SOLID/0/0x000000 clip=complex(0,0)-(100,10)");
  EXPECT_EQ(r.dc.SelectClipRgn(&rgn), SIMPLEREGION);
  // The old band contained (5,5), so this fails if any of it survives the new selection.
  EXPECT_FALSE(PtInRegion(*r.dc.GetClipRgn(), 5, 5));
  r.dc.SelectClipRgn(nullptr);
  r.dc.LineTo(0, 0);
  EXPECT_EQ(r.log->Draws().back()->state.clip, nullptr);
}

TEST(Recording, MemoryContextsAndBlitsAreRecorded) {
  Rec r;
  DC mem = CreateCompatibleDC(r.dc);
  // Each row takes four bytes. The first has its leftmost bit set and is the bottom row; the
  // second has the next bit set and is the top row.
  const std::uint8_t bits[8] = {0x80, 0, 0, 0, 0x40, 0, 0, 0};
  BITMAPINFO info;
  info.bmiHeader.biWidth = 2;
  info.bmiHeader.biHeight = 2;
  info.bmiColors[0] = RGBQUAD{0, 0, 0, 0};
  // Blue comes first, so this is COLORREF 0x332211, which the log prints in decimal as 3351057.
  info.bmiColors[1] = RGBQUAD{0x33, 0x22, 0x11, 0};
  const Bitmap bmp = CreateDIBitmap(r.dc, info, bits, sizeof bits);
  mem.SelectObject(bmp);
  mem.Rectangle(0, 0, 1, 1);
  r.dc.StretchBlt(10, 20, 4, 4, &mem, 0, 0, 2, 2, SRCPAINT);
  r.dc.StretchBlt(10, 20, 4, 4, nullptr, 0, 0, 2, 2, DSTINVERT);
  // The refused call leaves no line in the dump below.
  EXPECT_FALSE(r.dc.BitBlt(0, 0, 2, 2, nullptr, 0, 0, SRCCOPY));  // needs a source
  // The id is read from the bitmap, so the expected text does not depend on how many bitmaps were
  // created before.
  const std::string id = std::to_string(bmp.id());
  EXPECT_EQ(r.log->Dump(false),
            "CreateCompatibleDC 1\n"
            "CreateDIBitmap " + id + " 2 2 0 3351057\n"
            "dc1: SelectObject bitmap=#" + id + "\n"
            "dc1: Rectangle (0,0)-(1,1) pen=SOLID/0/0x000000 brush=SOLID/0xFFFFFF\n"
            "StretchBlt (10,20,4,4) <- dc1 bitmap=#" + id + " (0,0,2,2) SRCPAINT\n"
            "StretchBlt (10,20,4,4) DSTINVERT\n");
  EXPECT_EQ(r.log->Draws()[0]->bitmap, bmp.id());
  // The DIB's rows are bottom-up: the first stored row is the bottom one.
  EXPECT_EQ(bmp.GetPixel(0, 1), 0x332211u);
  EXPECT_EQ(bmp.GetPixel(1, 0), 0x332211u);
  EXPECT_EQ(bmp.GetPixel(0, 0), 0u);
}

TEST(Recording, CoordinatesAreClampedAndDegenerateCallsRefused) {
  Rec r;
  r.dc.Rectangle(INT_MIN, 0, INT_MAX, 5);
  EXPECT_EQ(r.log->Draws().back()->points[0].x, -kCoordLimit);
  EXPECT_EQ(r.log->Draws().back()->points[1].x, kCoordLimit);
  const POINT pts[] = {{INT_MAX, INT_MIN}, {0, 0}};
  EXPECT_TRUE(r.dc.Polyline(pts, 2));
  EXPECT_EQ(r.log->Draws().back()->points[0], (POINT{kCoordLimit, -kCoordLimit}));
  // The count is compared afterwards to show that refused calls are not logged either.
  const std::size_t before = r.log->records.size();
  EXPECT_FALSE(r.dc.Polyline(pts, 1));
  EXPECT_FALSE(r.dc.Polygon(nullptr, 3));
  EXPECT_FALSE(r.dc.TextOutA(0, 0, "abc", -1));
  EXPECT_EQ(r.log->records.size(), before);
  // Out-of-range values stop at the limit, fractions are cut towards zero and NaN becomes 0.
  // Converting such a value to int directly would be undefined when it does not fit.
  EXPECT_EQ(TruncCoord(1e300), kCoordLimit);
  EXPECT_EQ(TruncCoord(-2.9), -2);
  EXPECT_EQ(TruncCoord(std::numeric_limits<double>::quiet_NaN()), 0);
}

TEST(Recording, TextIsRecordedWithFontAndColours) {
  Rec r;
  r.dc.SelectObject(CreateFontA(20, 0, 900, 900, FW_BOLD, false, false, false, RUSSIAN_CHARSET,
                                OUT_STRING_PRECIS, 0, ANTIALIASED_QUALITY, 0, "Times New Roman"));
  r.dc.SetTextColor(0x0000FF);
  r.dc.SetBkMode(TRANSPARENT);
  r.dc.TextOutA(5, 6, "\xCC\xE0\xF0\xEA\xE0");
  // The font part reads height, escapement, weight and face; FW_BOLD is 700. The text is kept as
  // the bytes passed in, without conversion.
  EXPECT_EQ(r.log->Draws().back()->str(),
            "TextOutA (5,6) \"\xCC\xE0\xF0\xEA\xE0\" font=20/900/700/Times New Roman color=0x0000FF bk=TRANSPARENT");
  SIZE size;
  ASSERT_TRUE(r.dc.GetTextExtentPoint32A("abcd", 4, &size));
  // Four characters at 10 units each, with the font height of 20 as the height.
  EXPECT_EQ(size, (SIZE{40, 20}));  // the fixed metrics
  // The callback replaces the fixed metrics and takes effect on the existing context, since that
  // shares the log. Two characters give 2 * 7 = 14.
  r.log->textExtent = [](const Font&, std::string_view s) { return SIZE{int(s.size()) * 7, 9}; };
  EXPECT_EQ(r.dc.GetTextExtent("ab"), (SIZE{14, 9}));
}

TEST(Recording, NullAndMovedFromContextsDrawNothingAndDoNotCrash) {
  DC null = DC::Null();
  // A null context reports success for drawing, so callers need not check for one first.
  EXPECT_TRUE(null.Rectangle(0, 0, 5, 5));
  EXPECT_EQ(null.GetTextExtent("abc"), (SIZE{0, 0}));
  Rec r;
  // The move takes the link to the log along, and the source is left acting like a null context.
  // Only the call through `moved` may show up in the log.
  DC moved = std::move(r.dc);
  r.dc.Rectangle(0, 0, 5, 5);  // NOLINT: the moved-from context draws nowhere
  EXPECT_TRUE(r.log->Draws().empty());
  moved.Rectangle(0, 0, 5, 5);
  EXPECT_EQ(r.log->Draws().size(), 1u);
}
