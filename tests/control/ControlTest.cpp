// The map view's document, painting, size and view placement.
#include <gtest/gtest.h>

#include <QApplication>
#include <QResizeEvent>
#include <QTemporaryDir>
#include <QTest>
#include <cstring>

#include "control/EditorForm.h"
#include "control/TovVelmora.h"
#include "model/file/Document.h"
#include "model/objects/MapObjects.h"
#include "model/pages/Pages.h"
#include "platform/live/LiveHandle.h"
#include "tests/control/ControlFixtures.h"
#include "tests/support/MessageRecorder.h"

namespace {

// Counts the paint events a widget gets.
struct PaintCounter {
  int paints = 0;
  explicit PaintCounter(QWidget* w) {
    // The filter catches the paint event before the widget handles it, so a paint counts however
    // little it draws, and events of other types leave the count alone.
    new TEventHook(w, [this](QObject*, QEvent* e) {  // owned by the widget
      if (e->type() == QEvent::Paint) ++paints;
      return false;
    });
  }
};

// The mask drops the alpha byte, so only the colour counts. An image with no pixels also passes,
// so a caller must first show that the buffer holds a drawing.
bool AllWhite(const QImage& image) {
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x)
      if ((image.pixel(x, y) & 0xFFFFFF) != 0xFFFFFF) return false;
  return true;
}

TEST(MapView, NewControlHasOneEmptyPageAndDrawsItsBackground) {
  TTovVelmora map;
  map.resize(400, 300);
  EXPECT_EQ(map.Document().Pages().GetCount(), 1);
  EXPECT_EQ(map.Document().Pages().GetCurrent(), 0);
  EXPECT_EQ(map.Document().Pages().GetItem(0)->GetLayerCount(), 0);
  EXPECT_EQ(map.HTTPCaching, 1);
  EXPECT_EQ(map.CommStateSelector, 0);
  EXPECT_EQ(map.DownloadProgress(), TTovVelmora::kIdle);
  EXPECT_EQ(map.get_FileName(), "");
  EXPECT_EQ(map.ProxyPort, 0);
  EXPECT_TRUE(map.Proxy.empty() && map.ProxyUser.empty() && map.ProxyPassword.empty());
  EXPECT_FALSE(map.get_LayersEdit());
  EXPECT_FALSE(map.get_FindDialog());

  // Paint is called directly on a control that was never shown, so the back buffer gets its size
  // and content without a window or an event loop.
  map.Paint();
  const QImage& buffer = map.BackBuffer();
  ASSERT_EQ(buffer.size(), QSize(400, 300));
  // Between the grid lines, away from the compass: the page's grey.
  EXPECT_EQ(buffer.pixel(150, 150) & 0xFFFFFF, 0x7F7F7Fu);
}

TEST(MapView, EmptyFileNameGivesAFreshDocumentEachTime) {
  TTovVelmora map;
  AddSquares(*map.Document().Pages().GetCurrentPage(), {{0, 0, 10}});
  // Both handles are read while their objects still live, because the checks at the end need them
  // after the document has been replaced.
  const uint32_t oldDoc = map.Document().Handle();
  const uint32_t oldObject = map.Document().Pages().GetItem(0)->GetLayer(0)->GetItem(0)->Handle();

  // The second round sets the same name on a document that is already fresh. A new handle there
  // shows that an unchanged name is not taken as a reason to skip the work.
  for (int round = 0; round < 2; ++round) {
    const uint32_t before = map.Document().Handle();
    map.set_FileName("");
    EXPECT_NE(map.Document().Handle(), before);
    EXPECT_EQ(map.Document().Pages().GetCount(), 1);
    EXPECT_EQ(SquareCount(map.Document()), 0);
    EXPECT_EQ(map.get_FileName(), "");
  }
  // A handle of kind None no longer leads to a live object. The old document and the square inside
  // it are therefore gone, not just hidden behind the new document.
  EXPECT_EQ(live::kindOf(oldDoc), live::kinds::None);
  EXPECT_EQ(live::kindOf(oldObject), live::kinds::None);
}

