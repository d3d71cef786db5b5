// The viewer's tests: a QApplication off screen, COM initialised on the main
// thread, and a class registry and a runtime folder of their own with the
// built control library registered in it.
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
