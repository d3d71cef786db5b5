#pragma once
// The form definitions of a document's script part.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "model/script/Form.h"
#include "platform/io/File.h"
#include "platform/live/LiveHandle.h"

class TMapForms {
 public:
  static constexpr live::Kind kLiveKind = live::kinds::Forms;

  // Appends a form of that name and type unless one already has the name (then -1).
  int32_t Add(const std::string& name, int32_t type);
  // Destroys the definition and its live window.
  void Delete(int32_t index);
  TMapForm* GetItem(int32_t index) const;
  int32_t GetCount() const { return static_cast<int32_t>(forms.size()); }
  // First form whose name equals `name` byte for byte, -1 when none.
  int32_t IndexOf(const std::string& name) const;

  int64_t WriteChunk(io::File& file, int64_t offset) const;
  // Destroys the definitions first, whatever the section holds. Stored names
  // are taken as they are, empty or repeated ones included.
  int64_t ReadChunk(io::File& file, int64_t offset);

  uint32_t Handle() const { return live_.handle(); }

  std::vector<std::unique_ptr<TMapForm>> forms;

 private:
  live::LiveHandle live_{kLiveKind, this};
};
