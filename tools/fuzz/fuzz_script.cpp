// The script part of a document, as the viewer reads it on its own.
#include "model/script/ScriptData.h"
#include "tools/fuzz/FuzzCommon.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  io::File f = FuzzFile(data, size);
  TMapScriptData script;
  script.ReadChunk(f, 0);
  FuzzRoundTrip([&](io::File& o) { return script.WriteChunk(o, 0); },
                [&](io::File& i) {
                  TMapScriptData s;
                  return s.ReadChunk(i, 0);
                });
  return 0;
}
