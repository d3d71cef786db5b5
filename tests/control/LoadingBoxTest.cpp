// The box drawn over the map while a document downloads.
#include <gtest/gtest.h>

#include "control/LoadingBox.h"
#include "control/TovVelmora.h"
#include "platform/gdi/Recording.h"
#include "platform/text/Cp1251.h"

namespace {

// Checks the loading box twice: as recorded drawing calls with exact coordinates, and as pixels in
// the map control's back buffer. The box is centred from the view size, and the bar inside it
// grows by one pixel per percent. The control draws it only once download progress has been
// reported.
TEST(LoadingBox, FrameOutlineAndABarOnePixelPerPercent) {
  auto log = std::make_shared<gdi::Recording>();
  gdi::DC dc = gdi::CreateRecordingDC(log);
  // Remembered because the drawing changes both settings and must restore them.
  const int oldMode = dc.GetBkMode();
  const gdi::COLORREF oldColor = dc.GetTextColor();
  DrawLoadingBox(dc, 401, 301, 25);

  const auto rects = log->Find("Rectangle");
  ASSERT_EQ(rects.size(), 3u);
  // Halves truncate: (401 - 140) / 2 = 130, (301 - 50) / 2 - 30 = 95, ...
  struct Box {
    gdi::POINT lt, rb;
    gdi::COLORREF brush;
  } boxes[] = {
      {{130, 95}, {270, 190}, 0xAFAFAF},
      {{148, 140}, {252, 160}, 0xAFAFAF},
      {{150, 142}, {175, 158}, 0x0000FF},
  };
  for (size_t i = 0; i < 3; ++i) {
    EXPECT_EQ(rects[i]->points[0], boxes[i].lt) << i;
    EXPECT_EQ(rects[i]->points[1], boxes[i].rb) << i;
    EXPECT_EQ(rects[i]->state.brush.color(), boxes[i].brush) << i;
    EXPECT_EQ(rects[i]->state.pen, gdi::Pen()) << i;
  }
  EXPECT_EQ(rects[2]->points[1].x - rects[2]->points[0].x, 25);

  const auto texts = log->Find("TextOutA");
  ASSERT_EQ(texts.size(), 1u);
  EXPECT_EQ(texts[0]->text, text::Utf8ToCp1251("Загрузка карты"));
  EXPECT_EQ(texts[0]->points[0], (gdi::POINT{145, 120}));
  EXPECT_EQ(texts[0]->state.textColor, 0xFFFFFFu);
  EXPECT_EQ(texts[0]->state.bkMode, gdi::TRANSPARENT);
  // Put back afterwards.
  EXPECT_EQ(dc.GetBkMode(), oldMode);
  EXPECT_EQ(dc.GetTextColor(), oldColor);
}

TEST(LoadingBox, TheControlDrawsItOverThePageOnlyWhileDownloading) {
  TTovVelmora map;
  map.resize(400, 300);
  // Counts red pixels along y = 150. In a view 300 high the bar runs from 142 to 158, so this row
  // passes through its middle.
  auto redInBarRow = [&] {
    int red = 0;
    const QImage& image = map.BackBuffer();
    for (int x = 0; x < image.width(); ++x)
      if ((image.pixel(x, 150) & 0xFFFFFF) == 0xFF0000) ++red;
    return red;
  };
  map.Paint();
  EXPECT_EQ(redInBarRow(), 0);
  // 5000 of 20000 bytes is 25 percent, hence a bar 25 pixels wide.
  map.HTTPPacketRecvd(5000, 20000);
  map.Paint();
  // 25 pixels wide, less the one-pixel outline on each side.
  EXPECT_EQ(redInBarRow(), 23);
}

}  // namespace
