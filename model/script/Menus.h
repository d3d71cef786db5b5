#pragma once
// The menus of a document's script part.
#include <cstdint>
#include <memory>
#include <vector>

#include "model/script/Menu.h"
#include "platform/io/File.h"
#include "platform/live/LiveHandle.h"

class TMapMenus {
 public:
  static constexpr live::Kind kLiveKind = live::kinds::Menus;

  // Appends a new menu named "New menu" without items.
  int32_t Add();
  void Delete(int32_t index);
  TMapMenu* GetItem(int32_t index) const;
  int32_t GetCount() const { return static_cast<int32_t>(menus.size()); }

  int64_t WriteChunk(io::File& file, int64_t offset) const;
  // Destroys the menus first, whatever the section holds.
  int64_t ReadChunk(io::File& file, int64_t offset);

  uint32_t Handle() const { return live_.handle(); }

  std::vector<std::unique_ptr<TMapMenu>> menus;

 private:
  live::LiveHandle live_{kLiveKind, this};
};
