// The coordinate grid with its labels and the compass rose, laid over the
// content on the memory context.
#include <string>

#include "model/pages/Page.h"
#include "platform/base/Saturate.h"

namespace {

struct CompassLine {
  int count;
  gdi::POINT points[13];
};

// Star with its cross, then the letters N, S, W and O around it.
constexpr CompassLine kCompass[] = {
    {13, {{23, 8}, {20, 20}, {8, 23}, {20, 26}, {23, 38}, {26, 26}, {38, 23}, {26, 20}, {23, 8}, {23, 38},
          {23, 23}, {8, 23}, {38, 23}}},
    {4, {{21, 5}, {21, 0}, {25, 5}, {25, -1}}},
    {12, {{26, 42}, {25, 41}, {23, 41}, {22, 42}, {22, 43}, {23, 44}, {25, 44}, {26, 45}, {26, 46}, {25, 47},
          {23, 47}, {22, 45}}},
    {5, {{0, 21}, {2, 27}, {3, 23}, {4, 27}, {6, 20}}},
    {8, {{42, 20}, {42, 25}, {43, 26}, {45, 26}, {46, 25}, {46, 20}, {45, 19}, {42, 19}}},
};

}  // namespace

void TMapPage::DrawGrid(gdi::DC& dc) {
  // Lines and labels mean nothing without a positive scale.
  if (scale_ <= 0 || GridStep <= 0) return;
  gdi::Selected<gdi::Pen> pen(dc, gdi::CreatePen(gdi::PS_DOT, 1, 0x000000));
  dc.SetBkColor(0x000000);
  const uint32_t form = GridFlags & 0xFF00;
  const bool labels = (GridFlags & 0xFF) != 0;
  // One text for the whole grid: a form without labels of its own shows it empty.
  std::string label;
  const int64_t step = GridStep;
  const int64_t tenth = step * 10;
  const TMapView geometry = View();

  // With the dotted pen an opaque background fills the gaps, so every tenth
  // line is solid. All divisions truncate toward zero, as the format always has.
  auto run = [&](int64_t offset, int64_t view, bool vertical) {
    for (int64_t d = offset; d < offset + view + step; d += step) {
      const int64_t e = tenth * (d / tenth) - offset;
      const int64_t b = step * (d / step) - offset;
      dc.SetBkMode(b == e ? gdi::OPAQUE : gdi::TRANSPARENT);
      if (!(scale_ >= 100 || b == e)) continue;
      const int32_t at = geometry.WholePixels(b);
      const int32_t map = Saturate32(b + offset);
      if (vertical) {
        dc.MoveToEx(at, 0);
        dc.LineTo(at, height_);
      } else {
        dc.MoveToEx(0, at);
        dc.LineTo(width_, at);
      }
      if (!labels) continue;
      if (form == 0x0100)
        label = vertical ? FormatLongitude(map, offsetY_) : FormatLatitude(map);
      else if (form == 0)
        label = FormatMetric(map);
      const int old = dc.SetBkMode(gdi::TRANSPARENT);
      if (vertical)
        dc.TextOutA(gdi::ClampCoord(int64_t(at) + 3), 3, label);
      else
        dc.TextOutA(3, gdi::ClampCoord(int64_t(at) + 3), label);
      dc.SetBkMode(old);
    }
  };
  run(offsetX_, viewWidth_, true);
  run(offsetY_, viewHeight_, false);
}

void TMapPage::DrawCompass(gdi::DC& dc) {
  float lat = 0, lon = 0;
  MapToGeo(0, Saturate32(int64_t(offsetY_) + viewHeight_), lat, lon);
  // Blue while the window's bottom edge lies north of the equator.
  const gdi::COLORREF color = lat >= 0 ? 0x0000FF : 0xFF0000;
  gdi::Selected<gdi::Pen> pen(dc, gdi::Pen::Solid(1, color));
  const int64_t dx = int64_t(width_) - 52, dy = int64_t(height_) - 52;
  for (const CompassLine& line : kCompass) {
    gdi::POINT pts[13];
    for (int i = 0; i < line.count; ++i)
      pts[i] = {gdi::ClampCoord(line.points[i].x + dx), gdi::ClampCoord(line.points[i].y + dy)};
    dc.Polyline(pts, line.count);
  }
}
