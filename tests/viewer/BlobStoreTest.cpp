// The blob store: list operations, references that survive no clear, URLs, and
// the strict reading of request targets.
#include <gtest/gtest.h>

#include <string>

#include "platform/net/HttpServer.h"
#include "viewer/blobs/store/BlobCollection.h"
#include "viewer/blobs/store/BlobEndpoint.h"
#include "viewer/blobs/store/BlobStore.h"

namespace {

// Checks the blob store in layers without starting a server: byte streams inside blobs, blobs
// inside a collection, the store around the collection, and the functions that read a request and
// build its reply. A URL holds two indices that start again at 0 after a clear, while a BlobRef
// stops finding anything once its blob has been cleared away; several tests turn on that
// difference. A store has no collection before Create or after Destroy and then answers with empty
// values.
TEST(BlobCollection, ItemIsNullOutsideTheList) {
  TMapBlobCollection c;
  EXPECT_EQ(c.Add(), 0);
  EXPECT_EQ(c.Add(), 1);
  struct Case { int index; bool found; } cases[] = {
      {-1, false}, {0, true}, {1, true}, {2, false}, {INT32_MIN, false}, {INT32_MAX, false}};
  for (const auto& k : cases) EXPECT_EQ(c.Item(k.index) != nullptr, k.found) << k.index;
  EXPECT_EQ(c.IndexOf(c.Item(1)), 1);
  TMapBlobData foreign;
  EXPECT_EQ(c.IndexOf(&foreign), -1);
  EXPECT_EQ(c.IndexOf(nullptr), -1);
}

TEST(BlobCollection, ClearRestartsIndicesAndSerialsNeverRepeat) {
  TMapBlobCollection c;
  c.Add();
  // Kept as a plain number, because the blob it came from is gone after the clear.
  const uint64_t old = c.Item(0)->Serial();
  c.Clear();
  EXPECT_EQ(c.Count(), 0);
  EXPECT_EQ(c.Item(0), nullptr);
  EXPECT_EQ(c.Add(), 0);
  EXPECT_NE(c.Item(0)->Serial(), old);
  // The new blob took index 0 but not the old serial, so a holder of the old serial finds nothing
  // instead of the wrong blob.
  EXPECT_EQ(c.FindBySerial(old), nullptr);
  EXPECT_EQ(c.FindBySerial(c.Item(0)->Serial()), c.Item(0));
}

TEST(BlobData, ItemsAppendAndClear) {
  TMapBlobData d;
  EXPECT_EQ(d.AddItem(), 0);
  EXPECT_EQ(d.AddItem(), 1);
  struct Case { int index; bool found; } cases[] = {{-1, false}, {0, true}, {1, true}, {2, false}};
  for (const auto& k : cases) EXPECT_EQ(d.Item(k.index) != nullptr, k.found) << k.index;
  // A new item exists at once with no bytes; its content is written afterwards.
  EXPECT_EQ(d.Item(0)->Size(), 0u);
  d.Clear();
  EXPECT_EQ(d.Count(), 0);
  EXPECT_EQ(d.Item(0), nullptr);
}

TEST(BlobStream, WritesAtThePositionAndCopiesFromTheStart) {
  TBlobStream s;
  EXPECT_EQ(s.Write("abcd", 4), 4u);
  s.Seek(2);
  // Starting at position 2, three bytes replace "cd" and add one more, so the length grows from 4
  // to 5.
  EXPECT_EQ(s.Write("XYZ", 3), 3u);
  EXPECT_EQ(s.Copy(), "abXYZ");
  s.Seek(7);  // past the end: the gap is zero-filled
  s.Write("!", 1);
  // Positions 5 and 6 are the gap and the new byte sits at 7, eight bytes in all. The length is
  // given because the literal contains zeros.
  EXPECT_EQ(s.Copy(), std::string("abXYZ\0\0!", 8));
  char buf[4] = {};
  s.Seek(6);
  // From position 6 of 8 just two bytes are left: the read returns the short count, and the next
  // one returns 0 at the end.
  EXPECT_EQ(s.Read(buf, 4), 2u);
  EXPECT_EQ(s.Read(buf, 4), 0u);
  s.SetSize(3);
  // The position stood at 8, past the new end, and is pulled back to 3 so that a following write
  // leaves no gap.
  EXPECT_EQ(s.Position(), 3u);
  EXPECT_EQ(s.Copy(), "abX");
}

TEST(BlobUrl, PlainDecimalIndices) {
  struct Case { int blob, item; uint16_t port; const char* url; } cases[] = {
      {0, 0, kBlobPort, "http://127.0.0.1:7780/blob?0&0"},
      {1, 2, kBlobPort, "http://127.0.0.1:7780/blob?1&2"},
      {10, 305, kBlobPort, "http://127.0.0.1:7780/blob?10&305"},
      {-1, 3, kBlobPort, "http://127.0.0.1:7780/blob?-1&3"},
      {4, 5, 40001, "http://127.0.0.1:40001/blob?4&5"},
  };
  // The builder does not check its indices: -1 is written as it is, although the target reader
  // refuses such a URL.
  for (const auto& k : cases) EXPECT_EQ(BlobUrl(k.blob, k.item, k.port), k.url);
}

TEST(BlobStore, NothingWithoutACollection) {
  TBlobStore store;
  EXPECT_FALSE(store.Exists());
  // Each call has its own way of saying nothing: -1, a false reference, an empty URL or no value.
  // None of them creates the collection on the way.
  EXPECT_EQ(store.AddBlob(), -1);
  EXPECT_FALSE(store.Ref(0));
  EXPECT_EQ(store.AddItemAt(0, "x", 1), "");
  EXPECT_FALSE(store.CopyItem(0, 0));
  store.Clear();  // harmless
  store.Create();
  EXPECT_EQ(store.AddBlob(), 0);
  store.Destroy();
  EXPECT_FALSE(store.Exists());
  EXPECT_FALSE(store.CopyItem(0, 0));
}

TEST(BlobStore, UrlOfTheThirdItemOfTheSecondBlob) {
  TBlobStore store;
  store.Create();
  store.AddBlob();
  store.AddBlob();
  const BlobRef second = store.Ref(1);
  ASSERT_TRUE(second);
  store.AddItem(second, "a", 1);
  store.AddItem(second, "b", 1);
  // Items count from 0 within their blob, so the third item of the second blob is 1&2. A store
  // made without a port uses the default one in its URLs.
  EXPECT_EQ(store.AddItem(second, "c", 1), "http://127.0.0.1:7780/blob?1&2");
  EXPECT_EQ(store.CopyItem(1, 2), "c");
  // Item 3 is one past the last item and blob 2 one past the last blob; both give no value.
  EXPECT_FALSE(store.CopyItem(1, 3));
  EXPECT_FALSE(store.CopyItem(2, 0));
  EXPECT_EQ(store.CopyItem(1, 0), "a");
}

TEST(BlobStore, ReferenceToAClearedBlobFindsNothingButOldUrlsNameNewBlobs) {
  TBlobStore store(40002);
  store.Create();
  store.AddBlob();
  // Taken before the clear, so it means the first blob even after another one has index 0.
  const BlobRef old = store.Ref(0);
  EXPECT_EQ(store.AddItem(old, "old", 3), "http://127.0.0.1:40002/blob?0&0");
  store.Clear();
  store.AddBlob();
  // The script's object of the first blob must not reach the new one.
  EXPECT_EQ(store.AddItem(old, "x", 1), "");
  EXPECT_FALSE(store.ClearBlob(old));
  // The refused add left no trace: the new blob is still empty.
  EXPECT_FALSE(store.CopyItem(0, 0));
  store.AddItem(store.Ref(0), "new", 3);
  EXPECT_EQ(store.CopyItem(0, 0), "new");  // the old URL serves the new blob
}

TEST(BlobStore, ClearBlobKeepsTheBlob) {
  TBlobStore store;
  store.Create();
  store.AddBlob();
  const BlobRef b = store.Ref(0);
  store.AddItem(b, "0123456789", 10);
  // Unlike Clear on the store, this removes the items but keeps the blob, so the reference stays
  // usable and the next item is number 0 again.
  EXPECT_TRUE(store.ClearBlob(b));
  EXPECT_EQ(store.Count(), 1);
  EXPECT_FALSE(store.CopyItem(0, 0));
  // Zero bytes still make an item with a URL. The copy then holds an empty string, which differs
  // from the missing value seen just before.
  EXPECT_EQ(store.AddItem(b, "", 0), "http://127.0.0.1:7780/blob?0&0");
  EXPECT_EQ(store.CopyItem(0, 0), "");  // an empty item is served empty
}

TEST(BlobTarget, StrictReading) {
  using K = BlobTarget::Kind;
  // Up to nine digits are read, so 999999999 passes and 1000000000 is refused, well before a
  // 32-bit int could overflow. Leading zeros are harmless: 007 is 7. Signs, escapes and names are
  // refused. A different path is NotFound even with a good query, while /blob without a query is
  // BadRequest.
  struct Case { const char* target; K kind; int blob, item; } cases[] = {
      {"/blob?0&0", K::Ok, 0, 0},
      {"/blob?1&2", K::Ok, 1, 2},
      {"/blob?007&10", K::Ok, 7, 10},
      {"/blob?999999999&0", K::Ok, 999999999, 0},
      {"/blob?1000000000&0", K::BadRequest, 0, 0},
      {"/blob?0&0&0", K::BadRequest, 0, 0},
      {"/blob?0", K::BadRequest, 0, 0},
      {"/blob?", K::BadRequest, 0, 0},
      {"/blob", K::BadRequest, 0, 0},
      {"/blob?a&b", K::BadRequest, 0, 0},
      {"/blob?1x&2", K::BadRequest, 0, 0},
      {"/blob?-1&0", K::BadRequest, 0, 0},
      {"/blob?+1&0", K::BadRequest, 0, 0},
      {"/blob?%31&0", K::BadRequest, 0, 0},
      {"/blob?&0", K::BadRequest, 0, 0},
      {"/blob?0&", K::BadRequest, 0, 0},
      {"/blob?i=0&j=0", K::BadRequest, 0, 0},
      {"/Blob?0&0", K::NotFound, 0, 0},
      {"/blob/?0&0", K::NotFound, 0, 0},
      {"/blob/../x?0&0", K::NotFound, 0, 0},
      {"/", K::NotFound, 0, 0},
      {"", K::NotFound, 0, 0},
  };
  for (const auto& k : cases) {
    const BlobTarget t = ParseBlobTarget(k.target);
    EXPECT_EQ(t.kind, k.kind) << k.target;
    // The indices mean something just for an accepted target, so the other rows leave them
    // unchecked.
    if (k.kind == K::Ok) {
      EXPECT_EQ(t.blob, k.blob) << k.target;
      EXPECT_EQ(t.item, k.item) << k.target;
    }
  }
}

TEST(BlobContentType, ImagesByTheirSignatures) {
  // The first literal ends at its first zero when it becomes a string, leaving three bytes; the
  // leading letters alone decide. Markup gets the neutral type, so a browser is not told to treat
  // it as a page, and a single B is too short to match.
  struct Case { std::string bytes; const char* type; } cases[] = {
      {"BM\x36\0\0\0", "image/bmp"},
      {"\x89PNG\r\n\x1a\n....", "image/png"},
      {"\xFF\xD8\xFF\xE0", "image/jpeg"},
      {"GIF89a..", "image/gif"},
      {"<html><script>", "application/octet-stream"},
      {"", "application/octet-stream"},
      {"B", "application/octet-stream"},
  };
  for (const auto& k : cases) EXPECT_EQ(BlobContentType(k.bytes), k.type) << k.bytes;
}

TEST(BlobRequest, AnswersByPeerTargetAndStore) {
  TBlobStore store;
  store.Create();
  store.AddItemAt(store.AddBlob(), "BMxx", 4);
  struct Case { const char* peer; const char* target; int status; } cases[] = {
      {"127.0.0.1", "/blob?0&0", 200},
      {"127.0.0.2", "/blob?0&0", 403},
      {"192.168.1.5", "/blob?0&0", 403},
      {"::1", "/blob?0&0", 403},
      {"127.0.0.1", "/blob?0&1", 404},
      {"127.0.0.1", "/blob?1&0", 404},
      {"127.0.0.1", "/Blob?0&0", 404},
      {"127.0.0.1", "/blob?a&b", 400},
  };
  for (const auto& k : cases) {
    const net::HttpReply r = AnswerBlobRequest(store, {"GET", k.target, k.peer});
    EXPECT_EQ(r.status, k.status) << k.peer << " " << k.target;
    // The body is non-empty exactly when the status is 200; refusals carry no text.
    EXPECT_EQ(net::ReplyBody(r).empty(), k.status != 200) << k.target;
  }
  const net::HttpReply ok = AnswerBlobRequest(store, {"GET", "/blob?0&0", "127.0.0.1"});
  EXPECT_EQ(net::ReplyBody(ok), "BMxx");
  EXPECT_EQ(ok.contentType, "image/bmp");
}

TEST(LoopbackPeer, OnlyTheExactAddress) {
  // The text is compared as it stands: a space on either side or the IPv6-mapped form of the same
  // address is enough to be refused.
  struct Case { const char* peer; bool ok; } cases[] = {
      {"127.0.0.1", true},  {"127.0.0.2", false},        {"::1", false}, {"::ffff:127.0.0.1", false},
      {"127.0.0.1 ", false}, {" 127.0.0.1", false}, {"", false},    {"10.0.0.1", false},
  };
  for (const auto& k : cases) EXPECT_EQ(net::IsLoopbackPeer(k.peer), k.ok) << "'" << k.peer << "'";
}

TEST(RequestHead, ReadsTheRequestLineStrictly) {
  using S = net::HeadState;
  // A head without its blank line is Incomplete, so the caller can wait for more bytes. Empty
  // lines before the request line are skipped, which is why two bare line feeds are Incomplete and
  // not Malformed. An absolute URL, a doubled space, a lower-case method or a control character is
  // Malformed.
  struct Case { std::string bytes; S state; const char* method; const char* target; } cases[] = {
      {"GET /blob?0&0 HTTP/1.1\r\nHost: x\r\n\r\n", S::Ok, "GET", "/blob?0&0"},
      {"HEAD / HTTP/1.0\r\n\r\n", S::Ok, "HEAD", "/"},
      {"GET /blob?0&0 HTTP/1.1\r\nHost: x\r\n", S::Incomplete, "", ""},
      {"", S::Incomplete, "", ""},
      {"get / HTTP/1.1\r\n\r\n", S::Malformed, "", ""},
      {"GET  / HTTP/1.1\r\n\r\n", S::Malformed, "", ""},
      {"GET / HTTP/2.0\r\n\r\n", S::Malformed, "", ""},
      {"GET /\x01 HTTP/1.1\r\n\r\n", S::Malformed, "", ""},
      {"GET http://a/ HTTP/1.1\r\n\r\n", S::Malformed, "", ""},
      {"GET / HTTP/1.1 x\r\n\r\n", S::Malformed, "", ""},
      {"GET /\r\n\r\n", S::Malformed, "", ""},
      {"GET /" + std::string(100, 'a') + " HTTP/1.1\r\n\r\n", S::TooLarge, "", ""},
      {"GET /" + std::string(100, 'a'), S::TooLarge, "", ""},
      // Bare line feeds end lines as well.
      {"GET /blob?1&2 HTTP/1.1\nHost: x\n\n", S::Ok, "GET", "/blob?1&2"},
      {"GET / HTTP/1.0\n\n", S::Ok, "GET", "/"},
      {"GET / HTTP/1.1\r\nHost: x\n\r\n", S::Ok, "GET", "/"},
      {"\r\nGET / HTTP/1.1\r\n\r\n", S::Ok, "GET", "/"},
      {"GET / HTTP/1.1\nHost: x\n", S::Incomplete, "", ""},
      {"\n\n", S::Incomplete, "", ""},
  };
  for (const auto& k : cases) {
    // The limit of 64 bytes makes the two rows with 100 letters too large. The one without any
    // line end shows that an endless line is refused without waiting for it to finish.
    const net::RequestHead h = net::ParseRequestHead(k.bytes, 64);
    EXPECT_EQ(h.state, k.state) << k.bytes;
    if (k.state == S::Ok) {
      EXPECT_EQ(h.method, k.method);
      EXPECT_EQ(h.target, k.target);
    }
  }
}

TEST(BlobStore, RepliesShareTheItemsBytesAndAWriteNeverChangesWhatTheyHold) {
  TBlobStore store;
  store.Create();
  const BlobRef blob = store.Ref(store.AddBlob());
  store.AddItem(blob, "BMxx", 4);
  const auto first = store.ShareItem(0, 0);
  const auto second = store.ShareItem(0, 0);
  ASSERT_TRUE(first && second);
  EXPECT_EQ(first.get(), second.get()) << "one copy for every reader";
  const net::HttpReply reply = AnswerBlobRequest(store, {"GET", "/blob?0&0", "127.0.0.1"});
  // The reply points at the shared bytes and leaves its own body empty, so a large item is not
  // copied for each request; ReplyBody gives the content.
  EXPECT_EQ(reply.shared.get(), first.get());
  EXPECT_TRUE(reply.body.empty());
  // The GUI side writes on: the readers keep what they were given.
  store.With([](TMapBlobCollection* c) {
    TBlobStream* item = c->Item(0)->Item(0);
    item->Seek(0);
    // Replaces three of four bytes, so the item becomes "GIFx". As readers still hold the old
    // bytes, the write has to go to a separate copy.
    item->Write("GIF", 3);
  });
  EXPECT_EQ(std::string(first->begin(), first->end()), "BMxx");
  EXPECT_EQ(store.CopyItem(0, 0), std::optional<std::string>("GIFx"));
  // A clear does not pull the bytes from under a reply either.
  store.Clear();
  // The holder's pointer keeps the bytes alive after the store has dropped the item, so a reply in
  // progress can finish; new requests find nothing.
  EXPECT_EQ(std::string(second->begin(), second->end()), "BMxx");
  EXPECT_FALSE(store.ShareItem(0, 0));
}

}  // namespace
