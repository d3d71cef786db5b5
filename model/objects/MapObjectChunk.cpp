// The map object section: tag 0x00040001 + kind, body by kind.
#include <algorithm>
#include <bit>

#include "model/file/Section.h"
#include "model/file/Tags.h"
#include "model/marks/Marks.h"
#include "model/objects/MapObject.h"

namespace {

// Writes one map object as a tagged section and reads it back into an object that already has its
// kind. Writer and reader each switch on the kind and go through the same fields in the same
// order, so a change to one body needs the matching change in the other. The attribute values come
// last, as a child section. TMapObjects::ReadChunk picks the kind from the tag, calls ReadBody
// with fill off and adds the missing values itself afterwards.
uint32_t TagOf(int kind) { return (tags::MapObjectClass << 16) | uint32_t(kind + 1); }

// The low 16 bits carry the caption size and bit 31 the fixed-size flag: size 12 with the flag set
// gives 0x8000000C. Higher bits of the size are dropped, so 65537 reads back as 1.
uint32_t PackedWord(int32_t captionSize, uint8_t fixed) {
  return (uint32_t(captionSize) & 0xFFFF) | (fixed ? 0x80000000u : 0u);
}

}  // namespace

int64_t TMapObject::WriteChunk(io::File& file, int64_t offset) const {
  return GuardChunk([&] {
    ChunkWriter w(file, offset, TagOf(kind_));
    const uint32_t packed = PackedWord(CaptionSize, FixedSize);
    const uint32_t captionColor = GetCaptionColor();
    switch (kind_) {
      case objkind::Bitmap:
        w.Words(Reserved, X, Y, Width, Height, bitmap_.wordsPerRow, bitmap_.rows, GetColor(), CaptionX, CaptionY,
                CaptionOrient, packed, captionColor);
        // No length goes before the bits. The reader works it out from wordsPerRow and rows above,
        // so their product must equal bits_.size().
        if (!bits_.empty()) w.Bytes(bits_.data(), bits_.size() * 4);
        break;
      case objkind::Polyline:
        w.Words(Reserved, GetColor(), CaptionX, CaptionY, CaptionOrient, packed, captionColor, ColorA, MarkIndex,
                lineWidthWord_, uint32_t(points_.size()));
        // The points as they lie in memory when that is the file's order.
        if constexpr (sizeof(TMapPoint) == 8 && std::endian::native == std::endian::little) {
          if (!points_.empty()) w.Bytes(points_.data(), points_.size() * sizeof(TMapPoint));
        } else {
          for (const TMapPoint& p : points_) w.Words(p.x, p.y);
        }
        break;
      case objkind::Reference:
        w.Words(Reserved, X, Y, GetColor(), CaptionX, CaptionY, CaptionOrient, packed, captionColor, MarkIndex);
        break;
      case objkind::Marks:
        w.Words(Reserved, X, Y, GetColor(), CaptionX, CaptionY, CaptionOrient, packed, captionColor);
        w.Child(ownMarks_->WriteChunk(file, w.ChildOffset()));
        break;
    }
    w.Child(values_.WriteChunk(file, w.ChildOffset()));
    return w.Finish();
  });
}

int64_t TMapObject::ReadChunk(io::File& file, int64_t offset) { return ReadBody(file, offset, true); }

