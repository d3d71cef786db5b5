// The layers editor: rows and the eye mark, selection and visibility, the
// layer and level commands through the model, the read-only instance, the
// module's shared windows, and the owner-draw menu painter.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QImage>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMessageBox>
#include <QProxyStyle>
#include <QPushButton>
#include <QStyleOptionMenuItem>
#include <QTabWidget>
#include <QTest>
#include <QTimer>

#include "control/EditorForm.h"
#include "control/EditorWindows.h"
#include "control/LayersEdit.h"
#include "control/MapFind.h"
#include "control/MenuPainter.h"
#include "control/StateSelector.h"
#include "control/TovVelmora.h"
#include "model/comms/Comm.h"
#include "model/comms/CommLevels.h"
#include "model/comms/Comms.h"
#include "model/file/Document.h"
#include "model/objects/MapObjects.h"
#include "model/pages/Page.h"
#include "model/pages/Pages.h"
#include "platform/gdi/Raster.h"
#include "platform/ui/qt/QtDialogs.h"
#include "tests/control/DialogRecorder.h"
#include "tests/support/CommFixtures.h"

namespace {

// Exercises the layers editor against a real document and page, with a recorder standing in for
// its dialogs. Most tests build a fresh fixture, give the editor the page, act through the mouse,
// the keyboard, a menu action or a direct call, and then compare the model, the list rows and the
// event counters. Dialog answers have to be loaded before the command that opens the dialog. Later
// tests cover the shared editor windows, which forward their events to the attached map control,
// then the real Qt dialogs, and last the menu painter, which is checked pixel by pixel.
constexpr QRgb kRed = 0xFFFF0000;

// One page, one editor and counters for its three events. The page sits in a unique_ptr so that a
// test can destroy it while the editor is still using it. The document is declared first and so
// outlives the page.
struct World {
  TMapDocument doc;
  std::unique_ptr<TMapPage> page = std::make_unique<TMapPage>(&doc);
  TMapLayersEdit edit{nullptr};
  DialogRecorder dialogs;
  int mapEvents = 0, commsEvents = 0, editEvents = 0;
  void* lastSender = nullptr;

  World() {
    // The comma operator counts the event and notes its sender in one expression, so a test can
    // check both how often an event came and which object it named.
    edit.OnMapVisibleChange = [this](void* s) { ++mapEvents, lastSender = s; };
    edit.OnCommsVisibleChange = [this](void* s) { ++commsEvents, lastSender = s; };
    edit.OnEditChange = [this](void* s) { ++editEvents, lastSender = s; };
    // Shown at once, because the tests click at item rectangles and grab the viewport.
    edit.set_Visible(true);
  }
  TMapObjects& AddLayer(const char* name, bool visible = true) {
    // AddLayer gives the new layer's index, which GetLayer turns into the object. Text 1 is the
    // name shown in the list and text 0 is the ID. The returned reference is good only while the
    // page keeps the layer.
    TMapObjects& l = *page->GetLayer(page->AddLayer());
    l.LayerValues().SetValue(1, name);
    l.Visible = visible ? 1 : 0;
    return l;
  }
  TMapComms& AddLevel(const char* name) {
    TMapCommLevels& levels = *page->CommLevels();
    TMapComms& l = *levels.GetItem(levels.Add());
    l.LevelValues().SetValue(1, name);
    return l;
  }
  std::string LayerName(int i) const { return page->GetLayer(i)->LayerValues().GetValue(1); }
  std::vector<std::string> LayerNames() const {
    std::vector<std::string> out;
    for (int i = 0; i < page->GetLayerCount(); ++i) out.push_back(LayerName(i));
    return out;
  }
  void Click(QListWidget* list, int row) {
    // An item view takes its mouse input on the viewport, and visualItemRect is in viewport
    // coordinates, so no mapping is needed.
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(list->item(row)).center());
  }
  // A plain click goes first, so the row is already selected when the double click arrives, as it
  // would be with a real mouse.
  void DoubleClick(QListWidget* list, int row) {
    const QPoint at = list->visualItemRect(list->item(row)).center();
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, at);
    QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, at);
  }
  void Select(QListWidget* list, int row) { list->setCurrentRow(row); }
};