TEST(MapView, ResizeBelowTheMinimumIsPutBack) {
  TTovVelmora map;
  // Qt holds resize events back for a hidden widget until it is shown. Showing the control first
  // lets each resize below deliver its event at once.
  map.show();
  // Each axis is raised to its own minimum, 300 wide and 200 high, and the other is left as asked:
  // 250x400 becomes 300x400, and 500x100 becomes 500x200.
  struct Case {
    QSize asked, got;
  } cases[] = {{{250, 150}, {300, 200}}, {{250, 400}, {300, 400}}, {{500, 100}, {500, 200}}, {{640, 480}, {640, 480}}};
  for (const Case& c : cases) {
    map.resize(c.asked);
    EXPECT_EQ(map.size(), c.got) << c.asked.width() << "x" << c.asked.height();
    // The page's view follows the size.
    const TMapPage* page = map.Document().Pages().GetCurrentPage();
    EXPECT_EQ(page->Width(), c.got.width());
    EXPECT_EQ(page->Height(), c.got.height());
  }
  // A resize event that reports a smaller size changes nothing either.
  QResizeEvent e(QSize(250, 150), map.size());
  QApplication::sendEvent(&map, &e);
  EXPECT_GE(map.width(), 300);
  EXPECT_GE(map.height(), 200);
}

TEST(MapView, LoadingPlacesEachPageAtTheCentreOfItsContent) {
  ScopedAppData appData;
  // Squares spanning (1000, 2000)-(3000, 2600).
  const std::string path = appData.Root() + "/town.vtd";
  WriteFile(path, DocumentBytes({{1000, 2000, 100}, {2900, 2500, 100}}));
  TTovVelmora map;
  MessageRecorder messages;
  map.set_FileName(path);
  EXPECT_TRUE(messages.Messages().empty());
  EXPECT_EQ(map.get_FileName(), path);
  const TMapPage* page = map.Document().Pages().GetCurrentPage();
  ASSERT_NE(page, nullptr);
  // The offset is the middle of the content's bounds: (1000 + 3000) / 2 = 2000 and (2000 + 2600) /
  // 2 = 2300. Half the window is not taken off here, unlike in the find test below.
  EXPECT_EQ(page->OffsetX(), 2000);
  EXPECT_EQ(page->OffsetY(), 2300);
  EXPECT_EQ(SquareCount(map.Document()), 2);
}

TEST(MapView, LoadFailureKeepsTheDocumentAndStillPlacesItsViews) {
  TTovVelmora map;
  // The pointer is used again after the failed load, which works only because the failure keeps
  // the document and its page.
  TMapPage* page = map.Document().Pages().GetCurrentPage();
  AddSquares(*page, {{100, 100, 50}});
  // An offset far from the square's centre, so the checks below can tell a view that was placed
  // again from one left alone.
  page->SetOffset(7, 7);
  MessageRecorder messages;
  map.set_FileName("no/such/file.vtd");
  ASSERT_EQ(messages.Messages().size(), 1u);
  EXPECT_EQ(SquareCount(map.Document()), 1);
  // The square runs from 100 to 150 on both axes, so its centre is 125.
  EXPECT_EQ(page->OffsetX(), 125);
  EXPECT_EQ(page->OffsetY(), 125);
  // The name is kept although nothing was loaded from it.
  EXPECT_EQ(map.get_FileName(), "no/such/file.vtd");
}

TEST(MapView, FindFocusCentresTheWindowOnThePoint) {
  // The offset is the point less half the window in map units, which is pixels * 100 / scale. At
  // scale 200 the 400x300 window covers 200x150 units, so 5000 - 100 = 4900 and 5000 - 75 = 4925.
  // At 50 it covers 800x600, and the offset of point 0 goes negative.
  struct Case {
    int scale, x, y, offX, offY;
  } cases[] = {
      {100, 5000, 5000, 4800, 4850},
      {200, 5000, 5000, 4900, 4925},
      {50, 0, 0, -400, -300},
  };
  for (const Case& c : cases) {
    // A new control for each case, so no offset or scale is carried over from the one before.
    TTovVelmora map;
    map.resize(400, 300);
    TMapPage* page = map.Document().Pages().GetCurrentPage();
    page->SetScale(c.scale);
    map.OnFindFocused(nullptr, c.x, c.y);
    EXPECT_EQ(page->OffsetX(), c.offX) << c.scale;
    EXPECT_EQ(page->OffsetY(), c.offY) << c.scale;
  }
}

TEST(MapView, WithoutCurrentPageNothingHappens) {
  TTovVelmora map;
  map.resize(400, 300);
  map.Document().Pages().SetCurrent(-1);
  // One counter serves all three handlers, so zero at the end rules out press, move and release
  // together.
  int events = 0;
  map.OnMapMouseDown = [&](TTovVelmora*, TMouseButton, TShiftState, int, int) { ++events; };
  map.OnMapMouseUp = [&](TTovVelmora*, TMouseButton, TShiftState, int, int) { ++events; };
  map.OnMapMouseMove = [&](TTovVelmora*, TShiftState, int, int) { ++events; };
  SendMouse(&map, QEvent::MouseButtonPress, {10, 10}, Qt::LeftButton, Qt::LeftButton);
  // In Qt a move has no button of its own: the fourth argument is NoButton, and the held left
  // button appears only in the fifth.
  SendMouse(&map, QEvent::MouseMove, {20, 10}, Qt::NoButton, Qt::LeftButton);
  SendMouse(&map, QEvent::MouseButtonRelease, {20, 10}, Qt::LeftButton, Qt::NoButton);
  // These three calls have no check of their own. They must return without using the missing page.
  map.OnFindFocused(nullptr, 10, 10);
  map.Navigate();
  map.Paint();
  EXPECT_EQ(events, 0);
}

