// The blob endpoint over real loopback connections: replies, refusals, limits,
// concurrent use with the GUI side, and stopping with connections open.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "platform/net/HttpServer.h"
#include "viewer/blobs/store/BlobEndpoint.h"
#include "viewer/blobs/store/BlobStore.h"

namespace {

// A plain client socket, so the tests depend on nothing of the server's stack.
class Client {
 public:
  // Connects at once and records a failure instead of asserting, since one test expects to be
  // refused. Being connected means just that the system completed the connection; a server at its
  // limit may still close it right after.
  explicit Client(uint16_t port) {
    fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(port);
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    connected_ = fd_ >= 0 && ::connect(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
  }
  // The descriptor exists even when connecting failed, so it is closed on its own condition and
  // not on connected_.
  ~Client() {
    if (fd_ >= 0) ::close(fd_);
  }
  bool connected() const { return connected_; }
  // Still open: the server has not closed it.
  bool Alive() const {
    pollfd p{fd_, POLLIN, 0};
    // With a zero timeout this returns at once. Nothing to read means that no close has been seen
    // either, so the connection counts as open.
    if (::poll(&p, 1, 0) <= 0) return connected_;
    char c;
    // Readable can mean data or the end of the stream. Peeking tells them apart without taking
    // bytes that a later ReadAll should return.
    return ::recv(fd_, &c, 1, MSG_PEEK | MSG_DONTWAIT) > 0;
  }
  // Repeats after short sends and gives up silently on an error, because a server may refuse and
  // close before it has taken the whole request. MSG_NOSIGNAL turns a write to a closed connection
  // into an error instead of a signal that would end the test program. Tests judge by the reply,
  // not by this call.
  void Send(const std::string& s) {
    size_t off = 0;
    while (off < s.size()) {
      const ssize_t n = ::send(fd_, s.data() + off, s.size() - off, MSG_NOSIGNAL);
      if (n <= 0) return;
      off += static_cast<size_t>(n);
    }
  }
  // Everything until the server closes, or what came within `timeoutMs`.
  std::string ReadAll(int timeoutMs = 5000, bool* closed = nullptr) {
    std::string out;
    char buf[65536];
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
      // The remaining time is worked out anew in each round, so the limit covers the whole call
      // and a trickle of bytes cannot extend it.
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now());
      if (left.count() <= 0) break;
      pollfd p{fd_, POLLIN, 0};
      if (::poll(&p, 1, static_cast<int>(left.count())) <= 0) break;
      const ssize_t n = ::recv(fd_, buf, sizeof buf, 0);
      // An orderly end (0) and a reset (negative) both count as closed. On a timeout the flag is
      // left untouched, so callers set it to false beforehand.
      if (n <= 0) {
        if (closed) *closed = true;
        break;
      }
      out.append(buf, static_cast<size_t>(n));
    }
    return out;
  }

 private:
  int fd_ = -1;
  bool connected_ = false;
};

// Status 0 stands for no usable reply: nothing came, or it did not look like HTTP/1.1.
struct Reply {
  int status = 0;
  std::string head;
  std::string body;
};

// The prefix "HTTP/1.1 " is nine characters, so the three status digits start at offset 9. The
// head is cut before the blank line, which leaves its last header without a line end; searches
// that include one match earlier headers only. The first blank line ends the head, so a body may
// contain the same bytes.
Reply Parse(const std::string& raw) {
  Reply r;
  const size_t end = raw.find("\r\n\r\n");
  if (raw.rfind("HTTP/1.1 ", 0) != 0 || end == std::string::npos) return r;
  r.status = std::stoi(raw.substr(9, 3));
  r.head = raw.substr(0, end);
  r.body = raw.substr(end + 4);
  return r;
}

// Reads until the server closes, so it depends on one reply per connection. A server that kept the
// connection open would cost the full five seconds.
Reply Request(uint16_t port, const std::string& raw) {
  Client c(port);
  EXPECT_TRUE(c.connected());
  c.Send(raw);
  return Parse(c.ReadAll());
}

