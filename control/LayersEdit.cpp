/*
 * Shows a page's layers and communication levels as two lists and turns clicks, keys and menu
 * commands into changes of the model. set_MapPage is the one place that fills the lists; the
 * commands change the model first and then call it, while a visibility toggle only repaints,
 * because rows read that flag as they are painted. Page and level list are kept as live handles
 * and resolved at each use, so a deleted one comes back null. Commands that open a dialog resolve
 * their handles again before they write, then refresh and, for some, raise an event.
 */
#include "control/LayersEdit.h"

#include <algorithm>

#include <QAction>
#include <QImage>
#include <QKeyEvent>
#include <QListWidget>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QStyledItemDelegate>
#include <QTabWidget>
#include <QVBoxLayout>

#include "model/comms/CommLevels.h"
#include "model/comms/Comms.h"
#include "model/objects/MapObjects.h"
#include "model/pages/Page.h"
#include "platform/gdi/Raster.h"
#include "platform/live/LiveHandle.h"
#include "platform/text/Numbers.h"
#include "platform/ui/Dialogs.h"

namespace {

constexpr int kNameRole = Qt::UserRole;  // the row's engine text
// COLORREF keeps red in the low byte, so 0x0000FF is pure red, not blue.
constexpr gdi::COLORREF kEyeColor = 0x0000FF;

gdi::COLORREF ToColorRef(const QColor& c) { return gdi::RGB(c.red(), c.green(), c.blue()); }

// A value that the element may still lack is added rather than lost.
void SetAttr(TObjectParam& values, int32_t id, const std::string& text) {
  if (values.HasValue(id)) {
    values.SetValue(id, text);
  } else {
    values.Add(id, text);
  }
}

// Paints a row through the gdi layer into an image of its own. Visibility is asked for at each
// paint and not stored in the item, so after a toggle a repaint is enough.
class RowDelegate final : public QStyledItemDelegate {
 public:
  RowDelegate(QObject* parent, std::function<bool(int)> visible)
      : QStyledItemDelegate(parent), visible_(std::move(visible)) {}

  void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    const QRect r = option.rect;
    // An empty rectangle would give a null image with nothing to draw on.
    if (r.isEmpty()) return;
    const bool selected = option.state & QStyle::State_Selected;
    const QPalette& pal = option.palette;
    // The row is drawn from (0, 0) in the image and placed at its spot in the list afterwards. The
    // inner braces end the DC before the image is read.
    QImage row(r.width(), r.height(), QImage::Format_RGB32);
    {
      gdi::DC dc = gdi::CreateRasterDC(row);
      DrawEditorRow(dc, gdi::RECT{0, 0, r.width(), r.height()}, index.data(kNameRole).toByteArray().toStdString(),
                    visible_(index.row()), ToColorRef(selected ? pal.highlight().color() : pal.button().color()),
                    ToColorRef(selected ? pal.highlightedText().color() : pal.buttonText().color()));
    }
    painter->drawImage(r.topLeft(), row);
  }

  QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex&) const override {
    return QSize(option.rect.width(), TMapLayersEdit::kRowHeight);
  }

 private:
  std::function<bool(int)> visible_;
};

// A list that reports a row chosen by the keyboard or by a right click the way
// a left click is reported: both choose the current layer or level too.
class TEditorList final : public QListWidget {
 public:
  TEditorList(QWidget* parent, std::function<void()> chosen) : QListWidget(parent), chosen_(std::move(chosen)) {}

 protected:
  void keyPressEvent(QKeyEvent* event) override {
    // Comparing the row before and after reports only keys that moved it: Up on the first row
    // changes nothing and calls nothing.
    const int before = currentRow();
    QListWidget::keyPressEvent(event);
    if (currentRow() != before && chosen_) chosen_();
  }
  void mousePressEvent(QMouseEvent* event) override {
    // The base class goes first, so the row under the cursor is already selected when the callback
    // reads the selection.
    QListWidget::mousePressEvent(event);
    if (event->button() == Qt::RightButton && chosen_) chosen_();
  }

 private:
  std::function<void()> chosen_;
};

