// The HTTP client under the download: file replacement, progress, time-out.
#include <gtest/gtest.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QHostAddress>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTimer>
#include <vector>

#include "platform/net/HttpGet.h"
#include "tests/control/ControlFixtures.h"
#include "tests/control/TestServer.h"

namespace {

// Answers every request with a 200 head without length and then a body that
// never ends: `chunk` bytes each `everyMs` milliseconds (0: as fast as the
// socket takes them).
class EndlessServer {
 public:
  // A client cannot tell where this body ends: the head gives no length and the connection stays
  // open, so only the client's own limits can stop the transfer.
  EndlessServer(int chunk, int everyMs) : chunk_(chunk, 'x') {
    QObject::connect(&server_, &QTcpServer::newConnection, &server_, [this, everyMs] {
      while (QTcpSocket* socket = server_.nextPendingConnection()) {
        // The socket goes when the client hangs up and takes its timer with it, as the timer is
        // its child.
        QObject::connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
        socket->write("HTTP/1.1 200 OK\r\nConnection: close\r\n\r\n");
        if (everyMs == 0) {
          QObject::connect(socket, &QTcpSocket::bytesWritten, socket, [this, socket] {
            // Tops up the socket while fewer than four chunks are waiting, 256 KiB for 64 KiB
            // chunks. This keeps data flowing without queueing an endless body in memory.
            if (socket->bytesToWrite() < 4 * chunk_.size()) socket->write(chunk_);
          });
          socket->write(chunk_);
        } else {
          auto* timer = new QTimer(socket);  // owned by the socket
          QObject::connect(timer, &QTimer::timeout, socket, [this, socket] { socket->write(chunk_); });
          timer->start(everyMs);
        }
      }
    });
    // Port 0 lets the system choose a free port, which Url then reads back, so tests do not
    // collide over a fixed number.
    server_.listen(QHostAddress::LocalHost, 0);
  }
  std::string Url() const { return "http://127.0.0.1:" + std::to_string(server_.serverPort()) + "/map.vtd"; }

 private:
  QByteArray chunk_;
  // Declared after the chunk and so destroyed before it; the sockets, children of the server, are
  // gone before the bytes they send.
  QTcpServer server_;
};

// Each test gets a fresh directory that is removed at the end. The directory must be declared
// first, since the target path is built from it.
struct NetFixture : ::testing::Test {
  QTemporaryDir dir;
  std::string target = QFile::encodeName(dir.filePath("map.vtd")).toStdString();
};

TEST_F(NetFixture, TheBodyReplacesTheTargetAndProgressEndsAtTheTotal) {
  const QByteArray body(20000, 'x');
  TestServer server([&](const TestRequest&) { return TestServer::Ok(body); });
  // An old file is put there first, so the test shows that an existing target is replaced and not
  // just created.
  WriteFile(target, "old");
  std::vector<std::pair<int64_t, int64_t>> reports;
  net::GetRequest request;
  request.url = server.Url("/map.vtd");
  request.file = target;
  request.progress = [&](int64_t received, int64_t total) { reports.emplace_back(received, total); };
  const net::GetResult result = net::HttpGetToFile(request);
  ASSERT_TRUE(result.ok) << result.error;
  EXPECT_EQ(ReadFile(target), body);
  ASSERT_FALSE(reports.empty());
  EXPECT_EQ(reports.back(), (std::pair<int64_t, int64_t>{20000, 20000}));
  // The listing holds the target alone, so whatever the download used while it ran has been
  // cleaned up or renamed.
  EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{"map.vtd"});
}

TEST_F(NetFixture, ASilentServerTimesOutAndLeavesNothing) {
  TestServer server([](const TestRequest&) { return QByteArray(); });
  net::GetRequest request;
  request.url = server.Url("/map.vtd");
  request.file = target;
  request.timeoutMs = 200;
  const net::GetResult result = net::HttpGetToFile(request);
  EXPECT_FALSE(result.ok);
  EXPECT_TRUE(QDir(dir.path()).entryList(QDir::Files).isEmpty());
}

TEST_F(NetFixture, ABodyThatNeverEndsStopsAtTheSizeLimit) {
  EndlessServer server(64 * 1024, 0);
  WriteFile(target, "old");
  net::GetRequest request;
  request.url = server.Url();
  request.file = target;
  // Checks the default limit of 1 GiB before lowering it to 8 MiB, which is 128 of the server's
  // chunks.
  EXPECT_EQ(request.maxBytes, int64_t(1) << 30);
  request.maxBytes = 8 << 20;
  const net::GetResult result = net::HttpGetToFile(request);
  // No length was announced, so the client has to count the bytes as they arrive and give up in
  // the middle of the body.
  EXPECT_FALSE(result.ok);
  EXPECT_EQ(result.error, "body too large");
  // The old file stays; nothing partial is left.
  EXPECT_EQ(ReadFile(target), "old");
  EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{"map.vtd"});
}

