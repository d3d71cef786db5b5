// The costs of a whole town document, each against a plain baseline doing the
// same work in the same run: load, save, page draw, supply propagation, hit
// tests per click, making the spatial indexes, destroying a document, adding
// nodes one by one, and the peak memory of loading in a fresh process. Every
// row prints its ratio.
//
//   build/normal/bench/document_bench                    all rows
//   build/normal/bench/document_bench --benchmark_filter=Draw
//   VT_BENCH_KEEP=1 ... keeps the generated files in /dev/shm
#include <benchmark/benchmark.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QFont>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QPen>
#include <QPolygon>
#include <QTransform>
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "bench/TownGen.h"
#include "platform/base/Saturate.h"
#include "platform/gdi/Raster.h"
#include "platform/gdi/Types.h"
#include "platform/text/Cp1251.h"

namespace {

using Clock = std::chrono::steady_clock;
using towngen::kSizes;

std::string gSelf;  // this program, for the fresh-process rows

double Ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

// Prefers the memory-backed folder, which keeps disk speed out of the load and save times, and
// falls back to the system's temporary folder.
std::string TempDir() {
  std::error_code ec;
  if (std::filesystem::is_directory("/dev/shm", ec)) return "/dev/shm";
  return std::filesystem::temp_directory_path().string();
}

// The process id keeps two runs apart. A child has a different id, so it is handed the finished
// path and must not work it out again.
std::string FilePath(int size) {
  return TempDir() + "/vt-bench-" + std::to_string(getpid()) + "-" + std::to_string(size) + ".vtd";
}

// One document per size, built once, saved once.
struct Built {
  // The document stays alive beside its saved file, and bytes holds that file's content: the
  // payload of the plain write and the reference for the save check.
  std::unique_ptr<TMapDocument> doc;
  std::string path;
  std::vector<char> bytes;
};

// The first call for a size pays for building, saving and reading back, so callers ask before
// their timed loop. References stay valid when other sizes are added, because a std::map does not
// move its elements.
Built& Town(int size) {
  static std::map<int, Built> built;
  auto it = built.find(size);
  if (it != built.end()) return it->second;
  Built b;
  b.doc = towngen::Build(kSizes[size]);
  b.path = FilePath(size);
  b.doc->SaveToFile(b.path);
  std::ifstream in(b.path, std::ios::binary);
  b.bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  return built.emplace(size, std::move(b)).first->second;
}

// The towns past the saved sizes are built once, without a file.
TMapDocument& Document(int size) {
  // Indexes 0 to 2 share the saved towns; a larger index is looked up in the second map, where a
  // new entry starts as a null pointer and is filled on first use.
  if (size < 3) return *Town(size).doc;
  static std::map<int, std::unique_ptr<TMapDocument>> unsaved;
  auto& d = unsaved[size];
  if (!d) d = towngen::Build(kSizes[size]);
  return *d;
}

// Removing a file that was never made simply fails, and the result is not looked at.
void RemoveFiles() {
  for (int i = 0; i < 4; ++i) std::remove(FilePath(i).c_str());
}

// The size comes from seeking to the end. A file that can't be opened or is read short gives an
// empty vector, so a caller can't mistake part of a file for the whole.
std::vector<char> ReadBytes(const std::string& path) {
  std::vector<char> out;
  std::FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) return out;
  std::fseek(f, 0, SEEK_END);
  out.resize(size_t(std::ftell(f)));
  std::fseek(f, 0, SEEK_SET);
  if (std::fread(out.data(), 1, out.size(), f) != out.size()) out.clear();
  std::fclose(f);
  return out;
}

// model and plain are the counter names for the two times. The ratio is 0 when the plain time is
// 0, not a division by zero.
void SetRatio(benchmark::State& state, const char* model, double modelMs, const char* plain, double plainMs) {
  state.counters[model] = modelMs;
  state.counters[plain] = plainMs;
  state.counters["ratio"] = plainMs > 0 ? modelMs / plainMs : 0.0;
}

// ---- load and peak memory, each in a fresh process ----

struct ChildResult {
  // Both values stay 0 when the child printed nothing.
  double ms = 0;
  double peakMB = 0;
};

// Starts this program again with --child and reads its one line of result through a pipe. A new
// process is needed because the peak memory of this one already includes the towns it has built.
ChildResult RunChild(const char* what, const std::string& path) {
  int fd[2];
  ChildResult r;
  if (pipe(fd) != 0) return r;
  const pid_t pid = fork();
  if (pid == 0) {
    close(fd[0]);
    // The child's standard output becomes the pipe, so ChildMain can report with a plain printf.
    dup2(fd[1], 1);
    execl(gSelf.c_str(), gSelf.c_str(), "--child", what, path.c_str(), static_cast<char*>(nullptr));
    // Reached only when exec fails. _exit leaves without running the exit handlers and stream
    // flushes copied from the parent.
    _exit(127);
  }
  // The parent closes its own write end first; otherwise the read below would never see the end of
  // the pipe if the child left without printing.
  close(fd[1]);
  char buf[128] = {};
  // One read is enough because the child flushes its short line in one piece. The last byte of buf
  // stays zero and ends the string for sscanf.
  ssize_t n = read(fd[0], buf, sizeof buf - 1);
  close(fd[0]);
  int status = 0;
  waitpid(pid, &status, 0);
  if (n > 0) std::sscanf(buf, "%lf %lf", &r.ms, &r.peakMB);
  return r;
}

