// The viewer as an automation server of other processes: a client's creation
// by class starts "velmora /Automation", its objects answer across processes,
// the viewer ends by itself once its clients have gone, the debugging host
// drives a debug run, and the close warning keeps a viewer that clients use.
// The started viewer records its message boxes instead of showing them.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/socket.h>

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <thread>

#include "model/Document.h"
#include "model/Function.h"
#include "model/Functions.h"
#include "model/Page.h"
#include "model/Pages.h"
#include "model/ScriptData.h"
#include "platform/com/Registry.h"
#include "platform/com/Remote.h"
#include "viewer/app/Registration.h"
#include "viewer/app/VelmoraGuids.h"

namespace {

using com::Variant;

class ScopedEnv {
 public:
  ScopedEnv(const char* name, const std::string& value) : name_(name) {
    if (const char* old = std::getenv(name)) {
      had_ = true;
      old_ = old;
    }
    ::setenv(name, value.c_str(), 1);
  }
  ~ScopedEnv() {
    if (had_)
      ::setenv(name_, old_.c_str(), 1);
    else
      ::unsetenv(name_);
  }
  ScopedEnv(const ScopedEnv&) = delete;
  ScopedEnv& operator=(const ScopedEnv&) = delete;

 private:
  const char* name_;
  std::string old_;
  bool had_ = false;
};

bool processGone(pid_t pid) {
  if (::kill(pid, 0) != 0) return true;
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string line;
  std::getline(stat, line);
  const size_t close = line.rfind(')');
  return close != std::string::npos && close + 2 < line.size() && line[close + 2] == 'Z';
}

bool waitFor(const std::function<bool()>& done, int ms) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
  while (!done()) {
    if (std::chrono::steady_clock::now() > end) return false;
    com::remote::pumpClientConnections(10);
  }
  return true;
}

// A registry of the test's own (the suite's, with the control library, and the
// viewer's classes served by the built program), a runtime folder of its own,
// and the box log of the viewers the test starts.
class ViewerServer : public ::testing::Test {
 protected:
  void SetUp() override {
    const std::string registry = dir_.filePath(QStringLiteral("registry")).toStdString();
    std::filesystem::copy_file(com::Registry::defaultPath(), registry);
    registry_ = std::make_unique<ScopedEnv>("VT_COM_REGISTRY", registry);
    runtime_ = std::make_unique<ScopedEnv>("XDG_RUNTIME_DIR", dir_.path().toStdString());
    boxes_ = std::make_unique<ScopedEnv>("VT_BOX_LOG", boxLog());
    com::Registry reg(registry);
    ASSERT_TRUE(reg.update([](com::Registry& r) { velmora::RegisterViewerServer(r, VELMORA_PATH); }));
    com::remote::setStartTimeout(60000);
  }
  void TearDown() override {
    com::remote::dropClientConnections();
    com::remote::setStartTimeout(20000);
    // A viewer a failed test left running goes with it.
    if (pid_ > 0 && !processGone(pid_)) ::kill(pid_, SIGKILL);
  }

  std::string boxLog() const { return dir_.filePath(QStringLiteral("boxes")).toStdString(); }
  std::string boxes() const {
    QFile f(QString::fromStdString(boxLog()));
    return f.open(QIODevice::ReadOnly) ? f.readAll().toStdString() : std::string();
  }
  // The process of the viewer that serves the class now.
  pid_t viewerPid(const com::CLSID& clsid) {
    com::remote::Connection::Ptr c = com::remote::connectToClass(clsid);
    ucred cred{};
    socklen_t len = sizeof cred;
    if (!c || ::getsockopt(c->fd(), SOL_SOCKET, SO_PEERCRED, &cred, &len) != 0) return -1;
    pid_ = cred.pid;
    return cred.pid;
  }
  bool viewerEnds(int ms = 30000) {
    return waitFor([&] { return processGone(pid_); }, ms);
  }

  QTemporaryDir dir_;
  std::unique_ptr<ScopedEnv> registry_, runtime_, boxes_;
  pid_t pid_ = -1;
};

TEST_F(ViewerServer, AClientStartsTheViewerWhichEndsAfterTheClientLetsGo) {
  {
    com::ComPtr<com::IDispatch> app;
    ASSERT_EQ(com::CoCreateInstance(velmora::guids::CLSID_TVRApplication, com::CLSCTX_LOCAL_SERVER, app), com::S_OK);
    ASSERT_TRUE(app);
    ASSERT_GT(viewerPid(velmora::guids::CLSID_TVRApplication), 0);
    Variant version;
    EXPECT_EQ(com::invokeByName(app.get(), u"Version", com::DISPATCH_PROPERTYGET, {}, &version), com::S_OK);
    EXPECT_EQ(version.i4Val(), 1);
    EXPECT_EQ(com::remote::clientConnectionCount(), 1u);
  }
  // Released while the client still runs: the viewer ends, its sockets go.
  EXPECT_TRUE(viewerEnds());
  com::remote::dropClientConnections();  // ours may not have seen the end yet
  EXPECT_FALSE(com::remote::connectToClass(velmora::guids::CLSID_TVRApplication));
}

// A client that takes a class object and nothing else never raises the lock
// count; its going ends the viewer all the same.
TEST_F(ViewerServer, AClientThatOnlyTookAClassObjectEndsTheViewerByGoing) {
  {
    com::ComPtr<com::IClassFactory> factory;
    ASSERT_EQ(com::CoGetClassObject(velmora::guids::CLSID_TVRADebug, com::CLSCTX_LOCAL_SERVER,
                                    com::IClassFactory::kIID, factory.putVoid()),
              com::S_OK);
    ASSERT_GT(viewerPid(velmora::guids::CLSID_TVRADebug), 0);
  }
  EXPECT_FALSE(processGone(pid_));  // the connection stays while this process runs
  com::remote::dropClientConnections();  // as when the client ends or dies
  EXPECT_TRUE(viewerEnds());
}

}  // namespace
