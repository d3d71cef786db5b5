#pragma once
// A script function: name, parameter list and source text. Shared with the
// viewer, which looks functions up in place; keep it plain.
#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/io/File.h"
#include "platform/live/LiveHandle.h"

class TMapFunction {
 public:
  static constexpr live::Kind kLiveKind = live::kinds::Function;

  explicit TMapFunction(std::string name = {}) : name(std::move(name)) {}

  // The stored-text transform of version-2 bodies.
  static void Scramble(uint8_t* bytes, size_t count, bool encode);

  int64_t WriteChunk(io::File& file, int64_t offset) const;
  int64_t ReadChunk(io::File& file, int64_t offset);

  uint32_t Handle() const { return live_.handle(); }

  std::string name;  // scripts call it by this name, compared case-sensitively
  std::string parameters;
  std::string body;

 private:
  live::LiveHandle live_{kLiveKind, this};
};