int64_t TMapObject::ReadBody(io::File& file, int64_t offset, bool fill) {
  return GuardChunk([&] {
    ChunkReader r(file, offset, ChunkReader::InMemory{});
    // Stays 0 when the head or the tag is not accepted, and the object then ends with caption size
    // 0 and no fixed size.
    uint32_t packed = 0;
    // Only a body of this object's own kind is read; any other is passed over.
    if (r.HeadOk() && r.Tag() == TagOf(kind_)) {
      Reserved = r.U32();
      auto captionFields = [&] {
        CaptionX = r.I32();
        CaptionY = r.I32();
        CaptionOrient = r.I32();
        packed = r.U32();
        SetCaptionColor(r.U32());
      };
      auto fillValues = [&] {
        if (fill) values_.FillMissing();
      };
      auto readValues = [&] {
        // A body that stops here has no values section; the object keeps the values it has.
        if (r.Pos() < r.End()) values_.ReadChunk(file, int64_t(r.ChildAt()));
        fillValues();
      };
      switch (kind_) {
        case objkind::Bitmap: {
          X = r.I32();
          Y = r.I32();
          int32_t width = r.I32(), height = r.I32();
          int32_t storedWpr = r.I32(), storedRows = r.I32();
          uint32_t word = r.U32();
          // The stored array must fit its section, or the object keeps an empty bitmap.
          const uint64_t room = r.Remaining() >= 20 ? (r.Remaining() - 20) / 4 : 0;  // words after the caption fields
          // Dividing the room keeps the later byte count from overflowing. With room for 10 words
          // and 3 per row, 3 rows pass and 4 do not. Zero words per row stores nothing and skips
          // the division.
          bool fits = storedWpr >= 0 && storedRows >= 0 &&
                      (storedWpr == 0 || uint64_t(storedRows) <= room / uint64_t(storedWpr));
          const int64_t storedBytes = fits ? int64_t(storedWpr) * int64_t(storedRows) * 4 : 0;
          if (!fits) r.Corrupt("bit array larger than its section");
          // Nor may the size make a larger array than the one stored: a small
          // section never allocates a huge bitmap.
          int64_t wanted = (int64_t(width) + 31) / 32 * int64_t(height);
          // Width 33 takes 2 words per row, so 10 rows want 80 bytes; with fewer stored the size
          // becomes 0 by 0. The array is still stepped over below, so the values are found.
          if (fits && wanted * 4 > storedBytes) {
            r.Corrupt("bitmap size larger than its stored bits");
            width = height = 0;
          }
          if (SetBitmapSize(fits ? width : 0, fits ? height : 0) != 0) r.Corrupt("bitmap size refused");
          SetColor(word);
          captionFields();
          uint64_t bitsStart = r.Pos();
          if (fits) {
            size_t words = std::min<uint64_t>(bits_.size(), uint64_t(storedBytes) / 4);
            if (words) r.Bytes(bits_.data(), words * 4);
            // Goes to the end of the stored array even when bits_ took less of it, because the
            // values section starts there.
            r.Seek(bitsStart + uint64_t(storedBytes));
            readValues();
          } else {
            fillValues();
          }
          break;
        }
        case objkind::Polyline: {
          SetColor(r.U32());
          captionFields();
          ColorA = r.U32();
          MarkIndex = r.I32();
          lineWidthWord_ = r.U32();
          uint64_t n = r.U32();
          // A point takes 8 bytes, so 100 remaining bytes allow at most 12 points. The limit comes
          // before reserve, which would otherwise trust the stored count.
          if (n > r.Remaining() / 8) {
            r.Corrupt("point count larger than its section");
            n = r.Remaining() / 8;
          }
          points_.clear();
          points_.reserve(size_t(n));
          for (uint64_t i = 0; i < n; ++i) {
            int32_t px = r.I32();
            int32_t py = r.I32();
            points_.push_back({px, py});
          }
          // A polyline's section holds no box, so it is worked out from the points.
          UpdateBounds();
          readValues();
          break;
        }
        case objkind::Reference: {
          X = r.I32();
          Y = r.I32();
          uint32_t word = r.U32();
          captionFields();
          SetMarkIndex(r.I32());
          SetColor(word);  // after the index, so the mark choice sees the library object
          readValues();
          break;
        }
        case objkind::Marks: {
          X = r.I32();
          Y = r.I32();
          uint32_t word = r.U32();
          captionFields();
          uint64_t at = r.ChildAt();
          // Advance moves at past the marks section. If it fails, the start of the values is
          // unknown and only the missing ones are filled in.
          if (r.Advance(at, ownMarks_->ReadChunk(file, int64_t(at)))) {
            r.Seek(at);
            readValues();
          } else {
            fillValues();
          }
          SetColor(word);
          break;
        }
      }
    }
    CaptionSize = int32_t(packed & 0xFFFF);
    FixedSize = (packed & 0x80000000u) ? 1 : 0;
    return r.Finish();
  });
}
