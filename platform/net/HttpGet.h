#pragma once
// One HTTP GET of a URL into a file. The call returns when the transfer has
// ended but keeps the caller's event loop running meanwhile, so paints, timers
// and input go on; callers that can be destroyed while it runs must guard
// themselves (QPointer) before touching their own state again.
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

namespace net {

struct Proxy {
  std::string host;  // empty: no proxy
  int port = 0;      // 1..65535 when a host is given; anything else fails the request
  // Given to the proxy only (Proxy-Authorization), never to the origin server.
  std::string user;
  std::string password;
};

struct GetRequest {
  std::string url;   // UTF-8
  std::string file;  // target path, native bytes
  Proxy proxy;
  // The transfer is given up when a whole period of this length brings less
  // than `minBytesPerTimeout` bytes: a server that sends nothing, or a byte
  // now and then, never keeps the caller waiting for ever.
  int timeoutMs = 5000;
  int64_t minBytesPerTimeout = 1024;
  // A longer body (as announced or as received) fails the transfer.
  int64_t maxBytes = int64_t(1) << 30;
  // When set, the body's first bytes (up to `acceptBytes`) decide whether it
  // is kept; a refused body fails the transfer.
  std::function<bool(std::string_view head)> accept;
  size_t acceptBytes = 64;
  // Received and total bytes; total 0 when the server did not say.
  std::function<void(int64_t received, int64_t total)> progress;
};

struct GetResult {
  bool ok = false;
  std::string error;  // why it failed; never holds an address or credentials
};

// The body is streamed into a temporary file beside the target (never held
// whole in memory) and replaces the target only when the whole transfer
// succeeded with a 2xx status and an accepted body; after a failure the
// target is as it was before and nothing partial is left behind.
GetResult HttpGetToFile(const GetRequest& request);

}  // namespace net