// Giving the list to the item appends it and makes the list its owner. The name is stored twice:
// as screen text for Qt, and as the raw bytes that RowDelegate hands to TextOutA.
QListWidgetItem* MakeRow(QListWidget* list, const std::string& name) {
  auto* item = new QListWidgetItem(ScreenText(name), list);
  item->setData(kNameRole, QByteArray::fromStdString(name));
  item->setSizeHint(QSize(0, TMapLayersEdit::kRowHeight));
  return item;
}

}  // namespace

void DrawEditorRow(gdi::DC& dc, const gdi::RECT& row, const std::string& text, bool visible, gdi::COLORREF fill,
                   gdi::COLORREF textColor) {
  gdi::SavedDC saved(dc);
  const gdi::Brush brush = gdi::Brush::Solid(fill);
  dc.SelectObject(brush);
  dc.FillRect(row, brush);
  dc.SetBkMode(gdi::OPAQUE);
  dc.SetBkColor(fill);
  dc.SetTextColor(textColor);
  dc.TextOutA(row.left + 40, row.top + 2, text);
  if (!visible) return;
  dc.SelectObject(gdi::Pen::Solid(1, kEyeColor));
  // For a row from 0 to 20 the frame runs from (3, 3) to (18, 17), with the chevron's tip and the
  // ellipse's middle at height 10. Only the frame follows the row's bottom; the other marks are
  // fixed from the top, so another kRowHeight would leave them off centre.
  dc.Rectangle(row.left + 3, row.top + 3, row.left + 18, row.bottom - 3);
  const gdi::POINT chevron[3] = {{row.left + 15, row.top + 5}, {row.left + 5, row.top + 10}, {row.left + 15, row.top + 15}};
  dc.Polyline(chevron, 3);
  dc.Ellipse(row.left + 11, row.top + 7, row.left + 15, row.top + 13);
}

// The menu style has to exist before Build, since MakeMenu hands it to both menus.
TMapLayersEdit::TMapLayersEdit(QWidget* owner)
    : form_(owner, TFormPlacement::Child, "Слои"), menuStyle_(std::make_unique<TOwnerDrawMenuStyle>()) {
  Build();
  set_ReadOnly(false);
}

TMapLayersEdit::~TMapLayersEdit() {
  // Off the model's hook first, so nothing refreshes a half-destroyed editor.
  if (LayersEditor() == this) SetLayersEditor(nullptr);
}

void TMapLayersEdit::Build() {
  QWidget* form = form_.get();
  form->setGeometry(10, 50, 200, 300);
  auto* layout = new QVBoxLayout(form);
  layout->setContentsMargins(0, 0, 0, 0);
  tabs_ = new QTabWidget(form);
  layout->addWidget(tabs_);
  // Adding the first tab below already emits currentChanged. OnEditChange is still empty then, so
  // nothing is raised during construction.
  QObject::connect(tabs_, &QTabWidget::currentChanged, form, [this](int) { Raise(OnEditChange, tabs_.data()); });

  auto* layerTab = new QWidget;
  layerList_ = MakeList(layerTab, false);
  tabs_->addTab(layerTab, QString::fromUtf8("Слои"));
  // The order of the entries matters: DeleteLayer, LayerUp and LayerDown pick their action by
  // index (1, 3 and 4) to pass as the event's sender. An entry inserted between them shifts those
  // numbers.
  layerMenu_ = MakeMenu(layerList_, {{"Новый слой", &TMapLayersEdit::NewLayer},
                                     {"Удалить слой", &TMapLayersEdit::DeleteLayer},
                                     {"Свойства", &TMapLayersEdit::LayerProperties},
                                     {"Вверх", &TMapLayersEdit::LayerUp},
                                     {"Вниз", &TMapLayersEdit::LayerDown}});
  QObject::connect(layerList_, &QListWidget::clicked, form, [this] { LayerClick(); });
  QObject::connect(layerList_, &QListWidget::doubleClicked, form, [this] { LayerDoubleClick(); });

  auto* levelTab = new QWidget;
  levelList_ = MakeList(levelTab, true);
  tabs_->addTab(levelTab, QString::fromUtf8("Коммуникации"));
  // DeleteLevel likewise takes its sender from index 1 of this menu.
  levelMenu_ = MakeMenu(levelList_, {{"Новый уровень", &TMapLayersEdit::NewLevel},
                                     {"Удалить уровень", &TMapLayersEdit::DeleteLevel},
                                     {"Свойства", &TMapLayersEdit::LevelProperties}});
  QObject::connect(levelList_, &QListWidget::clicked, form, [this] { LevelClick(); });
  QObject::connect(levelList_, &QListWidget::doubleClicked, form, [this] { LevelDoubleClick(); });
}

