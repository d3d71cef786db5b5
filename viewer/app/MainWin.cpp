/*
 * Runs the viewer's main window and joins the map control to the scale bar, two coordinate panels,
 * the script host and the blob server. A document from the first parameter or the File menu goes
 * through OpenDocument into the control and the script host, and then its scripts start. Map moves
 * update the panels and panel edits move the map, both by named calls on the current page.
 * FormCreate and FormDestroy build and free the shared parts in a set order, and closing can be
 * refused.
 */
#include "viewer/app/MainWin.h"

#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QLayout>
#include <QMenuBar>
#include <QMouseEvent>
#include <QPainter>
#include <QToolBar>
#include <QToolButton>
#include <cstdio>
#include <cstdlib>
#include <stdexcept>

#include "control/MapNavigate.h"
#include "platform/base/Saturate.h"
#include "platform/com/Dispatch.h"
#include "platform/text/Cp1251.h"
#include "platform/ui/MessageService.h"
#include "viewer/app/InfoBox.h"
#include "viewer/blobs/ViewerStore.h"
#include "viewer/script/ScriptDebug.h"
#include "viewer/script/ScriptHost.h"

// Set as the constructor's last step, so it stays null while the window is being built and when
// the construction throws.
TMainWin* MainWin = nullptr;
TInfoBox* InfoBox = nullptr;

namespace {

using com::Variant;

// The debugging host's refusal, as the engine keeps it (Windows-1251).
std::string debugModeText() {
  return text::Utf8ToCp1251(
      "Программа запущена в режиме отладки скриптов. Закрыть программу можно только из среды разработки.");
}

// Paints a 16 by 16 icon: the text itself for "1:1", otherwise a magnifier with a bar centred at
// 6, 6. The mark "+" adds the upright stroke; other marks keep the bar alone.
QIcon glyph(const QString& mark) {
  QPixmap p(16, 16);
  p.fill(Qt::transparent);
  QPainter g(&p);
  g.setRenderHint(QPainter::Antialiasing);
  g.setPen(QPen(QColor(40, 40, 40), 1.5));
  if (mark == QLatin1String("1:1")) {
    QFont f = g.font();
    f.setPixelSize(9);
    f.setBold(true);
    g.setFont(f);
    g.drawText(p.rect(), Qt::AlignCenter, mark);
  } else {
    g.drawEllipse(QRectF(1.5, 1.5, 9, 9));
    g.drawLine(QPointF(9.5, 9.5), QPointF(14.5, 14.5));
    g.drawLine(QPointF(4, 6), QPointF(8, 6));
    if (mark == QLatin1String("+")) g.drawLine(QPointF(6, 4), QPointF(6, 8));
  }
  return QIcon(p);
}

// The C library's atol on the box's text, kept inside 32 bits.
int32_t scaleOfText(const QString& text) {
  const std::string s = text.toStdString();
  // Reading stops at the first character that is not part of the number: "150%" gives 150, and
  // text without a leading number gives 0. strtoll stops at the 64-bit limits and Saturate32
  // narrows the result.
  return Saturate32(std::strtoll(s.c_str(), nullptr, 10));
}

int32_t intOf(const Variant& v) {
  // A by-reference variant is followed to its value before the conversion. The 0 is the result
  // when toI4 stores nothing.
  int32_t i = 0;
  v.deref().toI4(i);
  return i;
}

// Climbs the parent chain starting with the object itself, so the root counts as within itself. A
// null root gives false.
bool isWithin(QObject* o, const QWidget* root) {
  for (; o; o = o->parent())
    if (o == root) return true;
  return false;
}

}  // namespace

// The thread mouse hook: a right-button release whose target is not the map
// control's window never reaches its target.
class TMainWin::MouseHook final : public QObject {
 public:
  explicit MouseHook(TMainWin& win) : win_(win) { qApp->installEventFilter(this); }
  ~MouseHook() override { qApp->removeEventFilter(this); }

  bool eventFilter(QObject* target, QEvent* event) override {
    // Qt delivers a release to the native window object before the widget under the mouse.
    // Stopping it there would also keep it from the map control, so targets that are not widgets
    // pass.
    if (event->type() != QEvent::MouseButtonRelease || !target->isWidgetType()) return false;
    if (static_cast<QMouseEvent*>(event)->button() != Qt::RightButton) return false;
    // True swallows the event. Children of the control's widget count as inside, because isWithin
    // climbs their parents.
    return !isWithin(target, win_.MapX.Widget());
  }

