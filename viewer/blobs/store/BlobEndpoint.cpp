/*
 * Turns one HTTP request into a reply with the bytes of a stored item. The peer is checked first,
 * then the target is parsed into two indices, then the store is asked for the item. The content
 * type comes from the leading bytes alone, since items carry no type of their own.
 */
#include "viewer/blobs/store/BlobEndpoint.h"

#include <algorithm>

namespace {

// 1-9 decimal digits, so the value fits an int; the URLs we hand out never
// carry a sign, spaces or escapes.
bool ParseIndex(std::string_view text, int& value) {
  if (text.empty() || text.size() > 9) return false;
  int v = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return false;
    v = v * 10 + (c - '0');
  }
  value = v;
  return true;
}

bool StartsWith(std::string_view s, std::string_view prefix) { return s.substr(0, prefix.size()) == prefix; }

}  // namespace

BlobTarget ParseBlobTarget(std::string_view target) {
  BlobTarget result;
  const size_t q = target.find('?');
  // Without a question mark q is npos and the path is the whole target, so a bare "/blob" passes
  // this test and ends as BadRequest.
  const std::string_view path = target.substr(0, q);
  if (path != "/blob") {
    result.kind = BlobTarget::NotFound;
    return result;
  }
  if (q == std::string_view::npos) return result;
  const std::string_view query = target.substr(q + 1);
  const size_t amp = query.find('&');
  if (amp == std::string_view::npos) return result;
  // A second ampersand stays in the item part and fails the digit test: "1&2&3" gives blob 1 but
  // item text "2&3", hence BadRequest.
  if (!ParseIndex(query.substr(0, amp), result.blob) || !ParseIndex(query.substr(amp + 1), result.item))
    return result;
  result.kind = BlobTarget::Ok;
  return result;
}

std::string BlobContentType(std::string_view bytes) {
  if (StartsWith(bytes, "BM")) return "image/bmp";
  if (StartsWith(bytes, "\x89PNG\r\n\x1a\n")) return "image/png";
  if (StartsWith(bytes, "\xFF\xD8\xFF")) return "image/jpeg";
  if (StartsWith(bytes, "GIF87a") || StartsWith(bytes, "GIF89a")) return "image/gif";
  return "application/octet-stream";
}

net::HttpReply AnswerBlobRequest(const TBlobStore& store, const net::HttpRequest& request) {
  if (!net::IsLoopbackPeer(request.peer)) return {403, {}, {}};
  const BlobTarget target = ParseBlobTarget(request.target);
  if (target.kind == BlobTarget::NotFound) return {404, {}, {}};
  if (target.kind == BlobTarget::BadRequest) return {400, {}, {}};
  // Shared, not copied: many slow readers of one large item cost the store
  // nothing more than the item itself.
  std::shared_ptr<const std::vector<uint8_t>> bytes = store.ShareItem(target.blob, target.item);
  if (!bytes) return {404, {}, {}};
  net::HttpReply reply;
  // Set before the pointer is moved into the reply. Sixteen bytes cover the longest signature
  // tested, the 8 bytes of PNG.
  reply.contentType =
      BlobContentType(std::string_view(reinterpret_cast<const char*>(bytes->data()), std::min<size_t>(bytes->size(), 16)));
  reply.shared = std::move(bytes);
  return reply;
}

TBlobServer::TBlobServer(const TBlobStore& store)
    : server_([&store](const net::HttpRequest& r) { return AnswerBlobRequest(store, r); }) {}

bool TBlobServer::Start(uint16_t port) { return server_.Start(port); }