TEST(LayersEdit, RowsAreTwentyHighAndOnlyVisibleLayersCarryTheEye) {
  World w;
  w.AddLayer("first", true);
  w.AddLayer("second", false);
  w.edit.set_MapPage(w.page.get());
  QListWidget* list = w.edit.LayerList();
  ASSERT_EQ(list->count(), 2);
  EXPECT_EQ(list->item(0)->text(), "first");
  QCoreApplication::processEvents();  // the list lays its items out late
  // RGB32 pixels read back with alpha 0xFF, which lets them be compared directly with kRed.
  const QImage shot = list->viewport()->grab().toImage().convertToFormat(QImage::Format_RGB32);
  for (int row = 0; row < 2; ++row) {
    const QRect r = list->visualItemRect(list->item(row));
    EXPECT_EQ(r.height(), TMapLayersEdit::kRowHeight) << row;
    // Three pixels in and ten down is the left edge of the eye box at mid-row. Comparing with row
    // == 0 proves both that the mark is there for the visible layer and that it is absent for the
    // hidden one.
    EXPECT_EQ(shot.pixel(r.left() + 3, r.top() + 10) == kRed, row == 0) << "eye on row " << row;
  }
}

TEST(LayersEdit, RowPainterGeometry) {
  QImage img(200, 20, QImage::Format_RGB32);
  img.fill(Qt::black);
  gdi::DC dc = gdi::CreateRasterDC(img);
  // 0x00FF00 is green in both the GDI and the Qt byte order, so the expected pixels need no
  // swapping.
  DrawEditorRow(dc, gdi::RECT{0, 0, 200, 20}, "", true, 0x00FF00, 0);
  EXPECT_EQ(img.pixel(3, 10), kRed) << "left edge of the eye box";
  EXPECT_EQ(img.pixel(17, 10), kRed) << "right edge of the eye box";
  EXPECT_EQ(img.pixel(10, 3), kRed) << "top edge";
  EXPECT_EQ(img.pixel(7, 14), 0xFF00FF00u) << "box filled with the row's brush";
  EXPECT_EQ(img.pixel(100, 10), 0xFF00FF00u) << "row filled";
  // Clears the first drawing, so that its red box cannot be mistaken for part of the second.
  img.fill(Qt::black);
  DrawEditorRow(dc, gdi::RECT{0, 0, 200, 20}, "", false, 0x00FF00, 0);
  EXPECT_EQ(img.pixel(3, 10), 0xFF00FF00u) << "hidden: no eye";
}

TEST(LayersEdit, DoubleClickTogglesVisibilityAndRaisesOnceAlsoWhenReadOnly) {
  // Read-only takes away the popups but not the visibility toggle, so both modes must give the
  // same result.
  for (bool readOnly : {false, true}) {
    World w;
    w.edit.set_ReadOnly(readOnly);
    w.AddLayer("first", true);
    w.AddLayer("second", false);
    w.edit.set_MapPage(w.page.get());
    w.DoubleClick(w.edit.LayerList(), 1);
    EXPECT_EQ(w.page->GetLayer(1)->Visible, 1) << readOnly;
    // The helper sends a click and then a double click, yet the layer is toggled and reported just
    // once.
    EXPECT_EQ(w.mapEvents, 1) << readOnly;
    EXPECT_EQ(w.lastSender, w.edit.LayerList()) << readOnly;
  }
}

TEST(LayersEdit, ClickMakesTheCurrentLayerAndTabChangesRaiseEditChange) {
  World w;
  w.AddLayer("a");
  w.AddLayer("b");
  w.edit.set_MapPage(w.page.get());
  w.Click(w.edit.LayerList(), 1);
  EXPECT_EQ(w.page->CurrentLayer, 1);
  EXPECT_EQ(w.editEvents, 1);
  // A change of the current layer is reported in the name of the tab control, not of the list that
  // was clicked.
  EXPECT_EQ(w.lastSender, w.edit.Tabs());
  w.edit.Tabs()->setCurrentIndex(1);
  EXPECT_EQ(w.editEvents, 2);
}

TEST(LayersEdit, ArrowKeysAndRightClicksChooseTheCurrentLayerAndLevel) {
  World w;
  w.AddLayer("a");
  w.AddLayer("b");
  w.AddLayer("c");
  w.AddLevel("one");
  w.AddLevel("two");
  w.edit.set_MapPage(w.page.get());
  QListWidget* layers = w.edit.LayerList();
  layers->setFocus();
  w.Click(layers, 0);
  ASSERT_EQ(w.editEvents, 1);
  QTest::keyClick(layers, Qt::Key_Down);
  EXPECT_EQ(w.page->CurrentLayer, 1);
  EXPECT_EQ(w.editEvents, 2);
  EXPECT_EQ(w.lastSender, w.edit.Tabs());
  QTest::keyClick(layers, Qt::Key_Left);  // moves nothing, raises nothing
  EXPECT_EQ(w.editEvents, 2);
  QTest::mouseClick(layers->viewport(), Qt::RightButton, {}, layers->visualItemRect(layers->item(2)).center());
  EXPECT_EQ(w.page->CurrentLayer, 2);
  EXPECT_EQ(w.editEvents, 3);

  // Switching tabs counts as an edit change too, which takes the counter from 3 to 4 before any
  // level is touched.
  w.edit.Tabs()->setCurrentIndex(1);
  ASSERT_EQ(w.editEvents, 4);
  QListWidget* levels = w.edit.LevelList();
  // A right click chooses the row as a left click does, so a popup command acts on the row under
  // the mouse.
  QTest::mouseClick(levels->viewport(), Qt::RightButton, {}, levels->visualItemRect(levels->item(1)).center());
  EXPECT_EQ(w.edit.CurrentLevel(), 1);
  EXPECT_EQ(w.editEvents, 5);
  QTest::keyClick(levels, Qt::Key_Up);
  EXPECT_EQ(w.edit.CurrentLevel(), 0);
  EXPECT_EQ(w.editEvents, 6);
  EXPECT_EQ(w.page->CurrentLayer, 2) << "the layer stays";
}

