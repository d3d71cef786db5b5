#pragma once
// A logical font, as CreateFontA describes it. The raster backend maps it onto a
// QFont; "Times New Roman" is served by Liberation Serif (same metrics).
#include <string>

#include "platform/gdi/Types.h"

namespace gdi {

struct Font {
  int height = 0;      // > 0: character cell height in pixels; < 0: em height; 0: default (16)
  int width = 0;       // average character width; 0 = the face's own
  int escapement = 0;  // tenths of a degree, counter-clockwise
  int orientation = 0;
  int weight = FW_DONTCARE;  // 0 = normal, 700 = bold
  bool italic = false;
  bool underline = false;
  bool strikeOut = false;
  int charSet = 0;  // text bytes are always decoded as Windows-1251
  int outPrecision = 0;
  int clipPrecision = 0;
  int quality = 0;
  int pitchAndFamily = 0;
  std::string face;  // empty: the default sans face

  friend bool operator==(const Font&, const Font&) = default;
};

inline Font CreateFontA(int height, int width, int escapement, int orientation, int weight,
                        bool italic, bool underline, bool strikeOut, int charSet,
                        int outPrecision, int clipPrecision, int quality, int pitchAndFamily,
                        const char* face) {
  return Font{height,       width,         escapement, orientation,    weight,
              italic,       underline,     strikeOut,  charSet,        outPrecision,
              clipPrecision, quality,      pitchAndFamily, face ? face : ""};
}

}  // namespace gdi