// The high-water mark of this process's own memory (the rusage figure would
// include the parent it was forked from).
double PeakMB() {
  // Reads the first word of each line and drops the rest, until the line with the peak. Its figure
  // is in kB, so 51200 becomes 50.
  std::ifstream in("/proc/self/status");
  std::string key;
  while (in >> key) {
    if (key == "VmHWM:") {
      double kb = 0;
      in >> kb;
      return kb / 1024.0;
    }
    std::getline(in, key);
  }
  return 0;
}

// main calls this before Qt or the benchmark library is set up, so neither adds to the time or the
// peak.
int ChildMain(const std::string& what, const std::string& path) {
  const auto t0 = Clock::now();
  if (what == "load") {
    TMapDocument doc;
    doc.LoadFromFile(path);
    const auto t1 = Clock::now();
    std::printf("%f %f\n", Ms(t1 - t0), PeakMB());
    // _exit does not flush stdio, so without this the line would be lost when standard output is a
    // pipe.
    std::fflush(stdout);
    _exit(0);  // the peak is the load's; leaving skips the destruction
  }
  // For profiling one part at a time: ten saves, or one destruction, of the file.
  if (what == "save" || what == "destroy") {
    // The clock restarts after the load, so only the saves or the destruction count. The printed
    // time is the total of all ten saves.
    auto doc = std::make_unique<TMapDocument>();
    doc->LoadFromFile(path);
    const auto t1 = Clock::now();
    if (what == "save")
      for (int i = 0; i < 10; ++i) doc->SaveToFile(path + ".saved");
    else
      doc.reset();
    std::printf("%f\n", Ms(Clock::now() - t1));
    std::remove((path + ".saved").c_str());
    return 0;
  }
  if (what == "read") {
    // The bytes are still held when the peak is read, so the baseline's peak includes the whole
    // file in memory.
    std::vector<char> bytes = ReadBytes(path);
    benchmark::DoNotOptimize(bytes.data());
    std::printf("%f %f\n", Ms(Clock::now() - t0), PeakMB());
    std::fflush(stdout);
    _exit(0);
  }
  return 1;
}

void BM_Load(benchmark::State& state) {
  const Built& b = Town(int(state.range(0)));
  // The fastest of the rounds is kept for each side, as other work on the machine mostly adds
  // time. The start value is so large that the first result replaces it. The peaks are those of
  // the last round.
  double load = 1e300, plain = 1e300, peak = 0, plainPeak = 0;
  for (auto _ : state) {
    // The page cache holds the file for both.
    const ChildResult p = RunChild("read", b.path);
    const ChildResult l = RunChild("load", b.path);
    load = std::min(load, l.ms);
    plain = std::min(plain, p.ms);
    peak = l.peakMB;
    plainPeak = p.peakMB;
  }
  const double fileMB = double(b.bytes.size()) / (1024.0 * 1024.0);
  SetRatio(state, "load_ms", load, "read_ms", plain);
  state.counters["file_MB"] = fileMB;
  state.counters["peak_MB"] = peak;
  state.counters["read_peak_MB"] = plainPeak;
  state.counters["peak_per_file"] = fileMB > 0 ? peak / fileMB : 0;
}
BENCHMARK(BM_Load)->DenseRange(0, 2)->Iterations(3)->Unit(benchmark::kMillisecond);

// ---- save ----

void WritePlain(const std::string& path, const std::vector<char>& bytes) {
  // Written beside the target and then renamed over it, so the target name never shows a
  // half-written file. Nothing is synced to disk, so the time covers handing the data to the
  // system.
  const std::string tmp = path + ".tmp";
  std::FILE* f = std::fopen(tmp.c_str(), "wb");
  if (!f) return;
  std::fwrite(bytes.data(), 1, bytes.size(), f);
  std::fflush(f);
  std::fclose(f);
  std::rename(tmp.c_str(), path.c_str());
}

void BM_Save(benchmark::State& state) {
  const Built& b = Town(int(state.range(0)));
  const std::string a = b.path + ".a", p = b.path + ".p";
  Clock::duration model{}, plain{};
  for (auto _ : state) {
    const auto t0 = Clock::now();
    b.doc->SaveToFile(a);
    const auto t1 = Clock::now();
    WritePlain(p, b.bytes);
    const auto t2 = Clock::now();
    model += t1 - t0;
    plain += t2 - t1;
  }
  const double n = double(state.iterations());
  SetRatio(state, "save_ms", Ms(model) / n, "write_ms", Ms(plain) / n);
  // After the timing, the last saved file is compared with the one first made from the same
  // document, which shows that repeated saves give the same bytes.
  state.counters["same_bytes"] = ReadBytes(a) == b.bytes ? 1 : 0;
  std::remove(a.c_str());
  std::remove(p.c_str());
}
BENCHMARK(BM_Save)->DenseRange(0, 2)->Unit(benchmark::kMillisecond);

// ---- page draw ----

