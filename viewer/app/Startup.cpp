#include "viewer/app/Startup.h"

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QMenuBar>
#include <QMetaObject>
#include <QTimer>
#include <cstdio>
#include <exception>
#include <filesystem>
#include <memory>

#include "platform/com/ClassObjects.h"
#include "platform/com/Registry.h"
#include "platform/com/Remote.h"
#include "platform/com/Runtime.h"
#include "platform/text/Cp1251.h"
#include "platform/ui/MessageService.h"
#include "platform/ui/qt/QtDialogs.h"
#include "platform/ui/qt/QtMessageService.h"
#include "viewer/app/BoxRecorder.h"
#include "viewer/app/InfoBox.h"
#include "viewer/app/MainWin.h"
#include "viewer/app/Registration.h"
#include "viewer/app/ViewerModule.h"
#include "viewer/auto/ObjectMap.h"

namespace velmora {
namespace {

constexpr const char* kCloseWarningText =
    "There are still active COM objects in this application.  One or more clients may have references to these "
    "objects, so manually closing this application may cause those client application(s) to fail.\r\n\r\n"
    "Are you sure you want to close this application?";

// Loads, changes and saves the registry; every failure is swallowed.
template <class F>
void editRegistry(const std::string& path, F&& change) {
  com::Registry reg(path);
  if (!reg.load()) return;
  change(reg);
  reg.save();
}

// Off screen with VT_QUIT_AFTER_PAINT set, the program ends after the map's
// first paint (exit 0 when a document file with pages is shown); with VT_GRAB set
// it saves a picture of the window then, or with VT_GRAB_MENU="menu,item" too
// (positions from 0 in the script's menu bar) it chooses that item first and
// saves the form window the item shows. For tests, benchmarks and the README.
class FirstPaintWatch final : public QObject {
 public:
  FirstPaintWatch(TMainWin& win, bool quit, QString grab) : win_(win), quit_(quit), grab_(std::move(grab)) {
    win_.MapX.Widget()->installEventFilter(this);
  }
  int status = 0;

  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() == QEvent::Paint && !seen_) {
      seen_ = true;
      QTimer::singleShot(0, this, [this] { Done(); });
    }
    return false;
  }

 private:
  void Done() {
    if (!grab_.isEmpty()) Grab()->grab().save(grab_);
    if (!quit_) return;
    com::ComPtr<com::IDispatch> pages = GetDispatch(win_.MapX.Document().get(), u"Pages");
    int32_t n = 0;
    GetInt(pages.get(), u"Count", n);
    status = n > 0 && !win_.MapX.FileName().empty() ? 0 : 1;
    QApplication::quit();
  }

  // The main window, or the form window the menu item of VT_GRAB_MENU shows.
  QWidget* Grab() {
    const QStringList at = qEnvironmentVariable("VT_GRAB_MENU").split(QLatin1Char(','));
    QMenuBar* bar = win_.menuBar();
    if (at.size() != 2 || !bar) return &win_;
    const QList<QAction*> menus = bar->actions();
    const int m = at[0].toInt(), i = at[1].toInt();
    QMenu* menu = m >= 0 && m < menus.size() ? menus[m]->menu() : nullptr;
    if (!menu || i < 0 || i >= menu->actions().size()) return &win_;
    const QWidgetList before = QApplication::topLevelWidgets();
    menu->actions()[i]->trigger();
    QApplication::processEvents();
    for (QWidget* w : QApplication::topLevelWidgets())
      if (w->isVisible() && !before.contains(w) && !qobject_cast<QMenu*>(w)) return w;
    return &win_;
  }

  TMainWin& win_;
  bool quit_;
  QString grab_;
  bool seen_ = false;
};

}  // namespace

TStartDecision RunRegistrationSteps(const TCommandLine& cmd, const std::string& registryPath,
                                    const std::string& programPath) {
  if (cmd.WritesAssociation())
    editRegistry(registryPath, [&](com::Registry& reg) { WriteFileAssociation(reg, programPath); });
  if (cmd.RemovesAssociation()) editRegistry(registryPath, [](com::Registry& reg) { RemoveFileAssociation(reg); });
  if (cmd.HasSwitch("REGSERVER")) {
    editRegistry(registryPath, [&](com::Registry& reg) { RegisterViewerServer(reg, programPath); });
    return {true, 0};
  }
  if (cmd.HasSwitch("UNREGSERVER")) {
    editRegistry(registryPath, [](com::Registry& reg) { UnregisterViewerServer(reg); });
    return {true, 0};
  }
  // Every ordinary start refreshes the registration; a start by COM does not.
  if (!cmd.HasSwitch("AUTOMATION") && !cmd.HasSwitch("EMBEDDING"))
    editRegistry(registryPath, [&](com::Registry& reg) { RegisterViewerServer(reg, programPath); });
  return {};
}

