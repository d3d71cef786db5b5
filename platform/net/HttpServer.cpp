#include "platform/net/HttpServer.h"

#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QHostAddress>
#include <QTcpServer>
#include <QTcpSocket>
#include <QThread>
#include <atomic>
#include <future>
#include <mutex>
#include <utility>
#include <vector>

namespace net {

struct HttpServer::Shared {
  HttpServerLimits limits;
  std::mutex handlerMutex;
  HttpHandler handler;  // emptied when the server stops
  std::atomic<bool> stopping{false};
  std::atomic<int64_t> stopDeadlineMs{0};  // QDeadlineTimer::deadline() once stopping
  std::atomic<bool> leftBehind{false};     // a connection outlived the stop's limit
};

bool IsLoopbackPeer(std::string_view peer) { return peer == "127.0.0.1"; }

namespace {

bool IsTokenChar(char c) { return c >= 'A' && c <= 'Z'; }
bool IsTargetChar(char c) { return c > 0x20 && c < 0x7F; }

const char* ReasonOf(int status) {
  switch (status) {
    case 200: return "OK";
    case 400: return "Bad Request";
    case 403: return "Forbidden";
    case 404: return "Not Found";
    case 405: return "Method Not Allowed";
    case 431: return "Request Header Fields Too Large";
    case 500: return "Internal Server Error";
    case 503: return "Service Unavailable";
    default: return "Status";
  }
}

}  // namespace

RequestHead ParseRequestHead(std::string_view received, size_t maxHead) {
  RequestHead head;
  const size_t end = received.find("\r\n\r\n");
  if (end == std::string_view::npos) {
    head.state = received.size() > maxHead ? HeadState::TooLarge : HeadState::Incomplete;
    return head;
  }
  if (end + 4 > maxHead) {
    head.state = HeadState::TooLarge;
    return head;
  }
  const std::string_view line = received.substr(0, received.find("\r\n"));
  head.state = HeadState::Malformed;
  const size_t sp1 = line.find(' ');
  if (sp1 == std::string_view::npos || sp1 == 0 || sp1 > 16) return head;
  const size_t sp2 = line.find(' ', sp1 + 1);
  if (sp2 == std::string_view::npos || sp2 == sp1 + 1) return head;
  const std::string_view method = line.substr(0, sp1);
  const std::string_view target = line.substr(sp1 + 1, sp2 - sp1 - 1);
  const std::string_view version = line.substr(sp2 + 1);
  for (char c : method)
    if (!IsTokenChar(c)) return head;
  for (char c : target)
    if (!IsTargetChar(c)) return head;
  if (target.front() != '/') return head;  // origin form only
  if (version != "HTTP/1.0" && version != "HTTP/1.1") return head;
  head.state = HeadState::Ok;
  head.method = method;
  head.target = target;
  return head;
}

std::string SerializeReply(const HttpReply& reply, bool headOnly) {
  std::string out = "HTTP/1.1 " + std::to_string(reply.status) + " " + ReasonOf(reply.status) + "\r\n";
  if (!reply.contentType.empty()) out += "Content-Type: " + reply.contentType + "\r\n";
  out += "Content-Length: " + std::to_string(reply.body.size()) + "\r\n";
  out += "X-Content-Type-Options: nosniff\r\nCache-Control: no-store\r\nConnection: close\r\n\r\n";
  if (!headOnly) out += reply.body;
  return out;
}

namespace {

using SharedPtr = std::shared_ptr<HttpServer::Shared>;

HttpReply Answer(const SharedPtr& shared, const RequestHead& head, const std::string& peer) {
  switch (head.state) {
    case HeadState::TooLarge: return {431, {}, {}};
    case HeadState::Malformed:
    case HeadState::Incomplete: return {400, {}, {}};
    case HeadState::Ok: break;
  }
  if (head.method != "GET" && head.method != "HEAD") return {405, {}, {}};
  std::lock_guard lock(shared->handlerMutex);
  if (!shared->handler) return {503, {}, {}};
  try {
    return shared->handler(HttpRequest{head.method, head.target, peer});
  } catch (...) {
    return {500, {}, {}};
  }
}

// One connection, one request; every wait is short so the stop flag is seen.
void Serve(const SharedPtr& shared, qintptr descriptor) {
  const HttpServerLimits& lim = shared->limits;
  QTcpSocket socket;
  if (!socket.setSocketDescriptor(descriptor)) return;
  const std::string peer = socket.peerAddress().toString().toStdString();
  if (!IsLoopbackPeer(peer)) {
    socket.abort();
    return;
  }
  std::string received;
  RequestHead head;
  QElapsedTimer clock;
  clock.start();
  for (;;) {
    head = ParseRequestHead(received, lim.maxHead);
    if (head.state != HeadState::Incomplete) break;
    if (shared->stopping.load() || clock.elapsed() > lim.requestTimeoutMs) {
      socket.abort();
      return;
    }
    if (socket.bytesAvailable() == 0 && !socket.waitForReadyRead(lim.pollMs)) {
      if (socket.state() != QAbstractSocket::ConnectedState) return;
      continue;
    }
    const QByteArray chunk = socket.read(static_cast<qint64>(lim.maxHead + 1 - received.size()));
    received.append(chunk.constData(), static_cast<size_t>(chunk.size()));
  }
  const HttpReply reply = Answer(shared, head, peer);
  const std::string bytes = SerializeReply(reply, head.method == "HEAD");
  socket.write(bytes.data(), static_cast<qint64>(bytes.size()));
  QElapsedTimer stall;
  stall.start();
  while (socket.bytesToWrite() > 0) {
    if (shared->stopping.load()) {
      socket.abort();
      return;
    }
    const qint64 before = socket.bytesToWrite();
    if (!socket.waitForBytesWritten(lim.pollMs) && socket.state() != QAbstractSocket::ConnectedState) return;
    if (socket.bytesToWrite() < before) stall.restart();
    else if (stall.elapsed() > lim.writeStallMs) {
      socket.abort();
      return;
    }
  }
  socket.disconnectFromHost();
}

// Takes accepted descriptors instead of sockets, so each connection's socket
// is made on its own thread.
class Acceptor : public QTcpServer {
 public:
  std::vector<qintptr> TakeAccepted() { return std::exchange(accepted_, {}); }

