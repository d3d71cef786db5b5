#pragma once
// A mark: a small vector symbol made of figures, with attribute values under the
// mark schema of its list. Coordinates are mark units; drawing maps one unit to
// scale/100 device pixels.
#include <cstdint>

#include "model/attributes/Params.h"
#include "platform/base/InlineArray.h"
#include "platform/io/File.h"
#include "platform/live/LiveHandle.h"

namespace gdi {
class DC;
}

enum FigureType : int32_t {
  ftLine = 1,
  ftRectangle = 2,
  ftEllipce = 3,
  ftTetragon = 4,
  ftTriangle = 5,
  ftSector = 6,
};

// Twelve i32, the same layout in memory and in the file.
struct TMapFigure {
  int32_t Type;
  int32_t X0, Y0, X1, Y1, X2, Y2, X3, Y3;
  int32_t BorderColor;  // -1: no outline
  int32_t FillColor;    // -1: hollow
  int32_t BorderWidth;  // mark units
};
static_assert(sizeof(TMapFigure) == 48);

class TMapMark {
 public:
  static constexpr live::Kind kLiveKind = live::kinds::Mark;

  explicit TMapMark(TParams* schema);

  // The record, changeable in place; null outside the list. Valid until the
  // figures are added to or deleted.
  TMapFigure* GetFigure(int index);
  const TMapFigure* GetFigure(int index) const;
  int GetFigureCount() const { return static_cast<int>(figures_.size()); }
  int AddFigure(int32_t type, int32_t x0, int32_t y0, int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t x3,
                int32_t y3, int32_t borderColor, int32_t fillColor, int32_t borderWidth);
  int AddFigure(const TMapFigure& f);
  void DeleteFigure(int index);
  // Identity of figure `index` within this mark, never reused by it, so an
  // outside holder keeps denoting its record when others are deleted; 0
  // outside the list.
  uint32_t FigureId(int index) const;
  // Index of the figure with that identity, -1 once it is gone.
  int FigureIndex(uint32_t id) const;

  // Widens min from figure 0's point 0 and max from what the caller passed;
  // call only when there are figures.
  void GetBounds(int32_t& minX, int32_t& minY, int32_t& maxX, int32_t& maxY) const;
  // Placing size: from 0 to the far edge plus a margin equal to the near edge.
  void GetSize(int32_t& width, int32_t& height) const;
  void GetExtent(int32_t& width, int32_t& height) const;

  void Draw(gdi::DC& dc, int32_t originX, int32_t originY, float scale) const { DrawEx(dc, originX, originY, scale, 1); }
  // Mode 1 hides lines thinner than a pixel; mode 0 keeps them as hairlines.
  void DrawEx(gdi::DC& dc, int32_t originX, int32_t originY, float scale, int mode) const;

  // Mark units relative to the mark's origin; the last figure that hits wins.
  int HitTestFigure(int32_t x, int32_t y) const;
  int HitTestHandle(int32_t x, int32_t y) const;

  int64_t WriteChunk(io::File& file, int64_t offset) const;
  int64_t ReadChunk(io::File& file, int64_t offset);

  void FillMissingParams() { values_.FillMissing(); }

  // Figure that drawing gives grips; -1 = none. Adding or deleting figures clears it.
  int SelectedFigure = -1;

  TParams* Schema() const { return schema_; }
  TObjectParam& Values() { return values_; }
  const TObjectParam& Values() const { return values_; }
  uint32_t Handle() const { return live_.handle(); }

 private:
  void AddFigureId();

  // A kind-3 map object's own mark usually has a figure or two: those cost no
  // heap block of their own.
  InlineArray<TMapFigure, 2> figures_;
  InlineArray<uint32_t, 2> figureIds_;  // one per figure
  uint32_t nextFigureId_ = 1;
  TParams* schema_;
  TObjectParam values_;
  live::LiveHandle live_{kLiveKind, this};
};
