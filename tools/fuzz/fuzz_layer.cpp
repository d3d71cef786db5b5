// A map layer section of a page, with a document for its object library.
#include <algorithm>

#include "model/file/Document.h"
#include "model/objects/MapObjects.h"
#include "model/pages/Page.h"
#include "platform/base/Saturate.h"
#include "platform/gdi/DC.h"
#include "tools/fuzz/FuzzCommon.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  io::File f = FuzzFile(data, size);
  TMapDocument doc;
  TMapPage page(&doc);
  TMapObjects* layer = page.GetLayer(page.AddLayer());
  // ReadChunk returns the offset where its section ended, and the object library is read from
  // there, so one input holds the layer first and the library after it.
  int64_t end = layer->ReadChunk(f, 0);
  doc.ObjectLibrary().ReadChunk(f, end);
  gdi::DC dc = gdi::DC::Null();
  for (int i = 0; i < layer->GetCount(); ++i) {
    TMapObject* o = layer->GetItem(i);
    o->Draw(dc, 0, 0, 64, 64, 100.0f);
    // The sum is made in 64 bits because a coordinate near the limit would overflow in 32: X =
    // 2147483647 with Width = 10 gives 2147483652, which Saturate32 brings back to 2147483647.
    int64_t cx = int64_t(o->X) + o->Width / 2, cy = int64_t(o->Y) + o->Height / 2;
    o->HitTest(Saturate32(cx), Saturate32(cy));
    o->GetTextID();
  }
  FuzzRoundTrip([&](io::File& o) { return layer->WriteChunk(o, 0); },
                [&](io::File& i) {
                  TMapObjects l(&doc, nullptr);
                  return l.ReadChunk(i, 0);
                });
  return 0;
}
