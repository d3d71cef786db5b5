// The viewer as an automation server of another process: a client's creation
// by class starts "velmora /Automation", its objects answer across processes,
// and the viewer ends by itself once the client has released them.
#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <thread>

#include "platform/com/Registry.h"
#include "platform/com/Remote.h"
#include "viewer/app/Registration.h"
#include "viewer/app/VelmoraGuids.h"

namespace {

TEST(Automation, AClientStartsTheViewerWhichEndsAfterTheClientLetsGo) {
  QTemporaryDir dir;
  const std::string runtime = dir.path().toStdString();
  const std::string registry = dir.filePath(QStringLiteral("registry")).toStdString();
  const std::string suiteRegistry = com::Registry::defaultPath();
  const std::string suiteRuntime = std::getenv("XDG_RUNTIME_DIR") ? std::getenv("XDG_RUNTIME_DIR") : "";
  // A registry of this test's own: the suite's (the control library) and the viewer's classes.
  std::filesystem::copy_file(suiteRegistry, registry);
  ::setenv("VT_COM_REGISTRY", registry.c_str(), 1);
  ::setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
  com::Registry reg(registry);
  ASSERT_TRUE(reg.update([](com::Registry& r) { velmora::RegisterViewerServer(r, VELMORA_PATH); }));
  com::remote::setStartTimeout(60000);

  {
    com::ComPtr<com::IDispatch> app;
    ASSERT_EQ(com::CoCreateInstance(velmora::guids::CLSID_TVRApplication, com::CLSCTX_LOCAL_SERVER, app), com::S_OK);
    ASSERT_TRUE(app);
    com::Variant version;
    EXPECT_EQ(com::invokeByName(app.get(), u"Version", com::DISPATCH_PROPERTYGET, {}, &version), com::S_OK);
    EXPECT_EQ(version.i4Val(), 1);
    EXPECT_EQ(com::remote::clientConnectionCount(), 1u);
  }
  // Released: the viewer ends and its sockets go.
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  bool gone = false;
  while (!(gone = !com::remote::connectToClass(velmora::guids::CLSID_TVRApplication)) &&
         std::chrono::steady_clock::now() < end) {
    com::remote::dropClientConnections();
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  EXPECT_TRUE(gone);
  com::remote::dropClientConnections();
  com::remote::setStartTimeout(20000);
  ::setenv("VT_COM_REGISTRY", suiteRegistry.c_str(), 1);
  if (suiteRuntime.empty())
    ::unsetenv("XDG_RUNTIME_DIR");
  else
    ::setenv("XDG_RUNTIME_DIR", suiteRuntime.c_str(), 1);
}

}  // namespace