 private:
  TMainWin& win_;
};

TMainWin::TMainWin(std::string firstParam, QWidget* parent)
    : QMainWindow(parent), firstParam_(std::move(firstParam)) {
  setWindowTitle(QStringLiteral("Tov Velmora"));
  move(263, 159);
  resize(465, 393);

  const com::HRESULT made = MapX.Create();
  // The rest of the window needs the control, so a failure leaves the constructor by exception.
  // The destructor does not run then, and FormDestroy does not meet parts that were not made.
  if (com::FAILED(made)) {
    char code[16];
    std::snprintf(code, sizeof code, "%08X", static_cast<unsigned>(made));
    throw std::runtime_error(std::string("The map control could not be created (error ") + code +
                             "); the control library is not registered.");
  }
  setCentralWidget(MapX.Widget());
  // Pans move the panels; the script host connects its own sink for the
  // mouse and click events that run scripts.
  MapX.OnMapMove = [this](com::IDispatch* page) { MapXMapMove(page); };

  // The menus and bars have to exist before FormCreate, which hides the panels and the scale bar.
  BuildMenus();
  BuildToolsBar();
  // Held as a replaceable function that returns the chosen path in UTF-8, or an empty string when
  // the dialog is cancelled.
  OpenDialog1 = [this] {
    return QFileDialog::getOpenFileName(this, QString(), QString(), QStringLiteral("Файлы карт (*.vtd)"))
        .toStdString();
  };

  // The server listens from the window's creation on; requests before the
  // collection exists find none.
  blobServerRunning_ = IMGSrv.Start(kBlobPort);
  if (!blobServerRunning_)
    std::fprintf(stderr, "velmora: port %u is in use; blob URLs will not resolve.\n", unsigned(kBlobPort));

  FormCreate();
  MainWin = this;
}

TMainWin::~TMainWin() {
  FormDestroy();
  // Cleared only while it still points here, so another window that has taken the place keeps it.
  if (MainWin == this) MainWin = nullptr;
}

void TMainWin::BuildMenus() {
  // Remembered so that InstallMenuBar can tell the window's own bar from one installed later.
  fileMenuBar_ = menuBar();
  N1 = fileMenuBar_->addMenu(QStringLiteral("Файл"));
  N2 = N1->addAction(QStringLiteral("Открыть"));
  N1->addSeparator();
  N4 = N1->addAction(QStringLiteral("Выход"));
  connect(N2, &QAction::triggered, this, [this] { N2Click(); });
  connect(N4, &QAction::triggered, this, [this] { N4Click(); });
}