Reply Get(uint16_t port, const std::string& target) {
  return Request(port, "GET " + target + " HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n");
}

class BlobServerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    store_.Create();
    // Port 0 lets the system pick a free port, so runs do not collide. The store learns the real
    // port afterwards; before that its URLs would name the wrong one.
    ASSERT_TRUE(server_.Start(0));
    store_.SetPort(server_.Port());
  }
  void TearDown() override {
    // The server stops before the collection goes, so no request is being answered while the store
    // is taken down.
    EXPECT_TRUE(server_.Stop());
    store_.Destroy();
  }
  TBlobStore store_;
  // Holds a reference to store_ and is declared after it, so it is also destroyed first.
  TBlobServer server_{store_};
};

TEST_F(BlobServerTest, ServesTheItemsBytes) {
  store_.AddBlob();
  const std::string ten = "0123456789";
  const std::string url = store_.AddItem(store_.Ref(0), ten.data(), ten.size());
  EXPECT_EQ(url, BlobUrl(0, 0, server_.Port()));
  const Reply r = Get(server_.Port(), "/blob?0&0");
  EXPECT_EQ(r.status, 200);
  EXPECT_EQ(r.body, ten);
  // The line end in the pattern matters: without it a length of 100 would match as well.
  EXPECT_NE(r.head.find("Content-Length: 10\r\n"), std::string::npos);
  EXPECT_NE(r.head.find("Content-Type: application/octet-stream"), std::string::npos);
  EXPECT_NE(r.head.find("Connection: close"), std::string::npos);
}

TEST_F(BlobServerTest, BinaryBytesAndHead) {
  store_.AddBlob();
  std::string bytes = "BM";
  // The counter passes 255, so every byte value occurs, zero included. With the two leading
  // letters the item is 302 bytes, the length that the HEAD reply must announce without sending a
  // body.
  for (int i = 0; i < 300; ++i) bytes.push_back(static_cast<char>(i));
  store_.AddItemAt(0, bytes.data(), bytes.size());
  const Reply get = Get(server_.Port(), "/blob?0&0");
  EXPECT_EQ(get.body, bytes);
  EXPECT_NE(get.head.find("Content-Type: image/bmp"), std::string::npos);
  const Reply head = Request(server_.Port(), "HEAD /blob?0&0 HTTP/1.1\r\n\r\n");
  EXPECT_EQ(head.status, 200);
  EXPECT_EQ(head.body, "");
  EXPECT_NE(head.head.find("Content-Length: 302\r\n"), std::string::npos);
}

TEST_F(BlobServerTest, RefusalsByStatus) {
  store_.AddItemAt(store_.AddBlob(), "x", 1);
  // 404 is for a readable target that names nothing, 400 for an unreadable target or request line,
  // 405 for other methods and 431 for a head that is too long. The 9000-byte header reaches the
  // last one although its target is valid.
  struct Case { std::string raw; int status; } cases[] = {
      {"GET /blob?0&1 HTTP/1.1\r\n\r\n", 404},
      {"GET /blob?1&0 HTTP/1.1\r\n\r\n", 404},
      {"GET /Blob?0&0 HTTP/1.1\r\n\r\n", 404},
      {"GET /blob/?0&0 HTTP/1.1\r\n\r\n", 404},
      {"GET /etc/passwd HTTP/1.1\r\n\r\n", 404},
      {"GET /blob?0&0&0 HTTP/1.1\r\n\r\n", 400},
      {"GET /blob?0 HTTP/1.1\r\n\r\n", 400},
      {"GET /blob?a&b HTTP/1.1\r\n\r\n", 400},
      {"GET /blob?1x&2 HTTP/1.1\r\n\r\n", 400},
      {"GARBAGE\r\n\r\n", 400},
      {"GET /blob?0&0 HTTP/9.9\r\n\r\n", 400},
      {"POST /blob?0&0 HTTP/1.1\r\nContent-Length: 0\r\n\r\n", 405},
      {"DELETE /blob?0&0 HTTP/1.1\r\n\r\n", 405},
      {"GET /blob?0&0 HTTP/1.1\r\nX: " + std::string(9000, 'a') + "\r\n\r\n", 431},
  };
  for (const auto& k : cases) {
    const Reply r = Request(server_.Port(), k.raw);
    EXPECT_EQ(r.status, k.status) << k.raw.substr(0, 40);
    EXPECT_EQ(r.body, "") << k.raw.substr(0, 40);
  }
}

