// An HTML form holding a 1,000-row table shown (window built, page set, shown
// and painted once), against the same page set into a plain QTextBrowser and
// painted.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QImage>
#include <QTextBrowser>
#include <string>

#include "bench/RatioReporter.h"
#include "model/script/Form.h"
#include "platform/text/Cp1251.h"
#include "viewer/designed/LiveForm.h"

namespace {

// Times showing one generated page in two windows, the form's and a bare browser's. Both take the
// text of Page(), converted before the loops to the encoding each side needs, so conversion stays
// out of the timings. Each iteration starts afresh with bounds of 600 by 400 and forces one render
// into an image.
constexpr int kRows = 1000;

// UTF-8; the form holds it as Windows-1251, as a document does.
std::string Page() {
  std::string html = "<html><body><h3>Улицы</h3><table border=\"1\" cellspacing=\"0\">"
                     "<tr><th>N</th><th>Название</th><th>Дома</th><th></th></tr>";
  for (int i = 0; i < kRows; ++i) {
    const std::string n = std::to_string(i);
    // Row 200 shows 80 in the third column, since 200 * 7 is 1400 and 1400 % 120 is 80.
    html += "<tr><td>" + n + "</td><td>Улица " + n + "</td><td>" + std::to_string(i * 7 % 120) +
            "</td><td><a href=\"about:blankShow(" + n + ")\">показать</a></td></tr>";
  }
  return html + "</table></body></html>";
}

void Paint(QWidget& w) {
  QImage image(w.size(), QImage::Format_ARGB32_Premultiplied);
  w.render(&image);
  benchmark::DoNotOptimize(image.bits());
}

void BM_HtmlForm(benchmark::State& state) {
  const std::string code = text::Utf8ToCp1251(Page());
  for (auto _ : state) {
    TMapForm form("Streets", form_type::Html);
    form.Code = code;
    forms::SetBounds(form, 0, 0, 600, 400, QSize(1024, 768));
    forms::Show(form, 4);
    Paint(*forms::LiveWindowOf(form)->window());
    state.PauseTiming();
    form.FreeWindow();
    // No event loop runs between iterations, so pending deferred deletes are delivered by hand;
    // otherwise objects released through deleteLater would pile up.
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    state.ResumeTiming();
  }
}
BENCHMARK(BM_HtmlForm)->Unit(benchmark::kMillisecond);

void BM_PlainBrowser(benchmark::State& state) {
  const QString page = QString::fromStdString(Page());
  for (auto _ : state) {
    QTextBrowser browser;
    // Lets show() do its layout and events without putting a window on the screen.
    browser.setAttribute(Qt::WA_DontShowOnScreen, true);
    browser.setGeometry(0, 0, 600, 400);
    browser.setHtml(page);
    browser.show();
    Paint(browser);
  }
}
BENCHMARK(BM_PlainBrowser)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  bench::RatioReporter reporter("BM_HtmlForm", "BM_PlainBrowser", "HTML form / plain browser");
  return bench::RunWidgetBenchmarks(argc, argv, reporter);
}
