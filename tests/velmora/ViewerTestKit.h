#pragma once
// Shared helpers of the viewer's tests: the sample map, a loopback client, a
// port probe, and late-bound reads of the map control's current page.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <thread>

#include "platform/com/Dispatch.h"
#include "tests/support/Loopback.h"
#include "tests/support/SamplePath.h"
#include "viewer/app/MainWin.h"
#include "viewer/app/TovVelmoraX.h"

namespace vtest {

using testenv::samplePath;

using testenv::loopback;

// Whether a listening socket can be bound to the port on 127.0.0.1 now.
inline bool portFree(uint16_t port) {
  int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  if (fd < 0) return false;
  int one = 1;
  ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
  sockaddr_in a = loopback(port);
  const bool ok = ::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0 && ::listen(fd, 1) == 0;
  ::close(fd);
  return ok;
}

// Waits up to `limit` for the port to be free.
inline bool waitPortFree(uint16_t port, std::chrono::milliseconds limit) {
  const auto end = std::chrono::steady_clock::now() + limit;
  while (!portFree(port)) {
    if (std::chrono::steady_clock::now() > end) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return true;
}

// One GET on 127.0.0.1; the whole reply, "" when no connection was made.
inline std::string httpGet(uint16_t port, const std::string& target) {
  int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  if (fd < 0) return {};
  timeval tv{5, 0};
  ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
  sockaddr_in a = loopback(port);
  std::string reply;
  if (::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0) {
    const std::string req = "GET " + target + " HTTP/1.0\r\nHost: 127.0.0.1\r\n\r\n";
    ::send(fd, req.data(), req.size(), MSG_NOSIGNAL);
    char buf[4096];
    for (ssize_t n; (n = ::recv(fd, buf, sizeof buf, 0)) > 0;) reply.append(buf, static_cast<size_t>(n));
  }
  ::close(fd);
  return reply;
}

inline com::ComPtr<com::IDispatch> currentPage(TMainWin& w) {
  com::ComPtr<com::IDispatch> pages = velmora::GetDispatch(w.MapX.Document().get(), u"Pages");
  int32_t index = -1;
  if (!velmora::GetInt(pages.get(), u"CurrentPage", index) || index < 0) return {};
  com::Variant v;
  com::invokeByName(pages.get(), u"Page", com::DISPATCH_PROPERTYGET, {com::Variant::i4(index)}, &v);
  return com::ComPtr<com::IDispatch>(v.dispatchVal());
}

inline int32_t pageScale(TMainWin& w) {
  int32_t s = -1;
  velmora::GetInt(currentPage(w).get(), u"Scale", s);
  return s;
}

}  // namespace vtest
