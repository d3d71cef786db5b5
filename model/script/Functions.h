#pragma once
// The script functions of a document and the language they are written in.
// Shared with the viewer, which looks functions up in place; keep it plain.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "model/script/Function.h"
#include "platform/io/File.h"
#include "platform/live/LiveHandle.h"

namespace script_language {
constexpr int32_t JScript = 0;
constexpr int32_t VBScript = 1;  // the viewer runs every other value as JScript
}  // namespace script_language

class TMapFunctions {
 public:
  static constexpr live::Kind kLiveKind = live::kinds::Functions;

  // Appends a function of that name unless one already has it (then -1).
  int32_t Add(const std::string& name);
  void Delete(int32_t index);
  TMapFunction* GetItem(int32_t index) const;
  int32_t GetCount() const { return static_cast<int32_t>(functions.size()); }
  // First function whose name equals `name` byte for byte, -1 when none.
  int32_t IndexOf(const std::string& name) const;

  int64_t WriteChunk(io::File& file, int64_t offset) const;
  // Destroys the functions first, whatever the section holds. Stored names are
  // taken as they are, empty or repeated ones included.
  int64_t ReadChunk(io::File& file, int64_t offset);

  uint32_t Handle() const { return live_.handle(); }

  std::vector<std::unique_ptr<TMapFunction>> functions;
  int32_t language = script_language::JScript;

 private:
  live::LiveHandle live_{kLiveKind, this};
};
