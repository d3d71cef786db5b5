/*
 * Gives each line a numbered run of slots in two parallel arrays, flag bytes and colours, so one
 * slot index serves both. Insert and Erase shift slots inside a run; a full run grows at the end
 * of the arrays or moves there. held_ counts the slots inside runs, and Reclaim compares it with
 * the array size to decide when to call Pack. Run numbers stay fixed through all this, while first
 * slots and data pointers may change.
 */
#include "model/comms/CommNodeStates.h"

#include <algorithm>
#include <numeric>

uint32_t TMapCommNodeStates::MakeRun() {
  if (!freeRuns_.empty()) {
    const uint32_t run = freeRuns_.back();
    freeRuns_.pop_back();
    runs_[run] = {};
    return run;
  }
  runs_.push_back({});
  return uint32_t(runs_.size() - 1);
}

void TMapCommNodeStates::ReleaseRun(uint32_t run) {
  Run& r = runs_[run];
  held_ -= r.capacity;
  // A run at the end gives its slots straight back.
  if (r.capacity && r.first + r.capacity == flags_.size()) {
    flags_.resize(r.first);
    colors_.resize(r.first);
  }
  r = {};
  freeRuns_.push_back(run);
}

void TMapCommNodeStates::Insert(uint32_t run, uint32_t at) {
  Run* r = &runs_[run];
  if (r->count == r->capacity) {
    Reclaim();
    // Packing trims each run to its count, so this one is still full and must grow, but its first
    // slot may be new.
    r = &runs_[run];
    // A run that holds nothing starts at the end.
    if (r->capacity == 0) r->first = uint32_t(flags_.size());
    if (r->first + r->capacity == flags_.size()) {
      // The last run grows in place.
      flags_.emplace_back();
      colors_.emplace_back();
      ++r->capacity;
      ++held_;
    } else {
      // Moved to the end with room to grow, so appending stays linear.
      const uint32_t capacity = std::max<uint32_t>(4, r->count * 2);
      // A full run of 5 at slot 0 in arrays of 9 gets capacity 10 at slot 9; held_ rises by 5 and
      // the old 5 slots are left over.
      const uint32_t first = uint32_t(flags_.size());
      flags_.resize(first + capacity);
      colors_.resize(first + capacity);
      std::copy_n(flags_.begin() + r->first, r->count, flags_.begin() + first);
      std::copy_n(colors_.begin() + r->first, r->count, colors_.begin() + first);
      held_ += capacity - r->capacity;
      *r = {first, r->count, capacity};
    }
  }
  const size_t base = r->first;
  // Copied from the back because the ranges overlap: with count 3 and at 1, slot 2 goes to 3, then
  // 1 to 2.
  std::copy_backward(flags_.begin() + base + at, flags_.begin() + base + r->count, flags_.begin() + base + r->count + 1);
  std::copy_backward(colors_.begin() + base + at, colors_.begin() + base + r->count,
                     colors_.begin() + base + r->count + 1);
  flags_[base + at] = kNewNodeFlags;
  colors_[base + at] = TMapCommNodeColors{};
  ++r->count;
}

void TMapCommNodeStates::Erase(uint32_t run, uint32_t at) {
  Run& r = runs_[run];
  const size_t base = r.first;
  std::copy(flags_.begin() + base + at + 1, flags_.begin() + base + r.count, flags_.begin() + base + at);
  std::copy(colors_.begin() + base + at + 1, colors_.begin() + base + r.count, colors_.begin() + base + at);
  --r.count;
}

void TMapCommNodeStates::Pack(const std::vector<uint32_t>& order) {
  std::vector<uint8_t> flags;
  std::vector<TMapCommNodeColors> colors;
  flags.reserve(held_);
  colors.reserve(held_);
  // Marks released runs and runs already laid out, so a number repeated in the order is laid out
  // once.
  std::vector<uint8_t> placed(runs_.size(), 0);
  for (const uint32_t run : freeRuns_) placed[run] = 1;
  auto place = [&](uint32_t run) {
    if (placed[run]) return;
    placed[run] = 1;
    Run& r = runs_[run];
    const uint32_t first = uint32_t(flags.size());
    flags.insert(flags.end(), flags_.begin() + r.first, flags_.begin() + r.first + r.count);
    colors.insert(colors.end(), colors_.begin() + r.first, colors_.begin() + r.first + r.count);
    r = {first, r.count, r.count};
  };
  for (const uint32_t run : order) place(run);
  // Runs the order left out (a line outside the list's levels) keep their states too.
  for (uint32_t run = 0; run < runs_.size(); ++run) place(run);
  held_ = flags.size();
  flags_ = std::move(flags);
  colors_ = std::move(colors);
}

void TMapCommNodeStates::Reclaim() {
  // With 1000 slots held, packing starts at 5097 left over; the constant keeps small lists from
  // packing often.
  if (flags_.size() - held_ <= held_ + 4096) return;
  std::vector<uint32_t> order(runs_.size());
  std::iota(order.begin(), order.end(), 0u);
  std::sort(order.begin(), order.end(), [&](uint32_t a, uint32_t b) { return runs_[a].first < runs_[b].first; });
  Pack(order);
}
