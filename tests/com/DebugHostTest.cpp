// The debugging host tool against a stand-in of the viewer's debug class,
// served by the calc server through its LocalServer32 entry.
#include <gtest/gtest.h>
#include <unistd.h>

#include <QProcess>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <thread>

#include "platform/com/Registry.h"
#include "platform/com/Remote.h"
#include "tests/com/server/TestCalc.h"

using namespace com;

namespace {

// The tool runs as a child process with its own registry and socket folder, both named through
// environment variables it inherits. The test knows it only by exit code and output text.
TEST(DebugHost, PrintsTheErrorAndTheCloseThenTheServerEnds) {
  char tmpl[] = "/tmp/vt-debughost-XXXXXX";
  ASSERT_NE(::mkdtemp(tmpl), nullptr);
  const std::string dir = tmpl;
  const char* oldRuntime = std::getenv("XDG_RUNTIME_DIR");
  const char* oldRegistry = std::getenv("VT_COM_REGISTRY");
  // The values are copied because setenv may invalidate the pointers getenv gave. Afterwards the
  // old pointers serve just as flags for whether each variable was set.
  const std::string keepRuntime = oldRuntime ? oldRuntime : "", keepRegistry = oldRegistry ? oldRegistry : "";
  ::setenv("XDG_RUNTIME_DIR", dir.c_str(), 1);
  ::setenv("VT_COM_REGISTRY", (dir + "/registry").c_str(), 1);

  const std::string clsid = toString(calc::CLSID_TestDebug);
  const std::string lib = "{11111111-2222-3333-4444-555555555555}";
  Registry reg(Registry::defaultPath());
  ASSERT_TRUE(reg.update([&](Registry& r) {
    r.setValue("Test.Debug\\CLSID", "", clsid);
    r.setValue("CLSID\\" + clsid + "\\LocalServer32", "", std::string(REMOTE_TEST_SERVER) + " /Automation");
    // The class and its events interface carry the same library id. That shared id, not the
    // interface name, tells the right entry from the decoy below.
    r.setValue("CLSID\\" + clsid + "\\Typelib", "", lib);
    // An interface of the same name in another library is not the one.
    r.setValue("Interface\\{99999999-2222-3333-4444-555555555555}", "", "ITVRADebugEvents");
    r.setValue("Interface\\{99999999-2222-3333-4444-555555555555}\\TypeLib", "", "{00000000-0000-0000-0000-000000000001}");
    r.setValue("Interface\\" + toString(calc::DIID_TestDebugEvents), "", "ITVRADebugEvents");
    r.setValue("Interface\\" + toString(calc::DIID_TestDebugEvents) + "\\TypeLib", "", lib);
  }));
  const std::string document = dir + "/town.vtd";
  // The temporary stream closes at the end of this statement, so the document is on disk before
  // the host starts.
  std::ofstream(document) << "x";

  QProcess host;
  host.start(VTDEBUG_TOOL, {"--class", "Test.Debug", "--stop-on-error", QString::fromStdString(document)});
  ASSERT_TRUE(host.waitForFinished(30000)) << host.readAllStandardError().toStdString();
  const std::string out = host.readAllStandardOutput().toStdString();
  EXPECT_EQ(host.exitCode(), 0) << host.readAllStandardError().toStdString();
  // The whole output is compared, so an extra event, a missing one or a changed order fails here.
  EXPECT_EQ(out,
            "OnError\n  Source: Test.Debug\n  Description: 'nothing' is undefined\n  Text: nothing()\n"
            "  Line: 3\n  Column: 5\n  Function: Main\nOnClose\n");

  // The server started for the host ends once the host has gone.
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  bool gone = false;
  // A null connection means nobody serves the class any more. A probe that succeeds is itself a
  // client, so the loop drops it before waiting, or it could keep the server alive.
  while (!(gone = !remote::connectToClass(calc::CLSID_TestDebug)) && std::chrono::steady_clock::now() < end) {
    remote::dropClientConnections();
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  EXPECT_TRUE(gone);
  remote::dropClientConnections();

  if (oldRuntime) ::setenv("XDG_RUNTIME_DIR", keepRuntime.c_str(), 1); else ::unsetenv("XDG_RUNTIME_DIR");
  if (oldRegistry) ::setenv("VT_COM_REGISTRY", keepRegistry.c_str(), 1); else ::unsetenv("VT_COM_REGISTRY");
  std::error_code ec;
  // The error_code form does not throw, so a failed cleanup does not fail the test.
  std::filesystem::remove_all(dir, ec);
}

}  // namespace
