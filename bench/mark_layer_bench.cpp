// A layer's worth of marks drawn through TMapMark::Draw on the raster backend,
// against a plain QPainter loop drawing the same shapes with the same pens and
// brushes. The ratio is what the drawing layer costs on top of Qt.
#include <benchmark/benchmark.h>

#include <QColor>
#include <QImage>
#include <QPainter>
#include <QPen>
#include <QPolygon>
#include <chrono>
#include <cstdint>
#include <memory>
#include <vector>

#include "model/marks/Marks.h"
#include "platform/gdi/Raster.h"

namespace {

// Draws one fixed set of random marks by two routes and compares their time and their pixels.
// TheLayer() builds the set on its first call and keeps it, so DrawLayer and DrawPlain walk the
// same marks in the same order. Two benchmarks time each route alone; the third alternates them,
// then draws both once more on fresh images to count differing pixels. DrawPlain has to follow the
// drawing rules of the marks closely, or the ratio loses its meaning.
constexpr int kMarks = 5000;
// A percentage: multiplied by 0.01 it gives 1, so one map unit is one pixel here.
constexpr float kScale = 100;

// The mark pointer refers into the list of the same Layer, so a Placed must not outlive that
// Layer.
struct Placed {
  TMapMark* mark;
  int32_t x, y;
};

struct Layer {
  TMapMarks list;
  std::vector<Placed> placed;
};

// Deterministic small symbols: rectangles, ellipses, lines and polygons in a
// handful of colours, scattered over a 1024 x 768 window.
std::unique_ptr<Layer> MakeLayer() {
  auto layer = std::make_unique<Layer>();
  uint32_t seed = 12345;
  // A linear congruential generator whose unsigned arithmetic wraps at 32 bits. The low 8 bits are
  // dropped because they repeat with short periods, and the result lies in 0 to n - 1. The fixed
  // seed gives the same scene on each run, and adding or reordering calls changes everything drawn
  // after them.
  auto next = [&seed](uint32_t n) {
    seed = seed * 1664525u + 1013904223u;
    return int32_t((seed >> 8) % n);
  };
  const int32_t colours[] = {0x0000FF, 0x00FF00, 0xFF0000, 0x00FFFF, 0x808080, 0x000000};
  for (int i = 0; i < kMarks; ++i) {
    TMapMark* m = layer->list.GetItem(layer->list.Add());
    // Three or four figures, so each mark has a rectangle, an ellipse and a line, and some also a
    // tetragon.
    const int figures = 3 + next(2);
    for (int k = 0; k < figures; ++k) {
      const int32_t x0 = next(10), y0 = next(10), x1 = x0 + 4 + next(14), y1 = y0 + 4 + next(14);
      // A fill of -1 means no fill and comes up about one time in three.
      const int32_t border = colours[next(6)], fill = next(3) == 0 ? -1 : colours[next(6)];
      const int32_t width = next(4) == 0 ? 2 : 1;
      switch (k % 4) {
        case 0: m->AddFigure(ftRectangle, x0, y0, x1, y1, 0, 0, 0, 0, border, fill, width); break;
        case 1: m->AddFigure(ftEllipce, x0, y0, x1, y1, 0, 0, 0, 0, border, fill, width); break;
        case 2: m->AddFigure(ftLine, x0, y0, x1, y1, 0, 0, 0, 0, border, -1, width); break;
        default: m->AddFigure(ftTetragon, x0, y0, x1, y0, x1, y1, x0 + 2, y1, border, fill, width); break;
      }
    }
    layer->placed.push_back({m, next(1000), next(740)});
  }
  return layer;
}

const Layer& TheLayer() {
  static const std::unique_ptr<Layer> layer = MakeLayer();
  return *layer;
}

// The device context is made anew for each pass, so its setup counts in the measured time.
void DrawLayer(QImage& img) {
  gdi::DC dc = gdi::CreateRasterDC(img);
  for (const Placed& p : TheLayer().placed) p.mark->Draw(dc, p.x, p.y, kScale);
}

// Red sits in the low byte, as in a GDI COLORREF: 0x0000FF is red and 0x00FFFF is yellow.
QColor Colour(int32_t c) { return QColor(c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF); }

// The same figures straight onto QPainter: device = trunc((o + c) x scale x 0.01),
// one-pixel cosmetic pens and round-capped wide ones, GDI's box edges.
void DrawPlain(QImage& img) {
  QPainter painter(&img);
  painter.setRenderHint(QPainter::Antialiasing, false);
  QPolygon poly(4);
  for (const Placed& p : TheLayer().placed) {
    const TMapMark& m = *p.mark;
    for (int k = 0; k < m.GetFigureCount(); ++k) {
      const TMapFigure& f = *m.GetFigure(k);
      // The origin is added before scaling and the cast truncates towards zero: with p.x 10 and c
      // 4, 14 * 100 * 0.01 gives pixel 14.
      auto dx = [&](int32_t c) { return int32_t((double(p.x) + c) * kScale * 0.01); };
      auto dy = [&](int32_t c) { return int32_t((double(p.y) + c) * kScale * 0.01); };
      const int32_t w = int32_t(f.BorderWidth * kScale * 0.01);
      // A line has no inside to fill, so one whose width scales down to 0 draws nothing, while
      // other figures of that width still get a one-pixel outline.
      const bool hidden = f.BorderColor == -1 || (w <= 0 && f.Type == ftLine);
      if (hidden) {
        painter.setPen(Qt::NoPen);
      } else if (w <= 1) {
        QPen pen(Colour(f.BorderColor), 1);
        pen.setCosmetic(true);
        painter.setPen(pen);
      } else {
        painter.setPen(QPen(Colour(f.BorderColor), w, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
      }
      if (f.FillColor == -1)
        painter.setBrush(Qt::NoBrush);
      else
        painter.setBrush(Colour(f.FillColor));
      const int x0 = dx(f.X0), y0 = dy(f.Y0), x1 = dx(f.X1), y1 = dy(f.Y1);
      // Qt's one-pixel outline reaches a pixel past the box's width, while GDI leaves out the
      // right and bottom edges. From 10 to 20 the outlined box is made 9 wide, so its border falls
      // on 10 and 19; without a pen the fill needs the full 10 to cover the same pixels.
      const double extra = hidden ? 0.0 : -1.0;
      const QRectF box(x0, y0, double(x1) - x0 + extra, double(y1) - y0 + extra);
      switch (f.Type) {
        case ftLine: painter.drawLine(x0, y0, x1, y1); break;
        case ftRectangle: painter.drawRect(box); break;
        case ftEllipce: painter.drawEllipse(box); break;
        case ftTetragon:
          poly.setPoint(0, x0, y0);
          poly.setPoint(1, x1, y1);
          poly.setPoint(2, dx(f.X2), dy(f.Y2));
          poly.setPoint(3, dx(f.X3), dy(f.Y3));
          painter.drawPolygon(poly, Qt::OddEvenFill);
          break;
        default: break;
      }
    }
  }
}

QImage Window() {
  QImage img(1024, 768, QImage::Format_RGB32);
  img.fill(Qt::white);
  return img;
}

void BM_MarkLayer(benchmark::State& state) {
  QImage img = Window();
  for (auto _ : state) {
    DrawLayer(img);
    benchmark::DoNotOptimize(img.constBits());
  }
  // The counter is multiplied by the iterations and divided by the time, so passes of 2 ms would
  // give 2.5 million marks a second.
  state.counters["marks_per_s"] = benchmark::Counter(double(kMarks), benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_MarkLayer)->Unit(benchmark::kMillisecond);

void BM_PlainQPainter(benchmark::State& state) {
  QImage img = Window();
  for (auto _ : state) {
    DrawPlain(img);
    benchmark::DoNotOptimize(img.constBits());
  }
  state.counters["marks_per_s"] = benchmark::Counter(double(kMarks), benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_PlainQPainter)->Unit(benchmark::kMillisecond);

// Both in the same iterations, alternating, so drift hits them alike.
void BM_MarkLayerVsQPainter(benchmark::State& state) {
  QImage a = Window(), b = Window();
  using Clock = std::chrono::steady_clock;
  Clock::duration layer{}, plain{};
  for (auto _ : state) {
    const auto t0 = Clock::now();
    DrawLayer(a);
    const auto t1 = Clock::now();
    DrawPlain(b);
    const auto t2 = Clock::now();
    layer += t1 - t0;
    plain += t2 - t1;
    benchmark::DoNotOptimize(a.constBits());
    benchmark::DoNotOptimize(b.constBits());
  }
  const double n = double(state.iterations());
  state.counters["layer_ms"] = std::chrono::duration<double, std::milli>(layer).count() / n;
  state.counters["qpainter_ms"] = std::chrono::duration<double, std::milli>(plain).count() / n;
  state.counters["ratio_vs_qpainter"] = plain.count() > 0 ? double(layer.count()) / double(plain.count()) : 0.0;
  // How far the two pictures agree: the loop must draw the same work.
  QImage x = Window(), y = Window();
  // Drawn after the timed loop on new white images, so neither the timings nor earlier passes
  // affect the comparison.
  DrawLayer(x);
  DrawPlain(y);
  int64_t differ = 0;
  for (int row = 0; row < x.height(); ++row) {
    const auto* p = reinterpret_cast<const uint32_t*>(x.constScanLine(row));
    const auto* q = reinterpret_cast<const uint32_t*>(y.constScanLine(row));
    // Each comparison adds 0 or 1. Whole 32-bit pixels can be compared because both images share
    // one format, and a difference of a single colour step counts as much as a missing shape.
    for (int col = 0; col < x.width(); ++col) differ += p[col] != q[col];
  }
  state.counters["pixels_differ_pct"] = 100.0 * double(differ) / (double(x.width()) * x.height());
}
BENCHMARK(BM_MarkLayerVsQPainter)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