TEST_F(BlobServerTest, NoCollectionServesNothing) {
  store_.Destroy();
  // The server keeps listening without a collection and answers as if the item did not exist.
  EXPECT_EQ(Get(server_.Port(), "/blob?0&0").status, 404);
  store_.Create();
}

TEST_F(BlobServerTest, OldUrlAfterClearServesTheNewBlob) {
  store_.AddItemAt(store_.AddBlob(), "old", 3);
  store_.Clear();
  // A URL carries nothing but indices: between the clear and the next add it finds nothing, then
  // it names whatever took index 0.
  EXPECT_EQ(Get(server_.Port(), "/blob?0&0").status, 404);
  store_.AddItemAt(store_.AddBlob(), "new", 3);
  EXPECT_EQ(Get(server_.Port(), "/blob?0&0").body, "new");
}

// Clients read while the GUI side adds, fills and clears; every reply is a
// whole item as it was at one moment, or a 404.
TEST_F(BlobServerTest, BareLineFeedsGetAnAnswer) {
  const BlobRef blob = store_.Ref(store_.AddBlob());
  store_.AddItem(blob, "0123456789", 10);
  const Reply r = Request(server_.Port(), "GET /blob?0&0 HTTP/1.1\nHost: 127.0.0.1\n\n");
  EXPECT_EQ(r.status, 200);
  EXPECT_EQ(r.body, "0123456789");
}

TEST_F(BlobServerTest, ServingGoesOnWhileSixtyFourIdleConnectionsAreHeld) {
  const BlobRef blob = store_.Ref(store_.AddBlob());
  store_.AddItem(blob, "0123456789", 10);
  std::vector<std::unique_ptr<Client>> idle;
  // These connections send nothing, so each could hold a place in the server for as long as it is
  // tolerated.
  for (int i = 0; i < 64; ++i) {
    idle.push_back(std::make_unique<Client>(server_.Port()));
    ASSERT_TRUE(idle.back()->connected());
  }
  for (int i = 0; i < 20; ++i) {
    // The idle ones are opened again as soon as they are closed.
    for (auto& c : idle)
      if (!c->Alive()) c = std::make_unique<Client>(server_.Port());
    // The server may drop idle connections to make room, but a client with a real request must get
    // its answer in all twenty rounds, despite the reconnecting.
    EXPECT_EQ(Get(server_.Port(), "/blob?0&0").body, "0123456789") << i;
  }
}

