#pragma once
// The script part of a map document: menus, script functions and form
// definitions. The viewer keeps a second one filled from the same file and
// looks functions up in the document's in place; keep it plain.
#include <cstdint>
#include <memory>

#include "model/script/Forms.h"
#include "model/script/Functions.h"
#include "model/script/Menus.h"
#include "platform/io/File.h"
#include "platform/live/LiveHandle.h"

class TMapScriptData {
 public:
  static constexpr live::Kind kLiveKind = live::kinds::ScriptData;

  TMapScriptData();
  TMapScriptData(const TMapScriptData&) = delete;
  TMapScriptData& operator=(const TMapScriptData&) = delete;
  ~TMapScriptData();

  int64_t WriteChunk(io::File& file, int64_t offset) const;
  // A script-part section of either version replaces all three lists (a
  // version-1 one leaves no forms); any other section changes nothing.
  int64_t ReadChunk(io::File& file, int64_t offset);
  // Empties the three lists, as a new script part.
  void Clear();

  uint32_t Handle() const { return live_.handle(); }

  // Never null.
  std::unique_ptr<TMapMenus> menus;
  std::unique_ptr<TMapFunctions> functions;
  std::unique_ptr<TMapForms> forms;

 private:
  live::LiveHandle live_{kLiveKind, this};
};
