// The plain baseline of velmora_start_bench: a Qt program that opens a window
// of the viewer's size, paints it once from an image and ends.
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QRasterWindow>
#include <QTimer>

namespace {

class Window final : public QRasterWindow {
 protected:
  void paintEvent(QPaintEvent*) override {
    QImage image(size(), QImage::Format_RGB32);
    image.fill(Qt::gray);
    QPainter(this).drawImage(0, 0, image);
    if (!done_) {
      done_ = true;
      QTimer::singleShot(0, qApp, &QGuiApplication::quit);
    }
  }

 private:
  bool done_ = false;
};

}  // namespace

int main(int argc, char** argv) {
  QGuiApplication app(argc, argv);
  Window w;
  w.resize(465, 393);
  w.show();
  return app.exec();
}
