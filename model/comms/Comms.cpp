/*
 * Holds the lines of one level in list order and keeps what refers to them by position correct as
 * the list changes. Insert and Delete announce the change to the level list, re-index the links in
 * every level, then update lines_ and, once it has been built, the spatial index. The first Find
 * builds that index, and HitTest uses it to narrow its search. Writing and reading share one
 * order: visible flag, level schema, level values, line schema, lines.
 */
#include "model/comms/Comms.h"

#include "model/attributes/DefaultParams.h"
#include "model/comms/CommLevels.h"
#include "model/file/Section.h"
#include "model/file/Tags.h"

namespace {

// Link re-indexing reaches every level of the list, or this level alone when
// it stands outside one.
template <class Fn>
void ForEveryLevel(TMapComms& self, Fn fn) {
  if (TMapCommLevels* levels = self.Levels())
    for (int l = 0; l < levels->GetCount(); ++l) fn(*levels->GetItem(l));
  else
    fn(self);
}

}  // namespace

TMapComms::TMapComms(TMapCommLevels* levels, TMapPage* page) : levels_(levels), page_(page) {
  CreateDefaultLevelParams();
  CreateDefaultLineParams();
}

TMapComms::~TMapComms() {
  destroying_ = true;
  // Dropped first, so that LineMoved does nothing if a line's box changes while it goes.
  index_.Drop();
  if (levels_ && levels_->Ending()) {
    // Nothing looks at the list meanwhile: the lines go in the order they were
    // made in, which is the order of their places.
    for (TMapCommPtr& line : lines_) line.reset();
    lines_.clear();
    return;
  }
  while (!lines_.empty()) {
    // Taken out of the list before it is destroyed, so the list does not hold a line that is half
    // gone.
    TMapCommPtr gone = std::move(lines_.back());
    lines_.pop_back();
  }
}

int TMapComms::IndexOf(const TMapComm* line) const {
  if (!line) return -1;
  const int hint = line->indexHint_;
  // The hint may be stale after an insert or delete, so it counts only if that place still holds
  // this line; otherwise the search below renews it.
  if (hint >= 0 && hint < GetCount() && lines_[size_t(hint)].get() == line) return hint;
  for (size_t i = 0; i < lines_.size(); ++i)
    if (lines_[i].get() == line) {
      line->indexHint_ = int(i);
      return int(i);
    }
  return -1;
}

int TMapComms::LevelIndex() const { return levels_ ? levels_->IndexOf(this) : -1; }

void TMapComms::GetLineAddress(const TMapComm* line, int& level, int& index) const {
  level = LevelIndex();
  index = IndexOf(line);
}

TMapCommPtr TMapComms::Make() {
  TMapCommPtr line(levels_ ? levels_->LinePool().Make(&lineSchema_, levels_, this, page_)
                           : new TMapComm(&lineSchema_, levels_, this, page_));
  line->FillMissingParams();
  return line;
}

void TMapComms::Take(int index, TMapCommPtr line) {
  TMapComm* l = line.get();
  lines_.insert(lines_.begin() + index, std::move(line));
  // LineMoved later uses this slot to tell the index which box changed.
  if (index_.Kept()) l->indexSlot_ = index_.Insert(size_t(index), l->Bounds());
}

int TMapComms::Add() {
  if (levels_) levels_->ShapeChanged();
  // A line at the end moves no other, so no links need shifting.
  Take(GetCount(), Make());
  lines_.back()->indexHint_ = GetCount() - 1;
  return GetCount() - 1;
}

void TMapComms::Insert(int index) {
  if (index < 0 || index > GetCount()) return;
  if (levels_) levels_->ShapeChanged();
  const int L = LevelIndex();
  ForEveryLevel(*this, [&](TMapComms& c) { c.ShiftLineLinks(L, index, +1); });
  Take(index, Make());
}

void TMapComms::InsertCopy(int index, TMapComm& source, int32_t x, int32_t y) {
  if (index < 0 || index > GetCount()) return;
  Insert(index);
  // Lines are held by pointer, so source stays valid even when it belongs to this level and Insert
  // moved its place.
  lines_[size_t(index)]->CopyFrom(source, x, y);
}

void TMapComms::Delete(int index) {
  if (index < 0 || index >= GetCount()) return;
  if (levels_) levels_->ShapeChanged();
  if (!destroying_) {
    const int L = LevelIndex();
    ForEveryLevel(*this, [&](TMapComms& c) { c.RemoveLinksToLine(L, index); });
    ForEveryLevel(*this, [&](TMapComms& c) { c.ShiftLineLinks(L, index, -1); });
  }
  TMapCommPtr gone = std::move(lines_[size_t(index)]);
  lines_.erase(lines_.begin() + index);
  // Must follow lines_ position for position, as HitTest uses the results of Find as indexes into
  // it.
  if (index_.Kept()) index_.Erase(size_t(index));
  // Its box may still change while it goes; the index no longer lists it.
  gone->indexSlot_ = TSpatialIndex::kNoSlot;
}

