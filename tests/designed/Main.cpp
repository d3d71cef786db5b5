// Widgets need a QApplication before any test runs; the shared environment
// then finds one and makes none of its own. Without a platform named, the
// tests (and their discovery at build time) run off screen. The ActiveX host
// finds the built control library through a registry of the tests' own.
#include <gtest/gtest.h>

#include <QApplication>

#include "platform/com/Runtime.h"
#include "tests/support/PrivateRegistry.h"

int main(int argc, char** argv) {
  if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  testenv::PrivateRegistry registry(TVRX_SERVER_PATH);
  QApplication app(argc, argv);
  com::CoInitialize();
  ::testing::InitGoogleTest(&argc, argv);
  const int status = RUN_ALL_TESTS();
  com::CoUninitialize();
  return status;
}
