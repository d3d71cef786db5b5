// Renders a page of a map document to a PNG file, the way the map view paints it:
//   render_vtd <map.vtd> <out.png> [width height [page]]
#include <QGuiApplication>
#include <QImage>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "model/file/Document.h"
#include "model/pages/Page.h"
#include "model/pages/Pages.h"
#include "platform/gdi/Raster.h"

namespace {

// A window surface backed by an image.
class ImageWindow final : public TPageWindow {
 public:
  ImageWindow(int w, int h) : image(w, h, QImage::Format_RGB32) { image.fill(Qt::white); }
  gdi::DC GetDC() override { return gdi::CreateRasterDC(image); }
  QImage image;
};

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: render_vtd <map.vtd> <out.png> [width height [page]]\n");
    return 2;
  }
  QGuiApplication app(argc, argv);
  const int width = argc > 4 ? std::atoi(argv[3]) : 1024;
  const int height = argc > 4 ? std::atoi(argv[4]) : 768;
  if (width < 1 || height < 1 || width > 8192 || height > 8192) {
    std::fprintf(stderr, "size out of range\n");
    return 2;
  }
  TMapDocument doc;
  if (doc.LoadFromFile(argv[1]) != 0) return 1;
  const int index = argc > 5 ? std::atoi(argv[5]) : 0;
  TMapPage* page = doc.Pages().GetItem(index);
  if (!page) {
    std::fprintf(stderr, "no page %d\n", index);
    return 1;
  }
  auto window = std::make_shared<ImageWindow>(width, height);
  doc.SetView(window, 0, 0, width, height);
  int32_t x, y, w, h;
  page->GetContentBounds(x, y, w, h);
  page->SetOffset(x, y);
  page->Draw();
  if (!window->image.save(QString::fromLocal8Bit(argv[2]), "PNG")) {
    std::fprintf(stderr, "cannot write %s\n", argv[2]);
    return 1;
  }
  return 0;
}
