#pragma once
// How the widget test executables start. Widgets need a QApplication before
// any test runs; the shared environment then finds one and makes none of its
// own. Without a platform named, the tests (and their discovery at build time)
// run off screen.
#include <gtest/gtest.h>

#include <QApplication>

#include "platform/com/Runtime.h"
#include "tests/support/PrivateRegistry.h"

namespace testenv {

inline int RunWidgetTests(int argc, char** argv) {
  if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}

// The same for tests that host the built control library: COM initialised on
// the main thread, and a registry of the tests' own with the library in it.
inline int RunHostTests(int argc, char** argv, const char* serverPath) {
  if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  PrivateRegistry registry(serverPath);
  QApplication app(argc, argv);
  com::CoInitialize();
  ::testing::InitGoogleTest(&argc, argv);
  const int status = RUN_ALL_TESTS();
  com::CoUninitialize();
  return status;
}

}  // namespace testenv
