// The viewer's tests: a QApplication off screen, COM initialised on the main
// thread, and a class registry and a runtime folder of their own in a temporary
// folder with the built control library registered in it. The runtime folder
// keeps the servers of other programs (another test run, a viewer started by
// hand) from answering for the classes these tests register.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <QApplication>
#include <QTemporaryDir>
#include <cstdio>
#include <cstdlib>

#include "platform/com/Runtime.h"

int main(int argc, char** argv) {
  if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QTemporaryDir dir;
  const std::string registry = dir.filePath(QStringLiteral("registry")).toStdString();
  setenv("VT_COM_REGISTRY", registry.c_str(), 1);
  QTemporaryDir runtime;
  setenv("XDG_RUNTIME_DIR", runtime.path().toStdString().c_str(), 1);
  if (void* lib = dlopen(TVRX_SERVER_PATH, RTLD_NOW | RTLD_LOCAL)) {
    if (auto reg = reinterpret_cast<com::DllRegisterServerFn>(dlsym(lib, "DllRegisterServer"))) reg();
  } else {
    std::fprintf(stderr, "control library: %s\n", dlerror());
  }
  QApplication app(argc, argv);
  com::CoInitialize();
  ::testing::InitGoogleTest(&argc, argv);
  const int status = RUN_ALL_TESTS();
  com::CoUninitialize();
  return status;
}
