/*
 * Logs device calls as records instead of drawing them, and prints those records as one-line text
 * that can be compared. A device appends to a Recording it shares with the memory DCs created from
 * it, so calls on several DCs end up in one sequence, told apart by dc number. A record takes its
 * own copy of the DC state, which lets the text be built later, whatever has changed on the DC
 * since. Queries filter that log and hand back pointers into it, names or text.
 */
#include "platform/gdi/Recording.h"

#include <cstdio>
#include <sstream>

namespace gdi {
namespace {

class RecordingDevice final : public Device {
 public:
  RecordingDevice(std::shared_ptr<Recording> log, int dc) : log_(std::move(log)), dc_(dc) {}

  int dcNumber() const { return dc_; }
  std::uint64_t bitmapId() const { return bitmap_; }

  std::unique_ptr<Device> CreateCompatible() override {
    // The new number goes into the values, while the record itself is logged under the creating
    // DC's number.
    const int number = log_->NewDcNumber();
    Record& r = push("CreateCompatibleDC", false, DcState{});
    r.values = {number};
    return std::make_unique<RecordingDevice>(log_, number);
  }
  // Adds no record; the id is stamped on the records that follow, and earlier ones keep the bitmap
  // they were made with.
  void SelectBitmap(const Bitmap& bitmap) override { bitmap_ = bitmap.id(); }
  void Note(const DcState& s, std::string_view op, std::initializer_list<std::int64_t> values) override {
    push(op, false, s).values.assign(values);
  }

  void LineTo(const DcState& s, POINT from, POINT to) override { push("LineTo", true, s).points = {from, to}; }
  void Polyline(const DcState& s, const POINT* pts, int count) override {
    push("Polyline", true, s).points.assign(pts, pts + count);
  }
  void Polygon(const DcState& s, const POINT* pts, int count) override {
    push("Polygon", true, s).points.assign(pts, pts + count);
  }
  void Rectangle(const DcState& s, const RECT& r) override { push("Rectangle", true, s).points = corners(r); }
  void Ellipse(const DcState& s, const RECT& r) override { push("Ellipse", true, s).points = corners(r); }
  void Arc(const DcState& s, const RECT& box, POINT start, POINT end) override {
    push("Arc", true, s).points = {{box.left, box.top}, {box.right, box.bottom}, start, end};
  }
  void FillRect(const DcState& s, const RECT& r, const Brush& brush) override {
    Record& rec = push("FillRect", true, s);
    rec.points = corners(r);
    rec.fill = brush;
  }
  void TextOut(const DcState& s, POINT at, std::string_view bytes) override {
    Record& rec = push("TextOutA", true, s);
    rec.points = {at};
    rec.text.assign(bytes);
  }
  // Measuring leaves no trace in the log. A textExtent function set on the Recording takes
  // precedence over the fixed metrics.
  SIZE TextExtent(const DcState& s, std::string_view bytes) override {
    return log_->textExtent ? log_->textExtent(s.font, bytes) : FixedTextExtent(s.font, bytes);
  }
  void StretchBlt(const DcState& s, const BltBox& dst, Device* src, const BltBox& srcBox,
                  DWORD rop) override {
    Record& rec = push("StretchBlt", true, s);
    rec.dst = dst;
    rec.rop = rop;
    // A null source, or a device of another backend, fails the cast and leaves srcDc at -1, which
    // str() takes as no source to print.
    if (auto* from = dynamic_cast<RecordingDevice*>(src)) {
      rec.src = srcBox;
      rec.srcDc = from->dc_;
      rec.srcBitmap = from->bitmap_;
    }
  }

 private:
  static std::vector<POINT> corners(const RECT& r) { return {{r.left, r.top}, {r.right, r.bottom}}; }

  // The reference points into the records vector, and the next push may reallocate it. Callers
  // therefore fill in their extra fields at once and don't keep it.
  Record& push(std::string_view op, bool draws, const DcState& s) {
    Record& r = log_->records.emplace_back();
    r.op.assign(op);
    r.dc = dc_;
    r.draws = draws;
    r.bitmap = bitmap_;
    r.state = s;
    return r;
  }