constexpr int kW = 1024, kH = 768;

struct View {
  // The origin is the top left corner in map units and the scale is in percent: at 100 one unit is
  // one pixel.
  int32_t ox, oy, scale;
};

// 0: scale 100 and 1: scale 25 at the town's centre; 2: the whole town.
View ViewOf(int size, int which) {
  const int32_t side = towngen::Side(kSizes[size]);
  if (which == 2) {
    // Rounding down makes the view at least as wide as the town: a side of 20,000 gives 102,400 /
    // 20,000 = 5, and at scale 5 the page spans 20,480 units. Past a side of 102,400 the division
    // gives 0, which is raised to 1.
    const int32_t scale = std::max(1, int32_t(int64_t(kW) * 100 / side));
    return {0, 0, scale};
  }
  const int32_t scale = which == 0 ? 100 : 25;
  // At scale 25 the page covers 4096 by 3072 units, and the origin lies half of that back from the
  // centre.
  const int32_t w = kW * 100 / scale, h = kH * 100 / scale;
  return {side / 2 - w / 2, side / 2 - h / 2, scale};
}

// The lowest byte is red, then green, then blue, so 0x0000FF is pure red.
QColor Colour(uint32_t c) { return QColor(int(c & 0xFF), int((c >> 8) & 0xFF), int((c >> 16) & 0xFF)); }

// The same shapes straight onto QPainter: the model's culling rule and mapping,
// pens, brushes, polygons, mark figures, bitmaps and captions.
class PlainPainter {
 public:
  // The painter is open on img for the life of this object, so img must outlive it, and no second
  // painter may be active on the image meanwhile.
  PlainPainter(QImage& img, const View& v) : p(&img), v(v), s(double(v.scale) * 0.01) {
    p.setRenderHint(QPainter::Antialiasing, false);
    font.setFamily("Times New Roman");
    font.setBold(true);
  }

  // Turns a distance from the view's origin into pixels: 1000 units at scale 25 become 250.
  // Callers subtract the origin first.
  int32_t T(int64_t x) const { return gdi::TruncCoord(double(x) * s); }

