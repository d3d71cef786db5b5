/*
 * Keeps a mark's figures with their identities, measures them, and stores and loads them together
 * with the mark's attribute values. Figures and identities lie in two parallel arrays, so adding,
 * deleting and loading change both. An index shifts when an earlier figure is deleted, while an
 * identity still leads to its own record through FigureIndex. WriteChunk puts out the count, the
 * records and then the values, and ReadChunk takes them in the same order.
 */
#include "model/marks/Mark.h"
#include "platform/base/Saturate.h"

#include <algorithm>
#include <bit>

#include "model/file/Section.h"
#include "model/file/Tags.h"

TMapMark::TMapMark(TParams* schema) : schema_(schema), values_(schema) { values_.FillMissing(); }

TMapFigure* TMapMark::GetFigure(int index) {
  if (index < 0 || index >= GetFigureCount()) return nullptr;
  return &figures_[static_cast<size_t>(index)];
}

const TMapFigure* TMapMark::GetFigure(int index) const {
  if (index < 0 || index >= GetFigureCount()) return nullptr;
  return &figures_[static_cast<size_t>(index)];
}

int TMapMark::AddFigure(int32_t type, int32_t x0, int32_t y0, int32_t x1, int32_t y1, int32_t x2, int32_t y2,
                        int32_t x3, int32_t y3, int32_t borderColor, int32_t fillColor, int32_t borderWidth) {
  // The braces fill the record in the order its fields are declared, so parameters and fields must
  // stay in the same order.
  return AddFigure(TMapFigure{type, x0, y0, x1, y1, x2, y2, x3, y3, borderColor, fillColor, borderWidth});
}

int TMapMark::AddFigure(const TMapFigure& f) {
  figures_.push_back(f);
  AddFigureId();
  SelectedFigure = -1;
  return GetFigureCount() - 1;
}

void TMapMark::DeleteFigure(int index) {
  if (index < 0 || index >= GetFigureCount()) return;
  SelectedFigure = -1;
  // Both arrays lose the same entry. With identities {1, 2, 3}, deleting index 0 leaves {2, 3},
  // and FigureIndex(3) goes from 2 to 1.
  figures_.erase(size_t(index));
  figureIds_.erase(size_t(index));
}

void TMapMark::AddFigureId() {
  // After 2^32 - 1 figures the counter sticks at 0, which denotes none.
  figureIds_.push_back(nextFigureId_);
  if (nextFigureId_ != 0) ++nextFigureId_;
}

uint32_t TMapMark::FigureId(int index) const {
  if (index < 0 || index >= GetFigureCount()) return 0;
  return figureIds_[static_cast<size_t>(index)];
}

int TMapMark::FigureIndex(uint32_t id) const {
  // Figures added after the counter has run out all carry 0, so a search for it would find an
  // unrelated one.
  if (id == 0) return -1;
  auto it = std::find(figureIds_.begin(), figureIds_.end(), id);
  return it == figureIds_.end() ? -1 : static_cast<int>(it - figureIds_.begin());
}

static_assert(std::endian::native == std::endian::little, "figure records are read in place");

namespace {

inline void Widen(int32_t x, int32_t y, int32_t& minX, int32_t& minY, int32_t& maxX, int32_t& maxY) {
  if (x < minX) minX = x;
  if (y < minY) minY = y;
  if (x > maxX) maxX = x;
  if (y > maxY) maxY = y;
}


}  // namespace

void TMapMark::GetBounds(int32_t& minX, int32_t& minY, int32_t& maxX, int32_t& maxY) const {
  if (figures_.empty()) return;
  minX = figures_[0].X0;
  minY = figures_[0].Y0;
  for (const TMapFigure& f : figures_) {
    Widen(f.X0, f.Y0, minX, minY, maxX, maxY);
    Widen(f.X1, f.Y1, minX, minY, maxX, maxY);
    // A sector's points 2 and 3 only set where its arc starts and ends, so its box comes from
    // points 0 and 1.
    if (f.Type == ftTetragon || f.Type == ftTriangle) {
      Widen(f.X2, f.Y2, minX, minY, maxX, maxY);
      Widen(f.X3, f.Y3, minX, minY, maxX, maxY);
    }
  }
}

void TMapMark::GetSize(int32_t& width, int32_t& height) const {
  int32_t minX = 0, minY = 0, maxX = 0, maxY = 0;
  if (!figures_.empty()) GetBounds(minX, minY, maxX, maxY);
  // With figures from x = 2 to x = 10 this gives 12: the far edge 10 plus the margin 2.
  width = Saturate32(int64_t(maxX) + minX);
  height = Saturate32(int64_t(maxY) + minY);
  if (width == 0) width = 1;
  if (height == 0) height = 1;
}

void TMapMark::GetExtent(int32_t& width, int32_t& height) const {
  int32_t minX = 0, minY = 0, maxX = 0, maxY = 0;
  if (!figures_.empty()) GetBounds(minX, minY, maxX, maxY);
  // The same figures from 2 to 10 give 8 here, without the margin. The 64-bit difference is cut to
  // the 32-bit range instead of wrapping.
  width = Saturate32(int64_t(maxX) - minX);
  height = Saturate32(int64_t(maxY) - minY);
  if (width == 0) width = 1;
  if (height == 0) height = 1;
}

int64_t TMapMark::WriteChunk(io::File& file, int64_t offset) const {
  return GuardChunk([&] {
    ChunkWriter w(file, offset, tags::Mark);
    w.U32(static_cast<uint32_t>(figures_.size()));
    for (const TMapFigure& f : figures_) {
      // Walks the record as twelve consecutive integers, so the field order of TMapFigure is also
      // the file order.
      const int32_t* field = &f.Type;
      for (int i = 0; i < 12; ++i) w.I32(field[i]);
    }
    w.Child(values_.WriteChunk(file, w.ChildOffset()));
    return w.Finish();
  });
}

int64_t TMapMark::ReadChunk(io::File& file, int64_t offset) {
  figures_.clear();
  // nextFigureId_ is not reset, so an identity handed out before the read does not match a newly
  // loaded figure.
  figureIds_.clear();
  SelectedFigure = -1;
  return GuardChunk([&] {
    ChunkReader r(file, offset);
    if (r.HeadOk() && r.Tag() == tags::Mark) {
      uint64_t n = r.U32();
      // Never more records than the declared body holds, nor than the bytes
      // present; a record cut short by the end of the file reads as zeros.
      uint64_t declared = r.Length() >= 4 ? (uint64_t(r.Length()) - 4) / 48 : 0;
      // Rounds up so that a record cut short still counts: 100 bytes left give 147 / 48 = 3
      // records.
      uint64_t present = (r.Remaining() + 47) / 48;
      if (n > declared || n > present) r.Corrupt("figure count larger than the section");
      n = std::min({n, declared, present});
      figures_.reserve(static_cast<size_t>(n));
      for (uint64_t i = 0; i < n; ++i) {
        TMapFigure f{};
        r.Bytes(&f, sizeof f);  // the record layout is the file layout (little-endian)
        figures_.push_back(f);
        AddFigureId();
      }
      // Bytes beyond the records belong to the attribute values. A section that ends with its
      // records leaves the values as they were.
      if (uint64_t(r.Length()) > 4 + 48 * n) {
        values_.ReadChunk(file, static_cast<int64_t>(r.Pos()));
        values_.FillMissing();
      }
    }
    return r.Finish();
  });
}
