// The four entry points of the in-process server; nothing else is exported.
#include <QApplication>

#include "ActiveX/server/Module.h"
#include "ActiveX/server/Registration.h"
#include "platform/ui/qt/QtDialogs.h"
#include "platform/ui/qt/QtMessageService.h"

namespace {

// Loaded as a module, the library has message and dialog services of its own,
// which start as the silent defaults. In a host with a widget application
// they become the Qt ones, before the first class object is handed out (so
// before a host can replace them through a control).
void installUserServices() {
  static bool installed = false;
  if (installed || !qobject_cast<QApplication*>(QCoreApplication::instance())) return;
  installed = true;
  ui::InstallQtMessageService();
  ui::InstallQtDialogService();
}

}  // namespace

#define TVRX_EXPORT extern "C" __attribute__((visibility("default")))

TVRX_EXPORT com::HRESULT DllCanUnloadNow() { return tvrx::module().canUnloadNow(); }

TVRX_EXPORT com::HRESULT DllGetClassObject(const com::CLSID& clsid, const com::IID& iid, void** out) {
  try {
    installUserServices();
    return tvrx::module().getClassObject(clsid, iid, out);
  } catch (...) {
    return com::E_OUTOFMEMORY;
  }
}

TVRX_EXPORT com::HRESULT DllRegisterServer() { return tvrx::registerServer(); }

TVRX_EXPORT com::HRESULT DllUnregisterServer() { return tvrx::unregisterServer(); }
