/*
 * Shows the saved states of one line as a popup grid and switches the line to the one clicked.
 * Show stores the line's live handle, sizes and places the window and picks the highlighted state;
 * TStateGrid then passes painting to PaintGrid and clicks to CellClicked. Both resolve the handle
 * again through Line(), so a line that goes while the popup is open leaves a white grid and clicks
 * without effect.
 */
#include "control/StateSelector.h"

#include <QEvent>
#include <QGuiApplication>
#include <QImage>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>
#include <algorithm>

#include "control/EditorForm.h"
#include "model/comms/Comm.h"
#include "model/comms/CommLevels.h"
#include "model/marks/Mark.h"
#include "model/marks/Marks.h"
#include "platform/gdi/Raster.h"
#include "platform/live/LiveHandle.h"

namespace {

constexpr gdi::COLORREF kSelectedBack = 0xCFFFCF;
constexpr gdi::COLORREF kBack = 0xFFFFFF;
constexpr int kMargin = 4;
constexpr int kGridExtra = 5;   // the grid's lines and border
constexpr int kPanelExtra = 12; // the panel's border around the grid
// A line far larger than a cell is drawn at a reduced scale first, so the
// picture never needs a bitmap of the line's whole extent.
constexpr int64_t kMaxSource = 256;

}  // namespace

// A source that fits is centred at its own size; a larger one is shrunk with its proportions kept.
// In a 32-pixel cell the margins leave 24, so 102 x 52 becomes 24 wide and 24 * 52 / 102 = 12
// high, placed 6 pixels below the top margin.
gdi::RECT StateTarget(const gdi::RECT& cell, int64_t sw, int64_t sh) {
  const int64_t dw = int64_t(cell.right) - cell.left - 2 * kMargin;
  const int64_t dh = int64_t(cell.bottom) - cell.top - 2 * kMargin;
  const int64_t left = int64_t(cell.left) + kMargin, top = int64_t(cell.top) + kMargin;
  int64_t x, y, w, h;
  if (sw <= dw && sh <= dh) {
    w = sw, h = sh;
    x = left + (dw - sw) / 2, y = top + (dh - sh) / 2;
  } else if (sw > sh) {
    w = dw, h = dw * sh / sw;
    x = left, y = top + (dw - h) / 2;
  } else {
    h = dh, w = dh * sw / sh;
    x = left + (dh - w) / 2, y = top;
  }
  return gdi::RECT{int32_t(x), int32_t(y), int32_t(x + w), int32_t(y + h)};
}

void DrawStateCell(gdi::DC& dc, const gdi::RECT& cell, const TMapComm& line, int state, bool selected) {
  const TMapCommStatus& states = line.States();
  if (state < 0 || state >= states.GetCount()) return;
  const TMapCommLevels* levels = line.Levels();
  const TMapMarks* marks = levels ? levels->GetMarks() : nullptr;
  const TMapMark* mark = marks ? marks->GetItem(states.GetMarkIndex(state)) : nullptr;
  const gdi::COLORREF back = selected ? kSelectedBack : kBack;
  dc.FillRect(cell, gdi::Brush::Solid(back));
  if (!mark) return;
  const int64_t sw = int64_t(line.Bounds().Width) + 2;
  const int64_t sh = int64_t(line.Bounds().Height) + 2;
  if (sw < 1 || sh < 1) return;
  const gdi::RECT target = StateTarget(cell, sw, sh);
  // Bounds of 1022 x 510 give sw 1024, sh 512 and f 0.25: the mark is drawn at scale 25 into a 256
  // x 128 bitmap, which StretchBlt then fits to the target. The lower limit of 1 below keeps a
  // very thin line from asking for a zero-sized bitmap.
  const double f = std::min(1.0, double(kMaxSource) / double(std::max(sw, sh)));
  const int bw = int(std::max<int64_t>(1, int64_t(double(sw) * f)));
  const int bh = int(std::max<int64_t>(1, int64_t(double(sh) * f)));
  gdi::Bitmap picture = gdi::Bitmap::Create(bw, bh, back);
  if (picture.isNull()) return;
  gdi::DC memory = dc.CreateCompatibleDC();
  memory.SelectObject(picture);
  mark->Draw(memory, 0, 0, float(100.0 * f));
  dc.StretchBlt(target.left, target.top, target.right - target.left, target.bottom - target.top, &memory, 0, 0, bw,
                bh, gdi::SRCCOPY);
}

// The draw grid: paints every cell from the selector's state and hit-tests
// with the same cell rectangles.
class TStateGrid : public QWidget {
 public:
  TStateGrid(QWidget* parent, TMapStateSelector& selector) : QWidget(parent), selector_(selector) {}

 protected:
  void paintEvent(QPaintEvent*) override {
    if (width() < 1 || height() < 1) return;
    QImage image(width(), height(), QImage::Format_RGB32);
    image.fill(Qt::white);
    selector_.PaintGrid(image);
    QPainter(this).drawImage(0, 0, image);
  }
  void mouseReleaseEvent(QMouseEvent* event) override {
    const QPoint p = event->position().toPoint();
    const int column = p.x() / TMapStateSelector::kCell, row = p.y() / TMapStateSelector::kCell;
    // Negative positions need their own test, because -5 / 32 truncates to 0 and a release just
    // outside the grid would hit the first cell. The column and row tests also drop clicks on the
    // extra pixels past the last cell.
    if (p.x() < 0 || p.y() < 0 || column >= selector_.Columns() || row >= selector_.Rows()) return;
    selector_.CellClicked(column, row);
  }

