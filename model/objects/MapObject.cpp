/*
 * Implements the map object's four kinds: creation and destruction, bitmap storage, colours, edits
 * and the lookup of the mark shown. The kind is fixed at construction and decides which union
 * member exists, so methods test it before touching that member. The box is shared by all kinds: a
 * bitmap sets it from its size, a polyline derives it from its points, and references and mark
 * sets take it from what they show. References find their target through the library on each use
 * and hold no pointer to it.
 */
#include "model/objects/MapObject.h"
#include "platform/base/Saturate.h"

#include <algorithm>
#include <limits>

#include "model/file/Document.h"
#include "model/marks/Marks.h"
#include "model/objects/MapObjects.h"
#include "model/pages/Page.h"
#include "platform/text/Numbers.h"

namespace {

// The largest bit array an object makes: 2^28 words (1 GiB).
constexpr int64_t kMaxBitmapWords = int64_t(1) << 28;

}  // namespace

TMapObject::TMapObject(TMapPage* page, TParams* schema) : TMapObject(page, schema, objkind::Bitmap, nullptr) {}

TMapObject::TMapObject(TMapPage* page, TParams* schema, int kind, TMapDocument* document)
    : TMapObject(page, schema, kind, document, false, nullptr) {}

// Marks must go back to where they were made: a pool slot through that pool, a heap block through
// delete. The null pool tells the two apart.
void TOwnMarksDelete::operator()(TMapMarks* marks) const {
  if (pool)
    pool->Destroy(marks);
  else
    delete marks;
}

TMapObject::TMapObject(TMapPage* page, TParams* schema, int kind, TMapDocument* document, bool forReading,
                       SlotPoolOf<TMapMarks>* marksPool)
    : kind_(uint8_t(kind)), schema_(schema), page_(page), values_(schema) {
  // Set before the colour below, because SetColor looks up a reference's target in the library.
  if (document) library_ = &document->ObjectLibrary();
  switch (kind_) {
    case objkind::Bitmap:
      new (&bitmap_) BitmapShape();
      break;
    case objkind::Polyline:
      new (&points_) TPointArray();
      break;
    case objkind::Marks:
      if (marksPool)
        new (&ownMarks_) TOwnMarksPtr(forReading ? marksPool->Make(TMapMarks::Bare{}) : marksPool->Make(),
                                      TOwnMarksDelete{marksPool});
      else
        new (&ownMarks_) TOwnMarksPtr(forReading ? new TMapMarks(TMapMarks::Bare{}) : new TMapMarks());
      break;
    // A reference has no union member to build; its state is in MarkIndex and CurrentMark.
    default:
      break;
  }
  // Has to follow the switch, since for a mark set it reads ownMarks_. The top byte 0xFF selects
  // no mark, and the complement makes the palette entry black.
  SetColor(0xFFFFFFFF);
}

TMapObject::~TMapObject() {
  // The language does not destroy union members by itself. BitmapShape holds plain integers and
  // needs no destructor call; the pixel vector lies outside the union.
  switch (kind_) {
    case objkind::Polyline:
      points_.~TPointArray();
      break;
    case objkind::Marks:
      ownMarks_.~TOwnMarksPtr();
      break;
    default:
      break;
  }
}

gdi::BITMAPINFOHEADER TMapObject::Header() const {
  gdi::BITMAPINFOHEADER h;
  if (kind_ == objkind::Bitmap) {
    // Uses the size the bits were made for, not Width and Height, which can be written directly
    // without touching the array.
    h.biWidth = bitmap_.headerWidth;
    h.biHeight = bitmap_.headerHeight;
  }
  return h;
}

gdi::BITMAPINFO TMapObject::ColorInfo() const {
  gdi::BITMAPINFO info;
  info.bmiHeader = Header();
  info.bmiColors[0] = gdi::RGBQUAD{0, 0, 0, 0};
  info.bmiColors[1] = color_;
  return info;
}

