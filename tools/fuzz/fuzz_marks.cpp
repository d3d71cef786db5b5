// A mark list, as the mark library and marks files hold it.
#include "model/marks/Marks.h"
#include "tools/fuzz/FuzzCommon.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  io::File f = FuzzFile(data, size);
  TMapMarks marks;
  marks.ReadChunk(f, 0);
  for (int i = 0; i < marks.GetCount(); ++i) {
    int32_t w, h;
    marks.GetItem(i)->GetSize(w, h);
    marks.GetItem(i)->HitTestFigure(w / 2, h / 2);
  }
  FuzzRoundTrip([&](io::File& o) { return marks.WriteChunk(o, 0); },
                [&](io::File& i) {
                  TMapMarks m;
                  return m.ReadChunk(i, 0);
                });
  return 0;
}
