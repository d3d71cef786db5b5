/*
 * Files boxes into hashed grid cells by size and low corner, and answers a rectangle question from
 * the cells near it. A slot indexes places_ and positionOf_, a position indexes slotAt_; for
 * listed items the two maps are inverses, and Renumber restores that after a list change. Put and
 * Take keep each Place in step with its cell entry, so an entry is reached without a search. Query
 * reads the boxes copied into the entries and turns slots into positions.
 */
#include "model/draw/SpatialIndex.h"

#include <algorithm>

namespace {

// Level 0 cells are 256 map units: a few objects of a town each.
constexpr int kBaseShift = 8;

struct Span {
  int64_t x0, y0, x1, y1;
};

// Both edges of the box, low first, whatever the signs of the extents.
Span SpanOf(const TSpatialBox& b) {
  // Widened before adding, since a corner plus its extent can pass the 32-bit range.
  const int64_t xa = b.X, xb = int64_t(b.X) + b.Width, ya = b.Y, yb = int64_t(b.Y) + b.Height;
  return {std::min(xa, xb), std::min(ya, yb), std::max(xa, xb), std::max(ya, yb)};
}

// An extent of 256 stays at level 0 and 257 goes to level 1, whose cells are 512 wide; the largest
// possible, 2^31, ends at level 23.
uint8_t LevelOf(const Span& s) {
  const int64_t extent = std::max(s.x1 - s.x0, s.y1 - s.y0);
  uint8_t k = 0;
  while ((int64_t(1) << (kBaseShift + k)) < extent) ++k;
  return k;
}

// Each index is packed as its 32-bit pattern, so negative cells keep their own keys and CellX and
// CellY recover the sign.
uint64_t CellKey(int64_t cx, int64_t cy) { return uint64_t(uint32_t(int32_t(cx))) << 32 | uint32_t(int32_t(cy)); }

int64_t CellX(uint64_t key) { return int32_t(uint32_t(key >> 32)); }
int64_t CellY(uint64_t key) { return int32_t(uint32_t(key)); }

// Not drawn: smaller than two pixels both ways.
bool Tiny(const TSpatialBox& b, double factor) {
  return factor > 0 && double(b.Width) * factor < 2 && double(b.Height) * factor < 2;
}

// Tiny(b, f) is Side(b) * f < 2 for any f > 0.
int32_t Side(const TSpatialBox& b) { return std::max(b.Width, b.Height); }

template <class Entries>
int32_t MaxSide(const Entries& entries) {
  int32_t side = INT32_MIN;
  for (const auto& e : entries) side = std::max(side, Side(e.box));
  return side;
}

}  // namespace

void TSpatialIndex::Drop() {
  kept_ = false;
  // Swapping with an empty vector gives the memory back, which clear() would not.
  std::vector<Cells>().swap(levels_);
  std::vector<Place>().swap(places_);
  std::vector<uint32_t>().swap(slotAt_);
  std::vector<uint32_t>().swap(positionOf_);
  std::vector<uint32_t>().swap(freeSlots_);
}

void TSpatialIndex::Build(const std::vector<TSpatialBox>& boxes) {
  Drop();
  kept_ = true;
  const size_t n = boxes.size();
  places_.resize(n);
  slotAt_.resize(n);
  positionOf_.resize(n);
  for (size_t i = 0; i < n; ++i) {
    places_[i].box = boxes[i];
    slotAt_[i] = positionOf_[i] = uint32_t(i);
    Put(uint32_t(i));
  }
}

// The slot's box must already be set and the slot must be in no cell.
void TSpatialIndex::Put(uint32_t slot) {
  Place& p = places_[slot];
  const Span s = SpanOf(p.box);
  p.level = LevelOf(s);
  const int shift = kBaseShift + p.level;
  // The shift rounds down, so x = -1 falls in cell -1; division would fold it into cell 0.
  p.cell = CellKey(s.x0 >> shift, s.y0 >> shift);
  if (levels_.size() <= p.level) levels_.resize(size_t(p.level) + 1);
  Cell& cell = levels_[p.level][p.cell];
  p.at = uint32_t(cell.entries.size());
  cell.entries.push_back({slot, p.box});
  cell.maxSide = std::max(cell.maxSide, Side(p.box));
}

void TSpatialIndex::Take(uint32_t slot) {
  const Place& p = places_[slot];
  Cells& cells = levels_[p.level];
  auto it = cells.find(p.cell);
  std::vector<Entry>& cell = it->second.entries;
  // Read before the last entry is copied over this one.
  const int32_t side = Side(cell[p.at].box);
  const Entry last = cell.back();
  cell[p.at] = last;
  // The entry that filled the gap has a new index, and its Place must follow; if it is the removed
  // one itself, this changes nothing.
  places_[last.slot].at = p.at;
  cell.pop_back();
  if (cell.empty()) {
    // Empty cells go, so the cell count Query weighs covers occupied cells only.
    cells.erase(it);
    return;
  }
  // Only losing an item of the largest side can lower the maximum, so other removals skip the
  // scan.
  if (side >= it->second.maxSide) it->second.maxSide = MaxSide(cell);
}

void TSpatialIndex::Renumber(size_t from) {
  for (size_t i = from; i < slotAt_.size(); ++i) positionOf_[slotAt_[i]] = uint32_t(i);
}