void TMainWin::BuildToolsBar() {
  ToolsBar = new QToolBar(QStringLiteral("ToolsBar"), this);
  ToolsBar->setMovable(false);
  ToolsBar->setFloatable(false);
  // The bands are placed by hand on one fixed widget: the scale bar in the upper row, the panels
  // in the lower. The right panel ends at 392 + 205 = 597, inside the width of 600.
  auto* bands = new QWidget(ToolsBar);
  bands->setFixedSize(600, 54);
  ToolsBar->addWidget(bands);
  addToolBar(Qt::TopToolBarArea, ToolsBar);

  ScaleBar = new QWidget(bands);
  ScaleBar->setObjectName(QStringLiteral("ScaleBar"));
  ScaleBar->setGeometry(11, 2, 150, 23);
  // The buttons are children of ScaleBar and so show and hide with it. Each is 23 wide, at 0, 23
  // and 46, which is why the scale list starts at 69.
  auto button = [this](int left, const QString& mark, const QString& hint) {
    auto* b = new QToolButton(ScaleBar);
    b->setAutoRaise(true);
    b->setIcon(glyph(mark));
    b->setToolTip(hint);
    b->setGeometry(left, 1, 23, 21);
    return b;
  };
  SpeedButton4 = button(0, QStringLiteral("1:1"), QStringLiteral("Масштаб отображения 1:1"));
  SpeedButton5 = button(23, QStringLiteral("-"), QStringLiteral("Уменьшить масштаб отображения"));
  SpeedButton6 = button(46, QStringLiteral("+"), QStringLiteral("Увеличить масштаб отображения"));
  ScaleBox = new QComboBox(ScaleBar);
  ScaleBox->setGeometry(69, 0, 70, 23);
  for (const char* s : {"10", "20", "25", "50", "100", "200", "300", "400"}) ScaleBox->addItem(QString::fromLatin1(s));
  // Counted from 0, index 4 is "100".
  ScaleBox->setCurrentIndex(4);
  connect(SpeedButton4, &QToolButton::clicked, this, [this] { SpeedButton4Click(); });
  connect(SpeedButton5, &QToolButton::clicked, this, [this] { SpeedButton5Click(); });
  connect(SpeedButton6, &QToolButton::clicked, this, [this] { SpeedButton6Click(); });
  // activated comes from a user's choice only, not from setCurrentIndex, so the step buttons have
  // to call ScaleBoxSelect themselves and a choice is not applied twice.
  connect(ScaleBox, &QComboBox::activated, this, [this](int) { ScaleBoxSelect(); });

  MapNavigateX = new TMapNavigate(bands);
  MapNavigateX->set_Typ(1);
  MapNavigateX->setGeometry(174, 28, 205, 24);
  MapNavigateY = new TMapNavigate(bands);
  MapNavigateY->set_Typ(2);
  MapNavigateY->setGeometry(392, 28, 205, 24);
  MapNavigateX->OnNavigateChange = [this](TMapNavigate*) { MapNavigateXNavigateChange(); };
  // Both panels share one handler, since a map position needs both coordinates whichever panel was
  // edited.
  MapNavigateY->OnNavigateChange = [this](TMapNavigate*) { MapNavigateXNavigateChange(); };
  for (QWidget* w : {static_cast<QWidget*>(ScaleBar), static_cast<QWidget*>(MapNavigateX),
                     static_cast<QWidget*>(MapNavigateY)})
    w->installEventFilter(this);
}

// The tool bar sizes itself to its bands: with all three hidden it takes no room.
void TMainWin::UpdateToolsBar() {
  // isHidden reads each widget's own state. isVisible would be false for all three while the tool
  // bar is hidden, and the bar could then not come back.
  const bool any = !ScaleBar->isHidden() || !MapNavigateX->isHidden() || !MapNavigateY->isHidden();
  ToolsBar->setVisible(any);
}

bool TMainWin::eventFilter(QObject* watched, QEvent* event) {
  // These two events arrive even while the parent is hidden, when plain show events would not, so
  // showing a band can bring back a hidden tool bar.
  if (event->type() == QEvent::ShowToParent || event->type() == QEvent::HideToParent) UpdateToolsBar();
  return QMainWindow::eventFilter(watched, event);
}

void TMainWin::FormCreate() {
  MapNavigateX->hide();
  MapNavigateY->hide();
  ScaleBar->hide();
  UpdateToolsBar();
  scriptHost_ = std::make_unique<viewer::TScriptHost>(this);
  scriptHost_->ConnectMapEvents(MapX.Dispatch());
  // The server is already listening, so the store is created before it is published to others.
  FBlobs.Create();
  velmora::SetViewerBlobStore(&FBlobs);
  mouseHook_ = std::make_unique<MouseHook>(*this);
}

void TMainWin::FormDestroy() {
  // The hook asks the map control for its widget on each right-button release, so it goes before
  // the control is released below.
  mouseHook_.reset();
  // The script host owns the engine, the timers and the viewer's script data.
  scriptHost_.reset();
  // No request is served from a freed store: the server stops first.
  IMGSrv.Stop();
  blobServerRunning_ = false;
  // The store is withdrawn before it is destroyed, and only when the published one is still this
  // window's.
  if (velmora::ViewerBlobStore() == &FBlobs) velmora::SetViewerBlobStore(nullptr);
  FBlobs.Destroy();
  // Releasing the control frees its document and its editor windows.
  MapX.Release();
}

void TMainWin::showEvent(QShowEvent* event) {
  QMainWindow::showEvent(event);
  // Qt shows the window again after a restore; the first-show work runs once.
  if (shown_) return;
  shown_ = true;
  FormShow();
}

void TMainWin::FormShow() {
  if (firstParam_.empty()) return;
  QFileInfo f(QString::fromStdString(firstParam_));
  // A parameter that names no existing regular file, such as a switch or a folder, is passed over
  // without a message.
  if (f.exists() && f.isFile()) OpenDocument(firstParam_);
}

