// A page at high zoom with a slanted mark-tiled line 300000 pixels long and a
// line drawn with a pen 51000 pixels wide, painted into a 1024 x 768 window,
// against a plain QPainter loop painting what shows of the same lines. The
// cost must follow what is visible: well under 50 ms a paint.
#include <benchmark/benchmark.h>

#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QPen>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <memory>

#include "model/comms/CommLevels.h"
#include "model/comms/Comms.h"
#include "model/file/Document.h"
#include "model/marks/Marks.h"
#include "model/pages/Page.h"
#include "model/pages/Pages.h"
#include "platform/gdi/Raster.h"

namespace {

constexpr int kWidth = 1024, kHeight = 768;

struct Scene {
  TMapDocument doc;
  TMapPage* page = nullptr;
  int32_t ox = 0, oy = 0;
  // The line's device ends with the view at (ox, oy), for the plain loop.
  QPointF from, to;
  double penPx = 0;
};

// One line on its own page. markTiled: a box mark 3 x 2 tiles it; else a pen
// of `width` map units.
std::unique_ptr<Scene> MakeScene(bool markTiled, int32_t scale, int32_t width) {
  auto s = std::make_unique<Scene>();
  if (markTiled) {
    TMapMark* mark = s->doc.MarkLibrary().GetItem(s->doc.MarkLibrary().Add());
    mark->AddFigure(TMapFigure{ftRectangle, 0, 0, 3, 2, 0, 0, 0, 0, 0x000000, 0x0000FF, 0});
  }
  s->page = s->doc.Pages().GetItem(s->doc.Pages().Add());
  TMapCommLevels& levels = *s->page->CommLevels();
  TMapComms& level = *levels.GetItem(levels.Add());
  TMapComm& line = *level.GetItem(level.Add());
  line.AddNode(0, 0);
  line.AddNode(1000, 3000);  // at scale 10000: 316000 pixels, steep
  line.Color = 0x00FF0000;
  line.SetWidth(uint8_t(width));
  if (markTiled) line.SetFillMarkIndex(0);
  s->page->SetScale(scale);
  // The view sits on the middle of the line.
  s->ox = 500 - kWidth * 50 / scale;
  s->oy = 1500 - kHeight * 50 / scale;
  const double k = scale * 0.01;
  s->from = QPointF((0 - s->ox) * k, (0 - s->oy) * k);
  s->to = QPointF((1000 - s->ox) * k, (3000 - s->oy) * k);
  s->penPx = markTiled ? 2 * k : width * k;
  return s;
}

QImage Window() {
  QImage img(kWidth, kHeight, QImage::Format_RGB32);
  img.fill(Qt::white);
  return img;
}

void DrawScene(Scene& s, QImage& img) {
  gdi::DC dc = gdi::CreateRasterDC(img);
  s.page->DrawContent(dc, s.ox, s.oy, kWidth, kHeight);
}

// What shows of the line straight onto QPainter: the background, then the
// visible piece of the line with a pen as wide as the line's band.
void DrawPlain(const Scene& s, QImage& img) {
  QPainter painter(&img);
  painter.fillRect(0, 0, kWidth, kHeight, Qt::white);
  const QRectF view(-s.penPx, -s.penPx, kWidth + 2 * s.penPx, kHeight + 2 * s.penPx);
  // The visible part of the segment (it crosses the view's middle).
  const QPointF d = s.to - s.from;
  double t0 = 0, t1 = 1;
  const double p[4] = {-d.x(), d.x(), -d.y(), d.y()};
  const double q[4] = {s.from.x() - view.left(), view.right() - s.from.x(), s.from.y() - view.top(),
                       view.bottom() - s.from.y()};
  for (int i = 0; i < 4; ++i) {
    if (p[i] == 0) continue;
    const double t = q[i] / p[i];
    if (p[i] < 0) t0 = std::max(t0, t); else t1 = std::min(t1, t);
  }
  const double w = std::min(s.penPx, 2.0 * (kWidth + kHeight));
  painter.setPen(QPen(QColor(0, 0, 255), w, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
  painter.drawLine(s.from + t0 * d, s.from + t1 * d);
}

// Pixels in the line's colours: the mark's red fill and black outline, the
// pen's blue.
int64_t Inked(const QImage& img) {
  int64_t n = 0;
  for (int row = 0; row < img.height(); ++row) {
    const auto* p = reinterpret_cast<const uint32_t*>(img.constScanLine(row));
    for (int col = 0; col < img.width(); ++col) {
      const uint32_t c = p[col] & 0xFFFFFF;
      n += c == 0xFF0000 || c == 0x000000 || c == 0x0000FF;
    }
  }
  return n;
}

// Both in the same iterations, alternating, so drift hits them alike.
void Compare(benchmark::State& state, Scene& s) {
  QImage a = Window(), b = Window();
  using Clock = std::chrono::steady_clock;
  Clock::duration ours{}, plain{};
  for (auto _ : state) {
    const auto t0 = Clock::now();
    DrawScene(s, a);
    const auto t1 = Clock::now();
    DrawPlain(s, b);
    const auto t2 = Clock::now();
    ours += t1 - t0;
    plain += t2 - t1;
    benchmark::DoNotOptimize(a.constBits());
    benchmark::DoNotOptimize(b.constBits());
  }
  const double n = double(state.iterations());
  state.counters["paint_ms"] = std::chrono::duration<double, std::milli>(ours).count() / n;
  state.counters["qpainter_ms"] = std::chrono::duration<double, std::milli>(plain).count() / n;
  state.counters["ratio_vs_qpainter"] = plain.count() > 0 ? double(ours.count()) / double(plain.count()) : 0.0;
  // The line shows: the share of the window it inks, against the plain loop's.
  state.counters["inked_pct"] = 100.0 * double(Inked(a)) / (kWidth * kHeight);
  state.counters["qpainter_inked_pct"] = 100.0 * double(Inked(b)) / (kWidth * kHeight);
}

void BM_MarkTiledLine300k(benchmark::State& state) {
  static auto scene = MakeScene(true, 10000, 1);
  Compare(state, *scene);
}
BENCHMARK(BM_MarkTiledLine300k)->Unit(benchmark::kMillisecond);

void BM_Pen51k(benchmark::State& state) {
  static auto scene = MakeScene(false, 20000, 255);
  Compare(state, *scene);
}
BENCHMARK(BM_Pen51k)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  QGuiApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
