#include "platform/net/HttpServer.h"

#include <sys/socket.h>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QHostAddress>
#include <QTcpServer>
#include <QTcpSocket>
#include <QThread>
#include <algorithm>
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
  // The head ends at the first empty line; lines end in CRLF or a bare LF.
  size_t end = std::string_view::npos;
  size_t lineStart = 0;
  std::string_view line;
  bool first = true;
  for (size_t at = received.find('\n'); at != std::string_view::npos && at < maxHead;
       at = received.find('\n', lineStart)) {
    std::string_view text = received.substr(lineStart, at - lineStart);
    if (!text.empty() && text.back() == '\r') text.remove_suffix(1);
    lineStart = at + 1;
    if (text.empty()) {
      if (first) continue;  // empty lines before the request line are passed over
      end = lineStart;
      break;
    }
    if (first) line = text;
    first = false;
  }
  if (end == std::string_view::npos) {
    head.state = received.size() > maxHead || lineStart > maxHead ? HeadState::TooLarge : HeadState::Incomplete;
    return head;
  }
  if (end > maxHead) {
    head.state = HeadState::TooLarge;
    return head;
  }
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

std::string_view ReplyBody(const HttpReply& reply) {
  if (reply.shared)
    return std::string_view(reinterpret_cast<const char*>(reply.shared->data()), reply.shared->size());
  return reply.body;
}

std::string SerializeReplyHead(const HttpReply& reply) {
  std::string out = "HTTP/1.1 " + std::to_string(reply.status) + " " + ReasonOf(reply.status) + "\r\n";
  if (!reply.contentType.empty()) out += "Content-Type: " + reply.contentType + "\r\n";
  out += "Content-Length: " + std::to_string(ReplyBody(reply).size()) + "\r\n";
  out += "X-Content-Type-Options: nosniff\r\nCache-Control: no-store\r\nConnection: close\r\n\r\n";
  return out;
}

std::string SerializeReply(const HttpReply& reply, bool headOnly) {
  std::string out = SerializeReplyHead(reply);
  if (!headOnly) out += ReplyBody(reply);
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

// What the listening thread and a connection's thread share: whether the
// connection still waits for its request head, and whether it is to go.
struct ConnectionState {
  std::atomic<bool> idle{true};
  std::atomic<bool> drop{false};
  // Held while the connection's socket is closed, and while the listening
  // thread cuts a dropped connection short, so it never reaches a descriptor
  // number that was closed and given to another connection.
  std::mutex closing;
  bool closed = false;
};

// Bytes handed to the socket ahead of the client: a slow reader holds this
// much of a reply, never a copy of the whole body.
constexpr qint64 kWriteWindow = 256 * 1024;
constexpr qint64 kWriteChunk = 64 * 1024;

// One connection, one request; every wait is short so the stop flag is seen.
void ServeSocket(const SharedPtr& shared, const std::shared_ptr<ConnectionState>& state, qintptr descriptor,
                 QTcpSocket& socket) {
  const HttpServerLimits& lim = shared->limits;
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
    if (shared->stopping.load() || state->drop.load() || clock.elapsed() > lim.requestTimeoutMs) {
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
  state->idle.store(false);
  const HttpReply reply = Answer(shared, head, peer);
  const std::string top = SerializeReplyHead(reply);
  const std::string_view body = head.method == "HEAD" ? std::string_view() : ReplyBody(reply);
  socket.write(top.data(), static_cast<qint64>(top.size()));
  size_t sent = 0;
  QElapsedTimer stall;
  stall.start();
  for (;;) {
    while (sent < body.size() && socket.bytesToWrite() < kWriteWindow) {
      const size_t n = std::min(body.size() - sent, size_t(kWriteChunk));
      socket.write(body.data() + sent, static_cast<qint64>(n));
      sent += n;
    }
    if (socket.bytesToWrite() == 0 && sent == body.size()) break;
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

void Serve(const SharedPtr& shared, const std::shared_ptr<ConnectionState>& state, qintptr descriptor) {
  QTcpSocket socket;
  ServeSocket(shared, state, descriptor, socket);
  std::lock_guard lock(state->closing);
  socket.abort();
  state->closed = true;
}

void CutShort(ConnectionState& state, qintptr descriptor) {
  std::lock_guard lock(state.closing);
  if (!state.closed) ::shutdown(int(descriptor), SHUT_RDWR);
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
  struct Connection {
    std::unique_ptr<QThread> thread;
    std::shared_ptr<ConnectionState> state;
    qintptr descriptor;
  };
  std::vector<Connection> connections;  // oldest first
  auto reap = [&connections] {
    std::erase_if(connections, [](const Connection& c) { return c.thread->isFinished() && c.thread->wait(); });
  };
  const int limit = shared->limits.maxConnections;
  while (!shared->stopping.load()) {
    acceptor.waitForNewConnection(shared->limits.pollMs);
    reap();
    for (qintptr descriptor : acceptor.TakeAccepted()) {
      if (shared->stopping.load()) {
        Refuse(descriptor);
        continue;
      }
      const auto live = std::count_if(connections.begin(), connections.end(),
                                      [](const Connection& c) { return !c.state->drop.load(); });
      if (live >= limit) {
        // Connections that never sent a request must not lock real clients
        // out: the oldest of them goes to make room. When every slot is
        // serving a request the newcomer is refused.
        auto oldest = std::find_if(connections.begin(), connections.end(), [](const Connection& c) {
          return c.state->idle.load() && !c.state->drop.load();
        });
        if (oldest == connections.end()) {
          Refuse(descriptor);
          continue;
        }
        oldest->state->drop.store(true);
        // Its thread sees the end at once instead of at its next poll; the
        // descriptor stays open until that thread's socket closes it.
        CutShort(*oldest->state, oldest->descriptor);
      }
      // Dropped connections end within a poll; this bounds the threads still
      // ending meanwhile, also under a flood of connections.
      reap();
      if (static_cast<int>(connections.size()) >= 4 * limit) {
        Refuse(descriptor);
        continue;
      }
      auto state = std::make_shared<ConnectionState>();
      std::unique_ptr<QThread> thread(
          QThread::create([shared, state, descriptor] { Serve(shared, state, descriptor); }));
      thread->start();
      connections.push_back(Connection{std::move(thread), std::move(state), descriptor});
    }
  }
  acceptor.close();
  for (qintptr descriptor : acceptor.TakeAccepted()) Refuse(descriptor);
  QDeadlineTimer until;
  until.setDeadline(shared->stopDeadlineMs.load(), Qt::PreciseTimer);
  for (auto& connection : connections) {
    if (!connection.thread->wait(until)) {
      // Still running past the limit: it ends on its own; it holds the shared
      // state, whose handler the stop empties, so it reaches nothing else.
      (void)connection.thread.release();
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