std::string ProgramPath() {
  std::error_code ec;
  std::filesystem::path p = std::filesystem::canonical("/proc/self/exe", ec);
  return ec ? std::string() : p.string();
}

bool CloseWarningAllowsEnd() {
  if (ViewerModule().LockCount() <= 0) return true;
  return ui::MessageBox({kCloseWarningText, "COM Server Warning", ui::BoxIcon::Warning, ui::BoxButtons::YesNo,
                         ui::BoxAnswer::No}) == ui::BoxAnswer::Yes;
}

int RunVelmora(int argc, char** argv) {
  const TCommandLine cmd = TCommandLine::FromArgs(argc, argv);
  const std::string program = ProgramPath();
  const TStartDecision decision = RunRegistrationSteps(cmd, com::Registry::defaultPath(), program);
  if (decision.exit) return decision.exitCode;

  com::CoInitialize();
  TViewerModule& module = ViewerModule();
  module.Init(cmd.HasSwitch("AUTOMATION"));
  module.SetQuitAction([] { QMetaObject::invokeMethod(qApp, &QCoreApplication::quit, Qt::QueuedConnection); });
  module.RegisterClassObjects();

  int status = 0;
  {
    QApplication app(argc, argv);
    QApplication::setApplicationDisplayName(QStringLiteral("Tov Velmora"));
    ui::InstallQtMessageService();
    InstallBoxRecorderFromEnvironment();
    ui::InstallQtDialogService();
    // Other programs reach the class objects through the transport, served on this loop;
    // every object a client holds counts in the lock count.
    auto served = std::make_unique<com::remote::Server>([](const com::CLSID& clsid,
                                                           com::ComPtr<com::IClassFactory>& out) {
      return com::lookupClassObject(clsid, com::CLSCTX_LOCAL_SERVER, com::IClassFactory::kIID, out.putVoid());
    });
    served->setLockHooks([] { ViewerModule().Lock(); }, [] { ViewerModule().Unlock(); });
    served->setIdleHook([] { ViewerModule().LastClientGone(); });
    // A client that died before it connected would leave an automation start running.
    if (module.Automation()) served->waitForFirstClient(60000);
    for (const ViewerClass& c : viewerObjectMap()) served->listen(c.clsid);
    const bool quitAfterPaint = qEnvironmentVariableIsSet("VT_QUIT_AFTER_PAINT");
    try {
      auto win = std::make_unique<TMainWin>(cmd.FirstParam());
      win->CloseWarning = &CloseWarningAllowsEnd;
      RecordWindowStates(*win);
      auto box = std::make_unique<TInfoBox>();
      InfoBox = box.get();

      const QString grab = qEnvironmentVariable("VT_GRAB");
      std::unique_ptr<FirstPaintWatch> watch;
      if (quitAfterPaint || !grab.isEmpty()) {
        if (!grab.isEmpty()) win->resize(1000, 720);
        watch = std::make_unique<FirstPaintWatch>(*win, quitAfterPaint, grab);
      }
      win->show();
      status = app.exec();
      served.reset();  // clients' objects go before the window
      if (watch) status = watch->status;
      watch.reset();
      InfoBox = nullptr;
      box.reset();
      win.reset();
    } catch (const std::exception& e) {
      // Unattended runs get no box that waits for a click.
      if (quitAfterPaint)
        std::fprintf(stderr, "velmora: %s\n", e.what());
      else
        ui::MessageBox({text::Utf8ToCp1251(e.what()), std::string(), ui::BoxIcon::Error, ui::BoxButtons::Ok,
                      ui::BoxAnswer::Ok});
      status = 1;
    }
    ui::SetDialogService(nullptr);
    ui::SetMessageService(nullptr);
  }
  module.RevokeClassObjects();
  com::CoUninitialize();
  return status;
}

}  // namespace velmora
