#pragma once
// One element of a map layer: a monochrome bitmap, a polyline or polygon, a
// reference to a library object or a set of marks of its own (its kind).
// Positions and sizes are map units.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <type_traits>
#include <vector>

#include "model/attributes/Params.h"
#include "model/draw/SpatialIndex.h"
#include "model/objects/PointArray.h"
#include "platform/base/SlotPool.h"
#include "platform/gdi/Bitmap.h"
#include "platform/io/File.h"
#include "platform/live/LiveHandle.h"

namespace gdi {
class DC;
}

class TMapDocument;
class TMapView;
class TMapMarks;
class TMapMark;
class TMapObjects;
class TMapPage;

// The kinds of map object. The number is what files store (a map object's tag
// holds the kind plus one) and what scripts pass.
namespace objkind {
constexpr int Bitmap = 0;     // a monochrome bitmap
constexpr int Polyline = 1;   // a polyline, or a closed filled polygon at pen width 0
constexpr int Reference = 2;  // a reference to a library object
constexpr int Marks = 3;      // a set of marks of its own
constexpr bool Valid(int kind) { return kind >= Bitmap && kind <= Marks; }
}  // namespace objkind

// One side of a map object's box. It reads and writes as an int32_t; a write
// that changes it tells the object, so the layer's index follows every move
// and resize whoever writes. A copy would be a plain number: take an int32_t.
template <int Side>
class TBoxField {
 public:
  TBoxField() = default;
  TBoxField(const TBoxField&) = delete;
  operator int32_t() const { return v_; }
  TBoxField& operator=(int32_t v) {
    if (v != v_) {
      v_ = v;
      Changed();
    }
    return *this;
  }
  TBoxField& operator=(const TBoxField& other) { return *this = other.v_; }
  TBoxField& operator+=(int32_t d) { return *this = int32_t(v_ + d); }
  TBoxField& operator-=(int32_t d) { return *this = int32_t(v_ - d); }
  TBoxField& operator++() { return *this += 1; }
  TBoxField& operator--() { return *this -= 1; }
  int32_t operator++(int) {
    const int32_t old = v_;
    *this += 1;
    return old;
  }
  int32_t operator--(int) {
    const int32_t old = v_;
    *this -= 1;
    return old;
  }

 private:
  void Changed();
  int32_t v_ = 0;
};

// The box of a map object in map units: the top-left corner and the size.
struct TMapObjectBox {
  TBoxField<0> X;
  TBoxField<1> Y;
  TBoxField<2> Width;
  TBoxField<3> Height;
  TSpatialBox Box() const { return {X, Y, Width, Height}; }
};

// A kind-3 object's own marks: in a slot of its layer's pool when the layer
// made the object (the pool's chunks are paged in ahead while a town is read),
// else a heap block.
struct TOwnMarksDelete {
  SlotPoolOf<TMapMarks>* pool = nullptr;
  void operator()(TMapMarks* marks) const;
};
using TOwnMarksPtr = std::unique_ptr<TMapMarks, TOwnMarksDelete>;

class TMapObject : public TMapObjectBox {
 public:
  static constexpr live::Kind kLiveKind = live::kinds::MapObject;

  // Kind 0 without library.
  TMapObject(TMapPage* page, TParams* schema);
  // The library is the document's object library; none without a document.
  TMapObject(TMapPage* page, TParams* schema, int kind, TMapDocument* document);
  ~TMapObject();
  TMapObject(const TMapObject&) = delete;
  TMapObject& operator=(const TMapObject&) = delete;

  int Kind() const { return kind_; }

  // Kind 0: frees the bits and makes a cleared array. 1 when the size is refused
  // (negative or too large; the bitmap is then empty), 0 otherwise; other kinds: 0.
  int SetBitmapSize(int32_t width, int32_t height);
  // Column and row from the top; false outside Width x Height and for other kinds.
  bool GetPixel(int32_t col, int32_t row) const;
  void SetPixel(int32_t col, int32_t row, bool on);
  int32_t WordsPerRow() const { return kind_ == objkind::Bitmap ? bitmap_.wordsPerRow : 0; }
  int32_t Rows() const { return kind_ == objkind::Bitmap ? bitmap_.rows : 0; }
  // The bottom-up 1-bit rows, words per row x rows words.
  const std::vector<uint32_t>& Bits() const { return bits_; }
  std::vector<uint32_t>& Bits() { return bits_; }

  // For a view with top-left map point (offsetX, offsetY), window size in pixels
  // and scale in percent. True when something was drawn.
  bool Draw(gdi::DC& dc, int32_t offsetX, int32_t offsetY, int32_t windowWidth, int32_t windowHeight, float scale);
  bool Draw(gdi::DC& dc, const TMapView& view);
  // Kind 0: a device bitmap of the bits, clear bits `color`, set bits `colorA`.
  gdi::Bitmap CreateFillBitmap(gdi::DC& dc, uint32_t colorA, uint32_t color) const;

  // The colour word: a COLORREF in the low 24 bits; for kinds 2 and 3 the top
  // byte names the shown mark (0xFF = none) and setting it resizes the object.
  void SetColor(uint32_t word);
  uint32_t GetColor() const;
  void SetCaptionColor(uint32_t color);
  uint32_t GetCaptionColor() const;

  void Clear();
  void Move(int32_t dx, int32_t dy);
  bool HitTest(int32_t x, int32_t y) const;

