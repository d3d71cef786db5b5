/*
 * Opens the bundled sample document in the script host and drives it through menu items, mouse
 * clicks and evaluated scripts. Outcomes are read from the recorded message boxes, the window's
 * flags, the model and the live form widgets. Sample starts the document before each test;
 * SampleForms registers a blob store ahead of that start, so the document's scripts find it.
 * Expected texts and indexes follow the sample's own content and the order of its menus and
 * layers, so a change to the sample has to be matched here.
 */
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QCheckBox>
#include <QImage>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QTest>
#include <QTextBrowser>
#include <QTextCursor>
#include <QTextDocument>

#include "model/comms/Comm.h"
#include "model/comms/CommLevels.h"
#include "model/comms/CommNode.h"
#include "model/comms/Comms.h"
#include "model/script/Form.h"
#include "model/script/Forms.h"
#include "tests/viewer_script/SampleKit.h"
#include "viewer/blobs/ViewerStore.h"
#include "viewer/blobs/store/BlobStore.h"
#include "viewer/designed/LiveForm.h"

using namespace hostkit;

namespace {

// The bundled sample opened as the viewer opens it.
struct Sample : SampleHost {
  void SetUp() override { Start(testenv::samplePath()); }
};

TEST_F(Sample, MainShowsThePanelsAndTheMenuIsBuilt) {
  EXPECT_TRUE(Shown().empty());
  EXPECT_TRUE(window.navigator);
  EXPECT_TRUE(window.scaleBar);
  QMenuBar* bar = host.MainMenu();
  ASSERT_EQ(window.main.menuBar(), bar);
  // Asserted, not just expected, because the lines below index into the actions.
  ASSERT_EQ(bar->actions().size(), 4);
  EXPECT_EQ(bar->actions()[0]->text(), QString::fromUtf8("&Карта"));
  EXPECT_EQ(bar->actions()[1]->menu()->actions().size(), 2);
}

TEST_F(Sample, FindingABuildingMovesTheViewToIt) {
  Item(0, 0)->trigger();
  ASSERT_EQ(Shown().size(), 1u);
  // rfind with position 0 can match only at the very start, so this is a prefix test that leaves
  // the text after the colon open.
  EXPECT_EQ(Shown()[0].rfind(T("Школа №1: "), 0), 0u);
}

TEST_F(Sample, SwitchingFeederTwoOffAndOnPropagatesSupply) {
  ExpectFeederTwoSwitches();
}

TEST_F(Sample, AboutShowsAMessage) {
  Item(2, 0)->trigger();
  ASSERT_EQ(Shown().size(), 1u);
  EXPECT_NE(Shown()[0].find(T("Учебная карта")), std::string::npos);
}

TEST_F(Sample, AClickOnABuildingReportsItsAttributes) {
  // Start does not connect the map's events, so without this call the click would reach no script.
  ASSERT_TRUE(host.ConnectMapEvents(window.control.get()));
  window.main.show();
  // The school, found through the object model, then clicked in the view.
  host.Engine()->AddCode("var s = FindBuilding('" + T("Школа №1") + "'); var sx = s.X + 20, sy = s.Y + 20;");
  // At scale 100 one map unit is one pixel, so an offset of (sx - 100, sy - 50) puts the chosen
  // point under pixel (100, 50), where the click lands. The closing 1 gives Eval a value that
  // proves the whole line ran.
  ASSERT_TRUE(host.Engine()->Eval("CurrentPage().SetViewCoord(sx - 100, sy - 50); 1") == Variant::i4(1));
  TMapPage* page = window.view->Document().Pages().GetCurrentPage();
  page->SetScale(100);
  QTest::mouseClick(window.view, Qt::LeftButton, Qt::NoModifier, QPoint(100, 50));
  ASSERT_EQ(Shown().size(), 1u);
  EXPECT_NE(Shown()[0].find(T("Школа №1")), std::string::npos) << Shown()[0];
}

// Scripts against the object model of the loaded document itself.
TEST_F(Sample, JScriptWalksTheRealObjectModel) {
  // An empty expected accepts null or any non-empty text, for values that are not pinned down
  // here.
  struct Case {
    const char* code;  // UTF-8
    const char* expected;
  };
  const Case cases[] = {
      {"Document.Pages.Count", "1"},
      {"CurrentPage().Map.Count", "4"},
      {"CurrentPage().Map.Layer(2).Params.Value(1)", "Здания"},
      {"CurrentPage().Map.Layer(2).MapObject(0).Params.Value(1)", "Администрация"},
      {"var n = 0, m = CurrentPage().Map; for (var i = 0; i < m.Count; i++) n += m.Layer(i).Count; n", ""},
      {"CurrentPage().Communications.Layer(0).Params.Value(1)", "Электросеть 10 кВ"},
      {"FindBuilding('Больница').Params.Value(1)", "Больница"},
      {"var l = CurrentPage().Communications.Layer(0); l.CommObject(1).State.Count", "0"},
      {"Document.Params.Count", ""},
  };
  for (const Case& c : cases) {
    Variant v = host.Engine()->Eval(T(c.code));
    Variant text;
    if (!*c.expected && v.vt() == com::VT_NULL) continue;
    // Numbers and strings alike are converted to text, so a count of 4 compares as "4".
    ASSERT_EQ(v.changeType(com::VT_BSTR, text), com::S_OK) << c.code;
    if (*c.expected) EXPECT_EQ(text::Utf16ToCp1251(text.bstrVal()), T(c.expected)) << c.code;
    else EXPECT_FALSE(text.bstrVal().empty()) << c.code;
  }
  // A failed search must give a script null, which is a different variant from an empty one.
  EXPECT_TRUE(host.Engine()->Eval(T("FindBuilding('Нет такого')")) == Variant::null());
  // A change through the object model reaches the engine object.
  host.Engine()->Eval("CurrentPage().Communications.Layer(0).CommObject(1).Color = 255");
  // Read from the model directly, not through a script, to show that the put changed the line
  // itself and not just its script object.
  TMapPage* page = window.view->Document().Pages().GetCurrentPage();
  EXPECT_EQ(page->CommLevels()->GetItem(0)->GetItem(1)->Color, 255u);
  // Any box shown during the walk, script errors included, fails the test with its text.
  for (const std::string& m : Shown()) ADD_FAILURE() << text::Cp1251ToUtf8(m);
}

// The forms menu opens one form of each kind.
struct SampleForms : Sample {
  void SetUp() override {
    store.Create();
    velmora::SetViewerBlobStore(&store);
    Sample::SetUp();
  }
  // Form windows close while the store is still registered, and the global pointer is cleared
  // before the store member is destroyed with the fixture.
  void TearDown() override {
    host.CloseFormWindows();
    velmora::SetViewerBlobStore(nullptr);
  }
  // Form names are stored in Windows-1251, so the UTF-8 name is converted before the lookup.
  TMapForm& Form(const char* utf8Name) {
    TMapForms& all = *host.ScriptData().forms;
    TMapForm* f = all.GetItem(all.IndexOf(T(utf8Name)));
    EXPECT_TRUE(f) << utf8Name;
    return *f;
  }
  TBlobStore store;  // pictures resolve in the process: no server runs
};

TEST_F(SampleForms, NoteIsATextForm) {
  Item(3, 0)->trigger();
  TMapForm& note = Form("Справка");
  ASSERT_TRUE(forms::GetVisible(note));
  auto* label = forms::LiveWindowOf(note)->window()->findChild<QLabel*>();
  ASSERT_TRUE(label);
  EXPECT_TRUE(label->text().startsWith(QString::fromUtf8("Учебная карта")));
}

TEST_F(SampleForms, BuildingsPageShowsThePictureAndItsLinksShowBuildings) {
  Item(3, 1)->trigger();
  TMapForm& page = Form("Здания");
  ASSERT_TRUE(forms::GetVisible(page));
  auto* browser = forms::LiveWindowOf(page)->window()->findChild<QTextBrowser*>();
  ASSERT_TRUE(browser);
  EXPECT_TRUE(browser->toPlainText().contains(QString::fromUtf8("Дом культуры")));
  // The school drawn into the blob store, 260 x 120 on the map.
  const QString url = QString::fromStdString(BlobUrl(0, 0));
  // Ties the picture to the page: the address loaded below must be one that the form's HTML really
  // contains.
  ASSERT_NE(page.Code.find(url.toStdString()), std::string::npos);
  const QImage picture = browser->document()->resource(QTextDocument::ImageResource, QUrl(url)).value<QImage>();
  // Both edges count, so 260 by 120 units cover 261 by 121 pixels.
  EXPECT_EQ(picture.size(), QSize(261, 121));
  // The first row's link: "Администрация" shown on the map.
  const int at = browser->toPlainText().indexOf(QString::fromUtf8("на карте"));
  ASSERT_GE(at, 0);
  QTextCursor link(browser->document());
  link.setPosition(at + 1);
  QTest::mouseClick(browser->viewport(), Qt::LeftButton, {}, browser->cursorRect(link).center());
  ASSERT_EQ(Shown().size(), 1u);
  EXPECT_EQ(Shown()[0].rfind(T("Администрация: "), 0), 0u) << text::Cp1251ToUtf8(Shown()[0]);
}

TEST_F(SampleForms, SearchFormFindsTheChosenBuildingAndSwitchesThePanels) {
  Item(3, 2)->trigger();
  TMapForm& search = Form("Поиск");
  ASSERT_TRUE(forms::GetVisible(search));
  auto* find = qobject_cast<QAbstractButton*>(forms::ControlByName(search, "Find"));
  auto* panels = qobject_cast<QCheckBox*>(forms::ControlByName(search, "Panels"));
  // qobject_cast gives null for a missing control as well as for one of the wrong class, so this
  // covers both.
  ASSERT_TRUE(find && panels);
  EXPECT_TRUE(panels->isChecked()) << "set from the window's state, running nothing";
  EXPECT_TRUE(Shown().empty());
  find->click();
  ASSERT_EQ(Shown().size(), 1u);
  EXPECT_EQ(Shown()[0].rfind(T("Школа №1: "), 0), 0u);
  // The box starts checked, so one click clears it and its function hides the navigator.
  panels->click();
  EXPECT_FALSE(window.navigator);
  qobject_cast<QAbstractButton*>(forms::ControlByName(search, "Done"))->click();
  EXPECT_FALSE(forms::GetVisible(search));
}

}  // namespace