// Builds either list; `levels` is captured by the callbacks and decides whether they work on the
// level list or the layers.
QListWidget* TMapLayersEdit::MakeList(QWidget* tab, bool levels) {
  auto* layout = new QVBoxLayout(tab);
  layout->setContentsMargins(0, 0, 0, 0);
  auto* list = new TEditorList(tab, [this, levels] { levels ? LevelClick() : LayerClick(); });
  layout->addWidget(list);
  QPalette pal = list->palette();
  // RowDelegate fills unselected rows with the button colour, so the space below the last row gets
  // the same one.
  pal.setColor(QPalette::Base, pal.color(QPalette::Button));
  list->setPalette(pal);
  list->setUniformItemSizes(true);
  list->setItemDelegate(new RowDelegate(list, [this, levels](int row) { return RowVisible(levels, row); }));
  list->setContextMenuPolicy(Qt::CustomContextMenu);
  QObject::connect(list, &QWidget::customContextMenuRequested, list,
                   [this, list](const QPoint& at) { ShowPopup(list, at); });
  return list;
}

QMenu* TMapLayersEdit::MakeMenu(QListWidget* list,
                                std::initializer_list<std::pair<const char*, void (TMapLayersEdit::*)()>> items) {
  auto* menu = new QMenu(list);
  menu->setStyle(menuStyle_.get());
  // The capture `command = command` makes a real variable of the structured binding, which lambdas
  // could not capture by name before C++20.
  for (const auto& [caption, command] : items) {
    QAction* action = menu->addAction(QString::fromUtf8(caption));
    QObject::connect(action, &QAction::triggered, menu, [this, command = command] { (this->*command)(); });
  }
  return menu;
}

// Read-only mode acts here alone, by withholding the menu. Clicks still choose a row, double
// clicks still toggle visibility, and the public commands run when called directly.
QMenu* TMapLayersEdit::PopupOf(const QListWidget* list) const {
  if (readOnly_ || !list) return nullptr;
  if (list == layerList_) return layerMenu_;
  if (list == levelList_) return levelMenu_;
  return nullptr;
}

void TMapLayersEdit::ShowPopup(QListWidget* list, const QPoint& at) {
  // The requested position of a scroll area is in viewport coordinates, so the viewport maps it
  // and not the list.
  if (QMenu* menu = PopupOf(list)) menu->popup(list->viewport()->mapToGlobal(at));
}

void TMapLayersEdit::set_Visible(bool visible) {
  if (form_) form_->setVisible(visible);
}

bool TMapLayersEdit::get_Visible() const { return form_ && form_->isVisible(); }

void TMapLayersEdit::SetPosition(int left, int top) {
  if (form_) form_->move(left, top);
}

void TMapLayersEdit::set_ReadOnly(bool readOnly) { readOnly_ = readOnly; }

TMapPage* TMapLayersEdit::MapPage() const { return live::resolve<TMapPage>(page_); }

TMapCommLevels* TMapLayersEdit::Levels() const { return live::resolve<TMapCommLevels>(levels_); }

// The index counts only for the level list it was set on. With index 2 set on one list, showing
// another page gives -1, and going back to the first gives 2 again unless it was set anew in
// between.
int TMapLayersEdit::CurrentLevel() const {
  const TMapCommLevels* levels = Levels();
  return levels && currentLevelOf_ == levels->Handle() ? currentLevel_ : -1;
}

