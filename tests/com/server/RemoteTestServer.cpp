// Serves the calc class over the transport, for the transport's tests and
// benchmark. Started with /Automation it ends when its last object goes.
#include <strings.h>
#include <QCoreApplication>
#include <QMetaObject>
#include <cstdlib>
#include <cstring>

#include "platform/com/Remote.h"
#include "tests/com/server/TestCalc.h"

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  bool automation = false;
  int firstClientMs = -1;  // --first-client-ms N: end when no client came within N ms
  for (int i = 1; i < argc; ++i) {
    if (::strcasecmp(argv[i], "/Automation") == 0 || ::strcasecmp(argv[i], "-Automation") == 0) automation = true;
    // The value is consumed with ++i; a trailing option without one is ignored and the wait stays
    // off.
    if (std::strcmp(argv[i], "--first-client-ms") == 0 && i + 1 < argc) firstClientMs = std::atoi(argv[++i]);
  }
  com::CoInitialize();
  int status = 0;
  {
    // Declared before the server, whose lookup captures them by reference, so they outlive it. The
    // block destroys all three before CoUninitialize runs.
    com::ComPtr<com::IClassFactory> factory, debug;
    calc::makeFactory(factory);
    calc::makeDebugFactory(debug);
    com::remote::Server server([&](const com::CLSID& clsid, com::ComPtr<com::IClassFactory>& out) {
      if (clsid == calc::CLSID_TestCalc) out = factory;
      if (clsid == calc::CLSID_TestDebug) out = debug;
      return out ? com::S_OK : com::REGDB_E_CLASSNOTREG;
    });
    server.setLockHooks([] { calc::module().lock(); }, [] { calc::module().unlock(); });
    if (automation)
      calc::module().onLastUnlock = [] {
        // Queued, so the unlock that reached zero can finish before the event loop ends.
        QMetaObject::invokeMethod(qApp, &QCoreApplication::quit, Qt::QueuedConnection);
      };
    if (server.listen(calc::CLSID_TestCalc) != com::S_OK || server.listen(calc::CLSID_TestDebug) != com::S_OK) return 2;
    if (automation) {
      // onLastUnlock fires only when the count drops to zero and stays silent if nothing was ever
      // locked, so the idle hook tests the count itself.
      server.setIdleHook([] {
        if (calc::module().locks == 0) QMetaObject::invokeMethod(qApp, &QCoreApplication::quit, Qt::QueuedConnection);
      });
      if (firstClientMs >= 0) server.waitForFirstClient(firstClientMs);
    }
    status = app.exec();
    // The module is static and outlives this block; unlocks during the teardown below would
    // otherwise still post a quit.
    calc::module().onLastUnlock = nullptr;
  }
  com::CoUninitialize();
  return status;
}
