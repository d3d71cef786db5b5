#include "control/TovVelmora.h"

#include <QPainter>
#include <QResizeEvent>

#include "control/LoadingBox.h"
#include "control/MapNavigate.h"
#include "control/SharedWindows.h"
#include "control/Surface.h"
#include "model/file/Document.h"
#include "model/pages/Pages.h"
#include "platform/base/Saturate.h"

TTovVelmora::TTovVelmora(QWidget* parent) : QWidget(parent), surface_(std::make_shared<TControlSurface>()) {
  shared_ = &shared_windows::Acquire(this);
  setMinimumSize(kMinWidth, kMinHeight);
  // Moves without a button raise OnMapMouseMove too.
  setMouseTracking(true);
  setAttribute(Qt::WA_OpaquePaintEvent);
  setContextMenuPolicy(Qt::PreventContextMenu);
  NewDocument();
}

TTovVelmora::~TTovVelmora() {
  if (TMapNavigate* x = xNavigator_) x->SetMap(nullptr);
  if (TMapNavigate* y = yNavigator_) y->SetMap(nullptr);
  document_.reset();
  shared_windows::Release(this);
}

void TTovVelmora::NewDocument() {
  // The old document goes first, so nothing of it outlives the swap.
  document_.reset();
  document_ = std::make_unique<TMapDocument>();
  document_->SetView(surface_, 0, 0, width(), height());
  document_->Pages().Add();
}

TMapNavigate* TTovVelmora::get_XNavigator() const { return xNavigator_; }
TMapNavigate* TTovVelmora::get_YNavigator() const { return yNavigator_; }

const QImage& TTovVelmora::BackBuffer() const { return surface_->Image(); }

void TTovVelmora::Render() {
  surface_->Resize(width(), height());
  TMapPage* page = document_->Pages().GetCurrentPage();
  if (!page) {
    // A document without pages shows nothing, never the map shown before it.
    surface_->Clear();
    return;
  }
  document_->SetView(surface_, 0, 0, width(), height());
  page->Draw();
  if (progress_ != kIdle) {
    gdi::DC dc = surface_->GetDC();
    DrawLoadingBox(dc, width(), height(), progress_);
  }
}

void TTovVelmora::Paint() {
  Render();
  update();
}

void TTovVelmora::Repaint() { update(); }

void TTovVelmora::Invalidate() { Repaint(); }

void TTovVelmora::paintEvent(QPaintEvent*) {
  // The model may have changed in any way since the last paint (a state
  // chosen, an object edited through the object model): every exposure draws
  // it as it is now.
  Render();
  QPainter painter(this);
  const QImage& image = surface_->Image();
  if (image.isNull())
    painter.fillRect(rect(), palette().window());
  else
    painter.drawImage(0, 0, image);
}

void TTovVelmora::resizeEvent(QResizeEvent*) { FormResize(); }

void TTovVelmora::FormResize() {
  // The minimum size keeps layouts from going below it; a size forced past it
  // is put back.
  if (width() < kMinWidth || height() < kMinHeight)
    resize(std::max(width(), kMinWidth), std::max(height(), kMinHeight));
  document_->SetView(surface_, 0, 0, width(), height());
}

bool TTovVelmora::get_LayersEdit() const { return shared_->LayersEditVisible(); }
void TTovVelmora::set_LayersEdit(bool visible) { shared_->SetLayersEditVisible(visible); }
bool TTovVelmora::get_FindDialog() const { return shared_->FindVisible(); }

void TTovVelmora::set_XNavigator(TMapNavigate* navigator) { LinkNavigator(xNavigator_, navigator, 1); }

void TTovVelmora::set_YNavigator(TMapNavigate* navigator) { LinkNavigator(yNavigator_, navigator, 2); }

void TTovVelmora::LinkNavigator(QPointer<TMapNavigate>& slot, TMapNavigate* navigator, int typ) {
  // The panel it replaces no longer moves this map.
  if (TMapNavigate* old = slot; old && old != navigator && old->Map() == this) old->SetMap(nullptr);
  slot = navigator;
  if (!navigator) return;
  // A panel follows one map only: the one it was linked to before lets go.
  if (TTovVelmora* other = navigator->Map(); other && other != this) other->UnlinkNavigator(navigator);
  navigator->set_Typ(typ);
  navigator->SetMap(this);
}

void TTovVelmora::UnlinkNavigator(const TMapNavigate* navigator) {
  if (!navigator) return;
  if (xNavigator_ == navigator) xNavigator_ = nullptr;
  if (yNavigator_ == navigator) yNavigator_ = nullptr;
}

void TTovVelmora::Navigate() {
  TMapNavigate* x = xNavigator_;
  TMapNavigate* y = yNavigator_;
  TMapPage* page = document_->Pages().GetCurrentPage();
  if (!x || !y || !page) return;
  int lonD = 0, lonM = 0, lonS = 0, latD = 0, latM = 0, latS = 0;
  x->GetCoord(lonD, lonM, lonS);
  y->GetCoord(latD, latM, latS);
  const GeoPoint p = page->DMSToMap(lonD, lonM, lonS, latD, latM, latS);
  page->SetOffset(p.x, p.y);
  Repaint();
}

void TTovVelmora::ShowFindDialog(TMapPage* page, int x, int y) { shared_->ShowFind(page, x, y); }

void TTovVelmora::ShowFindDialog() {
  if (TMapPage* page = document_->Pages().GetCurrentPage()) ShowFindDialog(page, -1, -1);
}

void TTovVelmora::SetFindPage(TMapPage* page) { shared_->SetFindPage(page); }

void TTovVelmora::OnFindFocused(void*, int x, int y) {
  TMapPage* page = document_->Pages().GetCurrentPage();
  if (!page) return;
  const TMapView view = page->View();
  const int64_t ox = int64_t(x) - view.MapUnits(width() / 2);
  const int64_t oy = int64_t(y) - view.MapUnits(height() / 2);
  page->SetOffset(Saturate32(ox), Saturate32(oy));
  Repaint();
}

void TTovVelmora::LayersVisibleChange(void*) { Repaint(); }