void TMapLayersEdit::SetCurrentLevel(int index) {
  const TMapCommLevels* levels = Levels();
  currentLevelOf_ = levels ? levels->Handle() : 0;
  currentLevel_ = index;
}

void TMapLayersEdit::set_MapPage(TMapPage* page) {
  if (!layerList_ || !levelList_) return;
  page_ = page ? page->Handle() : 0;
  // Cleared first, so a null page or one without levels leaves no handle to the previous page's
  // list.
  levels_ = 0;
  layerList_->clear();
  levelList_->clear();
  if (page) {
    for (int i = 0; i < page->GetLayerCount(); ++i) MakeRow(layerList_, page->GetLayer(i)->LayerValues().GetValue(1));
    // Filling comes first, since a row can be made current only once it exists. Setting it from
    // code runs no click handler, so a refresh raises no OnEditChange.
    layerList_->setCurrentRow(page->CurrentLayer);
    if (TMapCommLevels* levels = page->CommLevels()) {
      // Must be stored before CurrentLevel() is called below, which resolves this handle and would
      // otherwise return -1.
      levels_ = levels->Handle();
      for (int i = 0; i < levels->GetCount(); ++i) MakeRow(levelList_, levels->GetItem(i)->LevelValues().GetValue(1));
      levelList_->setCurrentRow(CurrentLevel());
    }
  }
  Repaint();
}

void TMapLayersEdit::Repaint() {
  // An item view paints on its viewport, so that is the widget to update.
  if (layerList_) layerList_->viewport()->update();
  if (levelList_) levelList_->viewport()->update();
}

// Reads the model and not the item; a row that finds no page, list or element counts as hidden.
bool TMapLayersEdit::RowVisible(bool levels, int row) const {
  if (levels) {
    const TMapCommLevels* list = Levels();
    const TMapComms* level = list ? list->GetItem(row) : nullptr;
    return level && level->Visible;
  }
  const TMapPage* page = MapPage();
  const TMapObjects* layer = page ? page->GetLayer(row) : nullptr;
  return layer && layer->Visible;
}

// The current item may be unselected, for example after a Ctrl click on it. That counts as no row,
// -1, so the commands don't act on a row that isn't highlighted.
int TMapLayersEdit::SelectedLayerRow() const {
  return layerList_ && layerList_->currentItem() && layerList_->currentItem()->isSelected() ? layerList_->currentRow()
                                                                                           : -1;
}

int TMapLayersEdit::SelectedLevelRow() const {
  return levelList_ && levelList_->currentItem() && levelList_->currentItem()->isSelected() ? levelList_->currentRow()
                                                                                           : -1;
}

void TMapLayersEdit::Raise(const TNotifyEvent& event, void* sender) {
  if (event) event(sender);
}

void TMapLayersEdit::LayerClick() {
  // With nothing selected this stores -1 as the page's current layer.
  if (TMapPage* page = MapPage()) page->CurrentLayer = SelectedLayerRow();
  Raise(OnEditChange, tabs_.data());
}

void TMapLayersEdit::LayerDoubleClick() {
  TMapPage* page = MapPage();
  TMapObjects* layer = page ? page->GetLayer(SelectedLayerRow()) : nullptr;
  // Without a page or a selected layer nothing changes and no event is raised.
  if (!layer) return;
  layer->Visible = layer->Visible ? 0 : 1;
  Repaint();
  Raise(OnMapVisibleChange, layerList_.data());
}

void TMapLayersEdit::LevelClick() {
  // The current level is kept in this editor, bound to the list shown, whereas the current layer
  // is written to the page.
  if (Levels()) SetCurrentLevel(SelectedLevelRow());
  Raise(OnEditChange, tabs_.data());
}

void TMapLayersEdit::LevelDoubleClick() {
  TMapCommLevels* levels = Levels();
  TMapComms* level = levels ? levels->GetItem(SelectedLevelRow()) : nullptr;
  if (!level) return;
  level->Visible = level->Visible ? 0 : 1;
  Repaint();
  Raise(OnCommsVisibleChange, levelList_.data());
}

