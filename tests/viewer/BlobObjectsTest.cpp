// Scripts' blob objects over the store: late-bound calls, files, pictures of
// map objects, and objects that outlive their blob or store.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <QImage>
#include <fstream>

#include "ActiveX/server/Guids.h"
#include "model/file/Document.h"
#include "model/marks/Marks.h"
#include "model/objects/MapObjects.h"
#include "model/pages/Page.h"
#include "platform/db/Charset.h"
#include "tests/activex/ObjectModelTestKit.h"
#include "tests/support/DbFixtures.h"
#include "tests/viewer/ViewerTestKit.h"
#include "viewer/blobs/Bmp.h"
#include "viewer/blobs/FileBytes.h"
#include "viewer/blobs/TTVRABlobsImpl.h"

using namespace omtest;
using com::Variant;

namespace {

// Exercises the script-facing blob objects through late-bound calls and checks the effect from
// outside: in the reply of a running server, in the store, or in an empty return value. A test
// makes the collection object, binds it to the current store with _initialize_, adds a blob and
// fetches the blob's object by index; content added through that object is then readable at the
// URL the call returns. The objects do not keep a blob or store alive, so several tests pull one
// away and expect empty answers instead of failures.
Variant W(const std::string& utf8) { return Variant::bstr(db::Utf8ToUtf16(utf8)); }
std::string s8(const Variant& v) { return db::Utf16ToUtf8(v.bstrVal()); }

class BlobObjectsTest : public viewertest::StoreTest {
 protected:
  // A freshly created object belongs to no store and finds no items; the number passed to
  // _initialize_ is what ties it to the fixture's store.
  com::ComPtr<com::IDispatch> blobs() {
    com::ComPtr<com::IDispatch> d;
    EXPECT_EQ(velmora::CreateBlobs(nullptr, com::IID_IDispatch, d.putVoid()), com::S_OK);
    // As the application object's Blobs getter does.
    run(d.get(), u"_initialize_", {I(velmora::ViewerBlobStoreNumber())});
    return d;
  }
  // An index outside the list comes back as an empty pointer, which the range checks below rely
  // on.
  com::ComPtr<com::IDispatch> item(com::IDispatch* b, int index) {
    Variant v = get(b, u"Items", {I(index)});
    return com::ComPtr<com::IDispatch>(obj(v));
  }
  // The temporary stream is destroyed at the end of its statement, so the file is flushed and no
  // longer open for writing when the path is returned. AddFromFile refuses a file that someone
  // still holds open for writing.
  std::string writeFile(const std::string& name, const std::string& bytes) {
    std::string p = folder_.file(name);
    std::ofstream(p, std::ios::binary) << bytes;
    return p;
  }
  dbfx::TempFolder folder_;
};

TEST_F(BlobObjectsTest, AFileServedBack) {
  auto b = blobs();
  EXPECT_EQ(i4(run(b.get(), u"Add")), 0);
  auto blob = item(b.get(), 0);
  ASSERT_TRUE(blob);
  // The explicit length 10 keeps the bytes after the embedded zero. The literal is split before
  // 789 because a hex escape would otherwise swallow the digits that follow it.
  const std::string ten("0123\0\x01\xFF" "789", 10);
  EXPECT_EQ(s8(run(blob.get(), u"AddFromFile", {W(writeFile("ten.bin", ten))})), prefix() + "/blob?0&0");
  EXPECT_EQ(viewertest::HttpBody(server_.Port(), "/blob?0&0"), ten);
}

TEST_F(BlobObjectsTest, IndicesAndRanges) {
  auto b = blobs();
  run(b.get(), u"Add");
  run(b.get(), u"Add");
  auto second = item(b.get(), 1);
  std::string f = writeFile("a.txt", "abc");
  run(second.get(), u"AddFromFile", {W(f)});
  run(second.get(), u"AddFromFile", {W(f)});
  // The same file added three times makes three items, so the last one is item 2 of blob 1.
  EXPECT_EQ(s8(run(second.get(), u"AddFromFile", {W(f)})), prefix() + "/blob?1&2");
  EXPECT_FALSE(item(b.get(), -1));
  EXPECT_FALSE(item(b.get(), 2));
  // Unbound objects answer empty.
  com::ComPtr<com::IDispatch> loose;
  velmora::CreateBlobs(nullptr, com::IID_IDispatch, loose.putVoid());
  EXPECT_FALSE(item(loose.get(), 0));
  // Binding to a number under which no store is known succeeds quietly and leaves the object as
  // empty as an unbound one.
  run(loose.get(), u"_initialize_", {I(12345)});
  EXPECT_FALSE(item(loose.get(), 0));
  com::ComPtr<com::IDispatch> lone;
  velmora::CreateBlob(nullptr, com::IID_IDispatch, lone.putVoid());
  // The same for a single blob's object: adding answers an empty URL, yet Clear still reports
  // success.
  run(lone.get(), u"_initialize_", {I(0x7FFFFFF0)});
  EXPECT_EQ(s8(run(lone.get(), u"AddFromFile", {W(f)})), "");
  EXPECT_EQ(call(lone.get(), u"Clear", com::DISPATCH_METHOD, {}), com::S_OK);
}

TEST_F(BlobObjectsTest, ObjectsOutlivingTheirBlobOrStoreAnswerEmpty) {
  auto b = blobs();
  run(b.get(), u"Add");
  // This object is tied to the blob that exists now, not to index 0, so it must not reach the blob
  // added after the clear.
  auto old = item(b.get(), 0);
  std::string f = writeFile("a.txt", "abc");
  run(b.get(), u"Clear");
  EXPECT_EQ(s8(run(old.get(), u"AddFromFile", {W(f)})), "");
  run(b.get(), u"Add");
  auto fresh = item(b.get(), 0);
  run(fresh.get(), u"AddFromFile", {W(writeFile("new.txt", "new"))});
  EXPECT_EQ(viewertest::HttpBody(server_.Port(), "/blob?0&0"), "new");  // an old URL names the new blob
  // Clearing through the stale object must leave the new blob's item in place, although both blobs
  // had index 0.
  run(old.get(), u"Clear");
  EXPECT_EQ(store_.CopyItem(0, 0), std::optional<std::string>("new"));
  velmora::SetViewerBlobStore(nullptr);  // the main window is gone
  EXPECT_EQ(s8(run(fresh.get(), u"AddFromFile", {W(f)})), "");
  EXPECT_FALSE(item(b.get(), 0));
  EXPECT_EQ(i4(run(b.get(), u"Add")), -1);
}

TEST_F(BlobObjectsTest, OnlyWholeRegularFilesAreTaken) {
  auto b = blobs();
  run(b.get(), u"Add");
  auto blob = item(b.get(), 0);
  std::string fifo = folder_.file("pipe");
  // Opening a pipe for reading normally blocks until a writer appears, so a reader that did not
  // rule pipes out first would hang here.
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  std::string held = writeFile("held.txt", "being written");
  // The content is already complete; the open write descriptor alone gets the file refused.
  int writer = ::open(held.c_str(), O_WRONLY);
  ASSERT_GE(writer, 0);
  for (const std::string& p : {fifo, std::string("/dev/null"), folder_.path(), folder_.file("missing"), held}) {
    SCOPED_TRACE(p);
    EXPECT_EQ(s8(run(blob.get(), u"AddFromFile", {W(p)})), "");
  }
  ::close(writer);
  // None of the refused paths may leave an empty item behind, as that would shift the index of the
  // next one.
  EXPECT_EQ(store_.With([](TMapBlobCollection* c) { return c->Item(0)->Count(); }), 0);
  // Once the writer has closed, the same 13 bytes are accepted. With a limit of 5 the file is
  // refused outright, not cut short.
  EXPECT_EQ(velmora::ReadBlobFile(held), std::optional<std::string>("being written"));
  EXPECT_FALSE(velmora::ReadBlobFile(held, 5).has_value());
}

TEST_F(BlobObjectsTest, PictureOfAMapObject) {
  TMapDocument doc;
  TMapPage page{&doc};
  TMapObjects& layer = *page.GetLayer(page.AddLayer());
  TMapObject* o = layer.GetItem(layer.Add(1));
  o->AddPoint(0, 0);
  o->AddPoint(40, 20);
  o->UpdateBounds();
  ASSERT_EQ(o->Width, 40);
  ASSERT_EQ(o->Height, 20);
  auto mapObject = wrap(tvrx::guids::CLSID_TVRMapObject, o->Handle());
  auto b = blobs();
  run(b.get(), u"Add");
  auto blob = item(b.get(), 0);
  const int32_t fon = 0x00336699;  // BGR
  EXPECT_EQ(s8(run(blob.get(), u"AddImageFromMap", {Variant::dispatch(mapObject.get()), I(fon)})),
            prefix() + "/blob?0&0");
  std::string bmp = viewertest::HttpBody(server_.Port(), "/blob?0&0");
  QImage img;
  ASSERT_TRUE(img.loadFromData(reinterpret_cast<const uchar*>(bmp.data()), static_cast<int>(bmp.size()), "BMP"));
  // Both end points are drawn: x runs from 0 to 40, which takes 41 columns, and y from 0 to 20,
  // which takes 21 rows.
  EXPECT_EQ(img.width(), 41);
  EXPECT_EQ(img.height(), 21);
  // The 14-byte file header is followed by the info header, whose bit count lies 14 bytes in,
  // hence offset 28.
  EXPECT_EQ(static_cast<uint8_t>(bmp[28]), 24);  // bits per pixel
  // The red part is the low byte of the colour, 0x99. The two corners tested lie off the diagonal
  // from (0,0) to (40,20), so they show plain background.
  EXPECT_EQ(img.pixel(40, 0), qRgb(0x99, 0x66, 0x33));
  EXPECT_EQ(img.pixel(0, 20), qRgb(0x99, 0x66, 0x33));
  EXPECT_NE(img.pixel(20, 10), qRgb(0x99, 0x66, 0x33));  // the line crosses the middle
  // Neither a map object, a communication object nor a mark: nothing added.
  auto pageObject = wrap(tvrx::guids::CLSID_TVRPage, page.Handle());
  EXPECT_EQ(s8(run(blob.get(), u"AddImageFromMap", {Variant::dispatch(pageObject.get()), I(0)})), "");
  EXPECT_EQ(s8(run(blob.get(), u"AddImageFromMap", {Variant(), I(0)})), "");
  EXPECT_EQ(store_.With([](TMapBlobCollection* c) { return c->Item(0)->Count(); }), 1);
}

TEST_F(BlobObjectsTest, PictureOfAMarkBySizeAndBoundedSizes) {
  TMapMarks marks;
  TMapMark& mark = *marks.GetItem(marks.Add());
  mark.AddFigure(ftRectangle, 0, 0, 10, 6, 0, 0, 0, 0, 0x0000FF, 0x0000FF, 1);
  auto m = wrap(tvrx::guids::CLSID_TVRMark, mark.Handle());
  Variant w, h;
  // The expected picture size is taken from the mark itself through by-reference arguments, so the
  // test does not fix how a mark measures its outline.
  call(m.get(), u"GetSize", com::DISPATCH_METHOD, {ref(w), ref(h)});
  auto b = blobs();
  run(b.get(), u"Add");
  auto blob = item(b.get(), 0);
  ASSERT_EQ(s8(run(blob.get(), u"AddImageFromMap", {Variant::dispatch(m.get()), I(0xFFFFFF)})), prefix() + "/blob?0&0");
  std::string bmp = viewertest::HttpBody(server_.Port(), "/blob?0&0");
  QImage img;
  ASSERT_TRUE(img.loadFromData(reinterpret_cast<const uchar*>(bmp.data()), static_cast<int>(bmp.size()), "BMP"));
  EXPECT_EQ(img.width(), i4(w) + 1);
  EXPECT_EQ(img.height(), i4(h) + 1);
  EXPECT_EQ(img.pixel(2, 2), qRgb(0xFF, 0, 0));  // the mark's red fill
  // A map object too large for a picture, and one of no size at all.
  TMapDocument doc;
  TMapPage page{&doc};
  TMapObjects& layer = *page.GetLayer(page.AddLayer());
  TMapObject* huge = layer.GetItem(layer.Add(1));
  huge->AddPoint(0, 0);
  huge->AddPoint(100000, 10);
  huge->UpdateBounds();
  auto hugeObject = wrap(tvrx::guids::CLSID_TVRMapObject, huge->Handle());
  EXPECT_EQ(s8(run(blob.get(), u"AddImageFromMap", {Variant::dispatch(hugeObject.get()), I(0)})), "");
  EXPECT_FALSE(velmora::PictureSizeAllowed(0, 5));
  // 16385 by 1 has a tiny area, so the length of a side must be bounded by itself. 4096 by 4096,
  // 16,777,216 pixels, still has to pass.
  EXPECT_FALSE(velmora::PictureSizeAllowed(16385, 1));
  EXPECT_FALSE(velmora::PictureSizeAllowed(16384, 16384));
  EXPECT_TRUE(velmora::PictureSizeAllowed(4096, 4096));
  EXPECT_EQ(store_.With([](TMapBlobCollection* c) { return c->Item(0)->Count(); }), 1);
}

}  // namespace