TEST(MapView, AnExposureAfterAModelChangeShowsTheChange) {
  TTovVelmora map;
  map.resize(400, 300);
  map.show();
  // Qt paints only a window that is on screen, so without this wait the repaint below could do
  // nothing.
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&map));
  map.Paint();
  // The pixel is the centre of the square added next, which runs from 100 to 150 both ways.
  const QRgb before = map.BackBuffer().pixel(125, 125);
  // Changed behind the control's back, as a host does through the object model.
  AddSquares(*map.Document().Pages().GetCurrentPage(), {{100, 100, 50}});
  // repaint runs the paint event before it returns. The changed pixel shows that the event redraws
  // the map and doesn't just copy the old buffer to the screen.
  map.repaint();
  EXPECT_NE(map.BackBuffer().pixel(125, 125), before);
}

TEST(MapView, ADocumentWithoutPagesShowsNoOldMap) {
  QTemporaryDir dir;
  const std::string full = QFile::encodeName(dir.filePath("full.vtd")).toStdString();
  const std::string bare = QFile::encodeName(dir.filePath("bare.vtd")).toStdString();
  WriteFile(full, DocumentBytes({{0, 0, 400}}));
  // A valid header and nothing after it.
  QByteArray header(12, '\0');
  // The header holds the magic at byte 0 and the version at byte 4, in the machine's own byte
  // order. The last four bytes stay zero.
  const uint32_t magic = kDocumentMagic, version = kDocumentVersion;
  std::memcpy(header.data(), &magic, 4);
  std::memcpy(header.data() + 4, &version, 4);
  WriteFile(bare, header);

  TTovVelmora map;
  MessageRecorder messages;
  map.resize(400, 300);
  map.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&map));
  map.set_FileName(full);
  map.repaint();
  // Proves that a map was really drawn. Without it the white check at the end could pass on a
  // buffer nothing had ever been painted into.
  ASSERT_FALSE(AllWhite(map.BackBuffer()));
  map.set_FileName(bare);
  ASSERT_EQ(map.Document().Pages().GetCurrentPage(), nullptr);
  map.repaint();
  EXPECT_TRUE(AllWhite(map.BackBuffer()));
}

TEST(MapView, LoadingAndLayerChangesAskForAPaint) {
  QTemporaryDir dir;
  const std::string file = QFile::encodeName(dir.filePath("map.vtd")).toStdString();
  WriteFile(file, DocumentBytes({{0, 0, 10}}));
  TTovVelmora map;
  map.resize(400, 300);
  map.show();
  // Lets the paints caused by show() run out before counting starts, or they would be added to the
  // load's.
  QCoreApplication::processEvents();
  PaintCounter counter(&map);
  map.set_FileName(file);
  // Qt merges pending update requests, and they are painted only when events run. One paint here
  // means the load asked for at least one and forced none of its own.
  QCoreApplication::processEvents();
  EXPECT_EQ(counter.paints, 1) << "after the load";
  map.LayersVisibleChange(nullptr);
  QCoreApplication::processEvents();
  EXPECT_EQ(counter.paints, 2) << "after a layer was shown or hidden";
}

TEST(MapView, ProgressOfLargeDownloadsUsesWideArithmetic) {
  TTovVelmora map;
  // Multiplying 3'000'000'000 by 100 overflows 32 bits, and a total of 2^32 cut to 32 bits would
  // be zero. The last step has received everything and still gives 99.
  struct Step {
    int64_t received, total;
    int progress;
  } steps[] = {{3'000'000'000, 4'000'000'000, 75},
               {int64_t(1) << 31, int64_t(1) << 32, 50},
               {int64_t(5) << 40, int64_t(10) << 40, 50},
               {int64_t(1) << 40, int64_t(1) << 40, 99}};
  for (const Step& s : steps) {
    map.HTTPPacketRecvd(s.received, s.total);
    EXPECT_EQ(map.DownloadProgress(), s.progress) << s.received << "/" << s.total;
  }
}

}  // namespace