gdi::BITMAPINFO TMapObject::MaskInfo() const {
  gdi::BITMAPINFO info;
  info.bmiHeader = Header();
  info.bmiColors[0] = gdi::RGBQUAD{0, 0, 0, 0};
  info.bmiColors[1] = gdi::RGBQUAD{255, 255, 255, 0};
  return info;
}

// ---- bitmap ----

int TMapObject::SetBitmapSize(int32_t width, int32_t height) {
  if (kind_ != objkind::Bitmap) return 0;
  // The old array is released before the new one is made, so the two are never held at once.
  bits_.clear();
  bits_.shrink_to_fit();
  // Rows are padded to whole 32-bit words: a width of 33 gives (33 + 31) / 32 = 2 words. Working
  // in 64 bits keeps the sum and the product below from overflowing.
  int64_t wpr = (int64_t(width) + 31) / 32;
  int64_t words = wpr * int64_t(height);
  bool refused = width < 0 || height < 0 || words > kMaxBitmapWords;
  if (!refused) {
    try {
      bits_.assign(static_cast<size_t>(words), 0u);
    } catch (const std::bad_alloc&) {
      refused = true;
    }
  }
  if (refused) {
    Width = Height = bitmap_.wordsPerRow = bitmap_.rows = 0;
    bits_.clear();
    return 1;
  }
  bitmap_.rows = height;
  bitmap_.wordsPerRow = static_cast<int32_t>(wpr);
  Width = width;
  Height = height;
  bitmap_.headerWidth = width;
  bitmap_.headerHeight = height;
  return 0;
}

bool TMapObject::GetPixel(int32_t col, int32_t row) const {
  // Padding bits past the width are never pixels.
  if (kind_ != objkind::Bitmap) return false;
  const int32_t rows = bitmap_.rows, wpr = bitmap_.wordsPerRow;
  if (col < 0 || row < 0 || col >= Width || row >= Height || row >= rows) return false;
  // Width can be larger than the array's rows; without this test such a column would read from a
  // neighbouring row.
  if (int64_t(col) >= int64_t(wpr) * 32) return false;
  // Rows are stored bottom-up. With 3 rows of 2 words, column 40 of row 0 is in word (3 - 1 - 0) *
  // 2 + 1 = 5, and there in the top bit of byte 1.
  size_t word = size_t(rows - 1 - row) * size_t(wpr) + size_t(col / 32);
  if (word >= bits_.size()) return false;
  // Leftmost pixel in the most significant bit of the row's first byte.
  const uint8_t* bytes = reinterpret_cast<const uint8_t*>(&bits_[word]);
  return (bytes[(col % 32) / 8] >> (7 - col % 8)) & 1;
}

void TMapObject::SetPixel(int32_t col, int32_t row, bool on) {
  if (kind_ != objkind::Bitmap) return;
  const int32_t rows = bitmap_.rows, wpr = bitmap_.wordsPerRow;
  if (col < 0 || row < 0 || col >= Width || row >= rows) return;
  size_t word = size_t(rows - 1 - row) * size_t(wpr) + size_t(col / 32);
  if (word >= bits_.size()) return;
  uint8_t* bytes = reinterpret_cast<uint8_t*>(&bits_[word]);
  uint8_t mask = uint8_t(0x80 >> (col % 8));
  if (on)
    bytes[(col % 32) / 8] |= mask;
  else
    bytes[(col % 32) / 8] &= uint8_t(~mask);
}

gdi::Bitmap TMapObject::CreateFillBitmap(gdi::DC& dc, uint32_t colorA, uint32_t color) const {
  if (kind_ != objkind::Bitmap || bits_.empty()) return gdi::Bitmap();
  gdi::BITMAPINFO info;
  info.bmiHeader = Header();
  // A COLORREF has red in its low byte, while RGBQUAD starts with blue: 0x00112233 becomes blue
  // 0x11, green 0x22, red 0x33.
  info.bmiColors[0] = gdi::RGBQUAD{uint8_t(color >> 16), uint8_t(color >> 8), uint8_t(color), 0};
  info.bmiColors[1] = gdi::RGBQUAD{uint8_t(colorA >> 16), uint8_t(colorA >> 8), uint8_t(colorA), 0};
  return gdi::CreateDIBitmap(dc, info, bits_.data(), bits_.size() * 4);
}

