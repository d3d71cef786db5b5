/*
 * Keeps the menus in order and stores them as one section: a count, then a child section per menu.
 * It is the top of the menu tree, and reading or writing it passes down through each menu to its
 * items.
 */
#include "model/script/Menus.h"

#include "model/file/Section.h"
#include "model/file/Tags.h"
#include "model/script/ScriptChunk.h"

int32_t TMapMenus::Add() {
  menus.push_back(std::make_unique<TMapMenu>());
  return GetCount() - 1;
}

void TMapMenus::Delete(int32_t index) {
  // An index outside the list is ignored. Erasing a menu also destroys its items, and pointers to
  // them end with it.
  if (index >= 0 && index < GetCount()) menus.erase(menus.begin() + index);
}

TMapMenu* TMapMenus::GetItem(int32_t index) const {
  return index >= 0 && index < GetCount() ? menus[static_cast<size_t>(index)].get() : nullptr;
}

int64_t TMapMenus::WriteChunk(io::File& file, int64_t offset) const {
  return GuardChunk([&]() -> int64_t {
    ChunkWriter w(file, offset, tags::Menus);
    script::WriteCount(w, menus.size());
    for (const auto& menu : menus) w.Child(menu->WriteChunk(file, w.ChildOffset()));
    return w.Finish();
  });
}

int64_t TMapMenus::ReadChunk(io::File& file, int64_t offset) {
  return GuardChunk([&]() -> int64_t {
    menus.clear();
    ChunkReader r(file, offset);
    if (!r.HeadOk() || r.Tag() != tags::Menus) return r.Finish();
    uint32_t n = r.U32();
    // Add returns the index of the menu it just appended, so GetItem cannot give null here.
    script::ReadRun(r, n, [](uint32_t t) { return t == tags::Menu; },
                    [&](int64_t at) { return GetItem(Add())->ReadChunk(file, at); });
    return r.Finish();
  });
}