TEST_F(BlobServerTest, ConcurrentClientsWhileTheGuiSideChangesTheStore) {
  std::atomic<bool> done{false};
  std::atomic<int> served{0}, bad{0};
  // Each thread walks its own pseudo-random sequence over 3 blobs and 3 items. The indices come
  // from bits 8 and 16 upwards, as the lowest bits of such a generator repeat after a few steps.
  auto hammer = [&](int seed) {
    unsigned n = static_cast<unsigned>(seed);
    while (!done.load()) {
      n = n * 1103515245u + 12345u;
      const Reply r = Get(server_.Port(), "/blob?" + std::to_string((n >> 8) % 3) + "&" + std::to_string((n >> 16) % 3));
      if (r.status == 200) {
        // Items are filled with one byte value repeated as often as its value.
        const bool whole = r.body.empty() ||
                           (r.body.size() == static_cast<unsigned char>(r.body[0]) &&
                            r.body.find_first_not_of(r.body[0]) == std::string::npos);
        if (!whole) ++bad;
        ++served;
      } else if (r.status != 404) {
        ++bad;
      }
    }
  };
  std::thread a(hammer, 1), b(hammer, 2);
  // Until the clients have been served often enough (bounded, in case they never are).
  for (int round = 0; (round < 300 || served.load() < 300) && round < 2000000; ++round) {
    // Readers may hit the gap between this clear and the refill, which is why they accept 404 as
    // well as a whole item.
    store_.Clear();
    for (int blob = 0; blob < 3; ++blob) {
      const int index = store_.AddBlob();
      for (int item = 0; item < 3; ++item) {
        // Length and byte value are the same number: round 5, item 2 gives eight bytes of value 8.
        // The range is 1 to 200, so it fits a byte and is never 0. Values above 127 may be
        // negative as char, hence the unsigned cast in the reader's check.
        const std::string fill(static_cast<size_t>(1 + (round + item) % 200), static_cast<char>(1 + (round + item) % 200));
        store_.AddItemAt(index, fill.data(), fill.size());
      }
    }
    // Also empties one blob while keeping it, so a reader can find the blob present but its items
    // gone.
    if (round % 7 == 0) store_.ClearBlob(store_.Ref(1));
  }
  // Both threads must have ended before the counters are judged and before the fixture stops the
  // server under them.
  done = true;
  a.join();
  b.join();
  EXPECT_EQ(bad.load(), 0);
  // Without this, a server that answered nothing but 404 would pass.
  EXPECT_GT(served.load(), 0);
}

TEST(HttpServer, StopsWithinTheLimitWithConnectionsOpen) {
  // The reply is 24 MiB, so sending it to a client that reads nothing stays unfinished while Stop
  // is called.
  net::HttpServer server([](const net::HttpRequest&) { return net::HttpReply{200, {}, std::string(24 << 20, 'z')}; });
  ASSERT_TRUE(server.Start(0));
  Client idle(server.Port());  // connected, sends nothing
  Client partial(server.Port());
  partial.Send("GET /blob?0&0 HTTP/1.1\r\n");  // head never completed
  Client slow(server.Port());
  slow.Send("GET / HTTP/1.1\r\n\r\n");  // reads nothing of a large reply
  ASSERT_TRUE(idle.connected() && partial.connected() && slow.connected());
  // Gives the server time to accept all three, so that Stop meets one silent connection, one
  // half-sent head and one blocked reply.
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  const auto start = std::chrono::steady_clock::now();
  EXPECT_TRUE(server.Stop(std::chrono::milliseconds(5000)));
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(5000));
  EXPECT_FALSE(server.IsListening());
  bool closed = false;
  // Seeing the end of the stream here shows that Stop closes accepted connections too, not just
  // the listening socket.
  idle.ReadAll(2000, &closed);
  EXPECT_TRUE(closed);
}

TEST(HttpServer, BusyPortFailsAndTheServerRestarts) {
  auto handler = [](const net::HttpRequest&) { return net::HttpReply{}; };
  net::HttpServer first(handler), second(handler);
  ASSERT_TRUE(first.Start(0));
  // A second Start reports failure but leaves the running server as it was; its port is still
  // taken in the next check.
  EXPECT_FALSE(first.Start(0));  // already running
  EXPECT_FALSE(second.Start(first.Port()));
  EXPECT_FALSE(second.IsListening());
  const uint16_t port = first.Port();
  EXPECT_TRUE(first.Stop());
  EXPECT_FALSE(Client(port).connected());
  // A stopped server can be started again, on a new port if need be. The default reply has status
  // 200.
  ASSERT_TRUE(first.Start(0));
  EXPECT_EQ(Get(first.Port(), "/").status, 200);
}

