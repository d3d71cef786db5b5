#pragma once
// Drawing helpers shared by map objects and communication lines.
#include <cstdint>
#include <string>

#include "platform/gdi/Types.h"

namespace gdi {
class DC;
}
class TMapMark;

// Nearest int, halves away from zero; saturates, NaN gives 0.
int32_t RoundToInt(double value);

// The caption font: bold "Times New Roman", Cyrillic, `height` pixels per cell.
// Draws nothing when height is 4 or less. The background mode stays as the
// caller set it.
void DrawCaptionText(gdi::DC& dc, int32_t x, int32_t y, int32_t escapement, uint32_t textColor, uint32_t backColor,
                     int32_t height, const std::string& text);
void MeasureCaptionText(gdi::DC& dc, int32_t& width, int32_t& height, int32_t fontHeight, const std::string& text);

// The polyline as copies of the mark laid along each segment, turned to its
// direction; `mode` goes to TMapMark::DrawEx. Leaves the graphics mode as it
// found it, the transform at identity and the last band as the clip.
void DrawMarkLine(gdi::DC& dc, const gdi::POINT* points, int count, const TMapMark* mark, float scale, int mode);