TEST(LayersEdit, ARefreshRaisesNoEvent) {
  World w;
  w.AddLayer("a");
  w.AddLayer("b");
  w.AddLevel("one");
  // Set before the page is given, so the refresh has to move the list to row 1. That selection
  // made by code must not be reported as a user's choice.
  w.page->CurrentLayer = 1;
  w.edit.set_MapPage(w.page.get());
  w.edit.set_MapPage(nullptr);
  w.edit.set_MapPage(w.page.get());
  EXPECT_EQ(w.mapEvents + w.commsEvents + w.editEvents, 0);
}

TEST(LayersEdit, DoubleClickWithNoRowSelectedDoesNothing) {
  World w;
  w.AddLayer("a", false);
  w.edit.set_MapPage(w.page.get());
  // The single row is 20 pixels high, so y = 150 lies below it and hits no item. The fixture's
  // helper is not used because it aims at a row.
  QTest::mouseDClick(w.edit.LayerList()->viewport(), Qt::LeftButton, {}, QPoint(5, 150));
  EXPECT_EQ(w.page->GetLayer(0)->Visible, 0);
  EXPECT_EQ(w.mapEvents, 0);
}

TEST(LayersEdit, RefreshSelectsTheCurrentLayerAndNullEmptiesBothLists) {
  World w;
  w.AddLayer("a");
  w.AddLayer("b");
  w.AddLevel("net");
  w.page->CurrentLayer = 1;
  w.edit.set_MapPage(w.page.get());
  EXPECT_EQ(w.edit.LayerList()->currentRow(), 1);
  EXPECT_EQ(w.edit.LevelList()->count(), 1);
  w.edit.set_MapPage(nullptr);
  EXPECT_EQ(w.edit.LayerList()->count(), 0);
  EXPECT_EQ(w.edit.LevelList()->count(), 0);
  EXPECT_EQ(w.edit.MapPage(), nullptr);
}

TEST(LayersEdit, NewLayerInsertsAfterTheSelectionWithDefaultTexts) {
  World w;
  for (const char* n : {"a", "b", "c"}) w.AddLayer(n);
  w.edit.set_MapPage(w.page.get());
  w.Select(w.edit.LayerList(), 1);
  // Menu entries are reached by position throughout: 0 new, 1 delete, 2 properties, 3 up, 4 down.
  // Reordering the menu breaks these tests.
  w.edit.LayerMenu()->actions()[0]->trigger();
  ASSERT_EQ(w.page->GetLayerCount(), 4);
  // The selection is row 1, so the new layer goes in at 1 + 1 = 2 and "c" moves to 3. The default
  // name uses the new count: three layers plus one gives "Layer4".
  EXPECT_EQ(w.LayerNames(), (std::vector<std::string>{"a", "b", "Layer4", "c"}));
  EXPECT_EQ(w.page->GetLayer(2)->LayerValues().GetValue(0), "ID_NEW_LAYER");
  EXPECT_EQ(w.page->CurrentLayer, 2);
  EXPECT_EQ(w.edit.LayerList()->currentRow(), 2);
  ASSERT_EQ(w.dialogs.Calls().size(), 1u);
  EXPECT_EQ(w.dialogs.Calls()[0].caption, Cp1251("Параметры нового слоя"));
  EXPECT_EQ(w.dialogs.Calls()[0].name, "Layer4");
  EXPECT_EQ(w.mapEvents + w.commsEvents, 0) << "no event";
}

TEST(LayersEdit, NewLayerTakesWhatTheDialogLeavesCutTo255Bytes) {
  World w;
  w.edit.set_MapPage(w.page.get());
  // Sets the texts the recorder will hand back. The name is 300 bytes long so that the cut at 255
  // shows.
  w.dialogs.Type("KEY", std::string(300, 'n'));
  w.edit.NewLayer();
  ASSERT_EQ(w.page->GetLayerCount(), 1) << "nothing selected: index 0";
  EXPECT_EQ(w.page->GetLayer(0)->LayerValues().GetValue(0), "KEY");
  EXPECT_EQ(w.LayerName(0), std::string(255, 'n'));
}

