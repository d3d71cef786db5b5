#pragma once
// A small HTTP/1.x server for the viewer's local blob endpoint.
// Qt Network rather than cpp-httplib: it is already linked for the client, and
// with threads of our own (one listening, one per connection, each polling a
// stop flag) a stop keeps its time limit even with idle or slow clients, where
// cpp-httplib's stop waits for its workers without one.
//
// Safe by construction: it listens on 127.0.0.1 only and still checks the peer,
// reads at most a bounded request head within a bounded time, answers one
// request per connection, and never touches files: the handler gets the method
// and the raw target and returns the whole reply.
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

class QThread;

namespace net {

struct HttpRequest {
  std::string method;  // "GET" or "HEAD"
  std::string target;  // as sent: path and query, not decoded
  std::string peer;    // the peer's address as text
};

struct HttpReply {
  HttpReply() = default;
  HttpReply(int status_, std::string contentType_ = {}, std::string body_ = {})
      : status(status_), contentType(std::move(contentType_)), body(std::move(body_)) {}

  int status = 200;
  std::string contentType;  // empty: no Content-Type header
  std::string body;         // not sent for HEAD; Content-Length is
  // A body shared with its owner instead of copied; when set it is sent in
  // place of `body`, and kept alive until the reply has gone out.
  std::shared_ptr<const std::vector<uint8_t>> shared;
};

// The body a reply sends: `shared` when set, else `body`.
std::string_view ReplyBody(const HttpReply& reply);

// Runs on a connection thread; must not throw (a throw becomes a 500).
using HttpHandler = std::function<HttpReply(const HttpRequest&)>;

// Only this exact peer is served.
bool IsLoopbackPeer(std::string_view peer);

// Reading a request head from the bytes received so far.
enum class HeadState { Incomplete, Ok, Malformed, TooLarge };
struct RequestHead {
  HeadState state = HeadState::Incomplete;
  std::string method;
  std::string target;
};
// Request line "METHOD SP target SP HTTP/1.0|1.1", header lines, an empty
// line; lines end in CRLF or a bare LF. Headers are skipped; a head longer
// than `maxHead` bytes is TooLarge.
RequestHead ParseRequestHead(std::string_view received, size_t maxHead);

// The bytes of a whole reply: status line, Content-Type when set,
// Content-Length, "Connection: close", then the body unless `head` is true.
std::string SerializeReply(const HttpReply& reply, bool headOnly);
// The status line and headers alone.
std::string SerializeReplyHead(const HttpReply& reply);

struct HttpServerLimits {
  size_t maxHead = 8192;
  // At the limit a newcomer takes the place of the oldest connection that has
  // not sent its request yet; when all are serving it is closed at once.
  int maxConnections = 32;
  int requestTimeoutMs = 5000;    // whole request head must arrive within this
  int writeStallMs = 10000;       // a client that reads nothing this long is dropped
  int pollMs = 20;                // how often threads look at the stop flag
};

class HttpServer {
 public:
  explicit HttpServer(HttpHandler handler, HttpServerLimits limits = {});
  HttpServer(const HttpServer&) = delete;
  HttpServer& operator=(const HttpServer&) = delete;
  ~HttpServer();  // stops with the default limit

  // Binds 127.0.0.1:port (0 picks a free port) and starts listening. False
  // when the port cannot be bound or the server already runs.
  bool Start(uint16_t port);
  // The bound port, 0 when not listening.
  uint16_t Port() const { return port_; }
  bool IsListening() const { return listener_ != nullptr; }

  // Ends listening and waits up to `wait` for every connection thread. After
  // it returns the handler is never called again, even by a thread that did
  // not finish in time (then the result is false and that thread is left to
  // end on its own).
  bool Stop(std::chrono::milliseconds wait = std::chrono::milliseconds(5000));

  struct Shared;

 private:
  HttpHandler handler_;
  HttpServerLimits limits_;
  std::shared_ptr<Shared> shared_;
  std::unique_ptr<QThread> listener_;
  uint16_t port_ = 0;
};

}  // namespace net
