#pragma once
// A script menu: a name the viewer finds it by and its top-level items.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "model/script/MenuItem.h"
#include "platform/io/File.h"
#include "platform/live/LiveHandle.h"

class TMapMenu {
 public:
  static constexpr live::Kind kLiveKind = live::kinds::Menu;

  TMapMenu() = default;

  int32_t Add(const std::string& caption);
  void Delete(int32_t index);
  TMapMenuItem* GetItem(int32_t index) const;
  int32_t GetCount() const { return static_cast<int32_t>(items.size()); }

  int64_t WriteChunk(io::File& file, int64_t offset) const;
  // Destroys the items first, whatever the section holds.
  int64_t ReadChunk(io::File& file, int64_t offset);

  uint32_t Handle() const { return live_.handle(); }

  std::vector<std::unique_ptr<TMapMenuItem>> items;
  std::string name = "New menu";

 private:
  live::LiveHandle live_{kLiveKind, this};
};