TEST(LayersEdit, PropertiesWritesTheDialogTextsBack) {
  World w;
  w.AddLayer("a");
  w.edit.set_MapPage(w.page.get());
  w.Select(w.edit.LayerList(), 0);
  w.dialogs.Type("K", "renamed");
  w.edit.LayerMenu()->actions()[2]->trigger();
  EXPECT_EQ(w.LayerName(0), "renamed");
  EXPECT_EQ(w.edit.LayerList()->item(0)->text(), "renamed");
  // The recorder keeps the texts the dialog was opened with, not the ones it returned.
  EXPECT_EQ(w.dialogs.Calls()[0].name, "a") << "the dialog starts from the old texts";
}

TEST(LayersEdit, DeletingTheOnlyLayerIsRefusedWithTheWarning) {
  World w;
  w.AddLayer("only");
  w.edit.set_MapPage(w.page.get());
  w.Select(w.edit.LayerList(), 0);
  w.edit.DeleteLayer();
  EXPECT_EQ(w.page->GetLayerCount(), 1);
  ASSERT_EQ(w.dialogs.Calls().size(), 1u);
  const auto& c = w.dialogs.Calls()[0];
  EXPECT_EQ(c.title, Cp1251("Удаление слоя"));
  EXPECT_EQ(c.text, Cp1251("Невозможно удалить единственный слой!"));
  EXPECT_EQ(c.first, "OK");
  EXPECT_EQ(c.icon, ui::QuestionIcon::Warning);
  // A refused delete changes nothing, so it raises nothing.
  EXPECT_EQ(w.mapEvents, 0);
}

TEST(LayersEdit, DeletingALayerAsksOnlyWhenItHoldsObjects) {
  // Each case gives whether the layer holds objects, the answer prepared, whether a question is
  // expected, and whether the layer goes. In the first case the answer is no, yet the layer is
  // deleted, which proves that an empty layer is removed without asking.
  struct Case {
    bool objects;
    bool answer;
    bool asked;
    bool deleted;
  } cases[] = {{false, false, false, true}, {true, false, true, false}, {true, true, true, true}};
  for (const Case& c : cases) {
    World w;
    w.AddLayer("a");
    TMapObjects& b = w.AddLayer("b");
    if (c.objects) AddSquare(b, 0, 0, 10);
    w.page->CurrentLayer = 1;
    w.edit.set_MapPage(w.page.get());
    w.dialogs.AnswerFirst(c.answer);
    w.edit.LayerMenu()->actions()[1]->trigger();
    EXPECT_EQ(w.dialogs.Calls().size(), c.asked ? 1u : 0u) << c.objects << c.answer;
    if (c.asked) {
      EXPECT_EQ(w.dialogs.Calls()[0].text, Cp1251("Удаляется слой, содержащий объекты! Продолжить?"));
    }
    EXPECT_EQ(w.page->GetLayerCount(), c.deleted ? 1 : 2);
    EXPECT_EQ(w.mapEvents, c.deleted ? 1 : 0);
    if (c.deleted) {
      // The deleted layer was the last and the current one, so the current index drops from 1 to 0
      // and stays within the list.
      EXPECT_EQ(w.page->CurrentLayer, 0);
      // Here the sender is the menu action that was triggered, unlike the double click, which
      // names the list.
      EXPECT_EQ(w.lastSender, w.edit.LayerMenu()->actions()[1]);
    }
  }
}

TEST(LayersEdit, CommandsOnTheSelectionDoNothingWithoutOne) {
  World w;
  w.AddLayer("a");
  w.AddLayer("b");
  w.edit.set_MapPage(w.page.get());
  // Clears the selection explicitly, since the refresh may have put it on a row.
  w.Select(w.edit.LayerList(), -1);
  // Entry 0 is left out because a new layer needs no selection.
  for (int i : {1, 2, 3, 4}) w.edit.LayerMenu()->actions()[i]->trigger();
  EXPECT_EQ(w.LayerNames(), (std::vector<std::string>{"a", "b"}));
  EXPECT_TRUE(w.dialogs.Calls().empty());
  EXPECT_EQ(w.mapEvents, 0);
}