  std::shared_ptr<Recording> log_;
  int dc_;
  std::uint64_t bitmap_ = 0;
};

// Pads to six digits, but a wider value prints in full, which the buffer has room for. Colours
// show blue first: RGB(255, 0, 0) gives 0x0000FF.
std::string Hex(COLORREF c) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "0x%06X", unsigned(c));
  return buf;
}

std::string PenText(const Pen& p) {
  // Indexed by pen style, so the order must follow the PS_ constants from PS_SOLID = 0 on.
  static const char* names[] = {"SOLID", "DASH", "DOT", "DASHDOT", "DASHDOTDOT", "NULL"};
  if (p.isNull()) return "pen=NULL";
  return std::string("pen=") + names[p.style()] + "/" + std::to_string(p.width()) + "/" + Hex(p.color());
}

std::string BrushText(const Brush& b) {
  switch (b.style()) {
    case BS_HOLLOW: return "brush=HOLLOW";
    case BS_HATCHED: return "brush=HATCHED/" + std::to_string(b.hatch()) + "/" + Hex(b.color());
    case BS_PATTERN: return "brush=PATTERN/#" + std::to_string(b.patternBitmapId());
    default: return "brush=SOLID/" + Hex(b.color());
  }
}

std::string PointText(POINT p) { return "(" + std::to_string(p.x) + "," + std::to_string(p.y) + ")"; }

std::string BoxText(const BltBox& b) {
  return "(" + std::to_string(b.x) + "," + std::to_string(b.y) + "," + std::to_string(b.w) + "," +
         std::to_string(b.h) + ")";
}

std::string RopText(DWORD rop) {
  switch (rop) {
    case SRCCOPY: return "SRCCOPY";
    case SRCPAINT: return "SRCPAINT";
    case DSTINVERT: return "DSTINVERT";
    case PATCOPY: return "PATCOPY";
    default: return Hex(rop);
  }
}

// Stream formatting drops trailing zeros, so 1.0f prints as 1 where std::to_string would give
// 1.000000.
std::string Num(float v) {
  std::ostringstream os;
  os << v;
  return os.str();
}

// The state parts that shape a drawing call's pixels beyond pen and brush.
void Common(std::ostringstream& os, const DcState& s) {
  // Only departures from the defaults are printed, so a plain call keeps a short line.
  if (s.graphicsMode == GM_ADVANCED) os << " gm=ADVANCED";
  if (!s.xform.isIdentity()) {
    const XFORM& x = s.xform;
    os << " xf=[" << Num(x.eM11) << "," << Num(x.eM12) << "," << Num(x.eM21) << "," << Num(x.eM22)
       << "," << Num(x.eDx) << "," << Num(x.eDy) << "]";
  }
  // No clip prints nothing, whereas a clip region without shapes prints clip=empty with a zero
  // box: the first leaves drawing unrestricted, the second lets nothing through.
  if (s.clip) {
    const RECT b = s.clip->Bounds();
    os << " clip=" << (s.clip->Type() == SIMPLEREGION ? "rect" : s.clip->IsEmpty() ? "empty" : "complex")
       << PointText({b.left, b.top}) << "-" << PointText({b.right, b.bottom});
  }
}

void Background(std::ostringstream& os, const DcState& s) {
  os << " bk=" << (s.bkMode == OPAQUE ? "OPAQUE/" + Hex(s.bkColor) : std::string("TRANSPARENT"));
}

}  // namespace

SIZE FixedTextExtent(const Font& font, std::string_view bytes) {
  // Widened before negating, because the lowest 32-bit height has no positive 32-bit counterpart.
  // Example: height -13 and 5 bytes give h = 13 and w = 14 / 2 * 5 = 35.
  const std::int64_t h = font.height == 0 ? 16 : font.height < 0 ? -std::int64_t(font.height) : font.height;
  const std::int64_t w = (h + 1) / 2 * std::int64_t(bytes.size());
  return {ClampCoord(w), ClampCoord(h)};
}

