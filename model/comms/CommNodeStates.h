#pragma once
// The state bits and colours of the nodes of many lines (every line of a level
// list), kept as two arrays, one run of slots per line in node order, so a
// propagation works on them in place and in memory order. A line that outgrows
// its run moves to the end; the slots left behind are reused when the runs are
// packed again.
#include <cstdint>
#include <vector>

#include "model/comms/CommNode.h"

class TMapCommNodeStates {
 public:
  TMapCommNodeStates() = default;
  TMapCommNodeStates(const TMapCommNodeStates&) = delete;
  TMapCommNodeStates& operator=(const TMapCommNodeStates&) = delete;

  // A line's run, empty at first; released when the line goes.
  uint32_t MakeRun();
  void ReleaseRun(uint32_t run);

  // A new node's state at `at` (0..count) of the run, and the state at `at` removed.
  void Insert(uint32_t run, uint32_t at);
  void Erase(uint32_t run, uint32_t at);

  uint32_t First(uint32_t run) const { return runs_[run].first; }
  uint32_t Count(uint32_t run) const { return runs_[run].count; }
  uint8_t& Flags(uint32_t run, uint32_t k) { return flags_[runs_[run].first + k]; }
  TMapCommNodeColors& Colors(uint32_t run, uint32_t k) { return colors_[runs_[run].first + k]; }

  // Lays the runs out again one after another in this order (every run held,
  // each once), without room to spare.
  void Pack(const std::vector<uint32_t>& order);

  // Every slot, held or not; valid until a node is made or destroyed.
  uint32_t Slots() const { return uint32_t(flags_.size()); }
  uint8_t* FlagsData() { return flags_.data(); }
  TMapCommNodeColors* ColorsData() { return colors_.data(); }

 private:
  struct Run {
    uint32_t first = 0;
    uint32_t count = 0;
    uint32_t capacity = 0;
  };
  // Packs in memory order once the slots nobody holds outnumber the others.
  void Reclaim();

  std::vector<Run> runs_;
  std::vector<uint32_t> freeRuns_;
  std::vector<uint8_t> flags_;
  std::vector<TMapCommNodeColors> colors_;
  uint64_t held_ = 0;  // slots inside the runs' capacities
};
