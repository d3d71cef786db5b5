// The page section: sphere, adjustments (version 2), schema, values, the
// counted layers and the levels.
#include "model/comms/CommLevels.h"
#include "model/file/Section.h"
#include "model/file/Tags.h"
#include "model/objects/MapObjects.h"
#include "model/pages/Page.h"

int64_t TMapPage::WriteChunk(io::File& file, int64_t offset) const {
  return GuardChunk([&] {
    ChunkWriter w(file, offset, tags::PageV2);
    w.I32(sphere_.Radius());
    w.I32(sphere_.UnitFactor());
    w.F32(sphere_.LatitudeAdjustment);
    w.F32(sphere_.LongitudeAdjustment);
    w.Child(schema_.WriteChunk(file, w.ChildOffset()));
    w.Child(values_.WriteChunk(file, w.ChildOffset()));
    w.U32(uint32_t(layers_.size()));
    for (const auto& layer : layers_) w.Child(layer->WriteChunk(file, w.ChildOffset()));
    if (levels_) w.Child(levels_->WriteChunk(file, w.ChildOffset()));
    return w.Finish();
  });
}

int64_t TMapPage::ReadChunk(io::File& file, int64_t offset) {
  return GuardChunk([&] {
    ChunkReader r(file, offset);
    if (r.HeadOk() && (r.Tag() == tags::PageV1 || r.Tag() == tags::PageV2)) {
      // The section replaces the layers; the levels reader replaces the levels.
      while (!layers_.empty()) {
        std::unique_ptr<TMapObjects> gone = std::move(layers_.back());
        layers_.pop_back();
      }
      CurrentLayer = -1;
      const int32_t radius = r.I32();
      const int32_t unitFactor = r.I32();
      sphere_.SetSphere(radius, unitFactor);
      float latAdjust = 0, lonAdjust = 0;
      if (r.Tag() == tags::PageV2) {
        latAdjust = r.F32();
        lonAdjust = r.F32();
      }
      sphere_.LatitudeAdjustment = latAdjust;
      sphere_.LongitudeAdjustment = lonAdjust;

      uint64_t at = r.Pos();
      bool ok = r.Advance(at, schema_.ReadChunk(file, int64_t(at)));
      if (ok) ok = r.Advance(at, values_.ReadChunk(file, int64_t(at)));
      CreateDefaultParams();
      if (ok) {
        r.Seek(at);
        const uint32_t count = r.U32();
        at += 4;
        // Each layer takes at least a section head, so the run ends at the
        // section's end whatever the count says; a count larger than the
        // layers held stops at the levels, which are still read.
        for (uint32_t i = 0; ok && i < count && at < r.End(); ++i) {
          if (r.PeekU32(at) == tags::CommLevels) break;
          if (!r.TakesChild(at, [](uint32_t t) { return t == tags::MapObjects; })) break;
          const int index = AddLayer();
          CurrentLayer = index;
          ok = r.Advance(at, layers_[size_t(index)]->ReadChunk(file, int64_t(at)));
        }
        if (ok && levels_) levels_->ReadChunk(file, int64_t(at));
      }
    }
    return r.Finish();
  });
}
