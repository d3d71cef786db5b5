// A designed form of 100 controls parsed, built and painted once, against the
// same plain Qt widgets made and painted directly.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QCheckBox>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <string>

#include "bench/RatioReporter.h"
#include "viewer/designed/WidgetFormBuilder.h"

namespace {

// Times two ways of filling the same ten-by-ten grid of small controls and reports one against the
// other. The description text is made once outside the timed loop, while each iteration builds a
// fresh form, renders it into an image and destroys it. The kinds, names and positions must match
// in both benchmarks, or the ratio compares different work.
constexpr int kControls = 100;

std::string Description() {
  static const char* kinds[] = {"TZDLABEL", "TZDBUTTON", "TZDEDIT", "TZDCHECKBOX"};
  std::string code = "FORM{";
  for (int i = 0; i < kControls; ++i) {
    // Control 13 becomes a TZDBUTTON named C13 at Left 240 (13 % 10 * 80) and Top 30 (13 / 10 *
    // 30); an edit takes Text where the others take Caption.
    code += std::string(kinds[i % 4]) + "(Name=\"C" + std::to_string(i) + "\" Left=\"" + std::to_string(i % 10 * 80) +
            "\" Top=\"" + std::to_string(i / 10 * 30) + "\" Width=\"75\" Height=\"25\"" +
            (i % 4 == 2 ? " Text=\"t\"" : " Caption=\"c\"") + ")\n";
  }
  return code + "}";
}

void Paint(QWidget& w) {
  QImage image(w.size(), QImage::Format_ARGB32_Premultiplied);
  w.render(&image);
  benchmark::DoNotOptimize(image.bits());
}

void BM_DesignedForm(benchmark::State& state) {
  const std::string code = Description();
  for (auto _ : state) {
    QWidget form;
    form.resize(800, 300);
    forms::BuildDesignedForm(code, &form, {});
    Paint(form);
  }
}
BENCHMARK(BM_DesignedForm)->Unit(benchmark::kMillisecond);

void BM_PlainWidgets(benchmark::State& state) {
  for (auto _ : state) {
    QWidget form;
    form.resize(800, 300);
    for (int i = 0; i < kControls; ++i) {
      // The form is each control's parent and deletes it at the end of the iteration, so teardown
      // is timed too.
      QWidget* w = nullptr;
      switch (i % 4) {
        case 0: w = new QLabel("c", &form); break;
        case 1: w = new QPushButton("c", &form); break;
        case 2: w = new QLineEdit("t", &form); break;
        default: w = new QCheckBox("c", &form); break;
      }
      w->setObjectName(QString("C%1").arg(i));
      w->setGeometry(i % 10 * 80, i / 10 * 30, 75, 25);
    }
    Paint(form);
  }
}
BENCHMARK(BM_PlainWidgets)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  bench::RatioReporter reporter("BM_DesignedForm", "BM_PlainWidgets", "designed form / plain widgets");
  return bench::RunWidgetBenchmarks(argc, argv, reporter);
}
