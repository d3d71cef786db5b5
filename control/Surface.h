#pragma once
// The control's back buffer as the window its pages paint into; paintEvent
// shows it.
#include <QImage>

#include "model/pages/Page.h"

class TControlSurface final : public TPageWindow {
 public:
  // Keeps the pixels when the size is unchanged.
  void Resize(int width, int height);
  // White, as a fresh buffer.
  void Clear();
  const QImage& Image() const { return image_; }
  // A raster DC on the buffer; a null surface while the buffer is empty.
  gdi::DC GetDC() override;

 private:
  QImage image_;
};
