#pragma once
// A console reporter that also prints one benchmark's time over its
// baseline's, and a main for widget benchmarks run off screen.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <cstdio>
#include <string>
#include <utility>

namespace bench {

class RatioReporter final : public benchmark::ConsoleReporter {
 public:
  RatioReporter(std::string measured, std::string baseline, std::string label)
      : measured_(std::move(measured)), baseline_(std::move(baseline)), label_(std::move(label)) {}
  void ReportRuns(const std::vector<Run>& runs) override {
    ConsoleReporter::ReportRuns(runs);
    for (const auto& r : runs) {
      if (r.benchmark_name() == measured_) measuredTime_ = r.GetAdjustedRealTime();
      if (r.benchmark_name() == baseline_) baselineTime_ = r.GetAdjustedRealTime();
    }
  }
  void Finalize() override {
    ConsoleReporter::Finalize();
    if (baselineTime_ > 0) std::printf("%s: %.2f\n", label_.c_str(), measuredTime_ / baselineTime_);
  }

 private:
  std::string measured_, baseline_, label_;
  double measuredTime_ = 0, baselineTime_ = 0;
};

// Runs the benchmarks under a QApplication, off screen unless a platform is named.
inline int RunWidgetBenchmarks(int argc, char** argv, RatioReporter& reporter) {
  if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks(&reporter);
  return 0;
}

}  // namespace bench
