// The sample's scripts written in VBScript: the same document with a function
// list in language 1 behaves as the JScript one does (Main, menus, map click,
// the object model).
#include <gtest/gtest.h>

#include <QMenu>
#include <QMenuBar>
#include <QTest>

#include "model/comms/Comm.h"
#include "model/comms/CommLevels.h"
#include "model/comms/CommNode.h"
#include "model/comms/Comms.h"
#include "tests/viewer_script/SampleKit.h"

using namespace hostkit;

namespace {

// Bodies with "\n", stored with CR LF as the sample stores them.
std::string Body(const char* utf8) {
  // Literals must use a bare "\n": "a\nb" becomes "a\r\nb", but a "\r\n" would come out as
  // "\r\r\n".
  std::string text = T(utf8), stored;
  for (char c : text) {
    if (c == '\n') stored += '\r';
    stored += c;
  }
  return stored;
}

const std::vector<Fn>& Twin() {
  // The functions call one another by name: FindSchool and FindHospital go through ShowBuilding,
  // which uses FindBuilding and CurrentPage. A VBScript function returns what was last assigned to
  // its own name, so FindBuilding assigns Nothing first and a miss is something ShowBuilding can
  // test. SetFeeder2 changes the line states before BuildModel, because supply is worked out from
  // them.
  static const std::vector<Fn> fns = {
      {"Main", "", Body("' Runs when the map opens: both coordinate panels and the scale bar.\n"
                        "window.NavigatorBox = True\nwindow.ScaleBox = True")},
      {"CurrentPage", "", Body("Set pages = Document.Pages\nSet CurrentPage = pages.Page(pages.CurrentPage)")},
      {"FindBuilding", "Name",
       Body("' The first object of the current page whose name (value 1) is Name.\n"
            "Set FindBuilding = Nothing\n"
            "Set map = CurrentPage().Map\n"
            "For i = 0 To map.Count - 1\n"
            "  Set layer = map.Layer(i)\n"
            "  For j = 0 To layer.Count - 1\n"
            "    Set o = layer.MapObject(j)\n"
            "    If o.Params.Value(1) = Name Then\n"
            "      Set FindBuilding = o\n"
            "      Exit Function\n"
            "    End If\n"
            "  Next\n"
            "Next")},
      {"ShowBuilding", "Name",
       Body("Set o = FindBuilding(Name)\n"
            "If o Is Nothing Then\n"
            "  window.alert \"Не найдено: \" & Name\n"
            "  Exit Function\n"
            "End If\n"
            "Set page = CurrentPage()\n"
            "page.SetViewCoord o.X - 150, o.Y - 100\n"
            "window.Paint\n"
            "window.alert Name & \": \" & o.X & \", \" & o.Y")},
      {"FindSchool", "", Body("ShowBuilding \"Школа №1\"")},
      {"FindHospital", "", Body("ShowBuilding \"Больница\"")},
      {"SetFeeder2", "State",
       Body("' Switches feeder 2 to a saved state, then propagates supply again.\n"
            "Set comms = CurrentPage().Communications\n"
            "Set level = comms.Layer(0)\n"
            "For i = 0 To level.Count - 1\n"
            "  Set line = level.CommObject(i)\n"
            "  If line.Params.Value(1) = \"Фидер 2\" Then line.State.CurrentState = State\n"
            "Next\n"
            "comms.BuildModel\n"
            "window.Paint")},
      {"Feeder2Off", "", Body("SetFeeder2 1")},
      {"Feeder2On", "", Body("SetFeeder2 0")},
      {"About", "", Body("window.alert \"Учебная карта центра города: кварталы, улицы, здания и электросеть 10 кВ.\"")},
      {"MapObject_Select", "MapObject, EventsInfo",
       Body("' Every attribute of the clicked object.\n"
            "Set p = MapObject.Params\n"
            "text = \"\"\n"
            "For i = 0 To p.Count - 1\n"
            "  id = p.ID(i)\n"
            "  text = text & p.Name(id) & \": \" & p.Value(id) & vbCrLf\n"
            "Next\n"
            "window.alert text")},
  };
  return fns;
}

struct VbsSample : SampleHost {
  void SetUp() override { Open(false); }
  // Takes the sample document, swaps its scripts for the VBScript ones, saves it under a new name
  // and starts the host on that copy, so the sample itself is not changed. A failed ASSERT leaves
  // only this method; when that happens under SetUp, the test body is skipped.
  void Open(bool debug) {
    TMapDocument doc;
    ASSERT_EQ(doc.LoadFromFile(testenv::samplePath()), 0);
    TMapFunctions& fns = *doc.ScriptData().functions;
    // AddFunctions adds to the list, so the sample's own functions have to go first or both sets
    // would be present.
    fns.functions.clear();
    AddFunctions(doc.ScriptData(), Twin(), 1);
    std::string path = files.Path("sample-vbs.vtd");
    ASSERT_EQ(doc.SaveToFile(path), 0);
    Start(path, debug);
    // Confirms that language 1 survived saving and loading; otherwise the tests would run the
    // wrong engine language.
    ASSERT_EQ(host.Engine()->Language(), "VBScript");
  }
};

TEST_F(VbsSample, MainShowsThePanelsAndFindingABuildingMovesTheView) {
  // Main has run by now and only switches panels on, so a message here would be a script error.
  EXPECT_TRUE(Shown().empty());
  EXPECT_TRUE(window.navigator);
  EXPECT_TRUE(window.scaleBar);
  Item(0, 0)->trigger();
  ASSERT_EQ(Shown().size(), 1u);
  // rfind with position 0 tests for a prefix: the message must start with the building's name, and
  // the coordinates after it are left open.
  EXPECT_EQ(Shown()[0].rfind(T("Школа №1: "), 0), 0u) << Shown()[0];
  Item(2, 0)->trigger();
  ASSERT_EQ(Shown().size(), 2u);
  EXPECT_NE(Shown()[1].find(T("Учебная карта")), std::string::npos);
}

TEST_F(VbsSample, SwitchingFeederTwoOffAndOnPropagatesSupply) {
  ExpectFeederTwoSwitches();
}

TEST_F(VbsSample, AClickOnABuildingReportsItsAttributes) {
  // The events must be connected before the click, since MapObject_Select is reached through them.
  ASSERT_TRUE(host.ConnectMapEvents(window.control.get()));
  window.main.show();
  // Picks a point 20 units inside the building and places the view so that this point falls under
  // the click. With s at (500, 300), sx and sy are 520 and 320 and the view starts at (420, 270);
  // at scale 100 the pixel (100, 50) then hits (520, 320). A different click position needs the
  // same change in the two offsets.
  ASSERT_TRUE(host.Engine()->AddCode("Dim sx, sy\r\nSet s = FindBuilding(\"" + T("Школа №1") +
                                     "\")\r\nsx = s.X + 20: sy = s.Y + 20\r\n"
                                     "CurrentPage().SetViewCoord sx - 100, sy - 50"));
  TMapPage* page = window.view->Document().Pages().GetCurrentPage();
  page->SetScale(100);
  QTest::mouseClick(window.view, Qt::LeftButton, Qt::NoModifier, QPoint(100, 50));
  ASSERT_EQ(Shown().size(), 1u);
  EXPECT_NE(Shown()[0].find(T("Школа №1")), std::string::npos) << Shown()[0];
  // A name that matches no object must yield Nothing, not an error, as ShowBuilding relies on it.
  EXPECT_TRUE(host.Engine()->Eval("FindBuilding(\"" + T("Нет такого") + "\") Is Nothing") ==
              Variant::boolean(true));
}

TEST_F(VbsSample, ScriptErrorsReachTheUserAsForJScript) {
  host.Engine()->Eval("CurrentPage().Map.Layer(0).Nope");
  ASSERT_EQ(Shown().size(), 1u);
  EXPECT_NE(Shown()[0].find("Object doesn't support this property or method: 'Nope'"), std::string::npos)
      << Shown()[0];
}

TEST_F(VbsSample, ADebugRunTracesEveryFunctionAndStillWorks) {
  // SetUp has already started a normal run; this second Open rewrites the same file and starts
  // again in debug mode.
  Open(true);
  ASSERT_TRUE(host.DebugMode());
  // The trace lines compiled: the menu still finds the building, and the last
  // trace named the function entered last.
  Item(0, 1)->trigger();
  ASSERT_EQ(Shown().size(), 1u);
  EXPECT_EQ(Shown()[0].rfind(T("Больница: "), 0), 0u) << Shown()[0];
  // No line of these bodies ends in ":", so each function has just the trace after its header.
  // ShowBuilding calls CurrentPage once more after FindBuilding has returned, and enters no other
  // function after that, so CurrentPage remains the last location.
  EXPECT_EQ(host.ScriptLocation(), "CurrentPage");
}

}  // namespace
