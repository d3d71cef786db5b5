// The map view: opening a large document again in the same view against
// opening it the first time, and one repaint of a pan of the sample map
// against a plain double-buffered frame of the same size. Every row prints
// its ratio.
//
//   build/normal/bench/map_view_bench
#include <benchmark/benchmark.h>

#include <unistd.h>
#include <QApplication>
#include <QImage>
#include <QPainter>
#include <QWidget>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>

#include "bench/TownGen.h"
#include "control/TovVelmora.h"
#include "platform/gdi/Raster.h"

namespace {

using Clock = std::chrono::steady_clock;

double Ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

constexpr int kWidth = 1024, kHeight = 768;

std::string gTownFile;

std::string TownFile() {
  std::string& path = gTownFile;
  if (!path.empty()) return path;
  std::error_code ec;
  const std::string dir =
      std::filesystem::is_directory("/dev/shm", ec) ? "/dev/shm" : std::filesystem::temp_directory_path().string();
  path = dir + "/vt-view-bench-" + std::to_string(getpid()) + ".vtd";
  towngen::Build(towngen::kSizes[2])->SaveToFile(path);
  return path;
}

void SetRatio(benchmark::State& state, const char* model, double modelMs, const char* plain, double plainMs) {
  state.counters[model] = modelMs;
  state.counters[plain] = plainMs;
  state.counters["ratio"] = plainMs > 0 ? modelMs / plainMs : 0.0;
}

// The 50 MB town opened in a new view, then again in the same view; each open
// paints the page once.
void BM_Reopen(benchmark::State& state) {
  const std::string path = TownFile();
  double first = 0, again = 0;
  for (auto _ : state) {
    auto map = std::make_unique<TTovVelmora>();
    map->resize(kWidth, kHeight);
    const auto t0 = Clock::now();
    map->set_FileName(path);
    map->Paint();
    const auto t1 = Clock::now();
    map->set_FileName(path);
    map->Paint();
    const auto t2 = Clock::now();
    first += Ms(t1 - t0);
    again += Ms(t2 - t1);
    state.PauseTiming();
    map.reset();
    state.ResumeTiming();
  }
  const double n = double(state.iterations());
  SetRatio(state, "reopen_ms", again / n, "first_open_ms", first / n);
}
BENCHMARK(BM_Reopen)->Iterations(3)->Unit(benchmark::kMillisecond);

// A window that shows a ready image on every paint: the least a
// double-buffered frame costs.
class PlainFrame : public QWidget {
 public:
  PlainFrame() : image_(kWidth, kHeight, QImage::Format_RGB32) { image_.fill(Qt::white); }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.drawImage(0, 0, image_);
  }

 private:
  QImage image_;
};

// The sample map panned with the right button by a few pixels, then painted
// (the window stands in as an image, painted as the screen would be).
void BM_PanRepaint(benchmark::State& state) {
  TTovVelmora map;
  map.resize(kWidth, kHeight);
  map.set_FileName(SAMPLE_MAP);
  QImage screen(kWidth, kHeight, QImage::Format_RGB32);
  map.render(&screen);
  PlainFrame plain;
  plain.resize(kWidth, kHeight);
  plain.render(&screen);
  double model = 0, base = 0;
  int step = 0;
  for (auto _ : state) {
    // Back and forth, so the view stays over the town.
    const int dx = (step++ / 8) % 2 ? -5 : 5;
    const auto t0 = Clock::now();
    map.FormMouseDown(mbRight, ssRight, 500, 400);
    map.FormMouseMove(ssRight, 500 + dx, 400 + dx / 2);
    map.FormMouseUp(mbRight, 0, 500 + dx, 400 + dx / 2);
    map.render(&screen);
    const auto t1 = Clock::now();
    plain.render(&screen);
    const auto t2 = Clock::now();
    model += Ms(t1 - t0);
    base += Ms(t2 - t1);
  }
  const double n = double(state.iterations());
  SetRatio(state, "pan_ms", model / n, "plain_frame_ms", base / n);
}
BENCHMARK(BM_PanRepaint)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  gdi::InstallFontSubstitutions();
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  if (!gTownFile.empty()) std::remove(gTownFile.c_str());
  return 0;
}
