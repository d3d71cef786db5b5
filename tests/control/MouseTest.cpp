// Mouse input: map units, panning with the right button, clicks and their
// hit tests, and the order of the events they raise.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "control/SharedWindows.h"
#include "control/TovVelmora.h"
#include "model/comms/Comm.h"
#include "model/comms/CommLevels.h"
#include "model/file/Document.h"
#include "model/objects/MapObjects.h"
#include "model/pages/Pages.h"
#include "tests/control/ControlFixtures.h"
#include "tests/support/CommFixtures.h"

namespace {

// Sends made-up mouse events to a map view and checks what it does with them: positions in map
// units, panning, hit tests and the order of events. Tests put squares and lines on the current
// page, assign handlers, then send a press, moves and a release; many handlers write to a log
// whose order is then compared. The press must come first, because a move pans only after one with
// the right button. Clicks are decided at the release, lines before objects, and a release that
// ends a pan is not a click. The selector and lifetime tests build their own view.
struct MapFixture : ::testing::Test {
  TTovVelmora map;
  TMapPage* page = nullptr;
  std::vector<std::string> log;

  void SetUp() override {
    map.resize(400, 300);
    map.show();
    page = map.Document().Pages().GetCurrentPage();
  }
  // These helpers fill the event as Qt does: a press names its button and also counts it as held,
  // a move names none, and a release no longer counts the button as held.
  void Press(QPoint at, Qt::MouseButton b) { SendMouse(&map, QEvent::MouseButtonPress, at, b, b); }
  void Move(QPoint at, Qt::MouseButtons held) { SendMouse(&map, QEvent::MouseMove, at, Qt::NoButton, held); }
  void Release(QPoint at, Qt::MouseButton b) { SendMouse(&map, QEvent::MouseButtonRelease, at, b, Qt::NoButton); }
  void LogClicks() {
    map.OnMapObjectClick = [this](TTovVelmora* s, TMouseButton, TShiftState, TMapObject* o) {
      EXPECT_EQ(s, &map);
      // An object is logged by its X, so tests place objects at different X to tell which one was
      // hit.
      log.push_back("object " + std::to_string(o->X));
    };
    map.OnCommObjectClick = [this](TTovVelmora* s, TMouseButton, TShiftState, TMapComm*) {
      EXPECT_EQ(s, &map);
      log.push_back("line");
    };
  }
};

TEST_F(MapFixture, PositionsBecomeMapUnitsTruncatingTowardZero) {
  // The expected value is offset + pixel * 100 / scale: 30 pixels at scale 200 from offset 1000
  // give 1015, and 7 pixels at scale 50 from offset 10 give 24.
  struct Case {
    int px, py, scale, offX, offY, mapX, mapY;
  } cases[] = {
      {30, 40, 100, 0, 0, 30, 40},
      {30, 40, 200, 1000, -2000, 1015, -1980},
      {-3, -1, 200, 0, 0, -1, 0},  // a drag past the left edge: toward zero, not down
      {7, 9, 50, 10, 10, 24, 28},
  };
  for (const Case& c : cases) {
    page->SetScale(c.scale);
    page->SetOffset(c.offX, c.offY);
    int gotX = 0, gotY = 0;
    TShiftState gotShift = 0;
    map.OnMapMouseDown = [&](TTovVelmora*, TMouseButton b, TShiftState s, int x, int y) {
      EXPECT_EQ(b, mbLeft);
      gotShift = s;
      gotX = x;
      gotY = y;
    };
    SendMouse(&map, QEvent::MouseButtonPress, {c.px, c.py}, Qt::LeftButton, Qt::LeftButton, Qt::ShiftModifier);
    // Ends the press before the next case, so that no case starts with the button already down.
    Release({c.px, c.py}, Qt::LeftButton);
    EXPECT_EQ(gotX, c.mapX) << c.px << "," << c.py << " @" << c.scale;
    EXPECT_EQ(gotY, c.mapY) << c.px << "," << c.py << " @" << c.scale;
    // The shift state combines the modifier key with the button that has just gone down.
    EXPECT_EQ(gotShift, ssShift | ssLeft);
  }
}

TEST_F(MapFixture, RightDragPansAndSmallStepsAddUp) {
  // At scale 200 two pixels make one map unit, so a one-pixel step falls below the resolution of
  // the offset.
  page->SetScale(200);
  page->SetOffset(0, 0);
  int moves = 0;
  map.OnMapMove = [&](TTovVelmora* s, TMapPage* p) {
    EXPECT_EQ(s, &map);
    EXPECT_EQ(p, page);
    ++moves;
  };
  int hovers = 0;
  map.OnMapMouseMove = [&](TTovVelmora*, TShiftState, int, int) { ++hovers; };
  Press({100, 100}, Qt::RightButton);
  struct Step {
    int x, offX, lastX;
  } steps[] = {
      {110, -5, 110},  // 10 pixels at scale 200: 5 map units
      {111, -5, 110},  // one pixel is less than a unit: nothing, the last position stays
      {112, -6, 112},  // the next pixel makes one unit
      {102, -1, 102},  // back to the left: the view moves back
  };
  for (const Step& s : steps) {
    Move({s.x, 100}, Qt::RightButton);
    EXPECT_EQ(page->OffsetX(), s.offX) << s.x;
    EXPECT_EQ(page->OffsetY(), 0) << s.x;
    // The last position advances only when the offset changes. At 111 it stays at 110, so 112 is
    // measured from 110 and gives a full unit; otherwise slow drags would lose their fractions and
    // never pan.
    EXPECT_EQ(map.LastX(), s.lastX) << s.x;
  }
  // The event comes for each of the four moves, even the one that changed nothing, while the plain
  // move event stays quiet during a pan.
  EXPECT_EQ(moves, 4);
  EXPECT_EQ(hovers, 0);
  EXPECT_TRUE(map.Moved());

  // The release after a pan raises OnMapMouseUp but no click.
  LogClicks();
  // The square covers the release point, so the empty log below comes from the pan and not from a
  // miss.
  AddSquares(*page, {{-1000, -1000, 3000}});
  int ups = 0;
  map.OnMapMouseUp = [&](TTovVelmora*, TMouseButton b, TShiftState, int, int) {
    EXPECT_EQ(b, mbRight);
    ++ups;
  };
  Release({102, 100}, Qt::RightButton);
  EXPECT_EQ(ups, 1);
  EXPECT_TRUE(log.empty());
  EXPECT_FALSE(map.Pressed());
}

TEST_F(MapFixture, LeftDragDoesNotPanAndItsReleaseClicks) {
  AddSquares(*page, {{0, 0, 300}});
  LogClicks();
  int hovers = 0;
  map.OnMapMouseMove = [&](TTovVelmora*, TShiftState s, int, int) {
    EXPECT_EQ(s, ssLeft);
    ++hovers;
  };
  Press({10, 10}, Qt::LeftButton);
  // A left drag is an ordinary move: it raises the move event with ssLeft and leaves the offset
  // alone.
  Move({60, 70}, Qt::LeftButton);
  EXPECT_EQ(page->OffsetX(), 0);
  EXPECT_EQ(page->OffsetY(), 0);
  EXPECT_EQ(hovers, 1);
  // The click is tested where the button goes up. Having moved in between does not cancel it, as
  // it would after a right-button pan.
  Release({60, 70}, Qt::LeftButton);
  EXPECT_EQ(log, (std::vector<std::string>{"object 0"}));
}

TEST_F(MapFixture, MovesWithoutPressDoNotPanEvenWithTheRightButtonHeld) {
  int hovers = 0;
  map.OnMapMouseMove = [&](TTovVelmora*, TShiftState, int, int) { ++hovers; };
  // The held button in the event is not enough; the view must have seen the press itself, for
  // instance when a drag began in another window.
  Move({50, 50}, Qt::RightButton);
  EXPECT_EQ(page->OffsetX(), 0);
  EXPECT_EQ(hovers, 1);
}

TEST_F(MapFixture, ClicksFindLinesFirstThenTheTopmostVisibleLayer) {
  // Layer 0 and layer 1 both hold an object under (100, 50); level 0 a line through it.
  AddSquares(*page, {{80, 30, 40}});
  page->AddLayer();
  // Shifted by one from the square in layer 0, so both cover (100, 50) but log as 81 and 80.
  AddSquare(*page->GetLayer(1), 81, 31, 40);
  TMapComms& level = *page->CommLevels()->GetItem(page->CommLevels()->Add());
  AddLine(level, {{0, 50}, {200, 50}});
  LogClicks();

  struct Case {
    bool levelVisible, topLayerVisible;
    std::string expected;
  } cases[] = {
      {true, true, "line"},         // a line hides the objects under it
      {false, true, "object 81"},   // a hidden level is not searched
      {false, false, "object 80"},  // nor is a hidden layer
  };
  for (const Case& c : cases) {
    // Each case hides one more thing, so the click falls through from the line to the top layer
    // and then to the layer below.
    level.Visible = c.levelVisible;
    page->GetLayer(1)->Visible = c.topLayerVisible;
    log.clear();
    Press({100, 50}, Qt::LeftButton);
    Release({100, 50}, Qt::LeftButton);
    EXPECT_EQ(log, (std::vector<std::string>{c.expected})) << c.expected;
  }
  // Nothing under the pointer: no event.
  log.clear();
  Press({300, 250}, Qt::LeftButton);
  Release({300, 250}, Qt::LeftButton);
  EXPECT_TRUE(log.empty());
}

TEST_F(MapFixture, OnlyTheLineEventAssignedStillReportsLines) {
  TMapComms& level = *page->CommLevels()->GetItem(page->CommLevels()->Add());
  AddLine(level, {{0, 50}, {200, 50}});
  int lines = 0;
  // Only the line event has a handler. The hit test must run when either click event is wanted,
  // not just the object one.
  map.OnCommObjectClick = [&](TTovVelmora*, TMouseButton, TShiftState, TMapComm*) { ++lines; };
  Press({100, 50}, Qt::LeftButton);
  Release({100, 50}, Qt::LeftButton);
  EXPECT_EQ(lines, 1);
}

// Records what the shared windows were asked to do.
class SelectorLog final : public TSharedWindows {
 public:
  // The log is borrowed and has to outlive the windows object that writes to it.
  explicit SelectorLog(std::vector<std::string>* log) : log_(log) {}
  void ShowStateSelector(TMapComm*, int, int) override { log_->push_back("selector"); }