// ---- colour word ----

void TMapObject::SelectMarkFromWord(const TMapMarks* marks, uint32_t word, bool clearWhenOutside) {
  int32_t t = int32_t(word >> 24);
  // As -1 it passes the count test below even for an empty list, so "no mark" is accepted and the
  // size is left alone.
  if (t == 0xFF) t = -1;
  if (marks && t < marks->GetCount()) {
    CurrentMark = t;
    if (t >= 0) {
      int32_t w = 0, h = 0;
      marks->GetItem(t)->GetSize(w, h);
      Width = w;
      Height = h;
    }
  } else if (clearWhenOutside) {
    CurrentMark = -1;
  }
}

void TMapObject::SetColor(uint32_t word) {
  // The palette holds the complement, ready for the transparent bitmap drawing.
  uint32_t inv = ~word;
  // For pure red, 0x000000FF, the entry holds blue 0xFF, green 0xFF, red 0. GetColor complements
  // it again and returns 0x000000FF.
  color_ = gdi::RGBQUAD{uint8_t(inv >> 16), uint8_t(inv >> 8), uint8_t(inv), 0xFF};
  if (kind_ == objkind::Reference) {
    color_.rgbReserved = uint8_t(inv >> 24);
    TMapObjects* lib = library_;
    TMapObject* target = lib ? lib->GetItem(MarkIndex) : nullptr;
    // The choice is stored in this object, not in the target, so several references can show
    // different marks of one library object.
    if (target && target->Kind() == objkind::Marks) SelectMarkFromWord(target->OwnMarks(), word, true);
  } else if (kind_ == objkind::Marks) {
    SelectMarkFromWord(ownMarks_.get(), word, false);
  }
}

uint32_t TMapObject::GetColor() const {
  const gdi::RGBQUAD& q = color_;
  uint32_t rgb = (uint32_t(uint8_t(~q.rgbRed))) | (uint32_t(uint8_t(~q.rgbGreen)) << 8) |
                 (uint32_t(uint8_t(~q.rgbBlue)) << 16);
  switch (kind_) {
    case objkind::Reference:
      return rgb | (uint32_t(uint8_t(~q.rgbReserved)) << 24);
    case objkind::Marks:
      // The low 24 bits are 0 for this kind, whatever colour was set. As 0xFF means none, the byte
      // can name marks 0 to 254.
      return uint32_t(CurrentMark < 0 ? 0xFF : (CurrentMark & 0xFF)) << 24;
    default:
      return rgb;
  }
}

void TMapObject::SetCaptionColor(uint32_t color) {
  // Stored as given, not complemented as color_ is.
  captionColor_ = gdi::RGBQUAD{uint8_t(color >> 16), uint8_t(color >> 8), uint8_t(color), 0};
}

uint32_t TMapObject::GetCaptionColor() const { return gdi::ToColorRef(captionColor_); }

// ---- edits ----

void TMapObject::Clear() {
  switch (kind_) {
    case objkind::Bitmap:
      // Only the pixels are cleared; the bitmap keeps its size and its array.
      std::fill(bits_.begin(), bits_.end(), 0u);
      break;
    case objkind::Polyline:
      points_.clear();
      break;
    case objkind::Reference:
      MarkIndex = -1;
      break;
    case objkind::Marks:
      CurrentMark = -1;
      ownMarks_->Clear();
      break;
  }
}

