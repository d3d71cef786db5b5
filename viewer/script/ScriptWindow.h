#pragma once
// What the script host and the viewer's automation objects need of the main
// window. The main window implements it; tests give a small stand-in.
#include "platform/com/Dispatch.h"

class QWidget;
class QMenu;
class QMenuBar;

namespace viewer {

class IScriptWindow {
 public:
  virtual ~IScriptWindow() = default;
  // The map control's dispatch interface (borrowed), null when there is none.
  virtual com::IDispatch* MapControl() = 0;
  // The main window itself: geometry, minimising, the close request.
  virtual QWidget* Window() = 0;
  // Both coordinate panels.
  virtual bool NavigatorVisible() = 0;
  virtual void SetNavigatorVisible(bool visible) = 0;
  virtual bool ScaleBarVisible() = 0;
  virtual void SetScaleBarVisible(bool visible) = 0;
  // Makes the script menu bar the window's menu (the window may take it over).
  virtual void InstallMenuBar(QMenuBar* bar) = 0;
  virtual void ShowAboutBox() = 0;
  // The window's own script menu bar and popup menu; null: the host makes them.
  virtual QMenuBar* ScriptMenuBar() { return nullptr; }
  virtual QMenu* ScriptPopUpMenu() { return nullptr; }
};

}  // namespace viewer
