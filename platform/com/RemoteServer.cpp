/*
 * Publishes class objects to other processes over Unix sockets, with one listening socket per
 * class. A notifier wakes the accept loop, which admits clients of the same user and wraps each in
 * a Connection that uses the server's resolver and lock hooks. A connection that closes is dropped
 * from the list, and the idle callback runs once none are left.
 */
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <QSocketNotifier>
#include <QTimer>
#include <algorithm>
#include <cstring>

#include "platform/com/Remote.h"

namespace com::remote {

struct Server::Listener {
  CLSID clsid;
  std::string path;
  int fd = -1;
  std::unique_ptr<QSocketNotifier> notifier;
  // The notifier watches fd, so it must go before fd is closed. The file is removed only if fd was
  // set, which happens after a successful bind.
  ~Listener() {
    notifier.reset();
    if (fd >= 0) {
      ::close(fd);
      ::unlink(path.c_str());
    }
  }
};

namespace {

bool fillAddress(const std::string& path, sockaddr_un& addr) {
  addr = sockaddr_un{};
  // The path must leave room for the terminating zero that the cleared struct supplies: with a
  // 108-byte sun_path, 107 bytes fit and 108 do not.
  if (path.empty() || path.size() >= sizeof addr.sun_path) return false;
  addr.sun_family = AF_UNIX;
  std::memcpy(addr.sun_path, path.data(), path.size());
  return true;
}

bool someoneAnswers(const sockaddr_un& addr) {
  int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return false;
  bool live = ::connect(fd, reinterpret_cast<const sockaddr*>(&addr), sizeof addr) == 0;
  ::close(fd);
  return live;
}

}  // namespace

Server::Server(Connection::ClassResolver resolver) : resolver_(std::move(resolver)), context_(new QObject) {}

Server::~Server() { closeAll(); }

void Server::closeAll() {
  // Listeners go first so that no client can arrive during the teardown. The closed hook is
  // cleared because it would edit the list and could run the idle callback.
  listeners_.clear();
  auto conns = std::move(connections_);
  connections_.clear();
  for (auto& c : conns) {
    c->setClosedHook(nullptr);
    c->close();
  }
}

void Server::setLockHooks(std::function<void()> lock, std::function<void()> unlock) {
  lock_ = std::move(lock);
  unlock_ = std::move(unlock);
}

size_t Server::remoteObjectCount() const {
  size_t n = 0;
  for (const auto& c : connections_) n += c->exportCount();
  return n;
}

HRESULT Server::listen(const CLSID& clsid) {
  const std::string path = socketPath(clsid);
  sockaddr_un addr;
  if (!fillAddress(path, addr)) return E_ACCESSDENIED;
  // Comes before the probe below, because our own listener would answer it and turn this S_OK into
  // S_FALSE, the result for a class another server already serves.
  for (const auto& l : listeners_)
    if (l->clsid == clsid) return S_OK;
  struct stat st {};
  if (::lstat(path.c_str(), &st) == 0) {
    if (someoneAnswers(addr)) return S_FALSE;
    // A socket left by a server that died; our folder holds nobody else's.
    if (!S_ISSOCK(st.st_mode) || ::unlink(path.c_str()) != 0) return E_ACCESSDENIED;
  }
  auto l = std::make_unique<Listener>();
  l->clsid = clsid;
  l->path = path;
  int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  if (fd < 0) return E_FAIL;
  if (::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
    ::close(fd);
    return E_ACCESSDENIED;
  }
  l->fd = fd;  // from here the listener removes the socket file
  ::chmod(path.c_str(), 0600);
  if (::listen(fd, 64) != 0) return E_FAIL;
  l->notifier = std::make_unique<QSocketNotifier>(fd, QSocketNotifier::Read);
  Listener* raw = l.get();
  QObject::connect(l->notifier.get(), &QSocketNotifier::activated, context_.get(), [this, raw] { accept(*raw); });
  listeners_.push_back(std::move(l));
  return S_OK;
}

void Server::accept(Listener& l) {
  for (;;) {
    int fd = ::accept4(l.fd, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
    if (fd < 0) return;
    ucred cred{};
    socklen_t len = sizeof cred;
    // Only processes of this user may call our objects.
    if (::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &cred, &len) != 0 || cred.uid != ::geteuid()) {
      ::close(fd);
      continue;
    }
    Connection::Ptr c = Connection::adopt(fd);
    c->setClassResolver(resolver_);
    c->setExportHooks([this] { if (lock_) lock_(); }, [this] { if (unlock_) unlock_(); });
    // A strong pointer in the hook would make the connection own itself and never be freed.
    std::weak_ptr<Connection> weak = c;
    c->setClosedHook([this, weak] {
      Connection::Ptr gone = weak.lock();
      std::erase_if(connections_, [&](const Connection::Ptr& x) { return x == gone || !x->open(); });
      if (connections_.empty() && idle_) idle_();
    });
    connections_.push_back(std::move(c));
    ++accepted_;
  }
}

void Server::waitForFirstClient(int ms) {
  // accepted_ is never lowered, so a client that came and left before the timeout still keeps this
  // timer from reporting idle.
  QTimer::singleShot(ms, context_.get(), [this] {
    for (auto& l : listeners_) accept(*l);  // a client that is knocking counts
    if (accepted_ == 0 && idle_) idle_();
  });
}

}  // namespace com::remote