// The parameter dialog runs a loop of its own: the page, the layer and this
// editor are looked up again afterwards, as any of them may be gone.
void TMapLayersEdit::NewLayer() {
  TMapPage* page = MapPage();
  if (!page) return;
  std::string id = "ID_NEW_LAYER";
  std::string name = "Layer" + text::IntToStr(page->GetLayerCount() + 1);
  // A local copy, because page_ may name another page by the time the dialog closes; the layer
  // still goes to the page the command began with.
  const uint32_t pageHandle = page_;
  QPointer<QWidget> alive(form_.get());
  ui::ParamDialog(Cp1251("Параметры нового слоя"), id, name);
  page = live::resolve<TMapPage>(pageHandle);
  // `alive` is tested before any member is touched, since this editor may have gone with its
  // window; the lines between the dialog and here use locals only.
  if (!alive || !page) return;
  // The new layer goes right after the selected one, or to 0 when none is selected (-1 + 1). The
  // limit covers layers lost during the dialog: row 2 with one layer left gives min(3, 1) = 1, the
  // end.
  const int index = std::min(SelectedLayerRow() + 1, page->GetLayerCount());
  page->InsertLayer(index);
  TObjectParam& values = page->GetLayer(index)->LayerValues();
  // In layers and levels alike, value 0 holds the identifier and value 1 the name shown in the
  // list.
  SetAttr(values, 0, id);
  SetAttr(values, 1, name);
  // Set before the refresh, which selects the row from CurrentLayer.
  page->CurrentLayer = index;
  set_MapPage(page);
}

void TMapLayersEdit::DeleteLayer() {
  TMapPage* page = MapPage();
  if (!page || !layerList_) return;
  const uint32_t pageHandle = page_;
  QPointer<QWidget> alive(form_.get());
  // A page keeps at least one layer. The question serves as a notice here and its answer isn't
  // used.
  if (layerList_->count() < 2) {
    ui::Question(Cp1251("Удаление слоя"), Cp1251("Невозможно удалить единственный слой!"), "OK",
                 Cp1251("Отмена"), ui::QuestionIcon::Warning);
    return;
  }
  const int row = SelectedLayerRow();
  TMapObjects* layer = page->GetLayer(row);
  if (!layer) return;
  const uint32_t layerHandle = layer->Handle();
  if (layer->GetCount() > 0 &&
      !ui::Question(Cp1251("Удаление слоя"), Cp1251("Удаляется слой, содержащий объекты! Продолжить?"), Cp1251("Да"),
                    Cp1251("Нет"), ui::QuestionIcon::Question))
    return;
  page = live::resolve<TMapPage>(pageHandle);
  layer = live::resolve<TMapObjects>(layerHandle);
  if (!alive || !page || !layer) return;
  // The index is looked up again, as the row read before the question may no longer be this
  // layer's.
  page->DeleteLayer(page->IndexOfLayer(layer));
  page->CurrentLayer = 0;
  set_MapPage(page);
  Raise(OnMapVisibleChange, layerMenu_ ? layerMenu_->actions().value(1) : nullptr);
}

void TMapLayersEdit::LayerProperties() {
  TMapPage* page = MapPage();
  TMapObjects* layer = page ? page->GetLayer(SelectedLayerRow()) : nullptr;
  if (!layer) return;
  const uint32_t layerHandle = layer->Handle();
  std::string id = layer->LayerValues().GetValue(0);
  std::string name = layer->LayerValues().GetValue(1);
  QPointer<QWidget> alive(form_.get());
  ui::ParamDialog(Cp1251("Параметры нового слоя"), id, name);
  // Only the layer's handle is needed: the refresh below refills from whatever page is shown now.
  // It is needed because the rows hold copies of the name.
  layer = live::resolve<TMapObjects>(layerHandle);
  if (!alive || !layer) return;
  SetAttr(layer->LayerValues(), 0, id);
  SetAttr(layer->LayerValues(), 1, name);
  set_MapPage(MapPage());
}