 private:
  std::vector<std::string>* log_;
};

TEST(MapViewSelector, RightClickOnALineOpensTheSelectorThenReports) {
  std::vector<std::string> log;
  // Installed before the view is created, so the view cannot have picked up the real windows
  // earlier.
  SetSharedWindowsFactory([&] { return std::make_unique<SelectorLog>(&log); });
  {
    TTovVelmora map;
    map.resize(400, 300);
    TMapPage* page = map.Document().Pages().GetCurrentPage();
    AddSquares(*page, {{80, 30, 40}});
    AddLine(*page->CommLevels()->GetItem(page->CommLevels()->Add()), {{0, 50}, {200, 50}});
    map.OnCommObjectClick = [&](TTovVelmora*, TMouseButton b, TShiftState, TMapComm*) {
      log.push_back(b == mbRight ? "right click" : "left click");
    };
    map.OnMapObjectClick = [&](TTovVelmora*, TMouseButton, TShiftState, TMapObject*) { log.push_back("object"); };

    // The selector needs both a nonzero setting and the right button. When it opens, it comes
    // before the click event. The square under the line is there to show that the object event
    // stays silent.
    struct Case {
      uint8_t selector;
      Qt::MouseButton button;
      std::vector<std::string> expected;
    } cases[] = {
        {1, Qt::RightButton, {"selector", "right click"}},
        {1, Qt::LeftButton, {"left click"}},
        {0, Qt::RightButton, {"right click"}},
    };
    for (const Case& c : cases) {
      map.CommStateSelector = c.selector;
      log.clear();
      SendMouse(&map, QEvent::MouseButtonPress, {100, 50}, c.button, c.button);
      SendMouse(&map, QEvent::MouseButtonRelease, {100, 50}, c.button, Qt::NoButton);
      EXPECT_EQ(log, c.expected);
    }

    // The selector alone is reason enough to test the click.
    map.OnCommObjectClick = nullptr;
    // With both handlers gone, a view that ran the hit test for handlers alone would not get as
    // far as the selector.
    map.OnMapObjectClick = nullptr;
    map.CommStateSelector = 1;
    log.clear();
    SendMouse(&map, QEvent::MouseButtonPress, {100, 50}, Qt::RightButton, Qt::RightButton);
    SendMouse(&map, QEvent::MouseButtonRelease, {100, 50}, Qt::RightButton, Qt::NoButton);
    EXPECT_EQ(log, (std::vector<std::string>{"selector"}));
  }
  // Runs after the block has destroyed the view, and removes a factory that refers to this test's
  // own log.
  SetSharedWindowsFactory(nullptr);
}

TEST_F(MapFixture, PressAndReleaseRaiseTheirEventsInOrder) {
  AddSquares(*page, {{0, 0, 50}});
  map.OnMapMouseDown = [&](TTovVelmora*, TMouseButton, TShiftState, int, int) {
    // The pressed flag is set after the down event and cleared after the up event: false inside
    // the first handler, true inside the second.
    log.push_back(map.Pressed() ? "down pressed" : "down");
  };
  map.OnMapMouseUp = [&](TTovVelmora*, TMouseButton, TShiftState, int, int) {
    log.push_back(map.Pressed() ? "up pressed" : "up");
  };
  LogClicks();
  Press({10, 10}, Qt::LeftButton);
  EXPECT_TRUE(map.Pressed());
  Release({10, 10}, Qt::LeftButton);
  // The click comes last, after the up event, so an up handler still runs ahead of the hit test.
  EXPECT_EQ(log, (std::vector<std::string>{"down", "up pressed", "object 0"}));
}

TEST_F(MapFixture, AHandlerThatReplacesTheDocumentEndsTheClick) {
  AddSquares(*page, {{0, 0, 50}});
  LogClicks();
  // Assigning the file name replaces the document in the middle of the release. The hit test must
  // then use the view's new page, and the fixture's page pointer must not be used again.
  map.OnMapMouseUp = [&](TTovVelmora* s, TMouseButton, TShiftState, int, int) { s->set_FileName(""); };
  Press({10, 10}, Qt::LeftButton);
  Release({10, 10}, Qt::LeftButton);
  // The new document has nothing under the pointer.
  EXPECT_TRUE(log.empty());
}

TEST(MapViewLifetime, AHandlerMayDestroyTheControl) {
  // Allocated bare because the handler deletes it; a view on the stack would be destroyed twice.
  auto* map = new TTovVelmora;
  QPointer<TTovVelmora> watch(map);
  map->resize(400, 300);
  // After this handler returns the view is gone, so the code that raised the event must not touch
  // a member again. The QPointer turns null when the object dies.
  map->OnMapMouseDown = [](TTovVelmora* s, TMouseButton, TShiftState, int, int) { delete s; };
  SendMouse(map, QEvent::MouseButtonPress, {10, 10}, Qt::LeftButton, Qt::LeftButton);
  EXPECT_TRUE(watch.isNull());
}

}  // namespace
