/*
 * Stores one script function as name, parameters and body, in that order. WriteChunk emits version
 * 2, whose body is scrambled; ReadChunk accepts either version and lets the tag decide how the
 * body is decoded. A section with a bad head or another tag leaves the function as it was.
 */
#include "model/script/Function.h"

#include "model/file/Section.h"
#include "model/file/Tags.h"
#include "model/script/ScriptChunk.h"
#include "model/script/ScriptScramble.h"

void TMapFunction::Scramble(uint8_t* bytes, size_t count, bool encode) { script::Scramble(bytes, count, encode); }

int64_t TMapFunction::WriteChunk(io::File& file, int64_t offset) const {
  return GuardChunk([&]() -> int64_t {
    ChunkWriter w(file, offset, tags::FunctionV2);
    script::WriteCountedText(w, name);
    script::WriteCountedText(w, parameters);
    script::WriteCountedText(w, script::Scrambled(body, true));
    return w.Finish();
  });
}

int64_t TMapFunction::ReadChunk(io::File& file, int64_t offset) {
  return GuardChunk([&]() -> int64_t {
    ChunkReader r(file, offset);
    if (!r.HeadOk() || (r.Tag() != tags::FunctionV1 && r.Tag() != tags::FunctionV2)) return r.Finish();
    name = script::ReadCountedText(r);
    parameters = script::ReadCountedText(r);
    std::string stored = script::ReadCountedText(r);
    // Version-1 bodies are plain text and must skip the transform, which would turn "abc" into
    // "aaa".
    body = r.Tag() == tags::FunctionV2 ? script::Scrambled(std::move(stored), false) : std::move(stored);
    return r.Finish();
  });
}