void TMapLayersEdit::LayerUp() {
  TMapPage* page = MapPage();
  const int row = SelectedLayerRow();
  if (!page || row < 0) return;
  // The names cross: this command calls the model's MoveLayerDown, and LayerDown calls
  // MoveLayerUp. The index returned becomes the current layer, which the refresh then selects.
  page->CurrentLayer = page->MoveLayerDown(row);
  set_MapPage(page);
  Raise(OnMapVisibleChange, layerMenu_ ? layerMenu_->actions().value(3) : nullptr);
}

void TMapLayersEdit::LayerDown() {
  TMapPage* page = MapPage();
  const int row = SelectedLayerRow();
  if (!page || row < 0) return;
  page->CurrentLayer = page->MoveLayerUp(row);
  set_MapPage(page);
  Raise(OnMapVisibleChange, layerMenu_ ? layerMenu_->actions().value(4) : nullptr);
}

void TMapLayersEdit::NewLevel() {
  TMapCommLevels* levels = Levels();
  if (!levels) return;
  const uint32_t levelsHandle = levels_;
  std::string id = "ID_NEW_LEVEL";
  // With two levels present the suggested name is "Level3".
  std::string name = "Level" + text::IntToStr(levels->GetCount() + 1);
  QPointer<QWidget> alive(form_.get());
  ui::ParamDialog(Cp1251("Параметры нового уровня"), id, name);
  levels = live::resolve<TMapCommLevels>(levelsHandle);
  if (!alive || !levels) return;
  const int index = std::min(SelectedLevelRow() + 1, levels->GetCount());
  levels->Insert(index);
  TMapComms* level = levels->GetItem(index);
  if (!level) return;
  SetAttr(level->LevelValues(), 0, id);
  SetAttr(level->LevelValues(), 1, name);
  // Restored before SetCurrentLevel, which binds the index to the list that levels_ names; the
  // dialog may have left another one there.
  levels_ = levels->Handle();
  SetCurrentLevel(index);
  set_MapPage(MapPage());
}

void TMapLayersEdit::DeleteLevel() {
  TMapCommLevels* levels = Levels();
  // Unlike layers, the last level may be deleted; only an empty list stops here.
  if (!levels || !levelList_ || levelList_->count() == 0) return;
  TMapComms* level = levels->GetItem(SelectedLevelRow());
  if (!level) return;
  const uint32_t levelsHandle = levels_;
  const uint32_t levelHandle = level->Handle();
  QPointer<QWidget> alive(form_.get());
  if (level->GetCount() > 0 &&
      !ui::Question(Cp1251("Удаление уровня коммуникаций"), Cp1251("Удаляется уровень, содержащий объекты! Продолжить?"),
                    Cp1251("Да"), Cp1251("Нет"), ui::QuestionIcon::Question))
    return;
  levels = live::resolve<TMapCommLevels>(levelsHandle);
  level = live::resolve<TMapComms>(levelHandle);
  if (!alive || !levels || !level) return;
  levels->Delete(levels->IndexOf(level));
  // The last remaining level becomes current: three levels less one gives index 1, and deleting
  // the only one gives -1, none.
  SetCurrentLevel(levels->GetCount() - 1);
  set_MapPage(MapPage());
  Raise(OnCommsVisibleChange, levelMenu_ ? levelMenu_->actions().value(1) : nullptr);
}

void TMapLayersEdit::LevelProperties() {
  TMapCommLevels* levels = Levels();
  TMapComms* level = levels ? levels->GetItem(SelectedLevelRow()) : nullptr;
  if (!level) return;
  const uint32_t levelHandle = level->Handle();
  std::string id = level->LevelValues().GetValue(0);
  std::string name = level->LevelValues().GetValue(1);
  QPointer<QWidget> alive(form_.get());
  ui::ParamDialog(Cp1251("Параметры нового уровня"), id, name);
  level = live::resolve<TMapComms>(levelHandle);
  if (!alive || !level) return;
  SetAttr(level->LevelValues(), 0, id);
  SetAttr(level->LevelValues(), 1, name);
  // Refills the list so the row shows the new name; no event is raised, as visibility has not
  // changed.
  set_MapPage(MapPage());
}
