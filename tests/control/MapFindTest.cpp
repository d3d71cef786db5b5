// The find window: the combo boxes a page fills, the search by name or
// caption, placement, and the focus a double click reports.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QGuiApplication>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QTabWidget>
#include <QTest>

#include "control/EditorForm.h"
#include "control/MapFind.h"
#include "model/comms/CommLevels.h"
#include "model/comms/Comms.h"
#include "model/file/Document.h"
#include "model/objects/MapObjects.h"
#include "model/pages/Page.h"

namespace {

// Drives the find window through its own widgets and checks what it lists and what it reports. A
// World holds the document, a page bound to it, the window, and the count and last position of the
// focus reports. Tests build layers and objects, hand the page over with SetPage or Show, let
// Search type the criteria and click the button, and read the rows back with Listed. The page must
// come before the search, because the window looks only in the page it was given and fills its
// combo boxes at that moment.
struct Focus {
  int calls = 0, x = 0, y = 0;
};

// The member order matters: the page takes the document's address, and reverse destruction takes
// the window down before the page it searches.
struct World {
  TMapDocument doc;
  TMapPage page{&doc};
  TMapFind find{nullptr};
  Focus focus;
  World() {
    // The handler captures this, so a World has to stay where it was built. It counts each report
    // but keeps just the last position.
    find.OnFocus = [this](void* sender, int x, int y) {
      EXPECT_EQ(sender, nullptr);
      ++focus.calls, focus.x = x, focus.y = y;
    };
  }
  TMapObjects& Layer(const char* name) {
    TMapObjects& l = *page.GetLayer(page.AddLayer());
    l.LayerValues().SetValueByName("LayerName", Cp1251(name));
    return l;
  }
  // Value 1 is the name and value 2 the caption. The default empty caption leaves the name as the
  // object's one text to match.
  TMapObject* Add(TMapObjects& layer, const char* name, const char* caption = "") {
    TMapObject* o = layer.GetItem(layer.Add(1));
    o->Values().SetValue(1, Cp1251(name));
    o->Values().SetValue(2, Cp1251(caption));
    return o;
  }
  // Goes through a real click on the button, so the signal connection is tested along with the
  // search.
  void Search(const char* utf8) {
    find.Criteria()->setPlainText(QString::fromUtf8(utf8));
    QTest::mouseClick(find.FindButton(), Qt::LeftButton);
  }
  // EngineText turns the screen strings back into engine bytes, so the result can be compared with
  // Cp1251 literals.
  std::vector<std::string> Listed() const {
    std::vector<std::string> out;
    for (int i = 0; i < find.ResultList()->count(); ++i) out.push_back(EngineText(find.ResultList()->item(i)->text()));
    return out;
  }
};

TEST(MapFind, SetPageFillsTheCombosByAttributeName) {
  World w;
  w.Layer("Дома");
  w.Layer("Дороги");
  TMapCommLevels& levels = *w.page.CommLevels();
  levels.GetItem(levels.Add())->LevelValues().SetValueByName("LevelName", Cp1251("Вода"));
  w.find.SetPage(&w.page);
  QComboBox* layers = w.find.LayerCombo();
  // Two layers give three entries: entry 0 stands for all layers, so layer i sits at entry i + 1.
  ASSERT_EQ(layers->count(), 3);
  EXPECT_EQ(layers->itemText(0), QString::fromUtf8("Все слои"));
  EXPECT_EQ(layers->itemText(2), QString::fromUtf8("Дороги"));
  EXPECT_EQ(layers->currentIndex(), 0);
  ASSERT_EQ(w.find.LevelCombo()->count(), 2);
  EXPECT_EQ(w.find.LevelCombo()->itemText(1), QString::fromUtf8("Вода"));
}

TEST(MapFind, UpperCaseCyrillicFindsAnyCase) {
  World w;
  TMapObjects& l = w.Layer("a");
  w.Add(l, "ШКОЛА №1");
  w.Add(l, "школа №2");
  w.Add(l, "Больница");
  w.Add(l, "", "Вечерняя ШкОлА");
  w.find.Show(&w.page, 10, 10);
  // The criteria are upper case while the second and fourth objects hold lower or mixed case, so
  // both sides must be folded, Cyrillic included.
  w.Search("ШКОЛ");
  EXPECT_EQ(w.Listed(), (std::vector<std::string>{Cp1251("ШКОЛА №1"), Cp1251("школа №2"), Cp1251("Вечерняя ШкОлА")}))
      << "an object without a name is listed by its caption";
  EXPECT_EQ(w.find.Tabs()->currentIndex(), 1);
  EXPECT_EQ(w.find.Results().size(), 3u);
}

TEST(MapFind, OneLayerEntrySearchesOnlyThatLayer) {
  World w;
  w.Add(w.Layer("first"), "дом 1");
  w.Add(w.Layer("second"), "дом 2");
  w.find.SetPage(&w.page);
  // Entry 2 is the second layer, as entry 0 means all of them. Both names contain the criteria, so
  // only this choice can drop "дом 1".
  w.find.LayerCombo()->setCurrentIndex(2);
  w.Search("дом");
  EXPECT_EQ(w.Listed(), (std::vector<std::string>{Cp1251("дом 2")}));
}

TEST(MapFind, OnlyTheFirstLineCountsAndEmptyFindsNothing) {
  World w;
  w.Add(w.Layer("a"), "дом");
  w.find.SetPage(&w.page);
  w.find.Tabs()->setCurrentIndex(0);
  // The first line is empty and the match stands on the second. The search still runs, finds
  // nothing and switches to the result tab.
  w.Search("\nдом");
  EXPECT_TRUE(w.Listed().empty());
  EXPECT_EQ(w.find.Tabs()->currentIndex(), 1) << "the empty result tab";
  // Back to tab 0, so that a switch made by the next search would be noticed.
  w.find.Tabs()->setCurrentIndex(0);
  w.Search("");
  EXPECT_EQ(w.find.Tabs()->currentIndex(), 0) << "no lines: nothing happens";
}

TEST(MapFind, ShowPlacesTheWindow) {
  World w;
  const QSize screen = QGuiApplication::primaryScreen()->geometry().size();
  // With both coordinates at -1 the window is centred by integer division: on an 800 by 600 screen
  // a 300 by 270 window lands at 250, 165.
  w.find.Show(&w.page, -1, -1);
  const QSize size = w.find.Window()->size();
  EXPECT_EQ(size, QSize(300, 270));
  EXPECT_EQ(w.find.Window()->pos(), QPoint((screen.width() - size.width()) / 2, (screen.height() - size.height()) / 2));
  // One real coordinate is enough to switch centring off; the remaining -1 is then taken literally
  // as a position.
  w.find.Show(&w.page, 100, -1);
  EXPECT_EQ(w.find.Window()->pos(), QPoint(100, -1));
  EXPECT_EQ(w.find.Window()->size(), size);
  EXPECT_TRUE(w.find.get_Visible());
  EXPECT_EQ(w.find.Tabs()->currentIndex(), 0);
  EXPECT_TRUE(w.find.Criteria()->toPlainText().isEmpty());
  EXPECT_EQ(w.find.Window()->minimumSize(), QSize(300, 270));
}

TEST(MapFind, DoubleClickReportsTheCaptionPlace) {
  World w;
  TMapObject* o = w.Add(w.Layer("a"), "дом");
  // The reported place is the object's position plus its caption offset: 100 + 5 = 105 and 200 - 7
  // = 193.
  o->X = 100, o->Y = 200, o->CaptionX = 5, o->CaptionY = -7;
  w.find.Show(&w.page, 0, 0);
  w.Search("дом");
  QListWidget* list = w.find.ResultList();
  // Without a current row FocusSelected must return without raising the event.
  list->setCurrentRow(-1);
  w.find.FocusSelected();
  EXPECT_EQ(w.focus.calls, 0) << "nothing selected";
  const QPoint at = list->visualItemRect(list->item(0)).center();
  // A double click follows a single one, as from a real mouse. The final count of 1 shows that the
  // single click reports nothing. Events go to the viewport because visualItemRect is relative to
  // it.
  QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, at);
  QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, at);
  EXPECT_EQ(w.focus.calls, 1);
  EXPECT_EQ(w.focus.x, 105);
  EXPECT_EQ(w.focus.y, 193);
}