TEST_F(NetFixture, AnAnnouncedLengthOverTheLimitFails) {
  TestServer server([](const TestRequest&) {
    // The announced length exceeds both the 1 MiB limit and a signed 32-bit number, so it has to
    // be held in a wider type to be seen as too large.
    return QByteArray("HTTP/1.1 200 OK\r\nContent-Length: 3000000000\r\nConnection: close\r\n\r\nxx");
  });
  net::GetRequest request;
  request.url = server.Url("/map.vtd");
  request.file = target;
  request.maxBytes = 1 << 20;
  EXPECT_FALSE(net::HttpGetToFile(request).ok);
  EXPECT_TRUE(QDir(dir.path()).entryList(QDir::Files).isEmpty());
}

TEST_F(NetFixture, ABodyThatOnlyTricklesTimesOut) {
  // A byte now and then is as good as nothing.
  EndlessServer server(1, 60);
  net::GetRequest request;
  request.url = server.Url();
  request.file = target;
  // A byte arrives about every 60 ms, some five within the 300 ms. A time-out restarted by each
  // byte would never fire, so it must not treat such a trickle as progress.
  request.timeoutMs = 300;
  const net::GetResult result = net::HttpGetToFile(request);
  EXPECT_FALSE(result.ok);
  EXPECT_TRUE(QDir(dir.path()).entryList(QDir::Files).isEmpty());
}

TEST_F(NetFixture, ARefusedBodyIsNotKept) {
  // The body is judged by its first four bytes. "GO" and the empty body end before four bytes have
  // come, and must be refused rather than kept unjudged.
  struct Case {
    QByteArray body;
    bool kept;
  } cases[] = {{"GOOD document", true}, {"<html>login</html>", false}, {"GO", false}, {"", false}};
  for (const Case& c : cases) {
    TestServer server([&](const TestRequest&) { return TestServer::Ok(c.body); });
    // Written anew for each case, because the accepted first body has replaced the file.
    WriteFile(target, "old");
    net::GetRequest request;
    request.url = server.Url("/map.vtd");
    request.file = target;
    request.acceptBytes = 4;
    request.accept = [](std::string_view head) { return head == "GOOD"; };
    EXPECT_EQ(net::HttpGetToFile(request).ok, c.kept) << c.body.data();
    EXPECT_EQ(ReadFile(target), c.kept ? c.body : QByteArray("old")) << c.body.data();
  }
}

TEST_F(NetFixture, AProxyHostNeedsAPort) {
  TestServer server([](const TestRequest&) { return TestServer::Ok("x"); });
  // Just outside the valid range of 1 to 65535 on both sides, plus a negative value.
  for (int port : {0, -1, 65536}) {
    net::GetRequest request;
    request.url = server.Url("/map.vtd");
    request.file = target;
    request.proxy.host = "127.0.0.1";
    request.proxy.port = port;
    const net::GetResult result = net::HttpGetToFile(request);
    EXPECT_FALSE(result.ok) << port;
    EXPECT_EQ(result.error, "no proxy port") << port;
  }
  // No request reached the server, so the client did not fall back to a direct connection when the
  // proxy was unusable.
  EXPECT_TRUE(server.Requests().empty());
}

TEST_F(NetFixture, OnlyHttpAddressesAreFetched) {
  // Other schemes, an http address without a host and an empty string must all fail before the
  // target is created.
  for (const char* url : {"file:///etc/hostname", "ftp://127.0.0.1/x", "http:map.vtd", ""}) {
    net::GetRequest request;
    request.url = url;
    request.file = target;
    EXPECT_FALSE(net::HttpGetToFile(request).ok) << url;
  }
  EXPECT_FALSE(QFile::exists(QFile::decodeName(QByteArray::fromStdString(target))));
}

TEST_F(NetFixture, ErrorsNameNoAddress) {
  TestServer server([](const TestRequest&) { return TestServer::Status(404, "Not Found"); });
  net::GetRequest request;
  // The address carries a user name, a password and a path. The error text may describe the
  // failure but must repeat neither the password nor the path.
  request.url = "http://user:pw@127.0.0.1:" + std::to_string(server.Port()) + "/secret-path.vtd";
  request.file = target;
  const net::GetResult result = net::HttpGetToFile(request);
  EXPECT_FALSE(result.ok);
  EXPECT_EQ(result.error.find("pw"), std::string::npos);
  EXPECT_EQ(result.error.find("secret-path"), std::string::npos);
}

}  // namespace
