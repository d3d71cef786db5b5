#pragma once
// The state of a device context: a small value saved and restored as a whole by
// SaveDC/RestoreDC. Backends receive it with every drawing call.
#include <cstdint>
#include <memory>

#include "platform/gdi/Brush.h"
#include "platform/gdi/Font.h"
#include "platform/gdi/Pen.h"
#include "platform/gdi/Region.h"
#include "platform/gdi/Types.h"

namespace gdi {

struct DcState {
  Pen pen;
  Brush brush;
  Font font;
  int bkMode = OPAQUE;
  COLORREF bkColor = 0xFFFFFF;
  COLORREF textColor = 0;
  POINT brushOrg;
  int graphicsMode = GM_COMPATIBLE;
  XFORM xform;
  int stretchMode = BLACKONWHITE;
  POINT pos;  // current position for LineTo
  // Clip in device units; null = none. The serial changes with every
  // SelectClipRgn so backends can cache their own form of it.
  std::shared_ptr<const Region> clip;
  std::uint64_t clipSerial = 0;
};

}  // namespace gdi