TEST(MapFind, AResultWhoseObjectIsGoneRaisesNothing) {
  World w;
  TMapObjects& l = w.Layer("a");
  w.Add(l, "дом");
  w.find.SetPage(&w.page);
  w.Search("дом");
  // The object goes after the search, so the list still has its row. Neither FocusSelected nor
  // Results may reach through to the deleted object.
  l.Delete(0);
  w.find.ResultList()->setCurrentRow(0);
  w.find.FocusSelected();
  EXPECT_EQ(w.focus.calls, 0);
  EXPECT_TRUE(w.find.Results().empty());
}

TEST(MapFind, FarCaptionOffsetsStopAtTheEdge) {
  World w;
  TMapObject* o = w.Add(w.Layer("a"), "дом");
  // Both sums leave the 32-bit range, one at each end. They must stop at the limit, since a
  // wrapped sum would send the focus to the opposite side of the map.
  o->X = INT32_MAX, o->CaptionX = 10, o->Y = INT32_MIN, o->CaptionY = -10;
  w.find.SetPage(&w.page);
  w.Search("дом");
  w.find.ResultList()->setCurrentRow(0);
  w.find.FocusSelected();
  EXPECT_EQ(w.focus.x, INT32_MAX);
  EXPECT_EQ(w.focus.y, INT32_MIN);
}

TEST(MapFind, SetPageNullEmptiesTheResultsAndSearchesNothing) {
  World w;
  w.Add(w.Layer("a"), "дом");
  w.find.SetPage(&w.page);
  w.Search("дом");
  // Dropping the page has to empty the list too, because its rows refer to objects of that page.
  // The same search repeated afterwards has nothing to look in.
  w.find.SetPage(nullptr);
  EXPECT_EQ(w.find.ResultList()->count(), 0);
  w.Search("дом");
  EXPECT_EQ(w.find.ResultList()->count(), 0);
}

}  // namespace
