#pragma once
// The recording backend: a log of every call with its resolved arguments and
// the state it drew with. Tests assert on it; memory DCs made from a recording
// DC log into the same Recording under their own dc number.
//
//   auto log = std::make_shared<gdi::Recording>();
//   gdi::DC dc = gdi::CreateRecordingDC(log);
//   ... draw ...
//   auto rects = log->Find("Rectangle");
//   EXPECT_EQ(rects[0]->points[1], (gdi::POINT{10, 10}));
//   EXPECT_EQ(log->Dump(), "Rectangle (0,0)-(10,10) pen=SOLID/0/0x000000 brush=...\n");
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/gdi/DC.h"

namespace gdi {

struct Record {
  std::string op;      // the call's name: "Rectangle", "SelectClipRgn", ...
  int dc = 0;          // 0: the DC made by CreateRecordingDC; memory DCs 1, 2, ...
  bool draws = false;  // a drawing call (as opposed to state and object calls)

  // Coordinates as resolved (clamped): LineTo {from, to}; Polyline/Polygon the
  // points; Rectangle/Ellipse/FillRect {left-top, right-bottom}; Arc {left-top,
  // right-bottom, start, end}; TextOutA {position}; MoveToEx/SetBrushOrgEx {point}.
  std::vector<POINT> points;
  std::string text;                   // TextOutA bytes
  BltBox dst, src;                    // blits
  DWORD rop = 0;                      // blits
  int srcDc = -1;                     // blits: dc number of the source, -1 for none
  std::uint64_t srcBitmap = 0;        // blits: id of the bitmap selected in the source
  std::uint64_t bitmap = 0;           // id of the bitmap selected in this dc (memory dcs)
  // State and object calls: the values set. SaveDC {level}; RestoreDC {asked,
  // level now}; SetBkMode/SetBkColor/SetTextColor/SetGraphicsMode/
  // SetStretchBltMode {value}; SelectClipRgn {region type}; SelectObject
  // {OBJ_PEN, OBJ_BRUSH, OBJ_FONT or OBJ_BITMAP and then the bitmap's id};
  // MoveToEx and SetBrushOrgEx {x, y}; CreateCompatibleDC {new dc};
  // CreateCompatibleBitmap {id, w, h}; CreateDIBitmap {id, w, h, colour 0,
  // colour 1}. Other calls: see `state`.
  std::vector<std::int64_t> values;
  Brush fill;                         // FillRect: the brush it filled with
  DcState state;                      // the state drawn with (after the call for state calls)

  // One line: op, arguments and the state parts the call uses.
  std::string str() const;
};

class Recording {
 public:
  std::vector<Record> records;

  // Text metrics for GetTextExtentPoint32A. The default is fixed and
  // font-free: the cell height (16 for height 0, |height| otherwise) and
  // (height + 1) / 2 pixels per byte.
  std::function<SIZE(const Font&, std::string_view)> textExtent;

  std::vector<const Record*> Draws() const;
  std::vector<const Record*> Find(std::string_view op) const;
  std::vector<std::string> Ops(bool drawsOnly = true) const;
  std::string Dump(bool drawsOnly = true) const;  // str() of each record, one per line
  void Clear() { records.clear(); }

  int NewDcNumber() { return nextDc_++; }

 private:
  int nextDc_ = 0;
};

DC CreateRecordingDC(std::shared_ptr<Recording> log);

SIZE FixedTextExtent(const Font& font, std::string_view bytes);

}  // namespace gdi
