/*
 * Implements a menu tree node that saves and loads itself and, by recursion, its whole submenu. A
 * section holds the reserved word, four texts, an icon flag with an optional pixel block, and a
 * child count followed by the child sections. Reading must follow the same order, since the flag
 * alone tells whether the pixel block comes before the count. The depth passed down while reading
 * bounds the recursion.
 */
#include "model/script/MenuItem.h"

#include <cstring>

#include "model/file/Section.h"
#include "model/file/Tags.h"
#include "model/script/ScriptChunk.h"
#include "platform/base/LittleEndian.h"

TMapMenuItem::TMapMenuItem(std::string caption) : Caption(std::move(caption)) {}

int32_t TMapMenuItem::Add(const std::string& caption) {
  items.push_back(std::make_unique<TMapMenuItem>(caption));
  return GetCount() - 1;
}

void TMapMenuItem::Delete(int32_t index) {
  if (index >= 0 && index < GetCount()) items.erase(items.begin() + index);
}

TMapMenuItem* TMapMenuItem::GetItem(int32_t index) const {
  return index >= 0 && index < GetCount() ? items[static_cast<size_t>(index)].get() : nullptr;
}

int64_t TMapMenuItem::WriteChunk(io::File& file, int64_t offset) const {
  return GuardChunk([&]() -> int64_t {
    ChunkWriter w(file, offset, tags::MenuItem);
    w.I32(reserved);
    script::WriteCountedText(w, Caption);
    script::WriteCountedText(w, ShortCut);
    script::WriteCountedText(w, Function);
    script::WriteCountedText(w, Name);
    w.U8(icon ? 1 : 0);
    if (icon) {
      uint8_t block[TMenuIcon::kBytes];
      for (size_t i = 0; i < TMenuIcon::kWords; ++i) {
        uint32_t c = icon->colours[i];
        // Lowest byte first, whatever the machine's own order: 0x00112233 is stored as 33 22 11
        // 00, which LoadLE32 puts together again when reading.
        for (int k = 0; k < 4; ++k) block[i * 4 + size_t(k)] = uint8_t(c >> (8 * k));
      }
      w.Bytes(block, sizeof block);
    }
    script::WriteCount(w, items.size());
    // A child writes its entire subtree before it returns, so the offset for the next one is asked
    // for only then.
    for (const auto& child : items) w.Child(child->WriteChunk(file, w.ChildOffset()));
    return w.Finish();
  });
}

int64_t TMapMenuItem::ReadChunk(io::File& file, int64_t offset, int depth) {
  return GuardChunk([&]() -> int64_t {
    ChunkReader r(file, offset);
    if (!r.HeadOk() || r.Tag() != tags::MenuItem) return r.Finish();
    reserved = r.I32();
    Caption = script::ReadCountedText(r);
    ShortCut = script::ReadCountedText(r);
    Function = script::ReadCountedText(r);
    Name = script::ReadCountedText(r);
    uint8_t flag = r.U8();
    // Only the lowest bit counts: a flag of 3 announces an icon, a flag of 2 does not.
    if (flag & 1) {
      // The whole block must lie inside the section; a short one makes no icon
      // and leaves nothing after it to read.
      if (r.Remaining() < TMenuIcon::kBytes) {
        r.Corrupt("icon longer than its section");
        return r.Finish();
      }
      uint8_t block[TMenuIcon::kBytes];
      r.Bytes(block, sizeof block);
      auto made = std::make_unique<TMenuIcon>();
      for (size_t i = 0; i < TMenuIcon::kWords; ++i) made->colours[i] = LoadLE32(block + i * 4);
      // The finished icon replaces any earlier one in a single step.
      icon = std::move(made);
    }
    uint32_t n = r.U32();
    // An item at depth 64 may exist but not have children: a count of 0 passes, while a count of 1
    // marks the section corrupt and leaves the children unread.
    if (n != 0 && depth >= kMaxDepth) {
      r.Corrupt("menu items nested too deep");
      return r.Finish();
    }
    script::ReadRun(r, n, [](uint32_t t) { return t == tags::MenuItem; }, [&](int64_t at) {
      items.push_back(std::make_unique<TMapMenuItem>());
      return items.back()->ReadChunk(file, at, depth + 1);
    });
    return r.Finish();
  });
}
