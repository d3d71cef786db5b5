#pragma once
// The blob endpoint: GET "/blob?" + blob index + "&" + item index, answered
// with the item's bytes, shared with the store under its lock and sent after
// it is released, so a slow client never blocks the GUI thread and many
// clients of one item never hold a copy each.
#include <memory>
#include <string>
#include <string_view>

#include "platform/net/HttpServer.h"
#include "viewer/blobs/store/BlobStore.h"

// A request target read strictly: exactly "/blob?<digits>&<digits>", each
// index 1-9 decimal digits. Anything else at another path is NotFound; at
// "/blob" it is BadRequest.
struct BlobTarget {
  enum Kind { Ok, NotFound, BadRequest } kind = BadRequest;
  int blob = 0;
  int item = 0;
};
BlobTarget ParseBlobTarget(std::string_view target);

// The Content-Type of an item: an image type for the formats HTML shows,
// recognised by their signatures, otherwise a type no browser runs.
std::string BlobContentType(std::string_view bytes);

// The reply to one request (peer, target, store).
net::HttpReply AnswerBlobRequest(const TBlobStore& store, const net::HttpRequest& request);

// The main window's HTTP server component: serves `store` on 127.0.0.1.
// Stop it before the store's collection is destroyed; after Stop returns no
// connection thread reaches the store again.
class TBlobServer {
 public:
  explicit TBlobServer(const TBlobStore& store);
  // False when the port cannot be bound; the viewer runs on and its URLs do
  // not resolve. Port 0 picks a free port (tests).
  bool Start(uint16_t port = kBlobPort);
  bool Stop() { return server_.Stop(); }
  uint16_t Port() const { return server_.Port(); }

 private:
  net::HttpServer server_;
};