void TMapComms::RemoveLinksToLevel(int32_t level) {
  for (auto& l : lines_) l->RemoveLinksToLevel(level);
}
void TMapComms::RemoveLinksToLine(int32_t level, int32_t line) {
  for (auto& l : lines_) l->RemoveLinksToLine(level, line);
}
void TMapComms::RemoveLinksToNode(int32_t level, int32_t line, int32_t node) {
  for (auto& l : lines_) l->RemoveLinksToNode(level, line, node);
}
void TMapComms::ShiftLevelLinks(int32_t from, int32_t delta) {
  for (auto& l : lines_) l->ShiftLevelLinks(from, delta);
}
void TMapComms::ShiftLineLinks(int32_t level, int32_t from, int32_t delta) {
  for (auto& l : lines_) l->ShiftLineLinks(level, from, delta);
}
void TMapComms::ShiftNodeLinks(int32_t level, int32_t line, int32_t from, int32_t delta) {
  for (auto& l : lines_) l->ShiftNodeLinks(level, line, from, delta);
}

void TMapComms::ResetSupply() {
  for (auto& l : lines_) l->ResetSupply();
}

void TMapComms::LineMoved(TMapComm& line) {
  if (index_.Kept() && line.indexSlot_ != TSpatialIndex::kNoSlot) index_.Move(line.indexSlot_, line.Bounds());
}

void TMapComms::Find(const TSpatialQuery& q, std::vector<uint32_t>& indexes) const {
  if (!index_.Kept()) index_.BuildFrom(lines_);
  index_.Query(q, indexes);
}

TMapComm* TMapComms::HitTest(int32_t x, int32_t y) const {
  if (!Visible) return nullptr;
  // Only a line whose box holds the point can be hit.
  std::vector<uint32_t> near;
  Find({x, y, x, y}, near);
  for (uint32_t i : near)
    if (lines_[i]->HitTest(x, y)) return lines_[i].get();
  return nullptr;
}


void TMapComms::CreateDefaultLineParams() { AddDefaultParams(lineSchema_, ParamOwner::CommLine); }

void TMapComms::CreateDefaultLevelParams() {
  AddDefaultParams(levelSchema_, ParamOwner::CommLevel);
  levelValues_.FillMissing();
}

int64_t TMapComms::WriteChunk(io::File& file, int64_t offset) const {
  return GuardChunk([&] {
    ChunkWriter w(file, offset, tags::Comms);
    w.U32(Visible ? 1u : 0u);
    w.Child(levelSchema_.WriteChunk(file, w.ChildOffset()));
    w.Child(levelValues_.WriteChunk(file, w.ChildOffset()));
    w.Child(lineSchema_.WriteChunk(file, w.ChildOffset()));
    for (const auto& l : lines_) w.Child(l->WriteChunk(file, w.ChildOffset()));
    return w.Finish();
  });
}

int64_t TMapComms::ReadChunk(io::File& file, int64_t offset) {
  return GuardChunk([&] {
    // Made again at the next question, from what is read.
    index_.Drop();
    // With the link re-indexing, so nothing in the list points into this level.
    while (!lines_.empty()) Delete(0);
    // The old lines are gone by now, so a section with a bad head or another tag leaves the level
    // without lines.
    ChunkReader r(file, offset);
    if (r.HeadOk() && r.Tag() == tags::Comms) {
      Visible = r.U32() != 0 ? 1 : 0;
      uint64_t at = r.Pos();
      bool ok = r.Advance(at, levelSchema_.ReadChunk(file, int64_t(at)));
      if (ok) ok = r.Advance(at, levelValues_.ReadChunk(file, int64_t(at)));
      CreateDefaultLevelParams();
      if (ok) ok = r.Advance(at, lineSchema_.ReadChunk(file, int64_t(at)));
      // Done before the lines are read, because Add fills in each new line's missing params.
      CreateDefaultLineParams();
      auto isLine = [](uint32_t t) { return t == tags::CommV1 || t == tags::CommV2; };
      // No line count is stored; reading goes on while the next child has a line tag.
      while (ok && at < r.End() && r.TakesChild(at, isLine)) {
        const int i = Add();
        // A line that fails to read ends the loop but stays in the list.
        ok = r.Advance(at, lines_[size_t(i)]->ReadChunk(file, int64_t(at)));
      }
    }
    return r.Finish();
  });
}