void TMapObject::Move(int32_t dx, int32_t dy) {
  // A polyline's box follows from its points, so the points are moved and the box is worked out
  // anew. Moving the box alone would be undone by the next UpdateBounds.
  if (kind_ == objkind::Polyline) {
    for (TMapPoint& p : points_) {
      p.x = Saturate32(int64_t(p.x) + dx);
      p.y = Saturate32(int64_t(p.y) + dy);
    }
    UpdateBounds();
  } else {
    X = Saturate32(int64_t(X) + dx);
    Y = Saturate32(int64_t(Y) + dy);
  }
}

int TMapObject::AddPoint(int32_t x, int32_t y) {
  if (kind_ != objkind::Polyline) return -1;
  points_.push_back({x, y});
  UpdateBounds();
  return GetPointCount() - 1;
}

int TMapObject::InsertPoint(int index, int32_t x, int32_t y) {
  // An index equal to the count is allowed and appends the point.
  if (kind_ != objkind::Polyline || index < 0 || index > GetPointCount()) return -1;
  points_.insert(size_t(index), TMapPoint{x, y});
  UpdateBounds();
  return index;
}

void TMapObject::SetPoint(int index, int32_t x, int32_t y) {
  if (kind_ != objkind::Polyline || index < 0 || index >= GetPointCount()) return;
  points_[size_t(index)] = {x, y};
  UpdateBounds();
}

void TMapObject::GetPoint(int index, int32_t& x, int32_t& y) const {
  // On a bad index or another kind x and y are left untouched, so the caller should set them
  // beforehand.
  if (kind_ != objkind::Polyline || index < 0 || index >= GetPointCount()) return;
  x = points_[size_t(index)].x;
  y = points_[size_t(index)].y;
}

void TMapObject::UpdateBounds() {
  // Without points there is nothing to measure, and the box keeps its last values.
  if (kind_ != objkind::Polyline || points_.empty()) return;
  int32_t minX = points_[0].x, minY = points_[0].y, maxX = minX, maxY = minY;
  for (const TMapPoint& p : points_) {
    minX = std::min(minX, p.x);
    minY = std::min(minY, p.y);
    maxX = std::max(maxX, p.x);
    maxY = std::max(maxY, p.y);
  }
  X = minX;
  Y = minY;
  // The size is the plain difference, so a single point gives 0. Points at -2000000000 and
  // 2000000000 differ by 4000000000, which is saturated to 2147483647.
  Width = Saturate32(int64_t(maxX) - minX);
  Height = Saturate32(int64_t(maxY) - minY);
}

void TMapObject::SetMarkIndex(int32_t index) {
  MarkIndex = index;
  // A polyline uses the index for its pattern or line mark, so its box must not change here.
  if (kind_ != objkind::Reference) return;
  TMapObject* target = library_ ? library_->GetItem(index) : nullptr;
  // Copies the target's size as it is now; without a target the reference shrinks to 0.
  Width = target ? target->Width : 0;
  Height = target ? target->Height : 0;
}

TMapMark* TMapObject::ShownMark() const {
  const TMapMarks* marks = nullptr;
  if (kind_ == objkind::Marks) {
    marks = ownMarks_.get();
  } else if (kind_ == objkind::Reference) {
    TMapObject* target = library_ ? library_->GetItem(MarkIndex) : nullptr;
    // Goes one step only: a target that is itself a reference shows no mark.
    if (target && target->Kind() == objkind::Marks) marks = target->OwnMarks();
  }
  return marks ? marks->GetItem(CurrentMark) : nullptr;
}

std::string TMapObject::GetTextID() const {
  if (!page_) return std::string();
  // Searches the layers in order on each call, so the result holds only until layers or objects
  // are rearranged. Object 5 of layer 2 gives "2/5".
  for (int l = 0; l < page_->GetLayerCount(); ++l) {
    int i = page_->GetLayer(l)->IndexOf(this);
    if (i >= 0) return text::IntToStr(l) + "/" + text::IntToStr(i);
  }
  return std::string();
}
