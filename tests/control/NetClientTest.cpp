// The HTTP client under the download: file replacement, progress, time-out.
#include <gtest/gtest.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <vector>

#include "ControlFixtures.h"
#include "TestServer.h"
#include "platform/net/HttpGet.h"

namespace {

struct NetFixture : ::testing::Test {
  QTemporaryDir dir;
  std::string target = QFile::encodeName(dir.filePath("map.vtd")).toStdString();
};

TEST_F(NetFixture, TheBodyReplacesTheTargetAndProgressEndsAtTheTotal) {
  const QByteArray body(20000, 'x');
  TestServer server([&](const TestRequest&) { return TestServer::Ok(body); });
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

TEST_F(NetFixture, OnlyHttpAddressesAreFetched) {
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
  request.url = "http://user:pw@127.0.0.1:" + std::to_string(server.Port()) + "/secret-path.vtd";
  request.file = target;
  const net::GetResult result = net::HttpGetToFile(request);
  EXPECT_FALSE(result.ok);
  EXPECT_EQ(result.error.find("pw"), std::string::npos);
  EXPECT_EQ(result.error.find("secret-path"), std::string::npos);
}

}  // namespace
