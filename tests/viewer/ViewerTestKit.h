#pragma once
// The main window's store and endpoint as the viewer's automation objects
// reach them, on a free port, and a plain HTTP GET of the endpoint.
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <string>

#include "tests/support/Loopback.h"
#include "viewer/blobs/ViewerStore.h"
#include "viewer/blobs/store/BlobEndpoint.h"
#include "viewer/blobs/store/BlobStore.h"

namespace viewertest {

// The body of a GET of `target`, "" on any failure.
inline std::string HttpBody(uint16_t port, const std::string& target) {
  const int fd = testenv::connectLoopback(port);
  if (fd < 0) return {};
  std::string req = "GET " + target + " HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n";
  ::send(fd, req.data(), req.size(), MSG_NOSIGNAL);
  std::string raw;
  char buf[65536];
  for (;;) {
    pollfd p{fd, POLLIN, 0};
    if (::poll(&p, 1, 5000) <= 0) break;
    ssize_t n = ::recv(fd, buf, sizeof buf, 0);
    if (n <= 0) break;
    raw.append(buf, static_cast<size_t>(n));
  }
  ::close(fd);
  size_t end = raw.find("\r\n\r\n");
  return end == std::string::npos ? std::string() : raw.substr(end + 4);
}

class StoreTest : public ::testing::Test {
 protected:
  void SetUp() override {
    store_.Create();
    ASSERT_TRUE(server_.Start(0));
    store_.SetPort(server_.Port());
    velmora::SetViewerBlobStore(&store_);
  }
  void TearDown() override {
    velmora::SetViewerBlobStore(nullptr);
    server_.Stop();
    store_.Destroy();
  }
  std::string prefix() const { return "http://127.0.0.1:" + std::to_string(server_.Port()); }

  TBlobStore store_;
  TBlobServer server_{store_};
};

}  // namespace viewertest
