#pragma once
// The bundled sample opened in the script host, with the menu items and the
// feeder line its tests reach for.
#include <QMenu>
#include <QMenuBar>

#include "model/comms/Comm.h"
#include "model/comms/CommLevels.h"
#include "model/comms/CommNode.h"
#include "model/comms/Comms.h"
#include "tests/support/SamplePath.h"
#include "tests/viewer_script/HostKit.h"

namespace hostkit {

struct SampleHost : HostTest {
  // Item sub of the main menu's top-level menu top.
  QAction* Item(int top, int sub) {
    QMenuBar* bar = host.MainMenu();
    EXPECT_GT(bar->actions().size(), top);
    QMenu* m = bar->actions()[top]->menu();
    EXPECT_NE(m, nullptr);
    return m ? m->actions()[sub] : nullptr;
  }
  TMapComm* Feeder2() {
    TMapPage* page = window.view->Document().Pages().GetCurrentPage();
    TMapComms* level = page->CommLevels()->GetItem(0);
    for (int i = 0; i < level->GetCount(); ++i)
      if (level->GetItem(i)->Values().GetValue(1) == T("Фидер 2")) return level->GetItem(i);
    return nullptr;
  }
  // The Feeder 2 menu items switch the line's state, and the end of the line
  // loses and regains supply with it.
  void ExpectFeederTwoSwitches() {
    TMapComm* feeder = Feeder2();
    ASSERT_NE(feeder, nullptr);
    ASSERT_GE(feeder->GetNodeCount(), 2);
    auto supplied = [&] { return (feeder->GetNode(feeder->GetNodeCount() - 1)->Flags() & commflag::Active) != 0; };
    EXPECT_TRUE(supplied());
    Item(1, 0)->trigger();
    EXPECT_EQ(feeder->States().FindCurrent(), 1);
    EXPECT_FALSE(supplied());
    Item(1, 1)->trigger();
    EXPECT_EQ(feeder->States().FindCurrent(), 0);
    EXPECT_TRUE(supplied());
    EXPECT_TRUE(Shown().empty());
  }
};

}  // namespace hostkit
