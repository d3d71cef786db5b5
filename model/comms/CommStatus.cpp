/*
 * Keeps snapshots of a line's node flags and switches the line back to one of them. Save copies a
 * word from every node, FindCurrent looks for a snapshot that matches the line now, and Restore
 * writes the switching bits back. Snapshots are not adjusted when the line gains or loses nodes,
 * so FindCurrent skips those of another length and Restore stops at the shorter of the two.
 */
#include "model/comms/CommStatus.h"

#include "model/comms/Comm.h"
#include "model/file/Section.h"
#include "model/file/Tags.h"

TMapCommStatus::TMapCommStatus(TMapComm* line) : line_(line) {}

const TMapCommState* TMapCommStatus::GetState(int index) const {
  if (index < 0 || index >= GetCount()) return nullptr;
  return states_[size_t(index)].get();
}

int TMapCommStatus::FindCurrent() const {
  if (!line_) return -1;
  const int m = line_->GetNodeCount();
  for (int s = 0; s < GetCount(); ++s) {
    const TMapCommState& st = *states_[size_t(s)];
    if (st.Words.size() != size_t(m)) continue;
    bool equal = true;
    // The XOR leaves the bits that differ and the mask drops those outside Switching, so other
    // flags may differ in a match.
    for (int i = 0; i < m && equal; ++i)
      equal = ((st.Words[size_t(i)] ^ line_->GetNode(i)->Flags()) & commflag::Switching) == 0;
    if (equal) return s;
  }
  return -1;
}

int TMapCommStatus::Save(bool force) {
  if (!line_) return -1;
  const int i = FindCurrent();
  if (i != -1 && !force) {
    states_[size_t(i)]->MarkIndex = line_->GetMarkIndex();
    return i;
  }
  auto st = std::make_unique<TMapCommState>();
  st->MarkIndex = line_->GetMarkIndex();
  st->Words.reserve(size_t(line_->GetNodeCount()));
  for (int k = 0; k < line_->GetNodeCount(); ++k) st->Words.push_back(line_->GetNode(k)->FlagsWord());
  states_.push_back(std::move(st));
  return GetCount() - 1;
}

void TMapCommStatus::Restore(int index) {
  if (!line_ || index < 0 || index >= GetCount()) return;
  // Restoring never deletes states: a state without a valid mark (every state
  // of a plain line) leaves the line's mark as it is.
  const TMapCommState& state = *states_[size_t(index)];
  if (line_->LibraryMark(state.MarkIndex)) line_->SetMarkIndex(state.MarkIndex);
  // Nodes beyond the saved words keep their flags, and words beyond the last node are ignored: 5
  // words on a line of 3 nodes set 3.
  const size_t m = std::min(state.Words.size(), size_t(line_->GetNodeCount()));
  for (size_t i = 0; i < m; ++i) {
    TMapCommNode& node = *line_->GetNode(int(i));
    node.SetFlags(uint8_t((node.Flags() & ~commflag::Switching) | (state.Words[i] & commflag::Switching)));
  }
}

void TMapCommStatus::CopyFrom(const TMapCommStatus& other) {
  // Clearing would empty the source when a line's states are copied onto themselves.
  if (&other == this) return;
  states_.clear();
  for (const auto& st : other.states_) states_.push_back(std::make_unique<TMapCommState>(*st));
}

void TMapCommStatus::Delete(int index) {
  if (index < 0 || index >= GetCount()) return;
  states_.erase(states_.begin() + index);
}

int32_t TMapCommStatus::GetMarkIndex(int index) const {
  if (index < 0 || index >= GetCount()) return -1;
  return states_[size_t(index)]->MarkIndex;
}

int64_t TMapCommStatus::WriteChunk(io::File& file, int64_t offset) const { return Write(file, offset, states_); }

int64_t TMapCommStatus::WriteNone(io::File& file, int64_t offset) { return Write(file, offset, {}); }

int64_t TMapCommStatus::Write(io::File& file, int64_t offset, const std::vector<std::unique_ptr<TMapCommState>>& states) {
  return GuardChunk([&] {
    ChunkWriter w(file, offset, tags::CommStatus);
    w.U32(uint32_t(states.size()));
    // No word count is written per state; ReadChunk takes it from the line, whose nodes must
    // therefore be in place first.
    for (const auto& st : states) {
      w.I32(st->MarkIndex);
      for (uint32_t word : st->Words) w.U32(word);
    }
    return w.Finish();
  });
}

int64_t TMapCommStatus::ReadChunk(io::File& file, int64_t offset) {
  states_.clear();
  return GuardChunk([&] {
    ChunkReader r(file, offset, ChunkReader::InMemory{});
    if (r.HeadOk() && r.Tag() == tags::CommStatus && line_) {
      uint32_t n = r.U32();
      const uint64_t m = uint64_t(line_->GetNodeCount());
      // The mark takes 4 bytes and each node 4: with 3 nodes a record is 16 bytes, so 40 remaining
      // bytes fit 2 records and a count of 5 is cut to 2.
      const uint64_t record = 4 + 4 * m;
      // Only whole records the section holds; the rest is damage.
      const uint64_t fit = r.Remaining() / record;
      if (n > fit) {
        r.Corrupt("more saved states than the section holds");
        n = uint32_t(fit);
      }
      for (uint32_t s = 0; s < n; ++s) {
        // Forced, since otherwise an equal state read earlier would be returned and overwritten;
        // Save also sizes Words to the node count.
        TMapCommState& st = *states_[size_t(Save(true))];
        st.MarkIndex = r.I32();
        for (uint32_t& word : st.Words) word = r.U32();
      }
    }
    return r.Finish();
  });
}
