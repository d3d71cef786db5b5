// Mouse input: presses and releases raise map events in map units, a drag with
// the right button pans, and a release that did not pan tests what was clicked.
// Every handler may re-enter through the events it raises, so after each call
// out it checks that the control still lives and reads the page afresh.
#include <QCursor>
#include <QMouseEvent>
#include <algorithm>

#include "control/MapNavigate.h"
#include "control/SharedWindows.h"
#include "control/TovVelmora.h"
#include "model/comms/Comm.h"
#include "model/comms/CommLevels.h"
#include "model/file/Document.h"
#include "model/objects/MapObject.h"
#include "model/objects/MapObjects.h"
#include "model/pages/Pages.h"
#include "platform/base/Saturate.h"
#include "platform/live/LiveHandle.h"

int32_t TTovVelmora::ToMap(const TMapPage& page, int px, bool vertical) {
  const TMapView view = page.View();
  return vertical ? view.MapY(px) : view.MapX(px);
}

void TTovVelmora::FormMouseDown(TMouseButton button, TShiftState shift, int x, int y) {
  lastX_ = x;
  lastY_ = y;
  moved_ = 0;
  TMapPage* page = document_->Pages().GetCurrentPage();
  if (OnMapMouseDown && page) {
    QPointer<TTovVelmora> self(this);
    OnMapMouseDown(this, button, shift, ToMap(*page, x, false), ToMap(*page, y, true));
    if (!self) return;
  }
  pressed_ = 1;
}

void TTovVelmora::FormMouseMove(TShiftState shift, int x, int y) {
  TMapPage* page = document_->Pages().GetCurrentPage();
  if (document_->Pages().GetCount() == 0 || !page) return;
  if ((shift & ssRight) && pressed_) {
    moved_ = 1;
    const TMapView view = page->View();
    const int64_t dx = view.MapUnits(int64_t(x) - lastX_);
    const int64_t dy = view.MapUnits(int64_t(y) - lastY_);
    page->SetOffset(Saturate32(page->OffsetX() - dx), Saturate32(page->OffsetY() - dy));
    // Steps below one map unit add up until they make one.
    if (dx != 0) lastX_ = x;
    if (dy != 0) lastY_ = y;
    Repaint();
    QPointer<TTovVelmora> self(this);
    if (TMapNavigate* nav = xNavigator_) nav->ShowCoord();
    if (!self) return;
    if (TMapNavigate* nav = yNavigator_) nav->ShowCoord();
    if (!self) return;
    if (OnMapMove) {
      // The navigators may have replaced the document.
      if (TMapPage* current = document_->Pages().GetCurrentPage()) OnMapMove(this, current);
    }
    return;
  }
  if (OnMapMouseMove) OnMapMouseMove(this, shift, ToMap(*page, x, false), ToMap(*page, y, true));
}

void TTovVelmora::FormMouseUp(TMouseButton button, TShiftState shift, int x, int y) {
  lastX_ = x;
  lastY_ = y;
  QPointer<TTovVelmora> self(this);
  if (TMapPage* page = document_->Pages().GetCurrentPage(); OnMapMouseUp && page) {
    OnMapMouseUp(this, button, shift, ToMap(*page, x, false), ToMap(*page, y, true));
    if (!self) return;
  }
  pressed_ = 0;
  if (!OnMapObjectClick && !OnCommObjectClick && !CommStateSelector) return;
  if (moved_) return;
  if (!document_->Pages().GetCurrentPage()) return;
  ClickTest(button, shift, x, y);
}

void TTovVelmora::ClickTest(TMouseButton button, TShiftState shift, int x, int y) {
  TMapPage* page = document_->Pages().GetCurrentPage();
  const int32_t mx = ToMap(*page, x, false);
  const int32_t my = ToMap(*page, y, true);

  // Visible levels from the last to the first; a line wins over any object.
  if (TMapComm* line = page->CommLevels() ? page->CommLevels()->HitTest(mx, my) : nullptr) {
    const uint32_t handle = line->Handle();
    if (CommStateSelector && button == mbRight) {
      QPointer<TTovVelmora> self(this);
      const QPoint at = QCursor::pos();
      shared_->ShowStateSelector(this, line, at.x(), at.y());
      if (!self) return;
      // The selector may have run code that took the line away.
      line = live::resolve<TMapComm>(handle);
    }
    if (line && OnCommObjectClick) OnCommObjectClick(this, button, shift, line);
    return;
  }

  for (int i = page->GetLayerCount() - 1; i >= 0; --i) {
    TMapObjects* layer = page->GetLayer(i);
    if (!layer || !layer->Visible) continue;
    const int hit = layer->HitTest(mx, my);
    if (hit < 0) continue;
    if (OnMapObjectClick) OnMapObjectClick(this, button, shift, layer->GetItem(hit));
    return;
  }
}

void TTovVelmora::mousePressEvent(QMouseEvent* event) {
  const auto button = ButtonFromQt(event->button());
  if (!button) return;
  const QPoint p = event->position().toPoint();
  FormMouseDown(*button, ShiftFromQt(event->buttons(), event->modifiers()), p.x(), p.y());
}

void TTovVelmora::mouseMoveEvent(QMouseEvent* event) {
  const QPoint p = event->position().toPoint();
  FormMouseMove(ShiftFromQt(event->buttons(), event->modifiers()), p.x(), p.y());
}

void TTovVelmora::mouseReleaseEvent(QMouseEvent* event) {
  const auto button = ButtonFromQt(event->button());
  if (!button) return;
  const QPoint p = event->position().toPoint();
  FormMouseUp(*button, ShiftFromQt(event->buttons(), event->modifiers()), p.x(), p.y());
}
