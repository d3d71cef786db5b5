// The blob endpoint under load, over real loopback connections.
//
// Idle connections: requests for a small item while 64 connections that never
// send a request are held open (and opened again whenever the server closes
// one), against the same requests with no idle connection. Reports the time
// per request of both, their ratio, and the share of requests answered.
//
// Slow readers: 32 clients ask for one 20 MB item and then read almost
// nothing. Reports how much the process grew while they were being served,
// against one reader of the same item doing the same, and the ratio; the
// item is shared with the replies, so 32 readers cost little more than one.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "viewer/blobs/store/BlobEndpoint.h"
#include "viewer/blobs/store/BlobStore.h"

namespace {

using Clock = std::chrono::steady_clock;

int Connect(uint16_t port, int receiveBuffer = 0) {
  const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  if (fd < 0) return -1;
  if (receiveBuffer > 0) ::setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &receiveBuffer, sizeof receiveBuffer);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_port = htons(port);
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
    ::close(fd);
    return -1;
  }
  return fd;
}

void SendAll(int fd, const std::string& s) {
  size_t off = 0;
  while (off < s.size()) {
    const ssize_t n = ::send(fd, s.data() + off, s.size() - off, MSG_NOSIGNAL);
    if (n <= 0) return;
    off += size_t(n);
  }
}

// Up to `limit` bytes, or until the server closes, or `timeoutMs` pass.
size_t Read(int fd, size_t limit, int timeoutMs) {
  size_t got = 0;
  char buf[65536];
  const auto end = Clock::now() + std::chrono::milliseconds(timeoutMs);
  while (got < limit) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - Clock::now()).count();
    if (left <= 0) break;
    pollfd p{fd, POLLIN, 0};
    if (::poll(&p, 1, int(left)) <= 0) break;
    const ssize_t n = ::recv(fd, buf, std::min(sizeof buf, limit - got), 0);
    if (n <= 0) break;
    got += size_t(n);
  }
  return got;
}

bool Closed(int fd) {
  pollfd p{fd, POLLIN, 0};
  if (::poll(&p, 1, 0) <= 0) return false;
  char c;
  return ::recv(fd, &c, 1, MSG_PEEK | MSG_DONTWAIT) <= 0;
}

// Resident memory of this process, in bytes.
double Resident() {
  long pages = 0, resident = 0;
  if (std::FILE* f = std::fopen("/proc/self/statm", "r")) {
    if (std::fscanf(f, "%ld %ld", &pages, &resident) != 2) resident = 0;
    std::fclose(f);
  }
  return double(resident) * double(::sysconf(_SC_PAGESIZE));
}

struct Endpoint {
  TBlobStore store;
  TBlobServer server{store};
  explicit Endpoint(size_t itemSize) {
    store.Create();
    server.Start(0);
    store.SetPort(server.Port());
    std::string bytes(itemSize, 'b');
    store.AddItem(store.Ref(store.AddBlob()), bytes.data(), bytes.size());
  }
  ~Endpoint() {
    server.Stop();
    store.Destroy();
  }
};

const std::string kRequest = "GET /blob?0&0 HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n";

// One request, answered whole (head and the 10 000 bytes).
bool Fetch(uint16_t port) {
  const int fd = Connect(port);
  if (fd < 0) return false;
  SendAll(fd, kRequest);
  const size_t got = Read(fd, 1 << 20, 2000);
  ::close(fd);
  return got > 10000;
}

void BM_RequestsWhileIdleConnectionsAreHeld(benchmark::State& state) {
  Endpoint endpoint(10000);
  const uint16_t port = endpoint.server.Port();
  std::vector<int> idle;
  for (int i = 0; i < 64; ++i) idle.push_back(Connect(port));
  Clock::duration held{}, plain{};
  int64_t served = 0, asked = 0;
  for (auto _ : state) {
    for (int& fd : idle)
      if (fd < 0 || Closed(fd)) {
        if (fd >= 0) ::close(fd);
        fd = Connect(port);
      }
    const auto t0 = Clock::now();
    served += Fetch(port);
    ++asked;
    const auto t1 = Clock::now();
    held += t1 - t0;
  }
  for (int fd : idle)
    if (fd >= 0) ::close(fd);
  // The baseline: the same requests with nothing else connected.
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  for (int64_t i = 0; i < asked; ++i) {
    const auto t0 = Clock::now();
    Fetch(port);
    plain += Clock::now() - t0;
  }
  const double n = double(asked);
  state.counters["held_ms"] = std::chrono::duration<double, std::milli>(held).count() / n;
  state.counters["plain_ms"] = std::chrono::duration<double, std::milli>(plain).count() / n;
  state.counters["ratio_vs_plain"] = plain.count() > 0 ? double(held.count()) / double(plain.count()) : 0.0;
  state.counters["served_pct"] = 100.0 * double(served) / n;
}
BENCHMARK(BM_RequestsWhileIdleConnectionsAreHeld)->Unit(benchmark::kMillisecond)->Iterations(200);

// Growth of the process while `readers` clients are each in the middle of a
// 20 MB reply that they read 1 MB of and then stop reading.
double GrowthWithSlowReaders(Endpoint& endpoint, int readers) {
  const double before = Resident();
  std::vector<int> fds;
  for (int i = 0; i < readers; ++i) {
    const int fd = Connect(endpoint.server.Port(), 64 * 1024);
    SendAll(fd, kRequest);
    fds.push_back(fd);
  }
  double peak = before;
  for (int fd : fds) {
    Read(fd, 1 << 20, 2000);
    peak = std::max(peak, Resident());
  }
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  peak = std::max(peak, Resident());
  for (int fd : fds) ::close(fd);
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  return peak - before;
}

void BM_SlowReadersOfALargeItem(benchmark::State& state) {
  Endpoint endpoint(20u << 20);
  double one = 0, many = 0;
  for (auto _ : state) {
    one = GrowthWithSlowReaders(endpoint, 1);
    many = GrowthWithSlowReaders(endpoint, 32);
  }
  state.counters["store_mb"] = double(20u << 20) / 1e6;
  state.counters["one_reader_mb"] = one / 1e6;
  state.counters["readers32_mb"] = many / 1e6;
  state.counters["ratio_vs_one_reader"] = one > 0 ? many / one : 0.0;
  state.counters["under_100mb"] = many < 100e6 ? 1 : 0;
}
BENCHMARK(BM_SlowReadersOfALargeItem)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace

BENCHMARK_MAIN();