TEST(HttpServer, AtTheLimitTheOldestIdleConnectionMakesRoom) {
  net::HttpServerLimits limits;
  limits.maxConnections = 2;
  net::HttpServer server([](const net::HttpRequest&) { return net::HttpReply{200, {}, "ok"}; }, limits);
  ASSERT_TRUE(server.Start(0));
  Client one(server.Port());
  // The pauses let each connection be accepted before the next, so it is certain which one is the
  // oldest.
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  Client two(server.Port());
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  Client three(server.Port());
  bool closed = false;
  EXPECT_EQ(one.ReadAll(2000, &closed), "");  // the oldest, idle: closed without reply
  EXPECT_TRUE(closed);
  // The newcomer took the freed place and is served; the second connection, idle until now, must
  // still be usable afterwards.
  three.Send("GET / HTTP/1.1\r\n\r\n");
  EXPECT_EQ(Parse(three.ReadAll()).body, "ok");
  two.Send("GET / HTTP/1.1\r\n\r\n");
  EXPECT_EQ(Parse(two.ReadAll()).body, "ok") << "the younger one kept its place";
}

TEST(HttpServer, WhenEverySlotIsServingANewcomerIsClosed) {
  net::HttpServerLimits limits;
  limits.maxConnections = 2;
  net::HttpServer server([](const net::HttpRequest&) { return net::HttpReply{200, {}, std::string(16 << 20, 'z')}; },
                         limits);
  ASSERT_TRUE(server.Start(0));
  Client one(server.Port()), two(server.Port());
  one.Send("GET / HTTP/1.1\r\n\r\n");  // neither reads its large reply
  two.Send("GET / HTTP/1.1\r\n\r\n");
  // By now both connections are in the middle of a reply, and neither is idle enough to be given
  // up for the third.
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  Client three(server.Port());
  bool closed = false;
  EXPECT_EQ(three.ReadAll(1000, &closed), "");
  EXPECT_TRUE(closed);
}

TEST(HttpServer, ARequestHeadMustArriveInTime) {
  net::HttpServerLimits limits;
  limits.requestTimeoutMs = 300;
  net::HttpServer server([](const net::HttpRequest&) { return net::HttpReply{200, {}, "ok"}; }, limits);
  ASSERT_TRUE(server.Start(0));
  Client one(server.Port());
  bool closed = false;
  // The read waits far longer than the 300 ms limit, so an end seen here comes from the server and
  // not from the client's own timeout.
  EXPECT_EQ(one.ReadAll(2000, &closed), "");  // no head in time: closed, no reply
  EXPECT_TRUE(closed);
  EXPECT_EQ(Get(server.Port(), "/").body, "ok");
}

TEST(HttpServer, HandlerThatThrowsGives500) {
  // The return type is written out because a lambda that only throws would otherwise be taken to
  // return void.
  net::HttpServer server([](const net::HttpRequest&) -> net::HttpReply { throw std::runtime_error("x"); });
  ASSERT_TRUE(server.Start(0));
  EXPECT_EQ(Get(server.Port(), "/").status, 500);
}

TEST(HttpServer, HandlerSeesMethodTargetAndPeer) {
  // Declared before the server, whose handler writes to it by reference, so it outlives the
  // server. It is read after Get has received the complete reply, when the handler has returned.
  net::HttpRequest seen;
  net::HttpServer server([&seen](const net::HttpRequest& r) { seen = r; return net::HttpReply{}; });
  ASSERT_TRUE(server.Start(0));
  Get(server.Port(), "/blob?%41&1");
  EXPECT_EQ(seen.method, "GET");
  // The escape %41 arrives undecoded: the handler gets the target exactly as sent and must
  // interpret it itself.
  EXPECT_EQ(seen.target, "/blob?%41&1");
  EXPECT_EQ(seen.peer, "127.0.0.1");
}

}  // namespace
