// The main window off screen: the sample opened from the command line, the
// blob server's life, the hidden tools, scale box and zoom buttons, pans and
// navigation, the close query with a debugging host, the close warning, a
// close from inside a script call, and the mouse hook.
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QMenu>
#include <QMenuBar>
#include <QMouseEvent>
#include <QPointer>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <memory>

#include "control/MapNavigate.h"
#include "model/script/Forms.h"
#include "model/script/ScriptData.h"
#include "platform/com/ConnectionPoint.h"
#include "platform/com/Runtime.h"
#include "platform/text/Cp1251.h"
#include "tests/support/EventSink.h"
#include "tests/support/MessageRecorder.h"
#include "tests/velmora/ViewerTestKit.h"
#include "viewer/app/InfoBox.h"
#include "viewer/app/Startup.h"
#include "viewer/app/ViewerModule.h"
#include "viewer/auto/VelmoraGuids.h"
#include "viewer/designed/LiveForm.h"
#include "viewer/script/ScriptHost.h"

namespace {

using com::Variant;
using vtest::pageScale;

class Window : public ::testing::Test {
 protected:
  void SetUp() override {
    win = std::make_unique<TMainWin>(vtest::samplePath());
    win->show();
    QApplication::processEvents();
  }
  void TearDown() override { win.reset(); }
  std::unique_ptr<TMainWin> win;
};

TEST_F(Window, OpensTheDocumentOfTheCommandLineWhenFirstShown) {
  EXPECT_EQ(MainWin, win.get());
  EXPECT_EQ(win->centralWidget(), win->MapX.Widget());
  EXPECT_EQ(win->MapX.FileName(), vtest::samplePath());
  EXPECT_GT(pageScale(*win), 0);
  EXPECT_TRUE(win->ScriptHost().Started());
  EXPECT_EQ(win->windowTitle(), QStringLiteral("Tov Velmora"));
  // The sample's Main shows the panels and the scale bar; its first menu is the menu bar.
  EXPECT_TRUE(win->NavigatorVisible());
  EXPECT_TRUE(win->ScaleBarVisible());
  EXPECT_FALSE(win->ToolsBar->isHidden());
  EXPECT_EQ(win->menuWidget(), win->ScriptHost().MainMenu());
  EXPECT_TRUE(win->N1->isEnabled());  // the File menu stays with the window
  // The panels show the opened view's corner before any pan (the sample lies near 20° E).
  int d = 0, m = 0, sec = 0;
  win->MapNavigateX->GetCoord(d, m, sec);
  EXPECT_EQ(d, 20);
}

TEST(WindowStart, AFirstParameterThatIsNoFileOpensNothing) {
  TMainWin w("/no/such/map.vtd");
  w.show();
  QApplication::processEvents();
  EXPECT_EQ(w.MapX.FileName(), "");
  EXPECT_FALSE(w.ScriptHost().Started());
}

TEST_F(Window, FirstShowWorkRunsOnce) {
  // Another document replaces the first; a restore shows the window again.
  win->MapX.SetFileName("");
  win->showMinimized();
  win->hide();
  win->showNormal();
  QApplication::processEvents();
  EXPECT_EQ(win->MapX.FileName(), "");
}

TEST(WindowStart, ToolsAreHiddenAtStartAndTheToolBarFollowsThem) {
  auto win = std::make_unique<TMainWin>();
  win->show();
  QApplication::processEvents();
  EXPECT_TRUE(win->MapNavigateX->isHidden());
  EXPECT_TRUE(win->MapNavigateY->isHidden());
  EXPECT_TRUE(win->ScaleBar->isHidden());
  EXPECT_TRUE(win->ToolsBar->isHidden());
  win->ScaleBar->show();
  EXPECT_FALSE(win->ToolsBar->isHidden());
  win->ScaleBar->hide();
  EXPECT_TRUE(win->ToolsBar->isHidden());
  EXPECT_EQ(win->MapNavigateX->get_NavigatorTyp(), 1);
  EXPECT_EQ(win->MapNavigateY->get_NavigatorTyp(), 2);
  EXPECT_TRUE(win->ScriptHost().PopUpMenu()->actions().isEmpty());
  EXPECT_EQ(win->menuWidget(), win->N1->parentWidget());
  ASSERT_EQ(win->N1->actions().size(), 3);
  EXPECT_TRUE(win->N1->actions()[1]->isSeparator());
}

TEST_F(Window, ScaleBoxHoldsTheScalesWithOneHundredSelected) {
  QStringList items;
  for (int i = 0; i < win->ScaleBox->count(); ++i) items << win->ScaleBox->itemText(i);
  EXPECT_EQ(items, QStringList({"10", "20", "25", "50", "100", "200", "300", "400"}));
  EXPECT_EQ(win->ScaleBox->currentIndex(), 4);
  win->ScaleBox->setCurrentIndex(6);
  win->ScaleBoxSelect();
  EXPECT_EQ(pageScale(*win), 300);
}

struct ZoomCase {
  const char* name;
  int startIndex;
  int button;  // 4: 1:1, 5: out, 6: in
  int index;   // afterwards
  int scale;   // the page's afterwards; 0: unchanged
};

class Zoom : public Window, public ::testing::WithParamInterface<ZoomCase> {};

TEST_P(Zoom, StepsThroughTheBox) {
  const ZoomCase& c = GetParam();
  // A scale the box does not hold shows whether a step changed the page.
  com::invokeByName(vtest::currentPage(*win).get(), u"Scale", com::DISPATCH_PROPERTYPUT, {Variant::i4(77)});
  win->ScaleBox->setCurrentIndex(c.startIndex);
  QToolButton* b = c.button == 4 ? win->SpeedButton4 : c.button == 5 ? win->SpeedButton5 : win->SpeedButton6;
  b->click();
  EXPECT_EQ(win->ScaleBox->currentIndex(), c.index);
  EXPECT_EQ(pageScale(*win), c.scale ? c.scale : 77);
}

INSTANTIATE_TEST_SUITE_P(
    Buttons, Zoom,
    ::testing::Values(ZoomCase{"InAtFourHundred", 7, 6, 7, 0}, ZoomCase{"OutAtTen", 0, 5, 0, 0},
                      ZoomCase{"In", 4, 6, 5, 200}, ZoomCase{"Out", 4, 5, 3, 50},
                      ZoomCase{"OneToOne", 1, 4, 4, 100},
                      // No item selected: the step has nothing to start from.
                      ZoomCase{"InWithoutSelection", -1, 6, -1, 0}, ZoomCase{"OutWithoutSelection", -1, 5, -1, 0}),
    [](const ::testing::TestParamInfo<ZoomCase>& i) { return std::string(i.param.name); });

TEST_F(Window, PansUpdateTheHiddenPanelsAndThePanelsMoveTheView) {
  com::ComPtr<com::IDispatch> page = vtest::currentPage(*win);
  ASSERT_TRUE(page);
  Variant x, y, r;
  com::invokeByName(page.get(), u"GetViewCoord", com::DISPATCH_METHOD, {Variant::byRef(&x), Variant::byRef(&y)}, &r);
  const int32_t x0 = x.i4Val() + 5000, y0 = y.i4Val() + 5000;
  com::invokeByName(page.get(), u"SetViewCoord", com::DISPATCH_METHOD, {Variant::i4(x0), Variant::i4(y0)});
  win->MapXMapMove(page.get());
  Variant latD, latM, latS, lonD, lonM, lonS;
  com::invokeByName(page.get(), u"AngleCoords", com::DISPATCH_METHOD,
                    {Variant::i4(x0), Variant::i4(y0), Variant::byRef(&latD), Variant::byRef(&latM),
                     Variant::byRef(&latS), Variant::byRef(&lonD), Variant::byRef(&lonM), Variant::byRef(&lonS)},
                    &r);
  int d = 0, m = 0, s = 0;
  win->MapNavigateX->GetCoord(d, m, s);
  EXPECT_EQ(std::vector<int>({d, m, s}), std::vector<int>({lonD.i4Val(), lonM.i4Val(), lonS.i4Val()}));
  win->MapNavigateY->GetCoord(d, m, s);
  EXPECT_EQ(std::vector<int>({d, m, s}), std::vector<int>({latD.i4Val(), latM.i4Val(), latS.i4Val()}));

  // Back through the panels: the view origin goes to the panels' point.
  com::invokeByName(page.get(), u"SetViewCoord", com::DISPATCH_METHOD, {Variant::i4(0), Variant::i4(0)});
  win->MapNavigateXNavigateChange();
  com::invokeByName(page.get(), u"GetViewCoord", com::DISPATCH_METHOD, {Variant::byRef(&x), Variant::byRef(&y)}, &r);
  // Whole seconds: the point comes back within a second of arc.
  EXPECT_NEAR(x.i4Val(), x0, 3500);
  EXPECT_NEAR(y.i4Val(), y0, 3500);
}

TEST(WindowStart, BlobServerAnswersWhileTheWindowLivesAndFreesThePortOnClose) {
  // Other windows (tests running beside this one) may hold the port a moment.
  std::unique_ptr<TMainWin> w;
  const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (!w || !w->BlobServerRunning()) {
    w.reset();
    ASSERT_LT(std::chrono::steady_clock::now(), give_up) << "port " << kBlobPort << " stays taken";
    if (vtest::waitPortFree(kBlobPort, std::chrono::seconds(1))) w = std::make_unique<TMainWin>(vtest::samplePath());
  }
  w->show();
  QApplication::processEvents();
  const std::string reply = vtest::httpGet(kBlobPort, "/blob?0&0");
  EXPECT_EQ(reply.substr(0, reply.find("\r\n")).find(" 404"), std::string("HTTP/1.0").size()) << reply;
  EXPECT_TRUE(w->close());
  const auto closed = std::chrono::steady_clock::now();
  w.reset();
  EXPECT_TRUE(vtest::waitPortFree(kBlobPort, std::chrono::seconds(5)));
  EXPECT_LT(std::chrono::steady_clock::now() - closed, std::chrono::seconds(5));
}

TEST(WindowStart, RunsWithoutTheBlobServerWhenThePortIsTaken) {
  TBlobStore other;
  TBlobServer holder(other);
  const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (!holder.Start(kBlobPort)) {
    ASSERT_LT(std::chrono::steady_clock::now(), give_up) << "port " << kBlobPort << " stays taken";
    vtest::waitPortFree(kBlobPort, std::chrono::seconds(1));
  }
  TMainWin w(vtest::samplePath());
  EXPECT_FALSE(w.BlobServerRunning());
  w.show();
  QApplication::processEvents();
  EXPECT_GT(pageScale(w), 0);
  holder.Stop();
}

TEST_F(Window, CloseQueryRefusesWhileADebugObjectLives) {
  MessageRecorder messages;
  TInfoBox box;
  InfoBox = &box;
  box.show();
  // A debugging host makes its debug object by class, as an outside client would.
  velmora::ViewerModule().RegisterClassObjects();
  com::ComPtr<com::IDispatch> debug;
  ASSERT_EQ(com::CoCreateInstance(velmora::guids::CLSID_TVRADebug, nullptr, com::CLSCTX_LOCAL_SERVER,
                                  com::IID_IDispatch, debug.putVoid()),
            com::S_OK);
  EventSink* sink = nullptr;
  com::ComPtr<com::IDispatch> sinkDispatch = EventSink::Make(velmora::guids::DIID_ITVRADebugEvents, &sink);
  com::ComPtr<com::IConnectionPointContainer> points = debug.as<com::IConnectionPointContainer>();
  ASSERT_TRUE(points);
  com::ComPtr<com::IConnectionPoint> point;
  ASSERT_EQ(points->FindConnectionPoint(velmora::guids::DIID_ITVRADebugEvents, point.put()), com::S_OK);
  uint32_t cookie = 0;
  ASSERT_EQ(point->Advise(sinkDispatch.get(), &cookie), com::S_OK);

  EXPECT_FALSE(win->close());
  ASSERT_EQ(messages.Boxes().size(), 1u);
  const ui::MessageBoxRequest& r = messages.Boxes()[0];
  EXPECT_EQ(text::Cp1251ToUtf8(r.text),
            "Программа запущена в режиме отладки скриптов. Закрыть программу можно только из среды разработки.");
  EXPECT_EQ(text::Cp1251ToUtf8(r.caption), "Режим отладки");
  EXPECT_EQ(r.icon, ui::BoxIcon::Information);
  EXPECT_EQ(r.buttons, ui::BoxButtons::Ok);
  EXPECT_EQ(sink->Count(2), 1u);  // OnClose
  EXPECT_TRUE(win->isMinimized());
  EXPECT_TRUE(win->ScriptHost().Started());
  EXPECT_FALSE(box.isVisible());  // the about box closes in any case

  point->Unadvise(cookie);
  point.reset();
  points.reset();
  debug.reset();
  velmora::ViewerModule().RevokeClassObjects();
  EXPECT_TRUE(win->close());
  EXPECT_EQ(messages.Boxes().size(), 1u);
  InfoBox = nullptr;
}

TEST_F(Window, CloseWarningAsksWhileClientsHoldObjects) {
  MessageRecorder messages;
  win->CloseWarning = &velmora::CloseWarningAllowsEnd;
  velmora::ViewerModule().Lock();

  messages.Answer(ui::BoxAnswer::No);
  EXPECT_FALSE(win->close());
  ASSERT_EQ(messages.Boxes().size(), 1u);
  const ui::MessageBoxRequest& r = messages.Boxes()[0];
  EXPECT_EQ(r.caption, "COM Server Warning");
  EXPECT_EQ(r.text,
            "There are still active COM objects in this application.  One or more clients may have references to "
            "these objects, so manually closing this application may cause those client application(s) to "
            "fail.\r\n\r\nAre you sure you want to close this application?");
  EXPECT_EQ(r.icon, ui::BoxIcon::Warning);
  EXPECT_EQ(r.buttons, ui::BoxButtons::YesNo);
  EXPECT_EQ(r.defaultButton, ui::BoxAnswer::No);
  // No keeps the window, and the document's scripts run again.
  EXPECT_TRUE(win->isVisible());
  EXPECT_TRUE(win->ScriptHost().Started());

  messages.Answer(ui::BoxAnswer::Yes);
  EXPECT_TRUE(win->close());
  EXPECT_EQ(messages.Boxes().size(), 2u);
  velmora::ViewerModule().Unlock();

  // Without objects nothing asks.
  win->show();
  EXPECT_TRUE(win->close());
  EXPECT_EQ(messages.Boxes().size(), 2u);
}

TEST_F(Window, CloseFromInsideAScriptCallFreesTheEngineWhenTheCallReturns) {
  MessageRecorder messages;
  viewer::TScriptHost& host = win->ScriptHost();
  ASSERT_TRUE(host.Started());
  bool closed = false, inCall = false;
  // The sample's "About" shows a modal box; its loop dispatches the user's close.
  messages.WhileOpen([&] {
    if (closed) return;
    inCall = host.InScriptCall();
    closed = win->close();
  });
  host.RunControlFunction("About");
  EXPECT_TRUE(inCall);
  EXPECT_TRUE(closed);
  EXPECT_EQ(messages.Messages().size() + messages.Boxes().size(), 1u);
  EXPECT_FALSE(host.Started());
  EXPECT_FALSE(host.InScriptCall());
}

// Closing the main window closes every form window, also one whose modal
// loop is running (the loop ends first, the window goes later).
TEST_F(Window, ClosingTheWindowClosesEveryFormWindow) {
  TMapForms& defs = *win->ScriptHost().ScriptData().forms;
  ASSERT_GE(defs.Add("Modeless", form_type::Label), 0);
  ASSERT_GE(defs.Add("Modal", form_type::Designed), 0);
  TMapForm& modeless = *defs.GetItem(defs.IndexOf("Modeless"));
  TMapForm& modal = *defs.GetItem(defs.IndexOf("Modal"));
  modal.Code = "FORM{TZDBUTTON(Name=\"B\")}";
  forms::Show(modeless, 4);
  QPointer<QWidget> first = forms::LiveWindowOf(modeless)->window();
  QPointer<QWidget> second;
  bool closed = false;
  QTimer::singleShot(20, [&] {
    second = forms::LiveWindowOf(modal)->window();
    closed = win->close();
  });
  forms::Show(modal, 2);  // returns when the close ends its loop
  EXPECT_TRUE(closed);
  QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_TRUE(first.isNull());
  EXPECT_TRUE(second.isNull());
  EXPECT_FALSE(forms::LiveWindowOf(modeless));
  EXPECT_FALSE(forms::LiveWindowOf(modal));
}

TEST_F(Window, MouseHookSwallowsRightReleasesOutsideTheMap) {
  struct Counter : QWidget {
    void mouseReleaseEvent(QMouseEvent* e) override { releases.push_back(e->button()); }
    std::vector<Qt::MouseButton> releases;
  };
  Counter form;  // a script form: another window of the thread
  form.resize(50, 50);
  form.show();
  QTest::mouseRelease(&form, Qt::RightButton);
  QTest::mouseRelease(&form, Qt::LeftButton);
  EXPECT_EQ(form.releases, std::vector<Qt::MouseButton>({Qt::LeftButton}));

  struct MapWatch : QObject {
    bool eventFilter(QObject*, QEvent* e) override {
      if (e->type() == QEvent::MouseButtonRelease) ++seen;
      return false;
    }
    int seen = 0;
  } watch;
  win->MapX.Widget()->installEventFilter(&watch);
  QTest::mouseRelease(win->MapX.Widget(), Qt::RightButton, {}, QPoint(20, 20));
  EXPECT_EQ(watch.seen, 1);
  win->MapX.Widget()->removeEventFilter(&watch);

  // The hook goes with the window.
  win.reset();
  QTest::mouseRelease(&form, Qt::RightButton);
  EXPECT_EQ(form.releases.size(), 2u);
}

TEST(WindowStart, WithoutTheControlLibraryTheWindowCannotBeMade) {
  const std::string saved = getenv("VT_COM_REGISTRY");
  QTemporaryDir empty;
  setenv("VT_COM_REGISTRY", empty.filePath("registry").toStdString().c_str(), 1);
  EXPECT_THROW(TMainWin w, std::runtime_error);
  setenv("VT_COM_REGISTRY", saved.c_str(), 1);
  EXPECT_EQ(MainWin, nullptr);
}

TEST_F(Window, OpenDialogOpensTheChosenFileAndCancelOpensNothing) {
  win->MapX.SetFileName("");
  win->OpenDialog1 = [] { return std::string(); };
  win->N2->trigger();
  EXPECT_EQ(win->MapX.FileName(), "");
  win->OpenDialog1 = [] { return vtest::samplePath(); };
  win->N2->trigger();
  EXPECT_EQ(win->MapX.FileName(), vtest::samplePath());
}

}  // namespace

namespace {

TEST_F(Window, TheControlsMessagesGoThroughTheViewersService) {
  MessageRecorder messages;
  win->ScriptHost().StopScripts();
  win->OpenDocument("/no/such/map.vtd");
  // The control reports its own failure; the open sequence still starts the scripts.
  EXPECT_FALSE(messages.Messages().empty() && messages.Boxes().empty());
  EXPECT_TRUE(win->ScriptHost().Started());
  EXPECT_GT(pageScale(*win), 0);  // the previous document stays
}

}  // namespace
