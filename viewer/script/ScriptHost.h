#pragma once
// The script host of the viewer: the viewer's own copy of the document's
// script data, the script engine built from it at every start with the
// globals "window", "Document" and (debug runs) "debug", the run rule by
// which menu clicks, timers and map events run named functions, and the
// reporting of script errors.
//
//   TScriptHost host(&window);          // window: the IScriptWindow
//   host.LoadFromDocumentFile(path);    // into the viewer's copy
//   host.StartScripts(false);           // menu bar, engine, "Main"
//   host.MapClick(info, x, y);          // "Map_Click", looked up in the control's copy
//
// The engine may be replaced or released from inside a call into it (a
// script's modal box reaches a close query or a debug start): the old one is
// kept until the outermost call has returned.
#include <QPoint>
#include <QPointer>
#include <memory>
#include <string>
#include <vector>

#include "platform/com/Dispatch.h"
#include "platform/com/Variant.h"
#include "platform/script/ScriptEngine.h"
#include "viewer/script/ScriptTimers.h"
#include "viewer/script/ScriptWindow.h"

class QMenu;
class QMenuBar;
class TMapScriptData;
class TMapFunctions;
class TMapMenu;
class TMapForm;

namespace viewer {

class TScriptHost {
 public:
  explicit TScriptHost(IScriptWindow* window);
  ~TScriptHost();
  TScriptHost(const TScriptHost&) = delete;
  TScriptHost& operator=(const TScriptHost&) = delete;

  // The one host of the program (the automation objects reach the main
  // window through it); null when none.
  static TScriptHost* Current();

  IScriptWindow* Window() const { return window_; }
  // The viewer's copy (FScriptData): engine code, menus, "Main", forms.
  TMapScriptData& ScriptData() { return *data_; }

  // Reads the document's script part into the viewer's copy (results in
  // ScriptSource.h). Built menus are cleared when the copy was replaced.
  int LoadFromDocumentFile(const std::string& path);
  // Menu bar from the first menu, a new engine, every function, the globals,
  // then "Main".
  void StartScripts(bool debug);
  // The engine goes (a close query passed); timers stay. Asked while a
  // script call is on the stack, the engine goes when the outermost call
  // returns.
  void StopScripts();
  bool Started() const { return engine_ != nullptr; }
  bool Running() const { return Started(); }
  bool InScriptCall() const { return depth_ > 0; }

  // Marks one call into the scripts for its lifetime; the outermost one frees
  // what was replaced or stopped meanwhile.
  class CallScope {
   public:
    explicit CallScope(TScriptHost& h) : h_(h) { ++h_.depth_; }
    ~CallScope() { h_.leaveCall(); }
    CallScope(const CallScope&) = delete;
    CallScope& operator=(const CallScope&) = delete;

   private:
    TScriptHost& h_;
  };

  // The run rule: runs name from the control's function list (menus, timers,
  // map events) or the viewer's (Main, form events); undeclared names run
  // nothing.
  void RunControlFunction(const std::string& name, const std::vector<com::Variant>& args = {});
  void RunViewerFunction(const std::string& name, const std::vector<com::Variant>& args = {});

  // The map control's events.
  void MapClick(com::IDispatch* eventsInfo, int32_t x, int32_t y);
  void MapObjectSelect(com::IDispatch* eventsInfo, com::IDispatch* mapObject);
  void CommObjectSelect(com::IDispatch* eventsInfo, com::IDispatch* commObject);
  // Connects the host to the control's events (once per control).
  bool ConnectMapEvents(com::IDispatch* control);

  // A built menu item was clicked: runs the Function of the script item
  // behind the live handle (nothing when the item is gone).
  void ScriptMenuItemClick(uint32_t itemHandle);
  void AddScriptVariable(const std::string& name);

  // Form events. Every definition of the viewer's copy gets the dispatcher
  // as its event closure, bound to the definition itself (never looked up
  // again by name); the documents read and Forms.Add install it.
  void InstallFormEvent(TMapForm& form);
  void InstallFormEvents();
  // The dispatcher: an HTML form's decoded link text is evaluated when the
  // name before its "(" is a declared function; a designed control's text
  // names a declared function, run with (form, control). Other definitions
  // and types run nothing.
  void FormEvent(TMapForm& form, void* sender, const std::string& text);
  // Frees the live window of every definition (bounds copied back first).
  void CloseFormWindows();
  void ScriptControlError(const script::ScriptError& e);

  bool DebugMode() const { return debugMode_; }
  const std::string& ScriptLocation() const { return location_; }
  void SetScriptLocation(std::string where) { location_ = std::move(where); }
  TScriptTimers& Timers() { return timers_; }
  script::ScriptEngine* Engine() const { return engine_.get(); }

  // Script menus: the built menu bar and popup menu.
  QMenuBar* MainMenu();
  QMenu* PopUpMenu();
  // Builds the named menu into the menu bar (and shows it as the window's
  // menu) or the popup menu; false when no menu has that name.
  bool SetMainMenu(const std::string& name);
  bool SetPopUpMenu(const std::string& name);
  // At (x, y) on the screen when x >= 0 and y >= 1, else at the cursor.
  void PopUp(int32_t x, int32_t y);
  QPoint LastPopUpPoint() const { return lastPopUp_; }
  // Removes built items whose script item is gone.
  void PruneBuiltMenus();
  void ClearBuiltMenus();

 private:
  void leaveCall();
  TMapFunctions* controlFunctions() const;
  void run(const TMapFunctions* list, const std::string& name, const std::vector<com::Variant>& args);
  void retireEngine();
  void installMenuBar();
  void buildInto(QMenuBar* bar, QMenu* popup, TMapMenu& menu);

  IScriptWindow* window_;
  std::unique_ptr<TMapScriptData> data_;
  std::shared_ptr<script::ScriptEngine> engine_;
  std::vector<std::shared_ptr<script::ScriptEngine>> retired_;  // freed when the outermost call returns
  int depth_ = 0;
  bool stopPending_ = false;
  bool debugMode_ = false;
  std::string location_;
  TScriptTimers timers_;
  QPointer<QMenuBar> mainMenu_;
  std::unique_ptr<QMenu> popUpMenu_;
  QPoint lastPopUp_;
  com::ComPtr<com::IUnknown> eventsSink_;
  uint32_t eventsCookie_ = 0;
  com::ComPtr<com::IDispatch> eventsControl_;
};

}  // namespace viewer