 protected:
  void incomingConnection(qintptr descriptor) override { accepted_.push_back(descriptor); }

 private:
  std::vector<qintptr> accepted_;
};

void Refuse(qintptr descriptor) {
  QTcpSocket socket;
  if (socket.setSocketDescriptor(descriptor)) socket.abort();
}

void Listen(const SharedPtr& shared, uint16_t port, std::promise<uint16_t>& bound) {
  Acceptor acceptor;
  if (!acceptor.listen(QHostAddress(QHostAddress::LocalHost), port)) {
    bound.set_value(0);
    return;
  }
  bound.set_value(acceptor.serverPort());
  std::vector<std::unique_ptr<QThread>> connections;
  auto reap = [&connections] {
    std::erase_if(connections, [](const std::unique_ptr<QThread>& t) { return t->isFinished() && t->wait(); });
  };
  while (!shared->stopping.load()) {
    acceptor.waitForNewConnection(shared->limits.pollMs);
    reap();
    for (qintptr descriptor : acceptor.TakeAccepted()) {
      if (static_cast<int>(connections.size()) >= shared->limits.maxConnections || shared->stopping.load()) {
        Refuse(descriptor);
        continue;
      }
      std::unique_ptr<QThread> thread(QThread::create([shared, descriptor] { Serve(shared, descriptor); }));
      thread->start();
      connections.push_back(std::move(thread));
    }
  }
  acceptor.close();
  for (qintptr descriptor : acceptor.TakeAccepted()) Refuse(descriptor);
  QDeadlineTimer until;
  until.setDeadline(shared->stopDeadlineMs.load(), Qt::PreciseTimer);
  for (auto& thread : connections) {
    if (!thread->wait(until)) {
      // Still running past the limit: it ends on its own; it holds the shared
      // state, whose handler the stop empties, so it reaches nothing else.
      (void)thread.release();
      shared->leftBehind.store(true);
    }
  }
}

}  // namespace

HttpServer::HttpServer(HttpHandler handler, HttpServerLimits limits)
    : handler_(std::move(handler)), limits_(limits) {}

HttpServer::~HttpServer() { Stop(); }

bool HttpServer::Start(uint16_t port) {
  if (listener_) return false;
  auto shared = std::make_shared<Shared>();
  shared->limits = limits_;
  shared->handler = handler_;
  // Shared with the thread: a promise may still be inside set_value when the
  // future wakes up.
  auto bound = std::make_shared<std::promise<uint16_t>>();
  std::future<uint16_t> result = bound->get_future();
  std::unique_ptr<QThread> thread(QThread::create([shared, port, bound] { Listen(shared, port, *bound); }));
  thread->start();
  const uint16_t actual = result.get();
  if (actual == 0) {
    thread->wait();
    return false;
  }
  shared_ = std::move(shared);
  listener_ = std::move(thread);
  port_ = actual;
  return true;
}

bool HttpServer::Stop(std::chrono::milliseconds wait) {
  if (!listener_) return true;
  const int64_t nowMs = QDeadlineTimer::current(Qt::PreciseTimer).deadline();
  shared_->stopDeadlineMs.store(nowMs + wait.count());
  shared_->stopping.store(true);
  // The listening thread waits for its connections up to the deadline itself.
  bool finished = listener_->wait(QDeadlineTimer(wait + std::chrono::milliseconds(1000), Qt::PreciseTimer));
  {
    std::lock_guard lock(shared_->handlerMutex);
    shared_->handler = nullptr;
  }
  if (!finished) (void)listener_.release();
  else listener_.reset();
  finished = finished && !shared_->leftBehind.load();
  shared_.reset();
  port_ = 0;
  return finished;
}

}  // namespace net