 private:
  TMapStateSelector& selector_;
};

TMapStateSelector::TMapStateSelector(QWidget* owner) {
  ownedForm_ = std::make_unique<QWidget>(owner, Qt::Popup | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
  form_ = ownedForm_.get();
  // An owner deletes its child widgets itself. Releasing the pointer then prevents a second
  // delete, while form_ and grid_ turn null on their own.
  QObject::connect(form_, &QObject::destroyed, [this] { (void)ownedForm_.release(); });
  form_->hide();
  grid_ = new TStateGrid(form_, *this);
  grid_->move(kPanelExtra / 2, kPanelExtra / 2);
  new TEventHook(form_, [this](QObject*, QEvent* e) {
    // Every hide forgets the line, whoever caused it; deactivation first hides a popup that is
    // still visible.
    if (e->type() == QEvent::Hide || e->type() == QEvent::WindowDeactivate) {
      if (e->type() == QEvent::WindowDeactivate && form_ && form_->isVisible()) form_->hide();
      comm_ = 0;
    }
    return false;
  });
}

TMapStateSelector::~TMapStateSelector() {
  // The grid before the window, and nothing may call back into us meanwhile.
  comm_ = 0;
  // Done here, while the members that the hook and the destroyed handler touch still exist.
  ownedForm_.reset();
}

TMapComm* TMapStateSelector::Line() const { return live::resolve<TMapComm>(comm_); }

bool TMapStateSelector::get_Visible() const { return form_ && form_->isVisible(); }

void TMapStateSelector::Close() {
  if (form_) form_->hide();
  comm_ = 0;
}

gdi::RECT TMapStateSelector::CellRect(int column, int row) const {
  return gdi::RECT{column * kCell, row * kCell, (column + 1) * kCell, (row + 1) * kCell};
}

void TMapStateSelector::Show(TMapComm* line, int x, int y) {
  if (!form_ || !grid_) return;
  // Must come before comm_ is set, since closing clears the handle.
  if (form_->isVisible()) Close();
  comm_ = line ? line->Handle() : 0;
  const int n = line ? line->States().GetCount() : 0;
  if (n <= 0) return;
  // Ten states give 10 / 7 + 1 = 2 rows and 7 columns: a grid of 229 x 69 pixels in a window of
  // 241 x 81.
  rows_ = n / kColumns + 1;
  columns_ = std::min(n, kColumns);
  const int gridW = columns_ * kCell + kGridExtra, gridH = rows_ * kCell + kGridExtra;
  grid_->resize(gridW, gridH);
  form_->setFixedSize(gridW + kPanelExtra, gridH + kPanelExtra);
  const QScreen* screen = QGuiApplication::primaryScreen();
  const QSize s = screen ? screen->geometry().size() : QSize();
  // A popup that would cross the right or bottom edge opens on the other side of the point. With a
  // 1920-pixel screen, x 1800 and a 229-pixel grid, left becomes 1800 - 241 = 1559. The 64-bit
  // sums cannot overflow, and the clamp makes them fit an int again.
  const int64_t left = s.width() < int64_t(x) + gridW ? int64_t(x) - form_->width() : x;
  const int64_t top = s.height() < int64_t(y) + gridH ? int64_t(y) - form_->height() : y;
  form_->move(int(std::clamp<int64_t>(left, INT32_MIN / 2, INT32_MAX / 2)),
              int(std::clamp<int64_t>(top, INT32_MIN / 2, INT32_MAX / 2)));
  const int current = line->States().FindCurrent();
  selected_ = current < 0 ? 0 : current;
  form_->show();
  grid_->update();
}

void TMapStateSelector::PaintGrid(QImage& image) const {
  const TMapComm* line = Line();
  if (!line) return;
  gdi::DC dc = gdi::CreateRasterDC(image);
  const int n = line->States().GetCount();
  for (int row = 0; row < rows_; ++row)
    for (int column = 0; column < columns_; ++column) {
      const int state = row * kColumns + column;
      if (state >= n) continue;
      const gdi::RECT r = CellRect(column, row);
      DrawStateCell(dc, r, *line, state, state == selected_);
    }
}

void TMapStateSelector::CellClicked(int column, int row) {
  TMapComm* line = Line();
  // The column needs its own limit: column 7 of row 0 would compute as state 7, the first cell of
  // row 1. Rows are limited by the state count below.
  if (!line || column < 0 || row < 0 || column >= columns_) return;
  const int state = row * kColumns + column;
  if (state >= line->States().GetCount()) return;
  line->States().Restore(state);
  if (TMapCommLevels* levels = line->Levels()) levels->BuildModel();
  Close();
  // Last: the handler may run anything, this selector's end included.
  if (OnChange) {
    // The copy keeps the running function alive if the handler destroys this selector or replaces
    // OnChange.
    const std::function<void()> changed = OnChange;
    changed();
  }
}
