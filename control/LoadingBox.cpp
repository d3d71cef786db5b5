/*
 * Draws one progress box into a w by h area and puts the text colour and background mode back
 * afterwards.
 */
#include "control/LoadingBox.h"

#include "platform/text/Cp1251.h"

void DrawLoadingBox(gdi::DC& dc, int w, int h, int progress) {
  const int fx = (w - 140) / 2;
  const int bx = (w - 104) / 2;
  const int by = (h - 20) / 2;
  {
    gdi::Selected<gdi::Brush> grey(dc, gdi::CreateSolidBrush(0x00AFAFAF));
    dc.Rectangle(fx, (h - 50) / 2 - 30, fx + 140, (h - 20) / 2 + 50);
    dc.Rectangle(bx, by, bx + 104, by + 20);
  }
  {
    gdi::Selected<gdi::Brush> red(dc, gdi::CreateSolidBrush(0x000000FF));
    // The 2 pixel inset leaves 100 of the outline's 104 pixels: progress 40 fills from bx + 2 to
    // bx + 42.
    dc.Rectangle(bx + 2, by + 2, bx + progress + 2, by + 18);
  }
  const gdi::COLORREF oldColor = dc.SetTextColor(0x00FFFFFF);
  const int oldMode = dc.SetBkMode(gdi::TRANSPARENT);
  dc.TextOutA((w - 100) / 2 - 5, by - 20, text::Utf8ToCp1251("Загрузка карты"));
  dc.SetTextColor(oldColor);
  dc.SetBkMode(oldMode);
}
