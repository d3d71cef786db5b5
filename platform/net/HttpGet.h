#pragma once
// One HTTP GET of a URL into a file. The call returns when the transfer has
// ended but keeps the caller's event loop running meanwhile, so paints, timers
// and input go on; callers that can be destroyed while it runs must guard
// themselves (QPointer) before touching their own state again.
#include <cstdint>
#include <functional>
#include <string>

namespace net {

struct Proxy {
  std::string host;  // empty: no proxy
  int port = 0;
  // Given to the proxy only (Proxy-Authorization), never to the origin server.
  std::string user;
  std::string password;
};

struct GetRequest {
  std::string url;   // UTF-8
  std::string file;  // target path, native bytes
  Proxy proxy;
  // Longest wait without any data before the transfer is given up.
  int timeoutMs = 5000;
  // Received and total bytes; total 0 when the server did not say.
  std::function<void(int64_t received, int64_t total)> progress;
};

struct GetResult {
  bool ok = false;
  std::string error;  // why it failed; never holds an address or credentials
};

// The body lands in a temporary file beside the target and replaces the
// target only when the whole transfer succeeded with a 2xx status; after a
// failure the target does not exist and nothing partial is left behind.
GetResult HttpGetToFile(const GetRequest& request);

}  // namespace net
