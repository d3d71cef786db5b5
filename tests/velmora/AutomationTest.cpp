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
#include <vector>

#include "model/file/Document.h"
#include "model/pages/Page.h"
#include "model/pages/Pages.h"
#include "model/script/Function.h"
#include "model/script/Functions.h"
#include "model/script/ScriptData.h"
#include "platform/com/Registry.h"
#include "platform/com/Remote.h"
#include "tests/support/ScopedEnv.h"
#include "viewer/app/Registration.h"
#include "viewer/auto/VelmoraGuids.h"

namespace {

using testenv::processGone;
using testenv::ScopedEnv;

using com::Variant;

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
    for (pid_t pid : viewersOfThisTest()) ::kill(pid, SIGKILL);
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
  // The viewers that serve from this test's runtime folder (started by the
  // test or by a client it ran).
  std::vector<pid_t> viewersOfThisTest() const {
    const std::string program = std::filesystem::canonical(VELMORA_PATH).string();
    const std::string mark = "XDG_RUNTIME_DIR=" + dir_.path().toStdString();
    std::vector<pid_t> out;
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator("/proc", ec)) {
      const std::string name = entry.path().filename().string();
      if (name.find_first_not_of("0123456789") != std::string::npos) continue;
      std::error_code e;
      if (std::filesystem::read_symlink(entry.path() / "exe", e).string() != program) continue;
      std::ifstream env(entry.path() / "environ", std::ios::binary);
      std::string var;
      while (std::getline(env, var, '\0')) {
        if (var != mark) continue;
        const pid_t pid = std::stoi(name);
        if (!processGone(pid)) out.push_back(pid);
        break;
      }
    }
    return out;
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

struct Fn {
  const char *name, *body;
};

std::string writeDocument(const std::string& path, std::initializer_list<Fn> fns) {
  TMapDocument doc;
  doc.Pages().AddWithSphere(6371032, 100);
  TMapPage& page = *doc.Pages().GetItem(0);
  if (page.GetLayerCount() == 0) page.AddLayer();
  for (const Fn& f : fns) {
    auto fn = std::make_unique<TMapFunction>(f.name);
    fn->body = f.body;
    doc.ScriptData().functions->functions.push_back(std::move(fn));
  }
  EXPECT_EQ(doc.SaveToFile(path), 0);
  return path;
}

const char* const kDebugModeBox =
    "box\tРежим отладки\tПрограмма запущена в режиме отладки скриптов. Закрыть программу можно только из "
    "среды разработки.\tOK\n";

// vtdebug on a document, stopped after the first error or by "stop" on its
// input: what it prints, the viewer's boxes and window states, and the end of
// the viewer it started once it has gone.
TEST_F(ViewerServer, TheDebuggingHostRunsADocumentStopsItAndTheViewerEndsAfterIt) {
  struct Case {
    const char* what;
    std::initializer_list<Fn> functions;
    bool stopOnError;
    std::string out, log;
  } cases[] = {
      // Main calls Helper, whose second line fails. The line counts the trace
      // lines a debug run adds; the error minimises the window, the stop's box
      // leaves it so.
      {"an error",
       {{"Helper", "var a = 1;\r\nnull.x;"}, {"Main", "Helper();"}},
       true,
       "OnError\n  Source: JScript runtime error\n  Description: cannot read property 'x' of null\n"
       "  Text: null.x;\n  Line: 6\n  Column: 0\n  Function: Helper\nOnClose\n",
       std::string("window\tminimized\n") + kDebugModeBox},
      // No error: the stop alone brings the box, OnClose and the minimised window.
      {"a stop", {{"Main", "var a = 1;"}}, false, "OnClose\n", std::string(kDebugModeBox) + "window\tminimized\n"},
  };
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    QFile::remove(QString::fromStdString(boxLog()));
    const std::string document =
        writeDocument(dir_.filePath(QStringLiteral("town%1.vtd").arg(++n)).toStdString(), c.functions);
    QProcess host;
    QStringList args{QString::fromStdString(document)};
    if (c.stopOnError) args.prepend(QStringLiteral("--stop-on-error"));
    host.start(QStringLiteral(VTDEBUG_TOOL), args);
    ASSERT_TRUE(host.waitForStarted(30000));
    if (!c.stopOnError) host.write("stop\n");  // read once the run has started
    ASSERT_TRUE(host.waitForFinished(60000)) << host.readAllStandardError().toStdString();
    EXPECT_EQ(host.exitCode(), 0) << host.readAllStandardError().toStdString();
    EXPECT_EQ(host.readAllStandardOutput().toStdString(), c.out);
    EXPECT_EQ(boxes(), c.log);
    // The viewer the host started ends by itself.
    EXPECT_TRUE(waitFor([&] { return viewersOfThisTest().empty(); }, 30000));
  }
}

TEST_F(ViewerServer, ClosingTheViewerWhileAClientHoldsAnObjectAsksFirst) {
  ScopedEnv answers("VT_BOX_ANSWERS", "no,yes");
  com::ComPtr<com::IDispatch> app;
  ASSERT_EQ(com::CoCreateInstance(velmora::guids::CLSID_TVRApplication, com::CLSCTX_LOCAL_SERVER, app), com::S_OK);
  ASSERT_GT(viewerPid(velmora::guids::CLSID_TVRApplication), 0);
  const std::string warning =
      "box\tCOM Server Warning\tThere are still active COM objects in this application.  One or more clients may "
      "have references to these objects, so manually closing this application may cause those client "
      "application(s) to fail.\\r\\n\\r\\nAre you sure you want to close this application?\t";
  // No: the viewer goes on serving.
  ASSERT_EQ(com::invokeByName(app.get(), u"Exit", com::DISPATCH_METHOD, {}), com::S_OK);
  ASSERT_TRUE(waitFor([&] { return boxes().find(warning) != std::string::npos; }, 30000)) << boxes();
  EXPECT_EQ(boxes(), warning + "No\n");
  Variant version;
  EXPECT_EQ(com::invokeByName(app.get(), u"Version", com::DISPATCH_PROPERTYGET, {}, &version), com::S_OK);
  EXPECT_FALSE(processGone(pid_));
  // Yes: it ends though the client still holds its object.
  ASSERT_EQ(com::invokeByName(app.get(), u"Exit", com::DISPATCH_METHOD, {}), com::S_OK);
  EXPECT_TRUE(viewerEnds());
  EXPECT_EQ(boxes(), warning + "No\n" + warning + "Yes\n");
  EXPECT_EQ(com::invokeByName(app.get(), u"Version", com::DISPATCH_PROPERTYGET, {}, &version),
            com::RPC_E_DISCONNECTED);
}

}  // namespace