TEST(LayersEdit, UpAndDownMoveAlongTheListAndStopAtTheEnds) {
  // Up raises the layer's index by one and down lowers it. From row 0, up turns a, b, c into b, a,
  // c and the moved layer stays current at 1. From row 2 there is no higher index, so the order
  // and the current layer stay as they were.
  struct Case {
    int action;  // 3 up, 4 down
    int row;
    std::vector<std::string> order;
    int current;
  } cases[] = {{3, 0, {"b", "a", "c"}, 1},
               {3, 2, {"a", "b", "c"}, 2},
               {4, 2, {"a", "c", "b"}, 1},
               {4, 0, {"a", "b", "c"}, 0}};
  for (const Case& c : cases) {
    World w;
    for (const char* n : {"a", "b", "c"}) w.AddLayer(n);
    w.edit.set_MapPage(w.page.get());
    w.Select(w.edit.LayerList(), c.row);
    w.edit.LayerMenu()->actions()[c.action]->trigger();
    EXPECT_EQ(w.LayerNames(), c.order) << c.action << " " << c.row;
    EXPECT_EQ(w.page->CurrentLayer, c.current);
    EXPECT_EQ(w.edit.LayerList()->currentRow(), c.current) << "refreshed";
    EXPECT_EQ(w.mapEvents, 1) << "raised also when nothing moved";
  }
}

// Follows one page through its levels: "net" is joined by a second level, then hidden, then both
// are deleted. The event counter runs on through the whole test, so its steps depend on their
// order.
TEST(LayersEdit, LevelsNewDoubleClickAndDeleteDownToNone) {
  World w;
  w.AddLayer("a");
  w.AddLevel("net");
  w.edit.set_MapPage(w.page.get());
  QListWidget* list = w.edit.LevelList();
  w.Select(list, 0);
  w.edit.LevelMenu()->actions()[0]->trigger();
  TMapCommLevels& levels = *w.page->CommLevels();
  ASSERT_EQ(levels.GetCount(), 2);
  EXPECT_EQ(levels.GetItem(1)->LevelValues().GetValue(0), "ID_NEW_LEVEL");
  // Built like the layer default: one level plus the new one gives "Level2".
  EXPECT_EQ(levels.GetItem(1)->LevelValues().GetValue(1), "Level2");
  EXPECT_EQ(w.edit.CurrentLevel(), 1);
  EXPECT_EQ(list->currentRow(), 1);
  EXPECT_EQ(w.dialogs.Calls()[0].caption, Cp1251("Параметры нового уровня"));

  // Brings the level list to the front, so that the mouse events below land on a visible row.
  w.edit.Tabs()->setCurrentIndex(1);
  w.DoubleClick(list, 0);
  EXPECT_EQ(levels.GetItem(0)->Visible, 0);
  EXPECT_EQ(w.commsEvents, 1);
  EXPECT_EQ(w.lastSender, list);

  // A level with a line asks first.
  AddLine(*levels.GetItem(0), {{0, 0}, {10, 0}});
  w.Select(list, 0);
  w.dialogs.AnswerFirst(true);
  w.edit.DeleteLevel();
  EXPECT_EQ(w.dialogs.Calls().back().title, Cp1251("Удаление уровня коммуникаций"));
  ASSERT_EQ(levels.GetCount(), 1);
  // The remaining level has moved down to index 0 and becomes the current one.
  EXPECT_EQ(w.edit.CurrentLevel(), 0);
  w.Select(list, 0);
  w.edit.DeleteLevel();
  EXPECT_EQ(levels.GetCount(), 0) << "a page may be left without levels";
  EXPECT_EQ(w.edit.CurrentLevel(), -1);
  // One event for the double click and one for each of the two deletions; adding the level raised
  // none.
  EXPECT_EQ(w.commsEvents, 3);
  w.edit.DeleteLevel();  // nothing left: nothing happens
  EXPECT_EQ(w.commsEvents, 3);
}

TEST(LayersEdit, ReadOnlyListsHaveNoPopup) {
  World w;
  EXPECT_EQ(w.edit.PopupOf(w.edit.LayerList()), w.edit.LayerMenu());
  EXPECT_EQ(w.edit.PopupOf(w.edit.LevelList()), w.edit.LevelMenu());
  w.edit.set_ReadOnly(true);
  EXPECT_EQ(w.edit.PopupOf(w.edit.LayerList()), nullptr);
  EXPECT_EQ(w.edit.PopupOf(w.edit.LevelList()), nullptr);
  // Emits the signal a right click would cause, to show that the menu stays closed even when the
  // request gets through.
  emit w.edit.LayerList()->customContextMenuRequested(QPoint(5, 5));
  EXPECT_FALSE(w.edit.LayerMenu()->isVisible());
}

TEST(LayersEdit, APageThatGoesAwayIsNeverReached) {
  World w;
  w.AddLayer("a");
  w.edit.set_MapPage(w.page.get());
  w.Select(w.edit.LayerList(), 0);
  // The editor is not told beforehand: no null page is set, so MapPage() has to turn null by
  // itself. The commands after it must then neither touch the freed page nor open a dialog.
  w.page.reset();
  EXPECT_EQ(w.edit.MapPage(), nullptr);
  w.edit.NewLayer();
  w.edit.DeleteLayer();
  w.edit.LayerUp();
  w.DoubleClick(w.edit.LayerList(), 0);
  EXPECT_EQ(w.mapEvents, 0);
  EXPECT_TRUE(w.dialogs.Calls().empty());
}

