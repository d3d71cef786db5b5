#pragma once
// What a backend implements. The DC resolves state and arguments (clamping,
// degenerate input, edge rules of the graphics mode stay with the backend) and
// hands every call over with the state it draws with.
#include <cstdint>
#include <initializer_list>
#include <memory>
#include <string_view>

#include "platform/gdi/Bitmap.h"
#include "platform/gdi/State.h"
#include "platform/gdi/Types.h"

namespace gdi {

// A block-transfer rectangle: origin and size, as the blit calls take them.
struct BltBox {
  std::int32_t x = 0, y = 0, w = 0, h = 0;
  friend bool operator==(const BltBox&, const BltBox&) = default;
};

class Device {
 public:
  virtual ~Device() = default;

  // A memory device of the same backend (CreateCompatibleDC).
  virtual std::unique_ptr<Device> CreateCompatible() = 0;
  // Memory devices draw into the selected bitmap (a null bitmap deselects).
  virtual void SelectBitmap(const Bitmap& bitmap) = 0;
  // The drawing surface in device units; false when it has no bounds (a
  // recording). A device with nothing to draw on answers an empty rectangle.
  virtual bool SurfaceBounds(RECT& /*out*/) const { return false; }
  // A call that only changes state or makes an object; only recordings keep it.
  virtual void Note(const DcState&, std::string_view /*op*/,
                    std::initializer_list<std::int64_t> /*values*/ = {}) {}

  virtual void LineTo(const DcState& s, POINT from, POINT to) = 0;
  virtual void Polyline(const DcState& s, const POINT* pts, int count) = 0;
  virtual void Polygon(const DcState& s, const POINT* pts, int count) = 0;
  virtual void Rectangle(const DcState& s, const RECT& r) = 0;
  virtual void Ellipse(const DcState& s, const RECT& r) = 0;
  virtual void Arc(const DcState& s, const RECT& box, POINT start, POINT end) = 0;
  virtual void FillRect(const DcState& s, const RECT& r, const Brush& brush) = 0;
  virtual void TextOut(const DcState& s, POINT at, std::string_view bytes) = 0;
  virtual SIZE TextExtent(const DcState& s, std::string_view bytes) = 0;
  // src is null for DSTINVERT; src bitmap = whatever the source device has selected.
  virtual void StretchBlt(const DcState& s, const BltBox& dst, Device* src, const BltBox& srcBox,
                          DWORD rop) = 0;
};

// Draws nothing; text measures as zero.
class NullDevice final : public Device {
 public:
  bool SurfaceBounds(RECT& out) const override {
    out = RECT{};
    return true;
  }
  std::unique_ptr<Device> CreateCompatible() override { return std::make_unique<NullDevice>(); }
  void SelectBitmap(const Bitmap&) override {}
  void LineTo(const DcState&, POINT, POINT) override {}
  void Polyline(const DcState&, const POINT*, int) override {}
  void Polygon(const DcState&, const POINT*, int) override {}
  void Rectangle(const DcState&, const RECT&) override {}
  void Ellipse(const DcState&, const RECT&) override {}
  void Arc(const DcState&, const RECT&, POINT, POINT) override {}
  void FillRect(const DcState&, const RECT&, const Brush&) override {}
  void TextOut(const DcState&, POINT, std::string_view) override {}
  SIZE TextExtent(const DcState&, std::string_view) override { return {}; }
  void StretchBlt(const DcState&, const BltBox&, Device*, const BltBox&, DWORD) override {}
};

}  // namespace gdi
