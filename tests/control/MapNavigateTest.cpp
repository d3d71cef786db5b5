// The coordinate panel, alone and linked to a map view.
#include <gtest/gtest.h>

#include <QLabel>
#include <QLineEdit>
#include <QTest>
#include <memory>

#include "control/MapNavigate.h"
#include "control/SpinEdit.h"
#include "control/TovVelmora.h"
#include "model/file/Document.h"
#include "model/pages/Pages.h"
#include "tests/control/ControlFixtures.h"

namespace {

// The map row of a latitude in degrees, half a second inside it so truncation
// cannot move it to the next second.
int32_t RowOf(const TMapPage& page, double degrees) {
  // The half second is added away from zero because truncation goes toward zero. Without it
  // 55°45'10" could come out a hair short and read back as 9 seconds; for southern and northern
  // rows alike the sign decides the direction.
  const double inside = degrees < 0 ? degrees - 0.5 / 3600 : degrees + 0.5 / 3600;
  // A half turn of map units covers 180 degrees, so 45 degrees is a quarter of GetHalfTurn.
  return int32_t(inside / 180 * page.GetHalfTurn());
}

// Selecting the old text first makes the keys replace it. Each character is a key event of its
// own, so "55" passes through "5" on its way.
void Type(TCSpinEdit* spin, const char* text) {
  spin->Editor()->selectAll();
  QTest::keyClicks(spin->Editor(), text);
}

struct Coord {
  int d, m, s;
  friend bool operator==(const Coord&, const Coord&) = default;
};
// GetCoord answers through three reference arguments; gathering them in a Coord lets one
// comparison check them all.
Coord Read(const TMapNavigate& n) {
  Coord c{};
  n.GetCoord(c.d, c.m, c.s);
  return c;
}

TEST(MapNavigate, ANewPanelIsALongitudePanel) {
  TMapNavigate panel;
  EXPECT_EQ(panel.get_NavigatorTyp(), 1);
  EXPECT_EQ(panel.Label()->text(), " X=");
  EXPECT_EQ(panel.Degrees()->minimum(), -179);
  EXPECT_EQ(panel.Degrees()->maximum(), 179);
  EXPECT_EQ(panel.Minutes()->maximum(), 59);
  EXPECT_EQ(panel.Seconds()->maximum(), 59);
  EXPECT_EQ(panel.Map(), nullptr);
  // Sized to its children: the last label sits at 192.
  EXPECT_GT(panel.width(), 192);
}

TEST(MapNavigate, TypesOtherThanOneAndTwoChangeNothing) {
  // The rows share one panel and depend on their order: 2 switches it, 3 and 0 leave it at 2, 1
  // switches it back and -1 leaves it at 1.
  struct Case {
    int typ;
    int expected;
    const char* label;
    int minDegrees;
  } cases[] = {{2, 2, " Y=", -89}, {3, 2, " Y=", -89}, {0, 2, " Y=", -89}, {1, 1, " X=", -179}, {-1, 1, " X=", -179}};
  TMapNavigate panel;
  for (const Case& c : cases) {
    panel.set_Typ(c.typ);
    EXPECT_EQ(panel.get_NavigatorTyp(), c.expected) << c.typ;
    EXPECT_EQ(panel.Label()->text(), c.label) << c.typ;
    EXPECT_EQ(panel.Degrees()->minimum(), c.minDegrees) << c.typ;
  }
}

TEST(MapNavigate, SetCoordIsSilentAndTypingIsNot) {
  TMapNavigate panel;
  int changes = 0;
  panel.OnNavigateChange = [&](TMapNavigate* sender) {
    EXPECT_EQ(sender, &panel);
    ++changes;
  };
  // Setting the coordinate from code must not look like user input, or a view that refreshes its
  // panels would get its own change back as an edit.
  panel.SetCoord(37, 37, 12);
  EXPECT_EQ(changes, 0);
  EXPECT_EQ(Read(panel), (Coord{37, 37, 12}));
  // Values outside the ranges are kept inside them.
  panel.SetCoord(500, 75, -3);
  // Each field is clamped on its own: 500 to 179, 75 to 59 and -3 to 0, with no carry from minutes
  // into degrees.
  EXPECT_EQ(Read(panel), (Coord{179, 59, 0}));
  EXPECT_EQ(changes, 0);

  // A single digit is one edit and so exactly one event.
  Type(panel.Minutes(), "5");
  EXPECT_EQ(changes, 1);
  EXPECT_EQ(Read(panel).m, 5);
}

// The panels are held by pointer so that a test can destroy one while the map lives on. The page
// belongs to the map's document and is merely borrowed here.
struct LinkedFixture : ::testing::Test {
  TTovVelmora map;
  std::unique_ptr<TMapNavigate> x = std::make_unique<TMapNavigate>();
  std::unique_ptr<TMapNavigate> y = std::make_unique<TMapNavigate>();
  TMapPage* page = nullptr;
  void SetUp() override {
    map.resize(400, 300);
    page = map.Document().Pages().GetCurrentPage();
  }
};

TEST_F(LinkedFixture, LinkingSetsTheTypeAndTheMap) {
  // The panel starts with the wrong type on purpose: linking it as the Y navigator must turn it
  // into type 2.
  y->set_Typ(1);
  map.set_XNavigator(x.get());
  map.set_YNavigator(y.get());
  EXPECT_EQ(x->get_NavigatorTyp(), 1);
  EXPECT_EQ(y->get_NavigatorTyp(), 2);
  EXPECT_EQ(y->Label()->text(), " Y=");
  EXPECT_EQ(x->Map(), &map);
  EXPECT_EQ(y->Map(), &map);
}

TEST_F(LinkedFixture, ALatitudePanelShowsTheCornersLatitude) {
  map.set_YNavigator(y.get());
  page->SetOffset(0, RowOf(*page, 55 + 45.0 / 60 + 10.0 / 3600));
  y->ShowCoord();
  EXPECT_EQ(Read(*y), (Coord{55, 45, 10}));

  // Between -1 and 0 degrees the sign shows, but reads back as 0.
  page->SetOffset(0, RowOf(*page, -30.0 / 60));
  y->ShowCoord();
  // Minus half a degree is 0 degrees and 30 minutes. An int has no negative zero, so the sign
  // survives in the cell text but not in GetCoord.
  EXPECT_EQ(y->Degrees()->Text(), "-0");
  EXPECT_EQ(Read(*y), (Coord{0, 30, 0}));

  // Further north the degrees carry the sign themselves.
  page->SetOffset(0, RowOf(*page, -(12 + 15.0 / 60)));
  y->ShowCoord();
  // At -12.25 degrees the sign sits on the degrees alone; the minutes stay positive at 15.
  EXPECT_EQ(Read(*y), (Coord{-12, 15, 0}));
}

TEST_F(LinkedFixture, PanningRefreshesBothPanelsWithoutMovingTheMapAgain) {
  map.set_XNavigator(x.get());
  map.set_YNavigator(y.get());
  page->SetScale(1);  // one pixel is a hundred map units
  int moves = 0;
  map.OnMapMove = [&](TTovVelmora*, TMapPage*) { ++moves; };
  SendMouse(&map, QEvent::MouseButtonPress, {200, 200}, Qt::RightButton, Qt::RightButton);
  // Dragging 100 pixels left and up at 100 units a pixel raises both offsets by 10000, since the
  // content follows the pointer.
  SendMouse(&map, QEvent::MouseMove, {100, 100}, Qt::NoButton, Qt::RightButton);
  EXPECT_EQ(page->OffsetX(), 10000);
  EXPECT_EQ(page->OffsetY(), 10000);
  // One move event means that refreshing the panels did not navigate; a panel that answered its
  // own refresh would move the map again.
  EXPECT_EQ(moves, 1);
  // The longitude conversion takes the row as well as the column, so the expected value has to be
  // worked out at the corner's own latitude.
  const GeoDMS lon = page->MapToLongitudeDMS(10000, 10000);
  const GeoDMS lat = page->MapToLatitudeDMS(10000);
  EXPECT_EQ(Read(*x), (Coord{lon.degrees, lon.minutes, lon.seconds}));
  EXPECT_EQ(Read(*y), (Coord{lat.degrees, lat.minutes, lat.seconds}));
  // Guards the comparison above: a panel left at zero must not pass as refreshed.
  EXPECT_NE(Read(*y), (Coord{0, 0, 0}));
}

TEST_F(LinkedFixture, TypingIntoLinkedPanelsMovesTheCorner) {
  map.set_XNavigator(x.get());
  map.set_YNavigator(y.get());
  int changes = 0;
  x->OnNavigateChange = [&](TMapNavigate*) { ++changes; };
  Type(y->Degrees(), "55");
  Type(x->Degrees(), "37");
  // Minutes and seconds are not typed and count as zero. The column is computed from both angles,
  // so the corner is right only when the two panels are read together.
  EXPECT_EQ(page->OffsetX(), page->DMSToMap(37, 0, 0, 55, 0, 0).x);
  EXPECT_EQ(page->OffsetY(), page->DMSToMap(37, 0, 0, 55, 0, 0).y);
  // A linked panel navigates instead of raising its event.
  EXPECT_EQ(changes, 0);
}

TEST_F(LinkedFixture, OnePanelAloneCannotNavigate) {
  map.set_XNavigator(x.get());
  page->SetOffset(123, 456);
  int changes = 0;
  x->OnNavigateChange = [&](TMapNavigate*) { ++changes; };
  // A corner needs both coordinates. With the Y panel missing the page stays put, and since the
  // panel is linked it raises no event either.
  Type(x->Degrees(), "5");
  EXPECT_EQ(page->OffsetX(), 123);
  EXPECT_EQ(page->OffsetY(), 456);
  EXPECT_EQ(changes, 0);
}

TEST_F(LinkedFixture, ADestroyedPanelLeavesTheMapWithTheOther) {
  map.set_XNavigator(x.get());
  map.set_YNavigator(y.get());
  // The panel has to take itself out of the map when it dies; otherwise the pan below would
  // refresh a deleted object.
  y.reset();
  EXPECT_EQ(map.get_YNavigator(), nullptr);
  EXPECT_EQ(map.get_XNavigator(), x.get());
  page->SetScale(1);
  SendMouse(&map, QEvent::MouseButtonPress, {200, 200}, Qt::RightButton, Qt::RightButton);
  // The drag is purely horizontal, and the surviving X panel must still follow it.
  SendMouse(&map, QEvent::MouseMove, {100, 200}, Qt::NoButton, Qt::RightButton);
  const GeoDMS lon = page->MapToLongitudeDMS(page->OffsetX(), page->OffsetY());
  EXPECT_EQ(Read(*x), (Coord{lon.degrees, lon.minutes, lon.seconds}));
}

TEST_F(LinkedFixture, ARetypedPanelUnlinksOnlyItself) {
  map.set_XNavigator(x.get());
  map.set_YNavigator(y.get());
  // The X panel turned into a latitude panel must not take the Y link with it.
  x->set_Typ(2);
  // The unlinking must go by which panel is leaving, not by its type. The type is 2 by now, and
  // going by it would clear the Y link.
  x.reset();
  EXPECT_EQ(map.get_XNavigator(), nullptr);
  EXPECT_EQ(map.get_YNavigator(), y.get());
}

TEST(MapNavigateLifetime, ADestroyedMapLeavesItsPanelsUnlinked) {
  // Declared outside the block so that the panels outlive the map and can be asked about it
  // afterwards.
  TMapNavigate x, y;
  {
    TTovVelmora map;
    map.set_XNavigator(&x);
    map.set_YNavigator(&y);
  }
  EXPECT_EQ(x.Map(), nullptr);
  EXPECT_EQ(y.Map(), nullptr);
  int changes = 0;
  x.OnNavigateChange = [&](TMapNavigate*) { ++changes; };
  // With the map gone the panel is on its own again, so typing raises the event, and ShowCoord
  // without a map adds no second one.
  Type(x.Degrees(), "7");
  x.ShowCoord();
  EXPECT_EQ(changes, 1);
}

TEST(MapNavigateLifetime, AReplacedPanelNoLongerMovesTheMap) {
  TTovVelmora map;
  TTovVelmora other;
  TMapNavigate oldX, y, newX;
  map.set_XNavigator(&oldX);
  map.set_YNavigator(&y);
  // Linking a new X panel must release the old one on both sides, so that oldX no longer holds a
  // map to move.
  map.set_XNavigator(&newX);
  EXPECT_EQ(oldX.Map(), nullptr);
  EXPECT_EQ(newX.Map(), &map);
  TMapPage* page = map.Document().Pages().GetCurrentPage();
  page->SetOffset(12345, 6789);
  const int32_t ox = page->OffsetX(), oy = page->OffsetY();
  // Proves that the new pair does navigate. Without this step the unchanged offsets checked below
  // could just mean that nothing was linked at all.
  newX.Degrees()->setValue(20);
  ASSERT_TRUE(page->OffsetX() != ox || page->OffsetY() != oy) << "the linked panels navigate";
  page->SetOffset(12345, 6789);
  oldX.Degrees()->setValue(10);  // typed into the panel that was replaced
  EXPECT_EQ(page->OffsetX(), ox);
  EXPECT_EQ(page->OffsetY(), oy);
  // A panel linked to another map lets go of the first.
  other.set_YNavigator(&y);
  // A panel has one map at a time, so linking it to the second map clears the first map's pointer
  // to it.
  EXPECT_EQ(map.get_YNavigator(), nullptr);
  EXPECT_EQ(y.Map(), &other);
  // Linking the same panel again keeps it.
  map.set_XNavigator(&newX);
  EXPECT_EQ(newX.Map(), &map);
}

TEST(MapNavigateLifetime, VisibleIsThePanelsOwnFlag) {
  // Qt's isVisible is false for a child of a hidden window. With a parent that is not shown, the
  // test can tell that answer from the panel's own flag.
  QWidget parent;  // never shown
  auto* panel = new TMapNavigate(&parent);  // owned by the parent
  EXPECT_TRUE(panel->get_Visible());
  panel->set_Visible(false);
  EXPECT_FALSE(panel->get_Visible());
  panel->set_Visible(true);
  EXPECT_TRUE(panel->get_Visible());
  parent.show();
  EXPECT_TRUE(panel->get_Visible());
  parent.hide();
  EXPECT_TRUE(panel->get_Visible()) << "its parent is hidden, not the panel";
}

}  // namespace
