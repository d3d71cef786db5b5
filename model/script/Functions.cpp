/*
 * Keeps the script functions in order together with their language, and stores both as one
 * section: language, count, then a child section per function. Lookup by name scans from the
 * front, so the first of several equal names wins. Indexes are plain positions, and a deletion
 * shifts the later ones down.
 */
#include "model/script/Functions.h"

#include "model/file/Section.h"
#include "model/file/Tags.h"
#include "model/script/ScriptChunk.h"

int32_t TMapFunctions::Add(const std::string& name) {
  // A refused name gives -1, which is no valid index. An accepted one goes to the end, so in a
  // list of two it gets index 2.
  if (IndexOf(name) >= 0) return -1;
  functions.push_back(std::make_unique<TMapFunction>(name));
  return GetCount() - 1;
}

void TMapFunctions::Delete(int32_t index) {
  if (index >= 0 && index < GetCount()) functions.erase(functions.begin() + index);
}

TMapFunction* TMapFunctions::GetItem(int32_t index) const {
  return index >= 0 && index < GetCount() ? functions[static_cast<size_t>(index)].get() : nullptr;
}

int32_t TMapFunctions::IndexOf(const std::string& name) const {
  for (size_t i = 0; i < functions.size(); ++i)
    if (functions[i]->name == name) return static_cast<int32_t>(i);
  return -1;
}

int64_t TMapFunctions::WriteChunk(io::File& file, int64_t offset) const {
  return GuardChunk([&]() -> int64_t {
    ChunkWriter w(file, offset, tags::Functions);
    w.I32(language);
    script::WriteCount(w, functions.size());
    for (const auto& f : functions) w.Child(f->WriteChunk(file, w.ChildOffset()));
    return w.Finish();
  });
}

int64_t TMapFunctions::ReadChunk(io::File& file, int64_t offset) {
  return GuardChunk([&]() -> int64_t {
    functions.clear();
    ChunkReader r(file, offset);
    // When the section is refused here the list is already empty, but language keeps its earlier
    // value.
    if (!r.HeadOk() || r.Tag() != tags::Functions) return r.Finish();
    language = r.I32();
    uint32_t n = r.U32();
    auto isFunction = [](uint32_t t) { return t == tags::FunctionV1 || t == tags::FunctionV2; };
    script::ReadRun(r, n, isFunction, [&](int64_t at) {
      functions.push_back(std::make_unique<TMapFunction>());
      // The result goes back to ReadRun, which uses it to find where the next function starts or
      // to stop.
      return functions.back()->ReadChunk(file, at);
    });
    return r.Finish();
  });
}
