/*
 * Drives a script host end to end: each test writes a small document whose functions are script
 * source, starts the host on it, and reads the results back from the recorded message boxes. Entry
 * points covered are the start itself, named viewer functions, mouse clicks on the map view, and
 * calls through the COM debug objects. The later tests exercise lifetime and ordering: an engine
 * replaced or stopped while a call runs on it, debug objects released inside their own event, and
 * debug requests that arrive while a modal window is up.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QTest>

#include "platform/com/ConnectionPoint.h"
#include "tests/script/Town.h"
#include "tests/support/EventSink.h"
#include "tests/viewer_script/HostKit.h"
#include "viewer/auto/VelmoraGuids.h"
#include "viewer/script/ScriptDebug.h"
#include "viewer/script/ScriptObjects.h"

using namespace hostkit;
using com::IDispatch;

namespace {

// The document's scripts report what ran through window.alert.
TEST_F(HostTest, MainRunsAtStartAndmainDoesNot) {
  // JScript names are case-sensitive, so "main" and "Main" are two separate functions here and
  // only the second is the start function.
  Start(files.Write("a.vtd", {{"main", "", "window.alert('lower');"}, {"Main", "", "window.alert('upper');"}}));
  ASSERT_EQ(Shown().size(), 1u);
  EXPECT_EQ(Shown()[0], "upper");
}

TEST_F(HostTest, WithoutMainNothingRunsButFunctionsAndObjectsAreThere) {
  // The typeof checks are evaluated when Later runs, so they prove that both objects are still
  // reachable after the start has finished.
  Start(files.Write("a.vtd", {{"Later", "", "window.alert(typeof Document + ',' + typeof window);"}}));
  EXPECT_TRUE(Shown().empty());
  host.RunViewerFunction("Later");
  ASSERT_EQ(Shown().size(), 1u);
  EXPECT_EQ(Shown()[0], "object,object");
}

TEST_F(HostTest, LanguageTwoRunsAsJScriptWithEmptyTexts) {
  // The last argument is the document's language number. With 2 the function text is dropped on
  // loading, which is why 'never' must not appear.
  Start(files.Write("a.vtd", {{"Main", "", "window.alert('never');"}}, 2));
  ASSERT_NE(host.Engine(), nullptr);
  EXPECT_EQ(host.Engine()->Language(), "JScript");
  // "Main" is declared, so it is run, but its text was empty: the engine
  // reports the missing function.
  ASSERT_EQ(Shown().size(), 1u);
  // rfind with position 0 can match only at the very start, so this is a prefix test; the engine's
  // own description after the heading is left open.
  EXPECT_EQ(Shown()[0].rfind(T("Во время выполнения скрипта обнаружена ошибка:\r\n"), 0), 0u);
  EXPECT_TRUE(host.Engine()->Eval("typeof Main") == Variant::bstr(u"undefined"));
}

TEST_F(HostTest, AVBScriptDocumentRunsItsMainAlsoInADebugRun) {
  // Helper receives 2 and returns 2 * 21 = 42, which Main joins to "vb ". Language number 1
  // selects VBScript.
  const std::string path = files.Write("vb.vtd", {{"Main", "", "window.alert \"vb \" & Helper(2)"},
                                                 {"Helper", "n", "Helper = n * 21"}},
                                       1);
  Start(path);
  ASSERT_EQ(Shown().size(), 1u);
  EXPECT_EQ(Shown()[0], "vb 42");
  EXPECT_EQ(host.Engine()->Language(), "VBScript");
  Start(path, true);  // the trace lines after each header are valid VBScript
  // The recorded boxes accumulate over both starts, so the debug run's message is the second
  // entry, at index 1.
  ASSERT_EQ(Shown().size(), 2u);
  EXPECT_EQ(Shown()[1], "vb 42");
  // Main is entered first and Helper second. Returning to Main does not restore the location, so
  // Helper remains.
  EXPECT_EQ(host.ScriptLocation(), "Helper");  // the function traced last
}

TEST_F(HostTest, ScriptErrorsShowTheMessageBoxAndTheNextFunctionFollows) {
  // Broken cannot be parsed and gives box 0. Main still gets defined and run: its alert is box 1
  // and the failing null.x is box 2. One bad function therefore does not stop the others.
  Start(files.Write("a.vtd", {{"Broken", "", "var = ;"}, {"Main", "", "window.alert('ran'); null.x;"}}));
  ASSERT_EQ(Shown().size(), 3u);
  const std::string head = T("Во время выполнения скрипта обнаружена ошибка:\r\n");
  EXPECT_EQ(Shown()[0].rfind(head, 0), 0u);
  EXPECT_EQ(Shown()[1], "ran");
  EXPECT_EQ(Shown()[2].rfind(head, 0), 0u);
  EXPECT_GT(Shown()[2].size(), head.size());
  EXPECT_EQ(messages.Boxes()[0].caption, T("Ошибка выполнения скрипта"));
  EXPECT_EQ(messages.Boxes()[0].icon, ui::BoxIcon::Information);
  EXPECT_TRUE(host.Engine()->LastError().empty());  // cleared after the box
}

TEST_F(HostTest, UndeclaredNamesRunNothingAndReportNothing) {
  // Main is declared with an empty body, so the start itself shows no box and anything recorded
  // afterwards would come from the three calls below.
  Start(files.Write("a.vtd", {{"Main", "", ""}}));
  host.RunControlFunction("Nope");
  host.RunViewerFunction("Nope");
  host.ScriptMenuItemClick(0);
  EXPECT_TRUE(Shown().empty());
}

TEST_F(HostTest, MapEventsRunTheirFunctionsWithTheirArguments) {
  Start(files.Write("a.vtd", {{"Map_Click", "EventsInfo, X, Y",
                               "window.alert('click ' + X + ' ' + Y + ' ' + EventsInfo.mLeft);"},
                              {"MapObject_Select", "MapObject, EventsInfo",
                               "window.alert('object ' + MapObject.X + ',' + MapObject.Y + ' ' + EventsInfo.mLeft);"}}));
  // The events have to be connected before the clicks, since the clicks reach the script functions
  // through this connection.
  ASSERT_TRUE(host.ConnectMapEvents(window.control.get()));
  ASSERT_NE(window.view, nullptr);
  window.main.show();
  TMapPage* page = window.view->Document().Pages().GetCurrentPage();
  ASSERT_NE(page, nullptr);
  page->SetScale(100);
  // At scale 100 one pixel is one map unit, so a map position is offset plus pixel: (980 + 100,
  // 1980 + 50) gives 1080,2030, and the later click at (300, 250) gives 1280,2230.
  page->SetOffset(980, 1980);
  QTest::mouseClick(window.view, Qt::LeftButton, Qt::NoModifier, QPoint(100, 50));
  // One mouseClick is a press and a release. Map_Click comes from the press and MapObject_Select
  // from the release, which fixes the order of the two messages.
  ASSERT_EQ(Shown().size(), 2u);
  EXPECT_EQ(Shown()[0], "click 1080 2030 true");
  EXPECT_EQ(Shown()[1], "object 1080,2030 true");
  // Off the square: the press runs Map_Click, the release selects nothing.
  QTest::mouseClick(window.view, Qt::RightButton, Qt::NoModifier, QPoint(300, 250));
  ASSERT_EQ(Shown().size(), 3u);
  EXPECT_EQ(Shown()[2], "click 1280 2230 false");
}

TEST_F(HostTest, AClickOnALineRunsCommObjectSelect) {
  Start(files.Write("a.vtd", {{"CommObject_Select", "CommObject, EventsInfo",
                               "window.alert('line ' + CommObject.NodesCount + ' ' + EventsInfo.mLeft);"}}));
  ASSERT_TRUE(host.ConnectMapEvents(window.control.get()));
  window.main.show();
  TMapPage* page = window.view->Document().Pages().GetCurrentPage();
  TMapComms& level = *page->CommLevels()->GetItem(page->CommLevels()->Add());
  // A horizontal line at y = 2030. The click at pixel (100, 50) maps to 1080,2030, which lies on
  // it between its two ends; NodesCount is 2 for the two points given.
  AddLine(level, {{980, 2030}, {1300, 2030}});
  page->SetScale(100);
  page->SetOffset(980, 1980);
  QTest::mouseClick(window.view, Qt::LeftButton, Qt::NoModifier, QPoint(100, 50));
  ASSERT_EQ(Shown().size(), 1u);
  EXPECT_EQ(Shown()[0], "line 2 true");
}

TEST_F(HostTest, EventFunctionsAreLookedUpInTheControlsCopy) {
  // The viewer's copy lost "Map_Click"; the control's still has it.
  Start(files.Write("a.vtd", {{"Map_Click", "EventsInfo, X, Y", "window.alert('control');"}}));
  // The viewer's list is emptied after loading, so a lookup there would find nothing and only the
  // control's list can supply the function.
  host.ScriptData().functions->functions.clear();
  // A null EventsInfo is enough because the script text never touches that parameter.
  host.MapClick(nullptr, 1, 2);
  ASSERT_EQ(Shown().size(), 1u);
  EXPECT_EQ(Shown()[0], "control");
}

TEST_F(HostTest, AddVariableAddsAGlobal) {
  // Main assigns the variable and Show reads it in a later, separate call, so it must live in the
  // engine's global scope. typeof gives "number", and adding 4 to that string gives "number4".
  Start(files.Write("a.vtd", {{"Main", "", "window.AddVariable('counter'); counter = 4;"},
                              {"Show", "", "window.alert(typeof counter + counter);"}}));
  host.RunViewerFunction("Show");
  ASSERT_EQ(Shown().size(), 1u);
  EXPECT_EQ(Shown()[0], "number4");
}

// A script's modal box reaches a debug start or a close query: the engine it
// runs on is replaced; the old one goes only when the call has returned.
TEST_F(HostTest, TheEngineReplacedDuringACallGoesAfterIt) {
  const std::string path = files.Write("a.vtd", {{"Main", "", ""}, {"Again", "", "restart.Hook(); null.x;"}});
  Start(path);
  com::ComPtr<IDispatch> restart = scripttest::Town::make();
  // Hook is called from inside Again, so the restart happens while the old engine is still
  // executing that function; null.x then fails on the old engine.
  scripttest::Town::of(restart)->onHook = [&] { host.StartScripts(false); };
  // The object is added to the current engine only, so this has to follow Start and precede the
  // call that uses it.
  host.Engine()->AddObject("restart", restart.get());
  script::ScriptEngine* first = host.Engine();
  host.RunViewerFunction("Again");
  // The saved pointer is only compared, not dereferenced, because the old engine is gone by now.
  // The two addresses differ since the old engine was still alive when the new one was created.
  EXPECT_NE(host.Engine(), first);
  EXPECT_TRUE(Shown().empty());  // the old engine's error reaches nobody
  host.StopScripts();
  EXPECT_FALSE(host.Started());
  host.RunViewerFunction("Again");  // no engine: nothing runs
  // The hook captures host by reference, so it is cleared before the test ends.
  scripttest::Town::of(restart)->onHook = nullptr;
}

TEST_F(HostTest, AStopInsideACallTakesEffectWhenTheOutermostCallReturns) {
  Start(files.Write("a.vtd", {{"Main", "", ""}}));
  {
    // Two nested scopes stand for a script call made within another. The stop requested at the
    // inner level must survive the end of the inner scope and act only when the outer one closes.
    viewer::TScriptHost::CallScope outer(host);
    {
      viewer::TScriptHost::CallScope inner(host);
      host.StopScripts();  // a close query inside a script's modal box
    }
    EXPECT_TRUE(host.Running());
  }
  EXPECT_FALSE(host.Running());
}

// Debug runs: errors go to the debug objects as OnError with the function
// most recently traced, and the window is minimised.
uint32_t Connect(IDispatch* debugObject, IDispatch* sink) {
  // Uses EXPECT rather than ASSERT because gtest's fatal assertions can be used only in functions
  // that return void. The returned cookie identifies the subscription for a later Unadvise.
  com::ComPtr<com::IConnectionPointContainer> c;
  com::ComPtr<com::IConnectionPoint> cp;
  EXPECT_EQ(debugObject->QueryInterface(com::IConnectionPointContainer::kIID, c.putVoid()), com::S_OK);
  EXPECT_EQ(c->FindConnectionPoint(velmora::guids::DIID_ITVRADebugEvents, cp.put()), com::S_OK);
  uint32_t cookie = 0;
  EXPECT_EQ(cp->Advise(sink, &cookie), com::S_OK);
  return cookie;
}

TEST_F(HostTest, ADebugRunReportsErrorsToTheDebugObjectsWithTheTracedFunction) {
  // Main calls Helper and the error is raised inside Helper, so the reported function must be the
  // innermost one entered, not the start function.
  const std::string path = files.Write("a.vtd", {{"Helper", "", "var a = 1;\r\nnull.x;"},
                                                 {"Main", "", "Helper();"}});
  com::ComPtr<IDispatch> host_side = viewer::MakeHostDebugObject();
  EventSink* s = nullptr;
  com::ComPtr<IDispatch> sink = EventSink::Make(velmora::guids::DIID_ITVRADebugEvents, &s);
  Connect(host_side.get(), sink.get());
  EXPECT_TRUE(viewer::DebugObjectsLive());
  // The window is shown first so that the later minimised check reflects a change made by the run.
  window.main.show();
  ASSERT_EQ(com::invokeByName(host_side.get(), u"StartProgramm", com::DISPATCH_METHOD,
                              {Variant::bstr(text::Cp1251ToUtf16(path))}),
            com::S_OK);
  EXPECT_TRUE(host.DebugMode());
  // With a debug object alive the error goes out as an event instead of a message box.
  EXPECT_TRUE(Shown().empty());
  ASSERT_EQ(s->calls.size(), 1u);
  EXPECT_EQ(s->calls[0].first, 3);  // OnError
  ASSERT_EQ(s->calls[0].second.size(), 6u);
  // The recorded argument at index 5 carries the function name; the one at index 1 is read through
  // deref and must hold a non-empty text.
  EXPECT_TRUE(s->calls[0].second[5] == Variant::bstr(u"Helper"));
  EXPECT_FALSE(s->calls[0].second[1].deref().bstrVal().empty());
  EXPECT_TRUE(window.main.isMinimized());
  // A missing file starts nothing.
  ASSERT_EQ(com::invokeByName(host_side.get(), u"StartProgramm", com::DISPATCH_METHOD, {Variant::bstr(u"/no/such.vtd")}),
            com::S_OK);
  EXPECT_EQ(s->calls.size(), 1u);
}

TEST_F(HostTest, ADebugObjectReleasedInsideItsOwnEventIsSafe) {
  const std::string path = files.Write("a.vtd", {{"Main", "", "null.x;"}});
  com::ComPtr<IDispatch> first = viewer::MakeHostDebugObject();
  com::ComPtr<IDispatch> second = viewer::MakeHostDebugObject();
  EventSink* s = nullptr;
  com::ComPtr<IDispatch> sink = EventSink::Make(velmora::guids::DIID_ITVRADebugEvents, &s);
  Connect(first.get(), sink.get());
  Connect(second.get(), sink.get());
  // Runs during the first event and drops both outside references at once. The second object must
  // still raise its event, and the resets in that second call then act on empty pointers.
  s->onCall = [&] {
    first.reset();
    second.reset();
  };
  Start(path, true);
  EXPECT_EQ(s->calls.size(), 2u);  // both were raised; each was held while raised
  EXPECT_FALSE(viewer::DebugObjectsLive());
  // No debug object: no event, still minimised.
  window.main.showNormal();
  // The host is still in its debug run, so the error minimises the window again although nobody is
  // left to receive the event.
  host.RunViewerFunction("Main");
  EXPECT_EQ(s->calls.size(), 2u);
  EXPECT_TRUE(window.main.isMinimized());
}

TEST_F(HostTest, DebugCallsArrivingDuringAModalLoopRunAfterIt) {
  const std::string path = files.Write("a.vtd", {{"Main", "", "null.x;"}});
  com::ComPtr<IDispatch> host_side = viewer::MakeHostDebugObject();
  EventSink* s = nullptr;
  com::ComPtr<IDispatch> sink = EventSink::Make(velmora::guids::DIID_ITVRADebugEvents, &s);
  Connect(host_side.get(), sink.get());
  window.main.show();
  QDialog box;  // the window of a modal loop, as a script's form or message box has
  box.setModal(true);
  box.show();
  ASSERT_TRUE(QApplication::activeModalWidget());
  ASSERT_EQ(com::invokeByName(host_side.get(), u"StartProgramm", com::DISPATCH_METHOD,
                              {Variant::bstr(text::Cp1251ToUtf16(path))}),
            com::S_OK);
  // Both calls return S_OK straight away even though their work is postponed; the caller cannot
  // tell from the result that nothing has run yet.
  ASSERT_EQ(com::invokeByName(host_side.get(), u"StopProgramm", com::DISPATCH_METHOD, {}), com::S_OK);
  // Spins the event loop while the box is still up, so a postponed call that ignored the modal
  // state would have had its chance to run.
  QTest::qWait(100);
  EXPECT_FALSE(host.DebugMode());
  EXPECT_TRUE(s->calls.empty());
  box.hide();
  // In the order they came: the run (its error), then the close request.
  EXPECT_TRUE(QTest::qWaitFor([&] { return !s->calls.empty() && !window.main.isVisible(); }, 5000));
  EXPECT_TRUE(host.DebugMode());
  ASSERT_EQ(s->calls.size(), 1u);
  EXPECT_EQ(s->calls[0].first, 3);  // OnError
}

}  // namespace
