#pragma once
// A node of a script menu tree: the caption shown, the script function it calls,
// its child items (a submenu) and an optional 16 x 16 icon.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "model/script/MenuIcon.h"
#include "platform/io/File.h"
#include "platform/live/LiveHandle.h"

class TMapMenuItem {
 public:
  static constexpr live::Kind kLiveKind = live::kinds::MenuItem;
  // Items below this depth (a menu's own items are at depth 1) are passed over
  // when read, so no file can nest the reader or the tree without bound.
  static constexpr int kMaxDepth = 64;

  explicit TMapMenuItem(std::string caption = {});

  // List operations; indexes outside the list do nothing or give null.
  int32_t Add(const std::string& caption);
  void Delete(int32_t index);
  TMapMenuItem* GetItem(int32_t index) const;
  int32_t GetCount() const { return static_cast<int32_t>(items.size()); }

  int64_t WriteChunk(io::File& file, int64_t offset) const;
  // Fills this item; children already present are kept and read ones appended.
  int64_t ReadChunk(io::File& file, int64_t offset) { return ReadChunk(file, offset, 1); }
  int64_t ReadChunk(io::File& file, int64_t offset, int depth);

  uint32_t Handle() const { return live_.handle(); }

  std::string Function;  // name of the script function the item calls
  std::string Caption;
  std::string ShortCut;  // as text
  std::string Name;
  int32_t reserved = 0;  // stored and read back, used by nothing else
  std::vector<std::unique_ptr<TMapMenuItem>> items;
  std::unique_ptr<TMenuIcon> icon;

 private:
  live::LiveHandle live_{kLiveKind, this};
};