  int AddPoint(int32_t x, int32_t y);
  int InsertPoint(int index, int32_t x, int32_t y);
  void SetPoint(int index, int32_t x, int32_t y);
  void GetPoint(int index, int32_t& x, int32_t& y) const;
  int GetPointCount() const { return kind_ == objkind::Polyline ? static_cast<int>(points_.size()) : 0; }
  std::span<const TMapPoint> Points() const {
    return kind_ == objkind::Polyline ? points_.view() : std::span<const TMapPoint>();
  }
  void UpdateBounds();

  // Kind 1 pen width in map units; 0 is a closed, filled polygon.
  uint8_t& LineWidth() { return reinterpret_cast<uint8_t*>(&lineWidthWord_)[0]; }
  uint8_t LineWidth() const { return static_cast<uint8_t>(lineWidthWord_); }

  void SetMarkIndex(int32_t index);
  int32_t GetMarkIndex() const { return MarkIndex; }

  // "<layer index>/<object index>" in the object's page; empty when no layer holds it.
  std::string GetTextID() const;
  void FillMissingParams() { values_.FillMissing(); }

  int64_t WriteChunk(io::File& file, int64_t offset) const;
  int64_t ReadChunk(io::File& file, int64_t offset);

  TMapObjects* Library() const { return library_; }
  TMapMarks* OwnMarks() const { return kind_ == objkind::Marks ? ownMarks_.get() : nullptr; }
  // The mark kind 3 shows, or kind 2 shows of its kind-3 library object; null when none.
  TMapMark* ShownMark() const;
  TMapPage* Page() const { return page_; }
  TParams* Schema() const { return schema_; }
  TObjectParam& Values() { return values_; }
  const TObjectParam& Values() const { return values_; }
  // The headers the bits are drawn with: the palette of the colour and of the mask.
  gdi::BITMAPINFO ColorInfo() const;
  gdi::BITMAPINFO MaskInfo() const;
  uint32_t Handle() const { return live_.get(kLiveKind, const_cast<TMapObject*>(this)); }

  // Plain fields, written directly by the editors and the object model.
  // The box (X, Y, Width, Height) is the base's.
  uint32_t Reserved = 0;
  int32_t CaptionX = 0, CaptionY = 0;
  int32_t CaptionOrient = 0;  // tenths of a degree
  int32_t CaptionSize = 16;   // only the low 16 bits are saved
  int32_t MarkIndex = -1;     // library index: fill pattern or line mark (kind 1), referenced object (kind 2)
  uint8_t FixedSize = 0;
  int32_t CurrentMark = -1;
  uint32_t ColorA = 0;
  uint8_t Selected = 0;

 private:
  friend class MapObjectPainter;
  friend class TMapObjects;
  friend class TSpatialIndex;
  template <int>
  friend class TBoxField;

  // For a layer's read (`forReading`): kind 3's own marks start with an empty
  // schema, which the read fills (the layer adds the defaults after it).
  TMapObject(TMapPage* page, TParams* schema, int kind, TMapDocument* document, bool forReading,
             SlotPoolOf<TMapMarks>* marksPool);

  // ReadChunk; the values are made complete only when `fill` (a layer's read
  // does that itself right after).
  int64_t ReadBody(io::File& file, int64_t offset, bool fill);

  // Tells the layer, whose index holds the box.
  void BoxChanged();

  bool MarkHit(const TMapMark* mark, int64_t x, int64_t y) const;
  void SelectMarkFromWord(const TMapMarks* marks, uint32_t word, bool clearWhenOutside);
  gdi::BITMAPINFOHEADER Header() const;

  // What only a bitmap has: the array's shape and the size its header was made for.
  struct BitmapShape {
    int32_t wordsPerRow = 0;
    int32_t rows = 0;
    int32_t headerWidth = 0;
    int32_t headerHeight = 0;
  };

  uint8_t kind_;
  uint32_t lineWidthWord_ = 0;
  // Entry 1 of the colour palette: the colour word's complement, ready for the
  // transparent bitmap drawing; kind 2 keeps the word's top byte in rgbReserved.
  gdi::RGBQUAD color_;
  gdi::RGBQUAD captionColor_;
  uint32_t indexSlot_ = TSpatialIndex::kNoSlot;  // the object's slot in its layer's index
  live::HandleSlot live_;
  std::vector<uint32_t> bits_;  // kind 0 only; empty for the others
  TMapObjects* library_ = nullptr;
  TParams* schema_;
  TMapPage* page_;
  TMapObjects* layer_ = nullptr;  // the layer listing the object
  // The part of the object's own kind only.
  union {
    BitmapShape bitmap_;                // kind 0
    TPointArray points_;                // kind 1
    TOwnMarksPtr ownMarks_;             // kind 3
  };
  TObjectParam values_;
};

static_assert(std::is_standard_layout_v<TMapObjectBox> && offsetof(TMapObjectBox, Y) == 4 &&
              offsetof(TMapObjectBox, Width) == 8 && offsetof(TMapObjectBox, Height) == 12);

template <int Side>
void TBoxField<Side>::Changed() {
  // The sides are the four int32_t of the box, in order.
  auto* box = reinterpret_cast<TMapObjectBox*>(reinterpret_cast<char*>(this) - Side * sizeof(TBoxField<0>));
  static_cast<TMapObject*>(box)->BoxChanged();
}
