#pragma once
// The boxes of one list of map items (a layer's objects, a level's lines) in a
// loose grid of several cell sizes, so a paint or a click looks at the items
// near the view or the point instead of every item of the list.
//
// Items are known by their position in the list; inserting or erasing one
// moves the positions after it, as the list itself does. Each item also gets a
// slot that stays the same while it is listed, for reporting its moves.
//
// An item of extent e (the larger side of its box) lives at the first level
// whose cell side is at least e, in the cell of its box's low corner; it then
// lies inside that cell and the next ones to the right and below, so each item
// is in exactly one cell and a question widens its box by one cell per level.
#include <cstddef>
#include <cstdint>
#include <unordered_map>
#include <vector>

// A box as the items keep it: a corner and a signed extent; both edges count.
struct TSpatialBox {
  int32_t X = 0, Y = 0, Width = 0, Height = 0;
  friend bool operator==(const TSpatialBox&, const TSpatialBox&) = default;
};

// A question: map units, both edges in.
struct TSpatialQuery {
  int64_t x0, y0, x1, y1;
  // Items whose both sides times this factor stay below 2 are left out (the
  // painters never draw them); 0 leaves every item in.
  double tinyFactor = 0;
};

class TSpatialIndex {
 public:
  static constexpr uint32_t kNoSlot = UINT32_MAX;

  size_t Size() const { return slotAt_.size(); }
  // A list makes its index at its first question and keeps it from then on,
  // until it drops it (a read replaces every item).
  bool Kept() const { return kept_; }
  void Drop();
  // Every item of a list at once, positions 0..n-1; the slots are 0..n-1 in order.
  void Build(const std::vector<TSpatialBox>& boxes);
  // The same for a list of owning pointers to items with Box() and a slot
  // field `indexSlot_` (which befriend the index).
  template <class Items>
  void BuildFrom(const Items& items) {
    std::vector<TSpatialBox> boxes(items.size());
    for (size_t i = 0; i < items.size(); ++i) {
      boxes[i] = items[i]->Box();
      items[i]->indexSlot_ = uint32_t(i);
    }
    Build(boxes);
  }
  // The item's slot.
  uint32_t Insert(size_t position, const TSpatialBox& box);
  uint32_t Append(const TSpatialBox& box) { return Insert(Size(), box); }
  void Erase(size_t position);
  void Move(uint32_t slot, const TSpatialBox& box);
  // Whether the box the index holds for the slot is this one.
  bool Holds(uint32_t slot, const TSpatialBox& box) const;
  // The positions of the items whose box may meet the question, ascending.
  // Every item whose box meets it is among them.
  void Query(const TSpatialQuery& q, std::vector<uint32_t>& positions) const;

 private:
  struct Place {
    TSpatialBox box;
    uint64_t cell = 0;
    uint32_t at = 0;  // index in the cell's list
    uint8_t level = 0;
  };
  // A cell keeps its items' boxes too, so a question reads them in a row.
  struct Entry {
    uint32_t slot;
    TSpatialBox box;
  };
  struct Cell {
    std::vector<Entry> entries;
    // The larger side of the largest box, as the painters' rule for tiny items
    // reads a box: a question that leaves tiny items out passes over a cell of
    // tiny items whole.
    int32_t maxSide = INT32_MIN;
  };
  using Cells = std::unordered_map<uint64_t, Cell>;

  void Put(uint32_t slot);
  void Take(uint32_t slot);
  void Renumber(size_t from);

  std::vector<Cells> levels_;
  std::vector<Place> places_;        // by slot
  std::vector<uint32_t> slotAt_;     // by position
  std::vector<uint32_t> positionOf_; // by slot
  std::vector<uint32_t> freeSlots_;
  bool kept_ = false;
};