TEST(LayersEdit, PositionMovesWithoutResizing) {
  World w;
  w.edit.SetPosition(120, 80);
  EXPECT_EQ(w.edit.Window()->pos(), QPoint(120, 80));
  EXPECT_EQ(w.edit.Window()->size(), QSize(200, 300));
  EXPECT_EQ(w.edit.Window()->windowTitle(), QString::fromUtf8("Слои"));
  // Only this one bit is tested, since a window carries other flags as well.
  EXPECT_TRUE(w.edit.Window()->windowFlags() & Qt::WindowStaysOnTopHint);
}

TEST(EditorWindows, SharedEditorIsTheModelsHookAndFollowsTheLastControl) {
  TEditorWindows windows;
  // Constructing the window set installs its layers editor as the one the model refreshes. The
  // inspectors' own editors do not do this.
  EXPECT_EQ(LayersEditor(), &windows.LayersEdit());
  EXPECT_TRUE(windows.LayersEdit().get_ReadOnly());
  TMapDocument doc;
  TMapPage page(&doc);
  page.AddLayer();
  windows.LayersEdit().set_MapPage(&page);
  // Only the page is changed here. The second row can appear only because the model calls the
  // hooked editor.
  page.InsertLayer(0);
  EXPECT_EQ(windows.LayersEdit().LayerList()->count(), 2) << "the model refreshed it";

  TTovVelmora first, second;  // each attaches to its own set; attach these by hand
  windows.Attach(&first);
  windows.Attach(&second);
  EXPECT_EQ(windows.Target(), &second);
  // The first control is no longer the target, so detaching it must leave the handlers alone. Only
  // detaching the current target clears them.
  windows.Detach(&first);
  EXPECT_TRUE(windows.LayersEdit().OnMapVisibleChange) << "they point at the second";
  windows.Detach(&second);
  EXPECT_FALSE(windows.LayersEdit().OnMapVisibleChange);
  EXPECT_FALSE(windows.LayersEdit().OnCommsVisibleChange);
  EXPECT_FALSE(windows.Find().OnFocus);
}

TEST(EditorWindows, TheSharedWindowsEventsReachTheAttachedControl) {
  TEditorWindows windows;
  TTovVelmora map;
  windows.Attach(&map);
  map.resize(400, 300);
  map.show();
  // Uses up the paints caused by showing the window, so that the counter below starts from a quiet
  // map.
  QCoreApplication::processEvents();
  int paints = 0;
  new TEventHook(&map, [&](QObject*, QEvent* e) {  // owned by the map
    if (e->type() == QEvent::Paint) ++paints;
    // Returning false lets the event go on to the map, so counting does not stop the painting.
    return false;
  });
  // The find window's choice centres the map on it.
  ASSERT_TRUE(windows.Find().OnFocus);
  windows.Find().OnFocus(nullptr, 5000, 5000);
  TMapPage* page = map.Document().Pages().GetCurrentPage();
  // The offset is the point less half the view: 5000 - 400 / 2 = 4800 across and 5000 - 300 / 2 =
  // 4850 down.
  EXPECT_EQ(page->OffsetX(), 4800);
  EXPECT_EQ(page->OffsetY(), 4850);
  // Paint events are delivered by the event loop. Running it after each step ties each paint to
  // the event that caused it, where several requests in one go could merge into a single paint.
  QCoreApplication::processEvents();
  EXPECT_EQ(paints, 1);
  // Both visibility events of the layers editor repaint it.
  windows.LayersEdit().OnMapVisibleChange(nullptr);
  QCoreApplication::processEvents();
  EXPECT_EQ(paints, 2);
  windows.LayersEdit().OnCommsVisibleChange(nullptr);
  QCoreApplication::processEvents();
  EXPECT_EQ(paints, 3);
  // The map was declared after the windows and is destroyed before them, so it is detached while
  // it still exists.
  windows.Detach(&map);
}

TEST(EditorWindows, AStateChosenInTheSelectorRepaintsTheMapThatOpenedIt) {
  TEditorWindows windows;
  TTovVelmora map;
  map.resize(400, 300);
  map.show();
  QCoreApplication::processEvents();
  int paints = 0;
  new TEventHook(&map, [&](QObject*, QEvent* e) {  // owned by the map
    if (e->type() == QEvent::Paint) ++paints;
    return false;
  });
  CommWorld world;
  TMapComm* line = AddLine(world.EnsureLevel(0), {{0, 0}, {50, 0}});
  // States are saved before the selector opens, so that it has something to choose from.
  line->States().Save(true);
  line->States().Save(true);
  windows.ShowStateSelector(&map, line, 10, 10);
  ASSERT_TRUE(windows.StateSelector().get_Visible());
  // Calls the cell handler directly, without a mouse. One choice must both repaint the map that
  // was passed in and close the selector.
  windows.StateSelector().CellClicked(1, 0);
  QCoreApplication::processEvents();
  EXPECT_EQ(paints, 1);
  EXPECT_FALSE(windows.StateSelector().get_Visible());
}

