#pragma once
// The viewer's main window: the map control embedded through COM, the
// coordinate panels and scale tools, the File menu, the blob server and the
// script host (which builds the menus that scripts fill). One instance,
// reached through MainWin.
#include <QMainWindow>
#include <functional>
#include <memory>
#include <string>

#include "viewer/app/TovVelmoraX.h"
#include "viewer/blobs/store/BlobEndpoint.h"
#include "viewer/blobs/store/BlobStore.h"
#include "viewer/script/ScriptWindow.h"

class QAction;
class QComboBox;
class QMenu;
class QMenuBar;
class QToolBar;
class QToolButton;
class TMapNavigate;
class TInfoBox;
namespace viewer {
class TScriptHost;
}

class TMainWin : public QMainWindow, public viewer::IScriptWindow {
 public:
  // Builds the window. Throws std::runtime_error when the map control cannot be
  // made (the control library is not registered).
  explicit TMainWin(std::string firstParam = {}, QWidget* parent = nullptr);
  ~TMainWin() override;
  TMainWin(const TMainWin&) = delete;
  TMainWin& operator=(const TMainWin&) = delete;

  // Components.
  QMenu* N1 = nullptr;  // "Файл"
  QAction* N2 = nullptr;
  QAction* N4 = nullptr;
  velmora::TTovVelmoraX MapX;
  QToolBar* ToolsBar = nullptr;
  TMapNavigate* MapNavigateX = nullptr;
  TMapNavigate* MapNavigateY = nullptr;
  QWidget* ScaleBar = nullptr;
  QToolButton* SpeedButton4 = nullptr;  // 1:1
  QToolButton* SpeedButton5 = nullptr;  // zoom out
  QToolButton* SpeedButton6 = nullptr;  // zoom in
  QComboBox* ScaleBox = nullptr;
  TBlobStore FBlobs;
  TBlobServer IMGSrv{FBlobs};

  // The open dialog: the chosen path, "" when cancelled. Tests replace it.
  std::function<std::string()> OpenDialog1;
  // Asked after a passed close query; false keeps the program running. The
  // start installs the "COM Server Warning".
  std::function<bool()> CloseWarning;

  // The open sequence on a local file, debug mode off.
  void OpenDocument(const std::string& path);
  // Starts the scripts of the viewer's script data.
  void StartScripts(bool debugMode);

  // Handlers.
  void N2Click();
  void N4Click() { close(); }
  void MapXMapMove(com::IDispatch* page);
  void MapNavigateXNavigateChange();
  void ScaleBoxSelect();
  void SpeedButton4Click();
  void SpeedButton5Click();
  void SpeedButton6Click();
  void FormCloseQuery(bool& canClose);

  viewer::TScriptHost& ScriptHost() const { return *scriptHost_; }
  bool BlobServerRunning() const { return blobServerRunning_; }

  // What the script host and the automation objects ask of the window.
  com::IDispatch* MapControl() override { return MapX.Dispatch(); }
  QWidget* Window() override { return this; }
  bool NavigatorVisible() override;
  void SetNavigatorVisible(bool visible) override;
  bool ScaleBarVisible() override;
  void SetScaleBarVisible(bool visible) override;
  void InstallMenuBar(QMenuBar* bar) override;
  void ShowAboutBox() override;

 protected:
  void showEvent(QShowEvent* event) override;
  void closeEvent(QCloseEvent* event) override;

 private:
  class MouseHook;
  void BuildMenus();
  void BuildToolsBar();
  void FormCreate();
  void FormShow();
  void FormDestroy();
  void UpdateToolsBar();
  // The current page of the control's document; null without one.
  com::ComPtr<com::IDispatch> CurrentPage() const;
  int PageCount() const;
  bool eventFilter(QObject* watched, QEvent* event) override;

  std::string firstParam_;
  std::string openedPath_;
  bool shown_ = false;
  bool blobServerRunning_ = false;
  QMenuBar* fileMenuBar_ = nullptr;  // MainMenu1, until scripts install theirs
  std::unique_ptr<viewer::TScriptHost> scriptHost_;
  std::unique_ptr<MouseHook> mouseHook_;
};

extern TMainWin* MainWin;
extern TInfoBox* InfoBox;
