// Serves the calc class over the transport, for the transport's tests and
// benchmark. Started with /Automation it ends when its last object goes.
#include <QCoreApplication>
#include <QMetaObject>
#include <cstring>
#include <strings.h>

#include "platform/com/Remote.h"
#include "tests/com/server/TestCalc.h"

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  bool automation = false;
  for (int i = 1; i < argc; ++i)
    if (::strcasecmp(argv[i], "/Automation") == 0 || ::strcasecmp(argv[i], "-Automation") == 0) automation = true;
  com::CoInitialize();
  int status = 0;
  {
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
        QMetaObject::invokeMethod(qApp, &QCoreApplication::quit, Qt::QueuedConnection);
      };
    if (server.listen(calc::CLSID_TestCalc) != com::S_OK || server.listen(calc::CLSID_TestDebug) != com::S_OK) return 2;
    status = app.exec();
    calc::module().onLastUnlock = nullptr;
  }
  com::CoUninitialize();
  return status;
}
