/*
 * Holds one menu's name and top-level items and stores them as a section: name, item count, then a
 * child section per item. The items read and write their own submenus, so this code handles just
 * the first level of the tree.
 */
#include "model/script/Menu.h"

#include "model/file/Section.h"
#include "model/file/Tags.h"
#include "model/script/ScriptChunk.h"

int32_t TMapMenu::Add(const std::string& caption) {
  // Captions are not checked for repeats, unlike the names of forms and functions, so adding
  // always succeeds with a new last index.
  items.push_back(std::make_unique<TMapMenuItem>(caption));
  return GetCount() - 1;
}

void TMapMenu::Delete(int32_t index) {
  if (index >= 0 && index < GetCount()) items.erase(items.begin() + index);
}

TMapMenuItem* TMapMenu::GetItem(int32_t index) const {
  return index >= 0 && index < GetCount() ? items[static_cast<size_t>(index)].get() : nullptr;
}

int64_t TMapMenu::WriteChunk(io::File& file, int64_t offset) const {
  return GuardChunk([&]() -> int64_t {
    ChunkWriter w(file, offset, tags::Menu);
    script::WriteCountedText(w, name);
    script::WriteCount(w, items.size());
    for (const auto& item : items) w.Child(item->WriteChunk(file, w.ChildOffset()));
    return w.Finish();
  });
}

int64_t TMapMenu::ReadChunk(io::File& file, int64_t offset) {
  return GuardChunk([&]() -> int64_t {
    items.clear();
    ChunkReader r(file, offset);
    if (!r.HeadOk() || r.Tag() != tags::Menu) return r.Finish();
    name = script::ReadCountedText(r);
    uint32_t n = r.U32();
    script::ReadRun(r, n, [](uint32_t t) { return t == tags::MenuItem; }, [&](int64_t at) {
      items.push_back(std::make_unique<TMapMenuItem>());
      // The menu's own items start at depth 1; each level below adds one until the item reader's
      // limit stops the descent.
      return items.back()->ReadChunk(file, at, 1);
    });
    return r.Finish();
  });
}
