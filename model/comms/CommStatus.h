#pragma once
// The saved switching states of a communication line: each pairs a mark of the
// document's mark library (the symbol that shows the state) with the flags word
// of every node of the line. The state selector and scripts switch a line back
// to one of them.
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/io/File.h"
#include "platform/live/LiveHandle.h"

class TMapComm;

struct TMapCommState {
  int32_t MarkIndex = -1;       // index into the mark library, -1 = none
  std::vector<uint32_t> Words;  // one whole flags word per node, in node order
};

class TMapCommStatus {
 public:
  static constexpr live::Kind kLiveKind = live::kinds::CommStatus;

  explicit TMapCommStatus(TMapComm* line);
  TMapCommStatus(const TMapCommStatus&) = delete;
  TMapCommStatus& operator=(const TMapCommStatus&) = delete;

  int GetCount() const { return static_cast<int>(states_.size()); }
  // Null outside the list.
  const TMapCommState* GetState(int index) const;

  // The first saved state whose switching bits (0x08, 0x10, 0x20) equal the
  // line's on every node; -1 when none.
  int FindCurrent() const;
  // Appends the line's current state (always when forced, else only when no
  // equal one exists; an equal one just takes the line's current mark).
  // Returns the index of the state made or updated.
  int Save(bool force);
  // Switches the line to a saved state: its mark (when it names a mark of the
  // library), then the switching bits of every node. Never deletes states.
  // Outside the list: nothing. Does not propagate.
  void Restore(int index);
  // Replaces the states by copies of another line's.
  void CopyFrom(const TMapCommStatus& other);
  void Delete(int index);
  void Clear() { states_.clear(); }
  // -1 outside the list.
  int32_t GetMarkIndex(int index) const;

  int64_t WriteChunk(io::File& file, int64_t offset) const;
  // The section of a line without saved states.
  static int64_t WriteNone(io::File& file, int64_t offset);
  // Record sizes follow the line's node count at the time of reading.
  int64_t ReadChunk(io::File& file, int64_t offset);

  TMapComm* Line() const { return line_; }
  uint32_t Handle() const { return live_.handle(); }

 private:
  static int64_t Write(io::File& file, int64_t offset, const std::vector<std::unique_ptr<TMapCommState>>& states);

  std::vector<std::unique_ptr<TMapCommState>> states_;
  TMapComm* line_;
  live::LiveHandle live_{kLiveKind, this};
};
