#pragma once
// Regions: pure geometry for hit tests (no device context), also used as clip
// regions. A region is a union of shapes; membership is exact integer math.
// Edge rule throughout: left and top edges are inside, right and bottom outside.
#include <cstdint>
#include <utility>
#include <vector>

#include "platform/gdi/Types.h"

namespace gdi {

class Region {
 public:
  enum class Kind : std::uint8_t { Rect, Ellipse, Polygon };
  struct Shape {
    Kind kind = Kind::Rect;
    int fillMode = ALTERNATE;  // polygons
    RECT box;                  // rect and ellipse: normalised; polygon: its bounds
    std::vector<POINT> points; // polygon only
  };

  Region() = default;  // empty

  static Region Rect(int left, int top, int right, int bottom);
  // The ellipse inscribed in the box, right and bottom edges excluded.
  static Region Ellipse(int left, int top, int right, int bottom);
  static Region Polygon(const POINT* points, int count, int fillMode = ALTERNATE);

  Region& Unite(const Region& other);
  bool Contains(std::int64_t x, std::int64_t y) const;
  bool IsEmpty() const { return shapes_.empty(); }
  // Smallest rectangle holding the region (right and bottom exclusive); empty for none.
  RECT Bounds() const;
  // NULLREGION, SIMPLEREGION (one rectangle) or COMPLEXREGION.
  int Type() const;
  // The pixels of row y inside the region and inside [xFrom, xTo), as sorted,
  // disjoint, non-touching half-open runs [first, second); the same pixels
  // Contains answers for. Costs what the row's shapes cost, not the region's size.
  void RowSpans(std::int64_t y, std::int64_t xFrom, std::int64_t xTo,
                std::vector<std::pair<std::int64_t, std::int64_t>>& out) const;

  const std::vector<Shape>& shapes() const { return shapes_; }

 private:
  std::vector<Shape> shapes_;  // shapes that contain no point are never stored
};

Region CreateRectRgn(int left, int top, int right, int bottom);
Region CreateEllipticRgn(int left, int top, int right, int bottom);
Region CreatePolygonRgn(const POINT* points, int count, int fillMode);
// RGN_OR and RGN_COPY (dst = a); other modes return ERROR and leave dst as it was.
int CombineRgn(Region& dst, const Region& a, const Region& b, int mode);
bool PtInRegion(const Region& region, int x, int y);

}  // namespace gdi
