#include "model/script/ScriptData.h"

#include "model/file/Section.h"
#include "model/file/Tags.h"

TMapScriptData::TMapScriptData()
    : menus(std::make_unique<TMapMenus>()),
      functions(std::make_unique<TMapFunctions>()),
      forms(std::make_unique<TMapForms>()) {}

TMapScriptData::~TMapScriptData() {
  menus.reset();
  functions.reset();
  forms.reset();
}

void TMapScriptData::Clear() {
  menus->menus.clear();
  functions->functions.clear();
  functions->language = TMapFunctions().language;
  forms->forms.clear();
}

int64_t TMapScriptData::WriteChunk(io::File& file, int64_t offset) const {
  return GuardChunk([&]() -> int64_t {
    ChunkWriter w(file, offset, tags::ScriptDataV2);
    w.Child(menus->WriteChunk(file, w.ChildOffset()));
    w.Child(functions->WriteChunk(file, w.ChildOffset()));
    w.Child(forms->WriteChunk(file, w.ChildOffset()));
    return w.Finish();
  });
}

int64_t TMapScriptData::ReadChunk(io::File& file, int64_t offset) {
  return GuardChunk([&]() -> int64_t {
    ChunkReader r(file, offset);
    // Unlike other collections the lists are only emptied once the tag is ours.
    if (!r.HeadOk() || (r.Tag() != tags::ScriptDataV1 && r.Tag() != tags::ScriptDataV2)) return r.Finish();
    menus->menus.clear();
    functions->functions.clear();
    forms->forms.clear();
    // Each part starts where the one before it ended; a part that fails leaves
    // the rest unread rather than reading them from a made-up offset.
    uint64_t at = r.BodyStart();
    if (!r.Advance(at, menus->ReadChunk(file, static_cast<int64_t>(at)))) return r.Finish();
    if (!r.Advance(at, functions->ReadChunk(file, static_cast<int64_t>(at)))) return r.Finish();
    if (r.Tag() == tags::ScriptDataV2) r.Advance(at, forms->ReadChunk(file, static_cast<int64_t>(at)));
    return r.Finish();
  });
}
