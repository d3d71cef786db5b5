// The state selector: the grid a line's saved states make, its placement at
// the screen edges, the cells' pictures and selection, and a click that
// switches the line and rebuilds the supply.
#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QImage>
#include <QScreen>
#include <QTest>

#include "control/StateSelector.h"
#include "model/comms/CommNode.h"
#include "platform/gdi/Raster.h"
#include "tests/support/CommFixtures.h"
#include "tests/support/MapFixtures.h"

namespace {

// The pixel constants carry full alpha because reading a pixel from an RGB32 image returns 0xFF in
// the top byte.
constexpr QRgb kLightGreen = 0xFFCFFFCF;
constexpr QRgb kWhite = 0xFFFFFFFF;
constexpr QRgb kRed = 0xFFFF0000;

// A two-node point symbol with `states` saved states; state i has node 0 as a
// source when i is odd, and shows mark i % 2.
struct World : CommWorld {
  TMapComm* line;
  TMapStateSelector selector{nullptr};
  explicit World(int states, int32_t markW = 10, int32_t markH = 10) {
    AddRectMark(doc.MarkLibrary(), markW, markH);
    AddRectMark(doc.MarkLibrary(), markW, markH, 0x00FF00);
    line = AddLine(EnsureLevel(0), {{0, 0}, {50, 0}});
    line->SetMarkIndex(0);
    // Each pass changes the live line first and then saves it, so state i keeps mark i % 2 and the
    // matching source flag. Without the else branch, state 2 would inherit the flag from state 1.
    for (int i = 0; i < states; ++i) {
      line->SetMarkIndex(i % 2);
      if (i % 2)
        line->GetNode(0)->AddFlags(commflag::Source);
      else
        line->GetNode(0)->ClearFlags(commflag::Source);
      line->States().Save(true);
    }
    // The loop leaves the line in the last saved state; going back to state 0 gives the tests a
    // known start.
    line->States().Restore(0);
  }
  QSize Screen() const { return QGuiApplication::primaryScreen()->geometry().size(); }
};

// The sizes follow a pitch of 32 pixels per cell plus 5 for the whole grid: 3 states give 3 * 32 +
// 5 = 101 by 37, and 15 states give 7 * 32 + 5 = 229 by 3 * 32 + 5 = 101. There are at most 7
// columns, and the expected row counts equal states / 7 + 1, so exactly 7 states already have a
// second row.
TEST(StateSelector, GridSizeFollowsTheStateCount) {
  struct Case {
    int states, rows, columns, gridW, gridH;
  } cases[] = {{1, 1, 1, 37, 37}, {3, 1, 3, 101, 37}, {7, 2, 7, 229, 69}, {8, 2, 7, 229, 69}, {15, 3, 7, 229, 101}};
  for (const Case& c : cases) {
    World w(c.states);
    w.selector.Show(w.line, 10, 10);
    ASSERT_TRUE(w.selector.get_Visible()) << c.states;
    EXPECT_EQ(w.selector.Rows(), c.rows) << c.states;
    EXPECT_EQ(w.selector.Columns(), c.columns) << c.states;
    EXPECT_EQ(w.selector.Grid()->size(), QSize(c.gridW, c.gridH)) << c.states;
    EXPECT_EQ(w.selector.Window()->size(), QSize(c.gridW + 12, c.gridH + 12)) << c.states;
  }
}

TEST(StateSelector, ALineWithoutStatesOpensNothing) {
  World w(0);
  w.selector.Show(w.line, 10, 10);
  EXPECT_FALSE(w.selector.get_Visible());
  w.selector.Show(nullptr, 10, 10);
  EXPECT_FALSE(w.selector.get_Visible());
}

TEST(StateSelector, NearTheScreenEdgesItOpensLeftOfAndAboveThePoint) {
  World w(3);
  const QSize screen = w.Screen();
  w.selector.Show(w.line, screen.width() - 50, screen.height() - 20);
  // Three states make a window of 113 x 49 (grid 101 x 37 plus 12 each way). Only 50 pixels remain
  // to the right and 20 below, so it moves back by its full size on both axes.
  EXPECT_EQ(w.selector.Window()->pos(), QPoint(screen.width() - 50 - 113, screen.height() - 20 - 49));
  // Here 101 pixels remain, the width of the grid and not of the 113 pixel window, and the window
  // stays at the point.
  w.selector.Show(w.line, screen.width() - 101, 5);
  EXPECT_EQ(w.selector.Window()->pos(), QPoint(screen.width() - 101, 5)) << "exactly fits";
}

TEST(StateSelector, TheCurrentStateIsSelectedAndDrawnLightGreen) {
  World w(3);
  w.line->States().Restore(1);
  w.selector.Show(w.line, 10, 10);
  EXPECT_EQ(w.selector.SelectedCell(), 1);
  const QImage shot = w.selector.Grid()->grab().toImage().convertToFormat(QImage::Format_RGB32);
  // One pixel in from a cell's corner lies in the margin around the mark, so it shows the
  // background colour. Cell 1 starts at x = 32.
  EXPECT_EQ(shot.pixel(32 + 1, 1), kLightGreen);
  EXPECT_EQ(shot.pixel(1, 1), kWhite);
  EXPECT_EQ(shot.pixel(64 + 1, 1), kWhite);
  EXPECT_EQ(shot.pixel(16, 16), kRed) << "state 0 shows mark 0";

  // A present state that matches none selects the first cell.
  w.line->GetNode(1)->SetFlags(w.line->GetNode(1)->Flags() ^ commflag::Passes);
  w.selector.Show(w.line, 10, 10);
  EXPECT_EQ(w.selector.SelectedCell(), 0);
}

// The cell keeps a margin of 4 on each side, leaving 24 x 24 from (36, 68). Sources are shrunk to
// fit but not enlarged, then centred: 10 x 20 starts at 36 + 7 = 43 and 68 + 2 = 70.
TEST(StateSelector, TargetFitsTheSourceIntoTheCell) {
  const gdi::RECT cell{32, 64, 64, 96};
  struct Case {
    // Sizes are 64 bits wide because the last case, 3000000000, doesn't fit into 32. Its height
    // scales to 0, so top and bottom meet at 80, the middle of the cell.
    int64_t sw, sh;
    gdi::RECT want;
  } cases[] = {
      {24, 24, {36, 68, 60, 92}},  // natural size fills it
      {12, 12, {42, 74, 54, 86}},  // natural size, centred
      {10, 20, {43, 70, 53, 90}},
      {48, 24, {36, 74, 60, 86}},  // shrunk to the width: 24 x 12 at 10 below the top
      {24, 48, {42, 68, 54, 92}},  // shrunk to the height
      {30, 30, {36, 68, 60, 92}},
      {3000000000LL, 3, {36, 80, 60, 80}},
  };
  for (const Case& c : cases) {
    const gdi::RECT r = StateTarget(cell, c.sw, c.sh);
    EXPECT_EQ(r, c.want) << c.sw << "x" << c.sh << " -> " << r.left << "," << r.top << "," << r.right << ","
                         << r.bottom;
  }
}

TEST(StateSelector, CellPictureOfAHugeMarkIsDrawnScaledDown) {
  // The mark shrinks to 24 x 12 and covers rows 10 to 21, so pixel (16, 16) lies inside it.
  World w(1, 200000, 100000);
  QImage img(32, 32, QImage::Format_RGB32);
  img.fill(Qt::black);
  gdi::DC dc = gdi::CreateRasterDC(img);
  DrawStateCell(dc, gdi::RECT{0, 0, 32, 32}, *w.line, 0, false);
  EXPECT_EQ(img.pixel(1, 1), kWhite) << "background";
  EXPECT_EQ(img.pixel(16, 16), kRed) << "the mark, shrunk into the cell";
  // Black again, so that a pixel left alone can be told from the white background a drawn cell
  // would have.
  img.fill(Qt::black);
  DrawStateCell(dc, gdi::RECT{0, 0, 32, 32}, *w.line, 1, false);
  EXPECT_EQ(img.pixel(1, 1), 0xFF000000u) << "no such state: nothing drawn";
}

TEST(StateSelector, ClickingAStateSwitchesTheLineRebuildsAndCloses) {
  World w(3);
  ASSERT_EQ(w.line->States().FindCurrent(), 0);
  w.selector.Show(w.line, 10, 10);
  // The centre of the second cell, which is state 1: mark 1, with node 0 as a source.
  QTest::mouseClick(w.selector.Grid(), Qt::LeftButton, {}, QPoint(32 + 16, 16));
  EXPECT_EQ(w.line->States().FindCurrent(), 1);
  EXPECT_EQ(w.line->GetMarkIndex(), 1);
  EXPECT_TRUE(w.line->GetNode(0)->Flags() & commflag::Active) << "the source was propagated";
  EXPECT_FALSE(w.selector.get_Visible());
  EXPECT_EQ(w.selector.Line(), nullptr);
}

TEST(StateSelector, AnEmptyCellOfTheLastRowDoesNothing) {
  World w(7);
  w.selector.Show(w.line, 10, 10);
  // Seven states fill the first row, so this click falls on cell 7, one past the last state. It
  // must neither switch the line nor close the window.
  QTest::mouseClick(w.selector.Grid(), Qt::LeftButton, {}, QPoint(16, 32 + 16));
  EXPECT_TRUE(w.selector.get_Visible());
  EXPECT_EQ(w.line->States().FindCurrent(), 0);
  // Nine is outside the grid of 2 rows by 7 columns as either coordinate.
  w.selector.CellClicked(9, 0);
  EXPECT_TRUE(w.selector.get_Visible());
}

TEST(StateSelector, ClosingForgetsTheLineAndAGoneLineIsNeverReached) {
  World w(3);
  w.selector.Show(w.line, 10, 10);
  EXPECT_EQ(w.selector.Line(), w.line);
  w.selector.Close();
  EXPECT_EQ(w.selector.Line(), nullptr);
  w.selector.Show(w.line, 10, 10);
  // Deletes the line while the selector is open on it. From here `w.line` dangles, so the checks
  // below go through the selector alone.
  w.Level(0).Delete(0);
  EXPECT_EQ(w.selector.Line(), nullptr);
  w.selector.CellClicked(0, 0);
  w.selector.Grid()->grab();  // paints nothing, reaches nothing
}

}  // namespace
