// Attribute schema followed by attribute values.
#include "model/attributes/Params.h"
#include "tools/fuzz/FuzzCommon.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  io::File f = FuzzFile(data, size);
  TParams schema;
  int64_t end = schema.ReadChunk(f, 0);
  // The values keep to the schema passed by address, so it is declared first and outlives them.
  // Their bytes start at end, where the schema's section stopped.
  TObjectParam values(&schema);
  values.ReadChunk(f, end);
  values.FillMissing();
  FuzzRoundTrip([&](io::File& o) { return values.WriteChunk(o, 0); },
                [&](io::File& i) {
                  TObjectParam v(&schema);
                  return v.ReadChunk(i, 0);
                });
  return 0;
}