  // Widths of 0 and 1 both get a cosmetic one-pixel pen, so a line whose scaled width drops to 0
  // still shows.
  void Pen(uint32_t colour, int32_t width) {
    if (width <= 1) {
      QPen pen(Colour(colour), 1);
      pen.setCosmetic(true);
      p.setPen(pen);
    } else {
      p.setPen(QPen(Colour(colour), width, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    }
  }

  // ox and oy place the mark relative to the view. They are added to each figure coordinate before
  // scaling, so rounding happens once, on the sum.
  void Figures(const TMapMark& m, int64_t ox, int64_t oy, double ms) {
    for (int k = 0; k < m.GetFigureCount(); ++k) {
      const TMapFigure& f = *m.GetFigure(k);
      auto dx = [&](int32_t c) { return gdi::TruncCoord((double(ox) + c) * ms); };
      auto dy = [&](int32_t c) { return gdi::TruncCoord((double(oy) + c) * ms); };
      const int32_t w = int32_t(f.BorderWidth * ms);
      // -1 stands for no colour: no outline here, and no fill below.
      if (f.BorderColor == -1)
        p.setPen(Qt::NoPen);
      else
        Pen(uint32_t(f.BorderColor), w);
      if (f.FillColor == -1)
        p.setBrush(Qt::NoBrush);
      else
        p.setBrush(Colour(uint32_t(f.FillColor)));
      const int x0 = dx(f.X0), y0 = dy(f.Y0), x1 = dx(f.X1), y1 = dy(f.Y1);
      // An outline drawn by QPainter covers one pixel more than the box's width. From 10 to 20 the
      // box is 9 wide and the outline fills pixels 10 to 19, leaving the far edge out as GDI does.
      const QRectF box(x0, y0, double(x1) - x0 - 1, double(y1) - y0 - 1);
      switch (f.Type) {
        case ftLine: p.drawLine(x0, y0, x1, y1); break;
        case ftRectangle: p.drawRect(box); break;
        case ftEllipce: p.drawEllipse(box); break;
        // Any other type is drawn as a closed shape of four points, the only case that uses the
        // third and fourth.
        default: {
          QPolygon poly(4);
          poly.setPoint(0, x0, y0);
          poly.setPoint(1, x1, y1);
          poly.setPoint(2, dx(f.X2), dy(f.Y2));
          poly.setPoint(3, dx(f.X3), dy(f.Y3));
          p.drawPolygon(poly, Qt::OddEvenFill);
        }
      }
    }
  }

  // x and y are the top left corner of the text, while drawText wants the baseline, so the font's
  // ascent is added. It is measured after the pixel size is set.
  void Text(int32_t x, int32_t y, double angleTenths, uint32_t colour, int32_t height, const std::string& text) {
    if (height <= 4) return;
    font.setPixelSize(height);
    p.setFont(font);
    p.setPen(Colour(colour));
    const std::u16string u = text::Cp1251ToUtf16(text);
    const QString q = QString::fromUtf16(u.data(), qsizetype(u.size()));
    const int ascent = QFontMetrics(font).ascent();
    if (angleTenths == 0) {
      p.drawText(x, y + ascent, q);
    } else {
      // The angle counts tenths of a degree counter-clockwise and QPainter turns clockwise, hence
      // the minus and the division: 900 turns by -90. Moving the origin first makes the text turn
      // about its own corner, and restore undoes both.
      p.save();
      p.translate(x, y);
      p.rotate(-angleTenths / 10.0);
      p.drawText(0, ascent, q);
      p.restore();
    }
  }

  bool Shows(const TMapObject& o) const {
    // The difference is taken in 64 bits, because two far-apart 32-bit coordinates could overflow.
    // The view's size below is in map units too.
    const int64_t rx = int64_t(o.X) - v.ox, ry = int64_t(o.Y) - v.oy;
    const double vw = std::trunc(double(kW) * 100.0 / v.scale), vh = std::trunc(double(kH) * 100.0 / v.scale);
    if (double(rx) > vw || double(ry) > vh || rx + o.Width < 0 || ry + o.Height < 0) return false;
    // An object is left out only when both sides are under two pixels. At scale 25 a 7 by 7 box
    // (1.75 pixels) is dropped, while 7 by 8 stays.
    return !(double(o.Width) * s < 2 && double(o.Height) * s < 2);
  }

  bool Shows(const TMapComm& c) const {
    // The same edge test as for objects but without the minimum size, so a very small line is
    // still listed.
    const TMapCommBounds& b = c.Bounds();
    const double wMap = std::trunc(double(kW) * 100.0 / v.scale), hMap = std::trunc(double(kH) * 100.0 / v.scale);
    const int64_t rx = int64_t(b.X) - v.ox, ry = int64_t(b.Y) - v.oy;
    return !(double(rx) > wMap || double(ry) > hMap || rx + b.Width < 0 || ry + b.Height < 0);
  }

  void Object(const TMapObject& o) {
    const int64_t rx = int64_t(o.X) - v.ox, ry = int64_t(o.Y) - v.oy;
    switch (o.Kind()) {
      case objkind::Bitmap: Bitmap(o, rx, ry); break;
      case objkind::Polyline: Poly(o); break;
      case objkind::Reference: {
        // A reference is drawn only if its library still has the item at MarkIndex. The item is
        // just a condition: the figures come from the shown mark.
        const TMapObject* lib = o.Library() ? o.Library()->GetItem(o.MarkIndex) : nullptr;
        const TMapMark* m = o.ShownMark();
        if (lib && m) Figures(*m, rx, ry, s);
        break;
      }
      case objkind::Marks:
        if (const TMapMark* m = o.ShownMark()) Figures(*m, rx, ry, s);
        break;
    }
    // Text four pixels high or less is not drawn: not looked up either.
    if (T(o.CaptionSize) <= 4) return;
    const std::string text = o.Values().GetValue(2);
    if (!text.empty()) Text(T(rx + o.CaptionX), T(ry + o.CaptionY), 0, o.GetCaptionColor(), T(o.CaptionSize), text);
  }

  void Bitmap(const TMapObject& o, int64_t rx, int64_t ry) {
    if (o.Bits().empty()) return;
    // The image uses the object's bits in place, without a copy. Rows are made of 32-bit words, so
    // two words per row give 64 pixels in 8 bytes.
    QImage mono(reinterpret_cast<const uchar*>(o.Bits().data()), o.WordsPerRow() * 32, o.Rows(),
                o.WordsPerRow() * 4, QImage::Format_Mono);
    // Clear bits are transparent and set bits take the object's colour, so what was drawn earlier
    // shows through.
    mono.setColorTable({0x00000000u, 0xFF000000u | Colour(o.GetColor()).rgb()});
    // The rows are flipped top to bottom before drawing. The source rectangle then cuts off the
    // padding that fills each row up to a whole word.
    p.drawImage(QRect(T(rx), T(ry), T(o.Width), T(o.Height)), mono.mirrored(false, true), QRect(0, 0, o.Width, o.Height));
  }

  void Poly(const TMapObject& o) {
    QPolygon poly(int(o.Points().size()));
    for (size_t i = 0; i < o.Points().size(); ++i)
      poly.setPoint(int(i), T(int64_t(o.Points()[i].x) - v.ox), T(int64_t(o.Points()[i].y) - v.oy));
    // A line width of 0 means a filled shape; any other width draws an open line through the
    // points. With a pattern item in the library, the fill is a crossed hatch in ColorA instead of
    // the solid colour.
    if (o.LineWidth() == 0) {
      Pen(o.GetColor(), 1);
      const TMapObject* pattern = o.MarkIndex >= 0 && o.Library() ? o.Library()->GetItem(o.MarkIndex) : nullptr;
      if (pattern)
        p.setBrush(QBrush(Colour(o.ColorA), Qt::DiagCrossPattern));
      else
        p.setBrush(Colour(o.GetColor()));
      p.drawPolygon(poly, Qt::OddEvenFill);
    } else {
      Pen(o.GetColor(), T(o.LineWidth()));
      p.drawPolyline(poly);
    }
  }

  void Line(const TMapComm& c) {
    const int n = c.GetNodeCount();
    // A point symbol needs one node and a line needs two; anything shorter has nothing to draw.
    if (n == 0 || (!c.IsPointSymbol() && n < 2)) return;
    QPolygon pts(n);
    for (int i = 0; i < n; ++i) pts.setPoint(i, T(int64_t(c.GetNode(i)->X()) - v.ox), T(int64_t(c.GetNode(i)->Y()) - v.oy));
    if (c.IsPointSymbol()) {
      if (const TMapMark* m = c.LibraryMark(c.GetMarkIndex()))
        Figures(*m, int64_t(c.GetNode(0)->X()) - v.ox, int64_t(c.GetNode(0)->Y()) - v.oy, s);
    } else {
      Pen(c.Color, T(c.GetWidth()));
      p.drawPolyline(pts);
      // Source nodes get a circle of fixed pixel size at any scale, bright red when active and
      // dark red when not. They come after the line so that they lie on top of it.
      for (int i = 0; i < n; ++i) {
        const TMapCommNode& node = *c.GetNode(i);
        if (!node.Has(commflag::Source)) continue;
        Pen(c.Color, 1);
        p.setBrush(Colour(node.Has(commflag::Active) ? 0x0000FF : 0x00005F));
        p.drawEllipse(QRectF(pts[i].x() - 5, pts[i].y() - 5, 9, 9));
      }
    }
    if (T(c.GetCaptionInfo().Size) <= 4) return;
    const std::string text = c.Values().GetValue(2);
    if (text.empty() || c.IsPointSymbol()) return;
    // The caption runs along the segment from node k to k + 1, so k may not be the last node: with
    // three nodes only 0 and 1 will do.
    const int k = c.GetCaptionInfo().Node;
    if (k >= n - 1) return;
    const QPoint a = pts[k], e = pts[k + 1];
    // Pixel y grows downwards, so it is negated to get a counter-clockwise angle in tenths of a
    // degree: from (0, 0) to (10, -10) is 45 degrees, or 450.
    const double angle = std::atan2(-double(e.y() - a.y()), double(e.x() - a.x())) * 1800.0 / M_PI;
    Text(a.x(), a.y(), angle, c.GetCaptionInfo().Color, T(c.GetCaptionInfo().Size), text);
  }

  // What the view shows, in drawing order: listed once before the timing, so
  // the plain loop draws those alone, as a loop that knew where to look would.
  struct Shown {
    // Plain pointers into the page, valid only while its objects and lines are neither added to
    // nor removed.
    std::vector<const TMapObject*> objects;
    std::vector<const TMapComm*> lines;
  };
  Shown List(const TMapPage& page) const {
    Shown shown;
    for (int l = 0; l < page.GetLayerCount(); ++l) {
      const TMapObjects& layer = *page.GetLayer(l);
      if (!layer.Visible) continue;
      for (int i = 0; i < layer.GetCount(); ++i)
        if (Shows(*layer.GetItem(i))) shown.objects.push_back(layer.GetItem(i));
    }
    const TMapCommLevels& levels = *page.CommLevels();
    for (int l = 0; l < levels.GetCount(); ++l) {
      const TMapComms& level = *levels.GetItem(l);
      if (!level.Visible) continue;
      for (int j = 0; j < level.GetCount(); ++j)
        if (Shows(*level.GetItem(j))) shown.lines.push_back(level.GetItem(j));
    }
    return shown;
  }

  void Page(const TMapPage& page, const Shown& shown) {
    // The background covers the previous round's picture; then come the objects, and the lines
    // over them.
    p.fillRect(QRect(0, 0, kW, kH), Colour(page.GetBackColor()));
    for (const TMapObject* o : shown.objects) Object(*o);
    for (const TMapComm* c : shown.lines) Line(*c);
  }

  QPainter p;
  View v;
  double s;
  QFont font;
};

void BM_PageDraw(benchmark::State& state) {
  const int size = int(state.range(0));
  TMapPage& page = *Document(size).Pages().GetItem(0);
  const View v = ViewOf(size, int(state.range(1)));
  // The model takes its scale from the page and not from DrawContent's arguments. The page is
  // shared between the rows, so each one sets the scale it needs.
  page.SetScale(v.scale);
  QImage model(kW, kH, QImage::Format_RGB32), plain(kW, kH, QImage::Format_RGB32);
  // The temporary painter is gone at the end of this statement. It has to be, since the loop opens
  // new painters on the same image.
  const PlainPainter::Shown shown = PlainPainter(plain, v).List(page);
  Clock::duration m{}, q{};
  for (auto _ : state) {
    const auto t0 = Clock::now();
    {
      // The scope ends before t1, so opening and releasing the drawing context is timed, as
      // opening and closing the painter is on the plain side.
      gdi::DC dc = gdi::CreateRasterDC(model);
      page.DrawContent(dc, v.ox, v.oy, kW, kH);
    }
    const auto t1 = Clock::now();
    {
      PlainPainter pp(plain, v);
      pp.Page(page, shown);
    }
    const auto t2 = Clock::now();
    m += t1 - t0;
    q += t2 - t1;
    benchmark::DoNotOptimize(model.constBits());
    benchmark::DoNotOptimize(plain.constBits());
  }
  const double n = double(state.iterations());
  SetRatio(state, "draw_ms", Ms(m) / n, "qpainter_ms", Ms(q) / n);
  state.counters["scale"] = v.scale;
  state.counters["shown"] = double(shown.objects.size() + shown.lines.size());
}
// Views 0 and 1 stay the same size while the town grows: their times stay flat.
BENCHMARK(BM_PageDraw)->ArgsProduct({{0, 1, 2, 4}, {0, 1, 2}})->Unit(benchmark::kMillisecond);

// ---- supply propagation ----

// The same graph as flat arrays: the nodes a node hands supply to, and the
// state bits of every node.
struct Graph {
  // The neighbours of node n are next[start[n]] up to, but not including, next[start[n + 1]], so
  // start has one entry more than there are nodes. With start 0, 2, 2, 5, node 1 has no neighbours
  // and node 2 has three.
  std::vector<uint32_t> start, next;
  std::vector<uint8_t> flags;
};

Graph FlatGraph(const TMapCommLevels& levels) {
  // All nodes are numbered before any edge is written, because a link may lead to a node of a
  // later line.
  std::map<const TMapCommNode*, uint32_t> id;
  std::vector<const TMapCommNode*> all;
  for (int l = 0; l < levels.GetCount(); ++l)
    for (int j = 0; j < levels.GetItem(l)->GetCount(); ++j) {
      const TMapComm& c = *levels.GetItem(l)->GetItem(j);
      for (int k = 0; k < c.GetNodeCount(); ++k) {
        id[c.GetNode(k)] = uint32_t(all.size());
        all.push_back(c.GetNode(k));
      }
    }
  Graph g;
  g.start.push_back(0);
  for (const TMapCommNode* n : all) {
    g.flags.push_back(n->Flags());
    // Links that resolve to no node are left out.
    for (const TMapCommLink& link : n->Links())
      if (const TMapCommNode* t = levels.Resolve(link)) g.next.push_back(id[t]);
    // Every other node of the same line is a neighbour as well, so on a line of five nodes each
    // gets four entries besides its links.
    const TMapComm& line = *n->Line();
    for (int k = 0; k < line.GetNodeCount(); ++k)
      if (line.GetNode(k) != n) g.next.push_back(id[line.GetNode(k)]);
    g.start.push_back(uint32_t(g.next.size()));
  }
  return g;
}

// As BuildModel: every node's supply cleared, then from every source in node order.
size_t PlainBfs(Graph& g, std::vector<uint32_t>& mark, uint32_t& gen, std::vector<uint32_t>& queue) {
  size_t reached = 0;
  for (uint8_t& f : g.flags) f &= uint8_t(~commflag::Supply);
  for (uint32_t s = 0; s < g.flags.size(); ++s) {
    if (!(g.flags[s] & commflag::Source)) continue;
    // A node counts as visited when its mark equals the current number. Raising the number for
    // each source replaces clearing the array, and it carries on between calls. Marks start at 0
    // and the number is raised before use, so a fresh mark never matches.
    ++gen;
    queue.clear();
    queue.push_back(s);
    mark[s] = gen;
    // The queue grows while it is walked, so the loop uses an index: push_back may move the
    // elements.
    for (size_t i = 0; i < queue.size(); ++i) {
      const uint32_t n = queue[i];
      for (uint32_t e = g.start[n]; e < g.start[n + 1]; ++e)
        if (mark[g.next[e]] != gen) {
          mark[g.next[e]] = gen;
          // Only nodes reached from another one are marked, so a source gets this bit only if a
          // different source reaches it.
          g.flags[g.next[e]] |= commflag::Active;
          queue.push_back(g.next[e]);
        }
    }
    // Counted per source, so a node fed by two sources counts twice.
    reached += queue.size();
  }
  return reached;
}

void BM_BuildModel(benchmark::State& state) {
  const int size = int(state.range(0));
  static std::map<int, std::unique_ptr<TMapDocument>> networks;
  // The 1M-node network needs no file: it is built here alone.
  TMapDocument* doc = size < 3 ? Town(size).doc.get() : nullptr;
  if (!doc) {
    auto& d = networks[size];
    if (!d) d = towngen::Build(kSizes[size]);
    doc = d.get();
  }
  TMapCommLevels& levels = *doc->Pages().GetItem(0)->CommLevels();
  // The flat copy is made once, outside the timing, so the plain side pays only for the walk
  // itself.
  Graph g = FlatGraph(levels);
  std::vector<uint32_t> mark(g.start.size(), 0), queue;
  uint32_t gen = 0;
  Clock::duration m{}, q{};
  for (auto _ : state) {
    const auto t0 = Clock::now();
    levels.BuildModel();
    const auto t1 = Clock::now();
    benchmark::DoNotOptimize(PlainBfs(g, mark, gen, queue));
    const auto t2 = Clock::now();
    m += t1 - t0;
    q += t2 - t1;
  }
  const double n = double(state.iterations());
  SetRatio(state, "build_ms", Ms(m) / n, "bfs_ms", Ms(q) / n);
  state.counters["nodes"] = double(g.start.size() - 1);
}
BENCHMARK(BM_BuildModel)->DenseRange(0, 3)->Unit(benchmark::kMillisecond);

// ---- hit test per click ----

struct Box {
  int32_t x, y, w, h;
};

void BM_HitTest(benchmark::State& state) {
  const int size = int(state.range(0));
  TMapPage& page = *Document(size).Pages().GetItem(0);
  std::vector<Box> boxes;
  for (int l = 0; l < page.GetLayerCount(); ++l)
    for (int i = 0; i < page.GetLayer(l)->GetCount(); ++i) {
      const TMapObject& o = *page.GetLayer(l)->GetItem(i);
      boxes.push_back({o.X, o.Y, o.Width, o.Height});
    }
  const TMapCommLevels& levels = *page.CommLevels();
  for (int l = 0; l < levels.GetCount(); ++l)
    for (int j = 0; j < levels.GetItem(l)->GetCount(); ++j) {
      const TMapCommBounds& b = levels.GetItem(l)->GetItem(j)->Bounds();
      boxes.push_back({b.X, b.Y, b.Width, b.Height});
    }
  // The fixed seed gives the same clicks in each run, so results can be compared.
  towngen::Rng rnd{99};
  const int32_t side = towngen::Side(kSizes[size]);
  constexpr int kClicks = 64;
  std::vector<std::pair<int32_t, int32_t>> clicks;
  for (int i = 0; i < kClicks; ++i) clicks.emplace_back(rnd(uint32_t(side)), rnd(uint32_t(side)));
  Clock::duration m{}, q{};
  int64_t hits = 0;
  for (auto _ : state) {
    const auto t0 = Clock::now();
    for (const auto& [x, y] : clicks) {
      // As a click asks: lines first, then the visible layers from the top.
      if (levels.HitTest(x, y)) {
        ++hits;
        // A line under the click settles it, and the layers are not asked.
        continue;
      }
      for (int l = page.GetLayerCount() - 1; l >= 0; --l)
        if (page.GetLayer(l)->Visible && page.GetLayer(l)->HitTest(x, y) >= 0) {
          ++hits;
          break;
        }
    }
    const auto t1 = Clock::now();
    int64_t inBox = 0;
    // The plain loop tests every box for every click and does not stop at a hit. Edges count as
    // inside, so x 10 with width 5 takes 10 to 15, and the far edge is added up in 64 bits to
    // avoid overflow.
    for (const auto& [x, y] : clicks)
      for (const Box& b : boxes)
        inBox += x >= b.x && int64_t(x) <= int64_t(b.x) + b.w && y >= b.y && int64_t(y) <= int64_t(b.y) + b.h;
    benchmark::DoNotOptimize(inBox);
    const auto t2 = Clock::now();
    m += t1 - t0;
    q += t2 - t1;
  }
  // The times are per click, so the rounds are multiplied by the 64 clicks in each.
  const double n = double(state.iterations()) * kClicks;
  SetRatio(state, "click_ms", Ms(m) / n, "box_loop_ms", Ms(q) / n);
  state.counters["objects_and_lines"] = double(boxes.size());
  benchmark::DoNotOptimize(hits);
}
BENCHMARK(BM_HitTest)->DenseRange(0, 2)->Arg(4)->Unit(benchmark::kMillisecond);

// ---- the first question of a paint or click makes the indexes ----

// Making every layer's and level's index from its boxes, against sorting the
// same boxes by their corner.
void BM_IndexBuild(benchmark::State& state) {
  const int size = int(state.range(0));
  TMapPage& page = *Document(size).Pages().GetItem(0);
  // One list per layer and then one per level. The boxes are collected beforehand, so reading them
  // out of the objects is not timed.
  std::vector<std::vector<TSpatialBox>> lists;
  for (int l = 0; l < page.GetLayerCount(); ++l) {
    lists.emplace_back();
    for (int i = 0; i < page.GetLayer(l)->GetCount(); ++i) lists.back().push_back(page.GetLayer(l)->GetItem(i)->Box());
  }
  const TMapCommLevels& levels = *page.CommLevels();
  for (int l = 0; l < levels.GetCount(); ++l) {
    lists.emplace_back();
    for (int j = 0; j < levels.GetItem(l)->GetCount(); ++j) lists.back().push_back(levels.GetItem(l)->GetItem(j)->Box());
  }
  size_t items = 0;
  for (const auto& boxes : lists) items += boxes.size();
  Clock::duration m{}, q{};
  for (auto _ : state) {
    const auto t0 = Clock::now();
    for (const auto& boxes : lists) {
      TSpatialIndex index;
      index.Build(boxes);
      benchmark::DoNotOptimize(index.Size());
    }
    const auto t1 = Clock::now();
    for (const auto& boxes : lists) {
      // Sorting works in place and the list is needed again next round, so a copy is sorted and
      // the copying counts as plain time.
      std::vector<TSpatialBox> sorted = boxes;
      std::sort(sorted.begin(), sorted.end(), [](const TSpatialBox& a, const TSpatialBox& b) {
        return a.Y != b.Y ? a.Y < b.Y : a.X < b.X;
      });
      benchmark::DoNotOptimize(sorted.data());
    }
    const auto t2 = Clock::now();
    m += t1 - t0;
    q += t2 - t1;
  }
  const double n = double(state.iterations());
  SetRatio(state, "build_ms", Ms(m) / n, "sort_ms", Ms(q) / n);
  // Milliseconds per round times 1e6 are nanoseconds: 2 ms for 10,000 items is 200 ns each.
  state.counters["ns_per_item"] = Ms(m) / n * 1e6 / double(items);
}
BENCHMARK(BM_IndexBuild)->DenseRange(0, 2)->Arg(4)->Unit(benchmark::kMillisecond);

// ---- destroying a document ----

void BM_Destroy(benchmark::State& state) {
  const towngen::Size s = kSizes[state.range(0)];
  double model = 0, plain = 0;
  for (auto _ : state) {
    state.PauseTiming();
    std::unique_ptr<TMapDocument> doc = towngen::Build(s);
    // The same number of heap blocks of the same sizes.
    std::vector<std::unique_ptr<char[]>> blocks;
    // One block per object, and per line one for itself and one for each node: 10 objects and 2
    // lines of 5 nodes make 10 + 2 * 6 = 22. Reserving keeps the vector from growing.
    blocks.reserve(size_t(s.objects + s.lines * (s.nodesPerLine + 1)));
    for (int i = 0; i < s.objects; ++i) blocks.emplace_back(new char[sizeof(TMapObject)]);
    for (int i = 0; i < s.lines; ++i) {
      blocks.emplace_back(new char[sizeof(TMapComm)]);
      for (int k = 0; k < s.nodesPerLine; ++k) blocks.emplace_back(new char[sizeof(TMapCommNode)]);
    }
    state.ResumeTiming();
    const auto t0 = Clock::now();
    doc.reset();
    const auto t1 = Clock::now();
    blocks.clear();
    const auto t2 = Clock::now();
    // Summed from the clock readings above, so building the town and the blocks stays out of both
    // figures.
    model += Ms(t1 - t0);
    plain += Ms(t2 - t1);
  }
  const double n = double(state.iterations());
  SetRatio(state, "destroy_ms", model / n, "free_ms", plain / n);
}
BENCHMARK(BM_Destroy)->DenseRange(0, 2)->Iterations(1)->Unit(benchmark::kMillisecond);

// ---- adding nodes one by one ----

void BM_AddNode(benchmark::State& state) {
  const int count = int(state.range(0));
  // This is the same document the other rows use, so whatever is added here has to be taken out
  // again.
  TMapCommLevels& levels = *Town(0).doc->Pages().GetItem(0)->CommLevels();
  double model = 0, plain = 0;
  for (auto _ : state) {
    // A level of its own, auto-connecting, in the 5 MB town's network.
    TMapComms* level = levels.GetItem(levels.Add());
    TMapComm* line = level->GetItem(level->Add());
    // The positions are drawn before the clock starts and from a fixed seed, so the generator is
    // not timed and each round adds the same nodes.
    towngen::Rng rnd{7};
    std::vector<std::pair<int32_t, int32_t>> at;
    int32_t x = -100000, y = -100000;
    for (int i = 0; i < count; ++i) at.emplace_back(x += 1 + rnd(20), y += rnd(21) - 10);
    const auto t0 = Clock::now();
    for (const auto& [px, py] : at) line->AddNode(px, py);
    const auto t1 = Clock::now();
    std::vector<std::unique_ptr<TMapPoint>> plainNodes;
    // The plain side also makes one heap block per node, so the difference is what the model does
    // beyond storing it.
    for (const auto& [px, py] : at) plainNodes.push_back(std::make_unique<TMapPoint>(TMapPoint{px, py}));
    benchmark::DoNotOptimize(plainNodes.data());
    const auto t2 = Clock::now();
    model += Ms(t1 - t0);
    plain += Ms(t2 - t1);
    state.PauseTiming();
    // The level was appended, so it is the last one, and deleting it leaves the town's network
    // with the levels it had before.
    levels.Delete(levels.GetCount() - 1);
    state.ResumeTiming();
  }
  const double n = double(state.iterations());
  SetRatio(state, "add_ms", model / n, "push_ms", plain / n);
  // Milliseconds to microseconds per node: 8 ms for 4000 nodes is 2. If this figure stays level as
  // the count grows, adding a node costs the same however long the line is.
  state.counters["us_per_node"] = 1000.0 * model / n / count;
}
BENCHMARK(BM_AddNode)->Arg(1000)->Arg(4000)->Arg(16000)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  // execl does not search PATH, so the fresh-process rows need the program to be started by its
  // path.
  gSelf = argv[0];
  if (argc == 4 && std::strcmp(argv[1], "--child") == 0) return ChildMain(argv[2], argv[3]);
  // Drawing goes to images, so the offscreen platform serves when none was chosen. It has to be
  // set before the application object, which reads it.
  if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QGuiApplication app(argc, argv);
  // Comes after the application object, which Qt's font functions need, and before any row draws
  // text.
  gdi::InstallFontSubstitutions();
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  // VT_BENCH_KEEP=1 keeps the generated files for profiling a fresh load:
  //   perf record document_bench --child load|save|destroy <file>
  if (!qEnvironmentVariableIsSet("VT_BENCH_KEEP")) RemoveFiles();
  return 0;
}