// Three layouts: state and object calls print their values and return early, StretchBlt prints its
// boxes and raster operation, and the other drawing calls print points followed by the state they
// depend on.
std::string Record::str() const {
  std::ostringstream os;
  if (dc != 0) os << "dc" << dc << ": ";
  os << op;
  if (!draws) {
    // The values hold just the object kind, plus an id for bitmaps; pen, brush and font details
    // come from the state, which was captured after the selection.
    if (op == "SelectObject" && !values.empty()) {
      switch (values[0]) {
        case OBJ_PEN: os << " " << PenText(state.pen); break;
        case OBJ_BRUSH: os << " " << BrushText(state.brush); break;
        case OBJ_FONT: os << " font=" << state.font.height << "/" << state.font.escapement << "/"
                          << state.font.weight << "/" << state.font.face; break;
        default: os << " bitmap=#" << (values.size() > 1 ? values[1] : 0); break;
      }
    } else {
      for (std::int64_t v : values) os << " " << v;
    }
    return os.str();
  }
  if (op == "StretchBlt") {
    os << " " << BoxText(dst);
    if (srcDc >= 0) os << " <- dc" << srcDc << " bitmap=#" << srcBitmap << " " << BoxText(src);
    os << " " << RopText(rop);
    if (state.stretchMode != BLACKONWHITE) os << " stretch=" << state.stretchMode;
    Common(os, state);
    return os.str();
  }
  os << " ";
  // These records carry exactly two points, printed as a from-to pair; at() throws if a record was
  // built without them.
  if (op == "Rectangle" || op == "Ellipse" || op == "FillRect" || op == "LineTo") {
    os << PointText(points.at(0)) << "-" << PointText(points.at(1));
  } else {
    for (std::size_t i = 0; i < points.size(); ++i) os << (i ? " " : "") << PointText(points[i]);
  }
  if (op == "TextOutA") {
    const Font& f = state.font;
    // The bytes are written as recorded, neither decoded nor escaped, so the line keeps the
    // caller's encoding.
    os << " \"" << text << "\" font=" << f.height << "/" << f.escapement << "/" << f.weight << "/"
       << f.face << " color=" << Hex(state.textColor);
    Background(os, state);
  } else if (op == "FillRect") {
    os << " " << BrushText(fill);
  } else {
    os << " " << PenText(state.pen);
    // Lines, polylines and arcs enclose no area, so the brush is left out for them.
    if (op != "LineTo" && op != "Polyline" && op != "Arc") os << " " << BrushText(state.brush);
    // Background mode and colour matter only where gaps show through, between the dashes of a
    // styled pen or the lines of a hatch.
    const bool styledPen = !state.pen.isNull() && state.pen.style() != PS_SOLID;
    const bool hatched = op != "LineTo" && op != "Polyline" && op != "Arc" && state.brush.style() == BS_HATCHED;
    if (styledPen || hatched) Background(os, state);
  }
  // Relies on the numeric order of the styles: hatched (2) and pattern (3) brushes repeat from an
  // origin, while solid (0) and hollow (1) ones have none to show. A zero origin is omitted.
  if ((op == "FillRect" ? fill : state.brush).style() >= BS_HATCHED && op != "LineTo" && op != "Polyline" &&
      op != "Arc" && op != "TextOutA" && !(state.brushOrg == POINT{}))
    os << " org=" << PointText(state.brushOrg);
  Common(os, state);
  return os.str();
}

// The pointers refer to elements of records, so logging another call or clearing may leave them
// dangling; query after drawing is done.
std::vector<const Record*> Recording::Draws() const {
  std::vector<const Record*> out;
  for (const Record& r : records)
    if (r.draws) out.push_back(&r);
  return out;
}

// Matches the exact name and includes state and object calls, unlike Draws.
std::vector<const Record*> Recording::Find(std::string_view op) const {
  std::vector<const Record*> out;
  for (const Record& r : records)
    if (r.op == op) out.push_back(&r);
  return out;
}

std::vector<std::string> Recording::Ops(bool drawsOnly) const {
  std::vector<std::string> out;
  for (const Record& r : records)
    if (r.draws || !drawsOnly) out.push_back(r.op);
  return out;
}

std::string Recording::Dump(bool drawsOnly) const {
  std::string out;
  for (const Record& r : records)
    if (r.draws || !drawsOnly) out += r.str() + "\n";
  return out;
}

DC CreateRecordingDC(std::shared_ptr<Recording> log) {
  if (!log) log = std::make_shared<Recording>();
  // Taken before the log is moved into the device. A fresh log gives 0, which prints without a
  // prefix; a second DC on the same log gets the next free number, and Clear doesn't restart the
  // count.
  const int number = log->NewDcNumber();
  return DC(std::make_unique<RecordingDevice>(std::move(log), number));
}

}  // namespace gdi
