#pragma once
// The raster backend: QPainter on a QImage with GDI's edge rules, no
// antialiasing except for text, and GDI's raster operations for blits.
#include "platform/gdi/DC.h"

class QImage;

namespace gdi {

// Draws into `target` (Format_RGB32), which must outlive the DC. Text needs a
// QGuiApplication; without one text draws nothing and measures as zero.
DC CreateRasterDC(QImage& target);

// "Times New Roman" -> "Liberation Serif" and the like; raster DCs call it.
void InstallFontSubstitutions();

}  // namespace gdi