TEST(EditorWindows, TheHookGoesWithTheWindows) {
  { TEditorWindows windows; }
  // The set's destructor has to take the hook back, or the model would call an editor that no
  // longer exists.
  EXPECT_EQ(LayersEditor(), nullptr);
  TMapDocument doc;
  TMapPage page(&doc);
  page.InsertLayer(0);  // nothing to refresh
}

TEST(QtDialogs, ParamDialogReturnsWhatWasTypedAndQuestionsTellTheFirstButton) {
  // The service is global to the process, so the previous one is kept and put back at the end for
  // the tests that follow.
  auto previous = ui::InstallQtDialogService();
  // The dialog call blocks until the dialog closes, so the timer is armed first. It fires inside
  // the dialog's own event loop, the only place where the test can still type and click.
  QTimer::singleShot(0, [] {
    auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->size(), QSize(300, 120));
    const auto edits = dialog->findChildren<QLineEdit*>();
    ASSERT_EQ(edits.size(), 2);
    EXPECT_EQ(edits[0]->text(), "ID");
    edits[1]->setText(QString::fromUtf8("Дороги"));
    dialog->findChild<QPushButton*>()->click();
  });
  std::string id = "ID", name = "old";
  ui::ParamDialog(Cp1251("Параметры нового слоя"), id, name);
  EXPECT_EQ(id, "ID");
  // The text typed in Qt's Unicode comes back as CP1251 bytes, the encoding the model's strings
  // use.
  EXPECT_EQ(name, Cp1251("Дороги"));

  // The first button must give true and the second false.
  for (int button : {0, 1}) {
    // The index is captured by value, because the lambda runs later, from within the question's
    // event loop.
    QTimer::singleShot(0, [button] {
      auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
      ASSERT_NE(box, nullptr);
      box->buttons()[button]->click();
    });
    EXPECT_EQ(ui::Question("t", "x", Cp1251("Да"), Cp1251("Нет"), ui::QuestionIcon::Question), button == 0);
  }
  ui::SetDialogService(std::move(previous));
}

// ---- the owner-draw menu painter

TEST(MenuPainter, AcceleratorMarksGo) {
  // A doubled mark stands for one literal ampersand and a single mark is dropped, read from the
  // left. In "&&&x" the first two give "&", the third goes, and "&x" remains. A mark at the very
  // end is dropped as well.
  const std::pair<std::string, std::string> cases[] = {
      {"&File", "File"}, {"a&&b", "a&b"}, {"&&&x", "&x"}, {"x&", "x"}, {"&", ""}, {"plain", "plain"}, {"&a&b", "ab"}};
  for (const auto& [in, out] : cases) EXPECT_EQ(StripAccelerators(in), out) << in;
}

TEST(MenuPainter, MeasurerWidensByTheBand) {
  int w = 100, h = 18;
  // Both sizes are changed in place: the width grows by 20 for the band and the height is left
  // alone.
  MenuMeasureItem(w, h);
  EXPECT_EQ(w, 120);
  EXPECT_EQ(h, 18);
}

// Paints one item on a grey ground, so that untouched pixels differ from the white and the band.
// In the looks passed here, the fields after the caption and shortcut are enabled, checked and
// radio, in that order.
QImage PaintItem(const TMenuItemLook& look, bool selected) {
  QImage img(200, 20, QImage::Format_RGB32);
  img.fill(Qt::gray);
  gdi::DC dc = gdi::CreateRasterDC(img);
  MenuDrawItem(look, dc, gdi::RECT{0, 0, 200, 20}, selected);
  return img;
}

TEST(MenuPainter, TheStyleSizesItemsWithTheMeasurer) {
  TOwnerDrawMenuStyle style;
  // Serves as the yardstick. The platform style adds margins of its own, so only the difference of
  // 20 can be tested, not a fixed width.
  QProxyStyle plain;
  QStyleOptionMenuItem option;
  option.menuItemType = QStyleOptionMenuItem::Normal;
  option.text = "Open";
  const QSize base = plain.sizeFromContents(QStyle::CT_MenuItem, &option, QSize(100, 18), nullptr);
  const QSize sized = style.sizeFromContents(QStyle::CT_MenuItem, &option, QSize(100, 18), nullptr);
  EXPECT_EQ(sized.width(), base.width() + 20);
  EXPECT_EQ(sized.height(), base.height());
  // Other elements keep their size.
  EXPECT_EQ(style.sizeFromContents(QStyle::CT_PushButton, &option, QSize(100, 18), nullptr),
            plain.sizeFromContents(QStyle::CT_PushButton, &option, QSize(100, 18), nullptr));
}