uint32_t TSpatialIndex::Insert(size_t position, const TSpatialBox& box) {
  uint32_t slot;
  if (!freeSlots_.empty()) {
    slot = freeSlots_.back();
    freeSlots_.pop_back();
  } else {
    slot = uint32_t(places_.size());
    places_.emplace_back();
    positionOf_.push_back(0);
  }
  places_[slot].box = box;
  // A position past the end appends.
  position = std::min(position, slotAt_.size());
  slotAt_.insert(slotAt_.begin() + std::ptrdiff_t(position), slot);
  // Positions before this one are unchanged; this also replaces the 0 stored for a new slot.
  Renumber(position);
  Put(slot);
  return slot;
}

void TSpatialIndex::Erase(size_t position) {
  if (position >= slotAt_.size()) return;
  const uint32_t slot = slotAt_[position];
  Take(slot);
  slotAt_.erase(slotAt_.begin() + std::ptrdiff_t(position));
  Renumber(position);
  // A later Insert may hand this slot to another item, so the erased item's slot must not be used
  // again.
  freeSlots_.push_back(slot);
}

void TSpatialIndex::Move(uint32_t slot, const TSpatialBox& box) {
  if (slot >= places_.size()) return;
  Place& p = places_[slot];
  if (p.box == box) return;
  const Span s = SpanOf(box);
  const uint8_t level = LevelOf(s);
  const int shift = kBaseShift + level;
  // With level and cell unchanged the entry is updated in place: a box 100 wide going from x 10 to
  // x 50 stays in cell 0.
  if (level == p.level && CellKey(s.x0 >> shift, s.y0 >> shift) == p.cell) {
    Cell& cell = levels_[p.level].find(p.cell)->second;
    const int32_t was = Side(p.box);
    p.box = box;
    cell.entries[p.at].box = box;
    if (Side(box) >= cell.maxSide)
      cell.maxSide = Side(box);
    else if (was >= cell.maxSide)
      cell.maxSide = MaxSide(cell.entries);
    return;
  }
  Take(slot);
  places_[slot].box = box;
  Put(slot);
}

bool TSpatialIndex::Holds(uint32_t slot, const TSpatialBox& box) const {
  if (slot >= places_.size() || !(places_[slot].box == box)) return false;
  const Place& p = places_[slot];
  if (p.level >= levels_.size()) return false;
  auto it = levels_[p.level].find(p.cell);
  if (it == levels_[p.level].end()) return false;
  const std::vector<Entry>& cell = it->second.entries;
  // Both copies of the box must agree, and maxSide must cover it, because Query skips whole cells
  // by that value.
  return p.at < cell.size() && cell[p.at].slot == slot && cell[p.at].box == box &&
         Side(box) <= it->second.maxSide;
}

void TSpatialIndex::Query(const TSpatialQuery& q, std::vector<uint32_t>& positions) const {
  positions.clear();
  if (q.x0 > q.x1 || q.y0 > q.y1) return;
  // Items lie within 2^32 of the origin; a wider question asks no more.
  constexpr int64_t kFar = int64_t(1) << 34;
  const int64_t qx0 = std::clamp(q.x0, -kFar, kFar), qx1 = std::clamp(q.x1, -kFar, kFar);
  const int64_t qy0 = std::clamp(q.y0, -kFar, kFar), qy1 = std::clamp(q.y1, -kFar, kFar);
  auto take = [&](const Cell& cell) {
    if (q.tinyFactor > 0 && double(cell.maxSide) * q.tinyFactor < 2) return;
    for (const Entry& e : cell.entries) {
      const Span s = SpanOf(e.box);
      if (s.x0 > qx1 || s.x1 < qx0 || s.y0 > qy1 || s.y1 < qy0 || Tiny(e.box, q.tinyFactor)) continue;
      positions.push_back(positionOf_[e.slot]);
    }
  };
  for (size_t k = 0; k < levels_.size(); ++k) {
    const Cells& cells = levels_[k];
    if (cells.empty()) continue;
    const int shift = kBaseShift + int(k);
    // Everything at this level is too small to draw.
    if (q.tinyFactor > 0 && double(int64_t(1) << shift) * q.tinyFactor < 2) continue;
    // One cell more on the low side catches items reaching in from there: at level 0 a box from x
    // 200 to 400 is filed in cell 0, while a question from x 300 starts in cell 1.
    const int64_t cx0 = (qx0 >> shift) - 1, cx1 = qx1 >> shift;
    const int64_t cy0 = (qy0 >> shift) - 1, cy1 = qy1 >> shift;
    const double wanted = double(cx1 - cx0 + 1) * double(cy1 - cy0 + 1);
    // Takes the cheaper way: a question from 0 to 1000 both ways needs 25 lookups at level 0, so
    // with fewer than 25 occupied cells those are walked instead.
    if (wanted <= double(cells.size())) {
      for (int64_t cx = cx0; cx <= cx1; ++cx)
        for (int64_t cy = cy0; cy <= cy1; ++cy) {
          auto it = cells.find(CellKey(cx, cy));
          if (it != cells.end()) take(it->second);
        }
    } else {
      for (const auto& [key, cell] : cells) {
        const int64_t cx = CellX(key), cy = CellY(key);
        if (cx >= cx0 && cx <= cx1 && cy >= cy0 && cy <= cy1) take(cell);
      }
    }
  }
  // Back to list order: a sort for a few, one pass over marks for many.
  if (positions.size() * 16 < slotAt_.size()) {
    std::sort(positions.begin(), positions.end());
    return;
  }
  // Of 1000 items, 62 hits are sorted and 63 are marked. An item sits in one cell, so no position
  // is lost as a duplicate.
  std::vector<uint8_t> marked(slotAt_.size(), 0);
  for (uint32_t at : positions) marked[at] = 1;
  positions.clear();
  for (size_t i = 0; i < marked.size(); ++i)
    if (marked[i]) positions.push_back(uint32_t(i));
}
