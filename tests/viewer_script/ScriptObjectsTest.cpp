/*
 * Checks what scripts see through the window object: timers, application properties, and menus,
 * along with the native menus built from the script data. Most tests start a host on a small
 * document, evaluate script text in its engine, and compare the returned value or the resulting Qt
 * widgets. State carries over between the rows of several case tables, so the order of those rows
 * matters. Menu data and built menus are checked separately, because bar changes are looked at
 * after pending events have been processed. The last test paints menu items into an image and
 * inspects single pixels.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QCursor>
#include <QImage>
#include <QMenu>
#include <QMenuBar>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

#include "platform/gdi/Raster.h"
#include "tests/viewer_script/HostKit.h"
#include "viewer/script/ScriptMenus.h"
#include "viewer/script/ScriptObjects.h"

using namespace hostkit;
using com::IDispatch;

namespace {

// Needs a started host, since the engine pointer is used unchecked. The result is the value of the
// last expression, so a case can assign first and then read back, as in "x = 1; x".
Variant Eval(viewer::TScriptHost& host, const std::string& code) { return host.Engine()->Eval(code); }

// Timers -----------------------------------------------------------------

TEST(ScriptTimers, IdsNamesAndIntervals) {
  // Declared before the timers because their callback writes into it by reference, and it must
  // outlive them.
  std::vector<std::string> ran;
  viewer::TScriptTimers timers([&](const std::string& n) { ran.push_back(n); });
  EXPECT_EQ(timers.Add("a", 0), 0);  // none in use
  EXPECT_EQ(timers.Add("b", 0), 1);  // 0 in use
  timers.Delete(1);
  timers.Delete(77);  // no such timer: nothing
  EXPECT_EQ(timers.List().size(), 1u);
  // This empties the list, so "x" starts again at ID 0 before the IDs are rearranged by hand.
  timers.Delete(0);
  timers.Add("x", 0);
  const_cast<viewer::TScriptTimer&>(*timers.List()[0]).ID = 5;  // IDs 0 and 5 in use
  timers.Add("y", 0);
  const_cast<viewer::TScriptTimer&>(*timers.List()[1]).ID = 0;
  // The list now holds the IDs 5 and 0 in that order. The new ID is the highest in use plus one,
  // 6: neither the lowest free number, which would be 1, nor the last entry's ID plus one, also 1.
  EXPECT_EQ(timers.Add("z", 0), 6);
  // A name of 300 characters is cut to its first 254 rather than refused.
  const std::string longName(300, 'n');
  timers.Add(longName, 0);
  EXPECT_EQ(timers.List().back()->FunctionName, std::string(254, 'n'));
  // Interval 0: never ticks, however long the loop runs.
  QTest::qWait(30);
  EXPECT_TRUE(ran.empty());
}

TEST_F(HostTest, TimersTickTheirFunctionAndOneDeletesItselfInItsTick) {
  // Main stores the ID in a global, which Tick reads to delete its own timer while that timer's
  // tick is still being handled.
  Start(files.Write("a.vtd", {{"Main", "", "id = window.Timers.Add('Tick', 5);"},
                              {"Tick", "", "window.alert('tick ' + id); window.Timers.Delete(id);"}}));
  ASSERT_EQ(host.Timers().List().size(), 1u);
  // At an interval of 5 ms there is time for about twelve ticks, so exactly one message shows that
  // the deletion stopped the timer.
  QTest::qWait(60);
  ASSERT_EQ(Shown().size(), 1u);
  EXPECT_EQ(Shown()[0], "tick 0");
  EXPECT_TRUE(host.Timers().List().empty());
}

TEST_F(HostTest, ATimerOfAMissingFunctionKeepsTickingAndRunsNothing) {
  Start(files.Write("a.vtd", {{"Main", "", "window.Timers.Add('Nope', 5);"}}));
  // Leaves time for several ticks; an unknown function name neither removes the timer nor shows an
  // error.
  QTest::qWait(40);
  ASSERT_EQ(host.Timers().List().size(), 1u);
  EXPECT_TRUE(host.Timers().List()[0]->Timer->isActive());
  EXPECT_TRUE(Shown().empty());
}

// Application object ---------------------------------------------------------

TEST_F(HostTest, ApplicationMembers) {
  Start(files.Write("a.vtd", {{"Main", "", ""}}));
  struct Case {
    const char* code;
    Variant expected;
  };
  // The rows run in order on one host. Each pair sets a property and reads it back, with 1 and 0
  // converted to booleans; PropertyWin is the exception and stays false after being set to true.
  // The === rows compare two separate reads to show whether they give the same object.
  const Case cases[] = {
      {"window.Version", Variant::i4(1)},
      {"window.Document", Variant::null()},
      {"window.NavigatorBox = true; window.NavigatorBox", Variant::boolean(true)},
      {"window.NavigatorBox = 0; window.NavigatorBox", Variant::boolean(false)},
      {"window.ScaleBox = 1; window.ScaleBox", Variant::boolean(true)},
      {"window.ScaleBox = 0; window.ScaleBox", Variant::boolean(false)},
      {"window.PropertyWin = true; window.PropertyWin", Variant::boolean(false)},
      {"window.LayersWin = true; window.LayersWin", Variant::boolean(true)},
      {"window.LayersWin = false; window.LayersWin", Variant::boolean(false)},
      {"window.CommStateSelector = true; window.CommStateSelector", Variant::boolean(true)},
      {"window.CommStateSelector = false; window.CommStateSelector", Variant::boolean(false)},
      {"window.Menus.Count", Variant::i4(0)},
      {"window.Menus === window.Menus", Variant::boolean(false)},  // a new object at every read
      {"window.IBDataBase.RecordCount", Variant::i4(0)},
      {"window.IBDataBase === window.IBDataBase", Variant::boolean(false)},  // each read a new connection
      {"window.Forms.Count", Variant::i4(0)},
      {"window.Forms === window.Forms", Variant::boolean(false)},  // a new object at every read
      {"window.Blobs === window.Blobs", Variant::boolean(false)},
      {"window.Blobs.Add()", Variant::i4(-1)},  // this window has no blob store
      {"typeof window.Screen.Width", Variant::bstr(u"number")},
  };
  window.main.show();
  window.main.resize(400, 300);
  for (const Case& c : cases) EXPECT_TRUE(Eval(host, c.code) == c.expected) << c.code;
  // The move comes after the table so that Bounds is read at a known position. Events are
  // processed first so the window has taken its new place.
  window.main.move(30, 40);
  QApplication::processEvents();
  // The frame geometry includes the window's border and title bar, so the expected size is read
  // from the window instead of assuming the 400 by 300 set above.
  const QRect g = window.main.frameGeometry();
  EXPECT_TRUE(Eval(host, "var b = window.Bounds; [b.X, b.Y, b.Width, b.Height].join(',')") ==
              Variant::bstr(QString("%1,%2,%3,%4").arg(g.x()).arg(g.y()).arg(g.width()).arg(g.height()).toStdU16String()));
  EXPECT_EQ(g.topLeft(), QPoint(30, 40));
  Eval(host, "window.ShowAboutBox()");
  EXPECT_EQ(window.aboutBoxes, 1);
  // The last NavigatorBox row assigned 0, and the window's own flag must have followed it.
  EXPECT_TRUE(window.navigator == false);
  Eval(host, "window.alert('hello')");
  ASSERT_EQ(Shown().size(), 1u);
  EXPECT_EQ(Shown()[0], "hello");
  EXPECT_EQ(messages.Boxes()[0].caption, "TOV Velmora");
  EXPECT_EQ(messages.Boxes()[0].icon, ui::BoxIcon::Information);
  EXPECT_EQ(messages.Boxes()[0].buttons, ui::BoxButtons::Ok);
}

TEST_F(HostTest, ExitReturnsBeforeTheWindowCloses) {
  // The alert after Exit proves that the call only requests the close: the script runs on to its
  // end, and the window stays visible until events are processed.
  Start(files.Write("a.vtd", {{"Main", "", ""}, {"Leave", "", "window.Exit(); window.alert('still here');"}}));
  window.main.show();
  host.RunViewerFunction("Leave");
  ASSERT_EQ(Shown().size(), 1u);
  EXPECT_TRUE(window.main.isVisible());
  QApplication::processEvents();
  EXPECT_FALSE(window.main.isVisible());
}

// Menus ----------------------------------------------------------------------

void AddMenu(TMapDocument& doc, const char* name, std::vector<std::pair<std::string, std::string>> items) {
  // Works on the document's script data directly. Callers pass it in the callback given to Write,
  // so the menus are part of the file that the host then loads.
  TMapMenus& menus = *doc.ScriptData().menus;
  TMapMenu* m = menus.GetItem(menus.Add());
  m->name = name;
  for (auto& [caption, function] : items) m->GetItem(m->Add(caption))->Function = function;
}

TEST_F(HostTest, MenuNamesAndIndexes) {
  Start(files.Write("a.vtd", {{"Main", "", ""}}));
  struct Case {
    const char* code;
    int32_t expected;
  };
  // The rows build on each other: the first adds get the indexes 0 and 1, the refused names give
  // -1 and take no index, so 'abc9' becomes 2. Insert accepts an index up to the current count,
  // which appends; 3 and -1 leave a list of two unchanged. Reading a menu or item outside the list
  // gives null.
  const Case cases[] = {
      {"window.Menus.Add('_1')", 0},
      {"window.Menus.Add('Abc9')", 1},
      {"window.Menus.Add('')", -1},
      {"window.Menus.Add('two words')", -1},
      {"window.Menus.Add('\u041C\u0435\u043D\u044E')", -1},  // Cyrillic letters
      {"window.Menus.Add('Abc9')", -1},                        // already used
      {"window.Menus.Add('abc9')", 2},                         // names compare case-sensitively
      {"window.Menus.Count", 3},
      {"var m = window.Menus.Menu(0); m.Insert(0, 'n', 'c', 's', 'f'); m.Insert(1, 'n2', 'c2', '', 'g'); m.Count", 2},
      {"window.Menus.Menu(0).Insert(3, 'x', 'x', '', ''); window.Menus.Menu(0).Count", 2},
      {"window.Menus.Menu(0).Insert(-1, 'x', 'x', '', ''); window.Menus.Menu(0).Count", 2},
      {"window.Menus.Menu(0).Items(1).Insert(0, 'sub', 'Sub', '', 'h'); window.Menus.Menu(0).Items(1).Count", 1},
      {"window.Menus.Menu(5) === null ? 1 : 0", 1},
      {"window.Menus.Menu(0).Items(9) === null ? 1 : 0", 1},
      {"window.Menus.Menu(1).Name = '_1'; window.Menus.SetPopUpMenu('_1') ? 1 : 0", 1},
      {"window.Menus.SetMainMenu('none') ? 1 : 0", 0},
  };
  for (const Case& c : cases) EXPECT_TRUE(Eval(host, c.code) == Variant::i4(c.expected)) << c.code;
  // Renamed into a duplicate: the first of the two in list order is found.
  EXPECT_EQ(viewer::IndexOfName(*host.ScriptData().menus, "_1"), 0);
  // Menu 0 has two items while menu 1, renamed to the same name, has none, so two actions confirm
  // that the first match was used.
  EXPECT_EQ(host.PopUpMenu()->actions().size(), 2);
  struct Text {
    const char* member;
  };
  for (const char* member : {"Caption", "ShortCut", "Function", "Name"}) {
    std::string code = std::string("var i = window.Menus.Menu(0).Items(0); i.") + member + " = 'several words here'; i." + member;
    EXPECT_TRUE(Eval(host, code) == Variant::bstr(u"several words here")) << member;
  }
  // Assigning Name skips the check made by Add: a text with spaces is refused there with -1 but
  // stored here.
  EXPECT_TRUE(Eval(host, "var m = window.Menus.Menu(2); m.Name = 'a b c'; m.Name") == Variant::bstr(u"a b c"));
}

// Deletes name an item of the list they act on; any other index changes nothing.
TEST_F(HostTest, MenuDeletesOutsideTheirListChangeNothing) {
  Start(files.Write("a.vtd", {{"Main", "", ""}}));
  // Starting state: menus a and b, with items X and Y in a, and one sub-item S under X. The
  // expected counts below all follow from this.
  Eval(host, "window.Menus.Add('a'); window.Menus.Add('b'); var m = window.Menus.Menu(0);"
             "m.Insert(0, 'x', 'X', '', ''); m.Insert(1, 'y', 'Y', '', ''); m.Items(0).Insert(0, 's', 'S', '', '');");
  struct Case {
    const char* code;
    int32_t expected;
  };
  // Out-of-range deletes come first, using -1 and the count itself, one past the last index. The
  // valid deletes follow and shrink the lists from the innermost outwards, so moving a row changes
  // the later counts.
  const Case cases[] = {
      {"window.Menus.Delete(-1); window.Menus.Delete(2); window.Menus.Count", 2},
      {"window.Menus.Menu(0).Delete(-1); window.Menus.Menu(0).Delete(2); window.Menus.Menu(0).Count", 2},
      {"window.Menus.Menu(0).Items(0).Delete(1); window.Menus.Menu(0).Items(0).Count", 1},
      {"window.Menus.Menu(0).Items(0).Delete(0); window.Menus.Menu(0).Items(0).Count", 0},
      {"window.Menus.Menu(0).Delete(1); window.Menus.Menu(0).Count", 1},
      {"window.Menus.Delete(1); window.Menus.Count", 1},
  };
  for (const Case& c : cases) EXPECT_TRUE(Eval(host, c.code) == Variant::i4(c.expected)) << c.code;
}

TEST_F(HostTest, PopUpPoints) {
  Start(files.Write("a.vtd", {{"Main", "", ""}}));
  struct Case {
    int x, y;
    bool atCursor;
  };
  // The given point is used only when x is at least 0 and y is above 0; otherwise the menu opens
  // at the cursor. Thus (0, 5) is taken as it stands, while (5, 0) and (-1, 100) both fall back.
  const Case cases[] = {{0, 5, false}, {0, 0, true}, {5, 0, true}, {-1, 100, true}, {7, 1, false}};
  for (const Case& c : cases) {
    host.PopUp(c.x, c.y);
    const QPoint expected = c.atCursor ? QCursor::pos() : QPoint(c.x, c.y);
    EXPECT_EQ(host.LastPopUpPoint(), expected) << c.x << "," << c.y;
    // Closes the popup so that the next case opens it afresh.
    host.PopUpMenu()->hide();
  }
}

TEST_F(HostTest, TheFirstMenuIsTheMenuBarAndItsItemsRunTheirFunctions) {
  Start(files.Write("a.vtd", {{"Main", "", ""}, {"Hello", "", "window.alert('hello');"}}, 0, [](TMapDocument& doc) {
    AddMenu(doc, "Bar", {{"&File", "Hello"}, {"Plain", "Missing"}});
    AddMenu(doc, "Pop", {{"Pop item", "Hello"}});
    // The child makes the first bar entry a submenu. It alone gets an icon and a shortcut text, to
    // compare what the bar and a popup do with them.
    TMapMenuItem* parent = doc.ScriptData().menus->GetItem(0)->GetItem(0);
    TMapMenuItem* child = parent->GetItem(parent->Add("Child"));
    child->Function = "Hello";
    child->ShortCut = "Ctrl+H";
    child->icon = std::make_unique<TMenuIcon>();
  }));
  EXPECT_EQ(window.installs, 1);
  QMenuBar* bar = host.MainMenu();
  ASSERT_EQ(window.main.menuBar(), bar);
  ASSERT_EQ(bar->actions().size(), 2);
  QAction* file = bar->actions()[0];
  EXPECT_EQ(file->text(), "&File");
  EXPECT_TRUE(file->icon().isNull());  // no icons on the bar
  ASSERT_NE(file->menu(), nullptr);
  QAction* child = file->menu()->actions()[0];
  EXPECT_FALSE(child->icon().isNull());
  EXPECT_TRUE(child->shortcut().isEmpty());  // the ShortCut text is no key
  child->trigger();
  ASSERT_EQ(Shown().size(), 1u);
  bar->actions()[1]->trigger();  // an undeclared function: nothing
  EXPECT_EQ(Shown().size(), 1u);
  // A changed Function takes effect at the next click.
  Eval(host, "window.Menus.Menu(0).Items(0).Items(0).Function = 'Missing'");
  // The action is the one built before the change, so the function name must be read at the click
  // and not stored when the menu is built.
  child->trigger();
  EXPECT_EQ(Shown().size(), 1u);
  // A deleted item leaves the built menu with the data it came from.
  Eval(host, "window.Menus.Menu(0).Delete(1)");
  // The bar is compared only after pending events have run; a check placed directly after the
  // script call would rely on an immediate rebuild.
  QApplication::processEvents();
  EXPECT_EQ(bar->actions().size(), 1);
  // Opening a document whose script part replaces the menus clears them.
  host.LoadFromDocumentFile(files.Write("b.vtd", {{"Main", "", ""}}));
  QApplication::processEvents();
  EXPECT_TRUE(bar->actions().isEmpty());
}

TEST_F(HostTest, AMenuClickThatRebuildsItsOwnMenuIsSafe) {
  // The item's function sets the same menu as main menu again, so the bar is rebuilt while one of
  // its own actions is still being triggered.
  Start(files.Write("a.vtd", {{"Main", "", ""}, {"Rebuild", "", "window.Menus.SetMainMenu('Bar');"}}, 0,
                    [](TMapDocument& doc) { AddMenu(doc, "Bar", {{"Again", "Rebuild"}}); }));
  QMenuBar* bar = host.MainMenu();
  ASSERT_EQ(bar->actions().size(), 1);
  bar->actions()[0]->trigger();
  QApplication::processEvents();
  ASSERT_EQ(bar->actions().size(), 1);
  // The action is fetched from the bar again because the rebuild may have replaced the first one.
  // The second click shows that the rebuilt item still works.
  bar->actions()[0]->trigger();
  EXPECT_TRUE(Shown().empty());
}

TEST(ScriptMenuPainting, BarItemsAndPopupWidths) {
  QImage img(80, 20, QImage::Format_RGB32);
  const QRgb face = qRgb(0xF0, 0xF0, 0xF0);
  struct Case {
    bool selected, hot;
    QRgb fill;      // inside, away from the text
    QRgb frame;     // at the left edge
  };
  // Selected and hot share the same fill; only hot adds a blue frame, so for the other two the
  // left edge has the fill colour.
  const Case cases[] = {
      {false, false, face, face},
      {true, false, qRgb(0xE0, 0xE0, 0xFF), qRgb(0xE0, 0xE0, 0xFF)},
      {false, true, qRgb(0xE0, 0xE0, 0xFF), qRgb(0x00, 0x00, 0xFF)},
  };
  for (const Case& c : cases) {
    img.fill(Qt::white);
    {
      // The DC lives in its own block, so drawing has ended before the pixels are read.
      gdi::DC dc = gdi::CreateRasterDC(img);
      dc.SelectObject(gdi::Brush::Solid(0xF0F0F0));
      dc.SetTextColor(0x000000);
      viewer::DrawBarItem("A&&B", dc, gdi::RECT{0, 0, 80, 20}, c.selected, c.hot);
    }
    EXPECT_EQ(img.pixel(70, 18), c.fill) << c.selected << c.hot;
    EXPECT_EQ(img.pixel(0, 10), c.frame) << c.selected << c.hot;
    // 81 - 2 is 79, the last column of the 80-pixel image, so this also shows that the frame
    // reaches the right corner.
    EXPECT_EQ(img.pixel(81 - 2, 0) == qRgb(0, 0, 0xFF), c.hot);  // frame's top edge
    // Some text ink left of x = 40 and none in the first five columns.
    bool ink = false;
    // Rows 0 and 19 are left out so that the frame cannot count as ink, and the search stops at
    // the first pixel that differs from the fill.
    for (int x = 5; x < 40 && !ink; ++x)
      for (int y = 1; y < 19 && !ink; ++y) ink = img.pixel(x, y) != c.fill;
    EXPECT_TRUE(ink);
  }
  int w = 50, h = 18;
  // Both values are passed by reference and adjusted in place: the width grows from 50 to 80, and
  // the height stays at 18.
  viewer::MeasureItem(w, h);
  EXPECT_EQ(w, 80);
  EXPECT_EQ(h, 18);
}

}  // namespace