TEST(MenuPainter, BandFillAndSelection) {
  constexpr QRgb band = 0xFFE0E0FF;  // 0xFFE0E0 as 0x00BBGGRR
  const QImage plain = PaintItem(TMenuItemLook{"Item", "", true, false, false, {}}, false);
  EXPECT_EQ(plain.pixel(10, 10), band);
  // The last column of the 20-pixel band.
  EXPECT_EQ(plain.pixel(19, 10), band);
  EXPECT_EQ(plain.pixel(150, 10), 0xFFFFFFFFu);
  const QImage selected = PaintItem(TMenuItemLook{"Item", "", true, false, false, {}}, true);
  EXPECT_EQ(selected.pixel(150, 10), 0xFF7070FFu) << "0xFF7070 as 0x00BBGGRR";
  // The selection colour covers only the part to the right of the band.
  EXPECT_EQ(selected.pixel(10, 10), band);
}

TEST(MenuPainter, SeparatorIsAThinLineFrom28ToRightLess5) {
  const QImage img = PaintItem(TMenuItemLook{"-", "", true, false, false, {}}, false);
  EXPECT_EQ(img.pixel(28, 1), 0xFF000000u);
  // The item is 200 wide, so the line ends at 200 - 5 = 195. Column 194 is still black and 196 is
  // not.
  EXPECT_EQ(img.pixel(194, 1), 0xFF000000u);
  EXPECT_NE(img.pixel(196, 1), 0xFF000000u);
  EXPECT_NE(img.pixel(100, 5), 0xFF000000u);
}

TEST(MenuPainter, CheckMarksAndRadioDots) {
  const QImage check = PaintItem(TMenuItemLook{"x", "", true, true, false, {}}, false);
  EXPECT_EQ(check.pixel(5, 10), 0xFF000000u) << "first stroke of the tick";
  // The same checked item with the radio flag set gets a dot in place of the tick.
  const QImage radio = PaintItem(TMenuItemLook{"x", "", true, true, true, {}}, false);
  EXPECT_EQ(radio.pixel(7, 7), 0xFF000000u) << "the dot";
  EXPECT_NE(radio.pixel(5, 12), 0xFF000000u);
}

TEST(MenuPainter, DisabledTextIsGreyAndShortcutsAreRightAligned) {
  // Returns the darkest grey in columns x0 up to but not including x1, over the full height. Which
  // pixels a letter covers depends on the font, so a single pixel could not be relied on; 255
  // means the area is pure white.
  auto darkest = [](const QImage& img, int x0, int x1) {
    int best = 255;
    for (int y = 0; y < img.height(); ++y)
      for (int x = x0; x < x1; ++x) best = std::min(best, qGray(img.pixel(x, y)));
    return best;
  };
  const QImage enabled = PaintItem(TMenuItemLook{"Item", "F5", true, false, false, {}}, false);
  const QImage disabled = PaintItem(TMenuItemLook{"Item", "F5", false, false, false, {}}, false);
  EXPECT_LT(darkest(enabled, 28, 100), 60);
  // 0x9F is 159, so with 20 levels of slack nothing in the disabled caption may be darker than
  // 139.
  EXPECT_GE(darkest(disabled, 28, 100), 0x9F - 20);
  EXPECT_LT(darkest(enabled, 150, 196), 60) << "the shortcut ends 5 pixels from the right";
  // The gap is wholly white, so the shortcut is set against the right edge and does not follow the
  // caption.
  EXPECT_EQ(darkest(enabled, 100, 150), 255);
}

TEST(MenuPainter, TheStyleDrawsQtMenus) {
  // Declared before the menu so that it outlives it, since setStyle does not take ownership.
  TOwnerDrawMenuStyle style;
  QMenu menu;
  menu.setStyle(&style);
  menu.addAction("&One");
  menu.addSeparator();
  menu.addAction("Two");
  menu.show();
  const QImage shot = menu.grab().toImage().convertToFormat(QImage::Format_RGB32);
  const QRect first = menu.actionGeometry(menu.actions()[0]);
  EXPECT_EQ(shot.pixel(10, first.center().y()), 0xFFE0E0FFu) << "the band";
  QMenu plain;
  plain.addAction("&One");
  EXPECT_EQ(menu.sizeHint().width() >= plain.sizeHint().width(), true);
  menu.hide();
}

}  // namespace
