// The line section: fixed fields, the nodes, the saved states, the values.
#include "model/comms/Comm.h"

#include <algorithm>

#include "model/file/Section.h"
#include "model/file/Tags.h"

int64_t TMapComm::WriteChunk(io::File& file, int64_t offset) const {
  return GuardChunk([&] {
    ChunkWriter w(file, offset, tags::CommV2);
    // The caption's node, alignment and size make one word, lowest first.
    const uint32_t captionPlace =
        uint32_t(caption_.Node) | uint32_t(caption_.Align) << 16 | uint32_t(caption_.Size) << 24;
    w.Words(Reserved, Color, width_, caption_.Color, captionPlace, mark_, fillMark_, uint32_t(nodes_.size()));
    for (const auto& n : nodes_) w.Child(n->WriteChunk(file, w.ChildOffset()));
    w.Child(status_ ? status_->WriteChunk(file, w.ChildOffset()) : TMapCommStatus::WriteNone(file, w.ChildOffset()));
    w.Child(values_.WriteChunk(file, w.ChildOffset()));
    return w.Finish();
  });
}

int64_t TMapComm::ReadChunk(io::File& file, int64_t offset) {
  return GuardChunk([&] {
    ChunkReader r(file, offset, ChunkReader::InMemory{});
    if (r.HeadOk() && (r.Tag() == tags::CommV1 || r.Tag() == tags::CommV2)) {
      Reserved = r.U32();
      Color = r.U32();
      width_ = r.I32();
      caption_.Color = r.U32();
      caption_.Node = r.U16();
      caption_.Align = r.U8();
      caption_.Size = r.U8();
      const int32_t mark = r.I32();
      if (r.Tag() == tags::CommV2) fillMark_ = r.I32();
      const uint32_t n = r.U32();
      Clear();
      uint64_t at = r.ChildAt();
      // As many as the section can hold: a node section takes at least 44 bytes.
      nodes_.reserve(size_t(std::min<uint64_t>(n, (r.End() - std::min(r.End(), at)) / 44)));
      // Each node section moves the run forward, so the count is bounded by the
      // section whatever it says.
      bool ok = true;
      for (uint32_t i = 0; i < n && ok; ++i) {
        if (at >= r.End()) {
          r.Corrupt("fewer node sections than counted");
          ok = false;
          break;
        }
        if (!r.TakesChild(at, [](uint32_t t) { return t == tags::CommNode; })) {
          ok = false;
          break;
        }
        TMapCommNode* node = MakeNode(GetNodeCount(), 0, 0);
        ok = r.Advance(at, node->ReadChunk(file, int64_t(at)));
      }
      ClearStates();
      mark_ = mark;
      UpdateBounds();
      // After a broken run the states and values cannot be found.
      if (ok) {
        if (status_) {
          ok = r.Advance(at, status_->ReadChunk(file, int64_t(at)));
        } else {
          // A line that saved no state needs no list of states: read into one
          // here, kept only when it holds some.
          TMapCommStatus read(this);
          ok = r.Advance(at, read.ReadChunk(file, int64_t(at)));
          if (read.GetCount() > 0) Status().CopyFrom(read);
        }
      }
      if (ok) r.Advance(at, values_.ReadChunk(file, int64_t(at)));
      FillMissingParams();
    }
    return r.Finish();
  });
}