void TMainWin::N2Click() {
  // Calling an empty std::function throws, so an unset dialog makes the menu item do nothing.
  if (!OpenDialog1) return;
  const std::string path = OpenDialog1();
  if (!path.empty()) OpenDocument(path);
}

void TMainWin::OpenDocument(const std::string& path) {
  // The control gets the file first, then the script host reads its part from the same path. The
  // scripts start last, when the view is painted and the panels are filled, so they meet a
  // finished document.
  MapX.SetFileName(path);
  scriptHost_->LoadFromDocumentFile(path);
  MapX.Paint();
  // The panels show the new view's corner at once, not only after a pan.
  if (com::ComPtr<com::IDispatch> page = CurrentPage()) MapXMapMove(page.get());
  // Kept for closeEvent, which starts the scripts again only if a document has been opened.
  openedPath_ = path;
  StartScripts(false);
}

void TMainWin::StartScripts(bool debugMode) { scriptHost_->StartScripts(debugMode); }

// True only when both panels are shown; the setter switches them together.
bool TMainWin::NavigatorVisible() { return !MapNavigateX->isHidden() && !MapNavigateY->isHidden(); }

void TMainWin::SetNavigatorVisible(bool visible) {
  MapNavigateX->setVisible(visible);
  MapNavigateY->setVisible(visible);
}

bool TMainWin::ScaleBarVisible() { return !ScaleBar->isHidden(); }

void TMainWin::SetScaleBarVisible(bool visible) { ScaleBar->setVisible(visible); }

void TMainWin::InstallMenuBar(QMenuBar* bar) {
  // Installing the bar already in place would only hide and show it again, and null would remove
  // the menu, so both are ignored.
  if (!bar || menuWidget() == bar) return;
  // The File menu stays with the window, out of sight, instead of being
  // deleted with the layout's old menu bar.
  if (menuWidget() == fileMenuBar_) {
    layout()->setMenuBar(nullptr);
    fileMenuBar_->hide();
  }
  // The window takes ownership of the new bar and deletes the one it replaces. A bar from an
  // earlier call goes here, while the File menu bar was detached above.
  setMenuBar(bar);
  bar->show();
}

void TMainWin::ShowAboutBox() {
  if (InfoBox) InfoBox->ShowAboutBox();
}

int TMainWin::PageCount() const {
  com::ComPtr<com::IDispatch> pages = velmora::GetDispatch(MapX.Document().get(), u"Pages");
  // The count starts at 0, so when it cannot be read the scale handlers see no pages and return.
  int32_t n = 0;
  velmora::GetInt(pages.get(), u"Count", n);
  return n;
}

com::ComPtr<com::IDispatch> TMainWin::CurrentPage() const {
  com::ComPtr<com::IDispatch> pages = velmora::GetDispatch(MapX.Document().get(), u"Pages");
  // Goes from the document to its Pages, reads the current index, then asks for that page. The -1
  // means no page, and a failure at any step gives an empty pointer, which the callers test.
  int32_t index = -1;
  if (!pages || !velmora::GetInt(pages.get(), u"CurrentPage", index) || index < 0) return {};
  Variant v;
  if (com::FAILED(com::invokeByName(pages.get(), u"Page", com::DISPATCH_PROPERTYGET, {Variant::i4(index)}, &v)))
    return {};
  return com::ComPtr<com::IDispatch>(v.dispatchVal());
}

// Turns the view's corner into angles for the panels: GetViewCoord fills x and y, and AngleCoords
// fills three latitude parts followed by three longitude parts. That order is the reverse of the
// panels, as MapNavigateX takes the longitude.
void TMainWin::MapXMapMove(com::IDispatch* page) {
  if (!page) return;
  Variant x, y, result;
  com::invokeByName(page, u"GetViewCoord", com::DISPATCH_METHOD, {Variant::byRef(&x), Variant::byRef(&y)}, &result);
  Variant latD, latM, latS, lonD, lonM, lonS;
  com::invokeByName(page, u"AngleCoords", com::DISPATCH_METHOD,
                    {Variant::i4(intOf(x)), Variant::i4(intOf(y)), Variant::byRef(&latD), Variant::byRef(&latM),
                     Variant::byRef(&latS), Variant::byRef(&lonD), Variant::byRef(&lonM), Variant::byRef(&lonS)},
                    &result);
  MapNavigateX->SetCoord(intOf(lonD), intOf(lonM), intOf(lonS));
  MapNavigateY->SetCoord(intOf(latD), intOf(latM), intOf(latS));
}

// The reverse of MapXMapMove: both panels are read, LinearCoords turns the angles into x and y,
// with latitude first again, and the view moves there. Without a current page nothing changes.
void TMainWin::MapNavigateXNavigateChange() {
  int lonD = 0, lonM = 0, lonS = 0, latD = 0, latM = 0, latS = 0;
  MapNavigateX->GetCoord(lonD, lonM, lonS);
  MapNavigateY->GetCoord(latD, latM, latS);
  com::ComPtr<com::IDispatch> page = CurrentPage();
  if (!page) return;
  Variant x, y, result;
  com::invokeByName(page.get(), u"LinearCoords", com::DISPATCH_METHOD,
                    {Variant::i4(latD), Variant::i4(latM), Variant::i4(latS), Variant::i4(lonD), Variant::i4(lonM),
                     Variant::i4(lonS), Variant::byRef(&x), Variant::byRef(&y)},
                    &result);
  com::invokeByName(page.get(), u"SetViewCoord", com::DISPATCH_METHOD, {Variant::i4(intOf(x)), Variant::i4(intOf(y))});
  MapX.Paint();
}

void TMainWin::ScaleBoxSelect() {
  if (PageCount() < 1) return;
  com::ComPtr<com::IDispatch> page = CurrentPage();
  if (!page) return;
  // The scale comes from the item's text, not its index, so entry 3 sets 50. New entries in the
  // list need no change here.
  com::invokeByName(page.get(), u"Scale", com::DISPATCH_PROPERTYPUT, {Variant::i4(scaleOfText(ScaleBox->currentText()))});
  MapX.Paint();
}

void TMainWin::SpeedButton6Click() {
  if (PageCount() < 1) return;
  // With eight entries the last step goes from index 6 (300) to 7 (400); at 7 a click does
  // nothing.
  const int i = ScaleBox->currentIndex();
  // No item selected: nothing to step from.
  if (i < 0 || i >= ScaleBox->count() - 1) return;
  ScaleBox->setCurrentIndex(i + 1);
  ScaleBoxSelect();
}

void TMainWin::SpeedButton5Click() {
  if (PageCount() < 1) return;
  const int i = ScaleBox->currentIndex();
  // Covers both the smallest scale at index 0 and the -1 of an empty selection.
  if (i <= 0) return;
  ScaleBox->setCurrentIndex(i - 1);
  ScaleBoxSelect();
}

void TMainWin::SpeedButton4Click() {
  if (PageCount() < 1) return;
  // Found by its text, so the button keeps working if entries are added before "100".
  ScaleBox->setCurrentIndex(ScaleBox->findText(QStringLiteral("100")));
  ScaleBoxSelect();
}

// The caller passes canClose as true, and it is changed only on a refusal. While debugging objects
// are live, the user is told, the objects are notified and the window is minimised instead of
// closed. Otherwise the scripts stop and their form windows close.
void TMainWin::FormCloseQuery(bool& canClose) {
  const bool live = viewer::DebugObjectsLive();
  // The about box runs its own modal loop; closing it lets that call return before the window
  // goes.
  if (InfoBox && InfoBox->isVisible()) InfoBox->close();
  if (live) {
    ui::MessageBox({debugModeText(), text::Utf8ToCp1251("Режим отладки"), ui::BoxIcon::Information,
                    ui::BoxButtons::Ok, ui::BoxAnswer::Ok});
    viewer::RaiseOnCloseOnDebugObjects();
    canClose = false;
    showMinimized();
    return;
  }
  // Deferred by the host while a script call is on the stack.
  scriptHost_->StopScripts();
  scriptHost_->CloseFormWindows();
}

void TMainWin::closeEvent(QCloseEvent* event) {
  bool canClose = true;
  // The close query comes first and CloseWarning, when set, has the last word. An unset
  // CloseWarning counts as consent.
  FormCloseQuery(canClose);
  if (!canClose) {
    event->ignore();
    return;
  }
  if (CloseWarning && !CloseWarning()) {
    // The close query has already stopped the scripts: the open document's
    // scripts start again, so the viewer goes on as it was.
    event->ignore();
    if (!openedPath_.empty()) StartScripts(false);
    return;
  }
  // Nothing is freed here; the parts are torn down by FormDestroy when the window is destroyed.
  event->accept();
}
