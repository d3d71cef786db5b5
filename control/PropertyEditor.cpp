/*
 * Shows the parameters and properties of one map object or one communication line in two tables
 * and writes the edited cells back. set_MapObject() and set_MapComm() store a live handle, clear
 * the other one and refill the tables; Enter, in a cell editor or on a table, leads to
 * WriteBack(). That reads the cells by row number, so the order of the AddProperty() calls and the
 * row numbers in WriteObject() and WriteComm() must be changed together. rows_ runs parallel to
 * the property table and holds each row's pick list.
 */
#include "control/PropertyEditor.h"

#include <QComboBox>
#include <QEvent>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QScrollBar>
#include <QStyle>
#include <QStyledItemDelegate>
#include <QTabWidget>
#include <QTableWidget>
#include <QVBoxLayout>
#include <algorithm>
#include <cstdio>

#include "model/comms/Comm.h"
#include "model/marks/Mark.h"
#include "model/marks/Marks.h"
#include "model/objects/MapObject.h"
#include "model/objects/MapObjects.h"
#include "platform/live/LiveHandle.h"
#include "platform/text/Numbers.h"
#include "platform/ui/MessageService.h"

namespace {

// The result is always ten characters, 255 giving "0x000000FF", so it fits the buffer with its
// terminator.
std::string Hex(uint32_t v) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "0x%08X", unsigned(v));
  return buf;
}

// The type must be tested before the cast, since only key events are QKeyEvent objects. Key_Enter
// is the one on the keypad.
bool IsEnter(const QEvent* event) {
  if (event->type() != QEvent::KeyPress) return false;
  const int key = static_cast<const QKeyEvent*>(event)->key();
  return key == Qt::Key_Return || key == Qt::Key_Enter;
}

// Pick-list rows edit in a combo box; Enter inside a cell editor commits the
// cell first, so the write-back sees what was typed.
class CellDelegate final : public QStyledItemDelegate {
 public:
  using PickOf = std::function<std::pair<std::vector<std::string>, bool>(int row)>;
  CellDelegate(QObject* parent, PickOf pick, std::function<void()> enter)
      : QStyledItemDelegate(parent), pick_(std::move(pick)), enter_(std::move(enter)) {}

  QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    auto [items, typeable] = pick_ ? pick_(index.row()) : std::pair<std::vector<std::string>, bool>{};
    // A row without a pick list, and the key column, get Qt's ordinary editor.
    if (items.empty() || index.column() != 1) return QStyledItemDelegate::createEditor(parent, option, index);
    auto* combo = new QComboBox(parent);
    combo->setEditable(typeable);
    for (const std::string& s : items) combo->addItem(ScreenText(s));
    return combo;
  }

  void setEditorData(QWidget* editor, const QModelIndex& index) const override {
    if (auto* combo = qobject_cast<QComboBox*>(editor)) {
      const QString text = index.data(Qt::EditRole).toString();
      const int at = combo->findText(text);
      // findText() gives -1 for a text that is not in the list, which leaves no entry chosen. The
      // edit text is set afterwards, because changing the index would overwrite it; this way a
      // typeable box still shows the cell's own value.
      combo->setCurrentIndex(at);
      if (combo->isEditable()) combo->setEditText(text);
      return;
    }
    QStyledItemDelegate::setEditorData(editor, index);
  }

  void setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const override {
    if (auto* combo = qobject_cast<QComboBox*>(editor)) {
      // The text is stored, not the index, so a typed value and a picked one reach the cell the
      // same way.
      model->setData(index, combo->currentText(), Qt::EditRole);
      return;
    }
    QStyledItemDelegate::setModelData(editor, model, index);
  }

 protected:
  // Qt would commit later, and let the key travel on to the list as well:
  // commit and close now, write back once, and keep the key.
  bool eventFilter(QObject* object, QEvent* event) override {
    auto* editor = qobject_cast<QWidget*>(object);
    if (!editor || !IsEnter(event)) return QStyledItemDelegate::eventFilter(object, event);
    // The order counts: enter_ reads the table's cells, so the editor's text has to be committed
    // to the model before it is called.
    emit commitData(editor);
    emit closeEditor(editor, QAbstractItemDelegate::NoHint);
    if (enter_) enter_();
    return true;
  }

 private:
  PickOf pick_;
  std::function<void()> enter_;
};

}  // namespace

TMapObjEdit::TMapObjEdit(QWidget* parent) : form_(parent, TFormPlacement::Child, "Редактор свойств") {
  QWidget* form = form_.get();
  form->setGeometry(10, 50, 200, 300);
  // The hook only watches: returning false lets the form handle its show and hide events as usual.
  new TEventHook(form, [this](QObject*, QEvent* e) {
    if ((e->type() == QEvent::Show || e->type() == QEvent::Hide) && OnVisibleChange) OnVisibleChange(nullptr);
    return false;
  });
  auto* layout = new QVBoxLayout(form);
  layout->setContentsMargins(0, 0, 0, 0);
  tabs_ = new QTabWidget(form);
  layout->addWidget(tabs_);
  auto* paramTab = new QWidget;
  params_ = MakeList(paramTab, "Параметр", false);
  tabs_->addTab(paramTab, QString::fromUtf8("Параметры"));
  auto* propTab = new QWidget;
  props_ = MakeList(propTab, "Свойство", true);
  tabs_->addTab(propTab, QString::fromUtf8("Свойства"));
}

TMapObjEdit::~TMapObjEdit() = default;

// The properties flag decides whether the delegate asks for pick lists; the parameter table gets
// an empty list for each row and so plain editors.
QTableWidget* TMapObjEdit::MakeList(QWidget* tab, const char* keyTitle, bool properties) {
  auto* layout = new QVBoxLayout(tab);
  layout->setContentsMargins(0, 0, 0, 0);
  auto* list = new QTableWidget(0, 2, tab);
  layout->addWidget(list);
  list->setHorizontalHeaderLabels({QString::fromUtf8(keyTitle), QString::fromUtf8("Значение")});
  list->horizontalHeader()->setDefaultSectionSize(100);
  // Keys and values show whole on one line: the key column takes the width
  // of its longest key, the value column the rest (see FitColumns).
  list->setWordWrap(false);
  list->horizontalHeader()->setSectionResizeMode(0, QHeaderView::ResizeToContents);
  list->horizontalHeader()->setStretchLastSection(true);
  list->verticalHeader()->hide();
  // A view does not own its delegate, so the list is also passed as the parent that deletes it.
  list->setItemDelegate(new CellDelegate(
      list,
      [this, properties](int row) {
        return properties ? std::make_pair(PickList(row), PickListTypeable(row))
                          : std::make_pair(std::vector<std::string>{}, true);
      },
      [this] {
        if (!ReadOnly) WriteBack();
      }));
  // This takes Enter pressed on the list itself; a key pressed inside an open cell editor is
  // handled by the delegate.
  new TEventHook(list, [this, list](QObject*, QEvent* e) {
    if (!IsEnter(e) || ReadOnly) return false;
    // A handler of the change may take the editor down: then the key stops here.
    QPointer<QTableWidget> alive(list);
    WriteBack();
    return alive.isNull();
  });
  return list;
}

void TMapObjEdit::Show() {
  if (!form_) return;
  form_->show();
  form_->raise();
}

void TMapObjEdit::Hide() {
  if (form_) form_->hide();
}

bool TMapObjEdit::get_Visible() const { return form_ && form_->isVisible(); }

void TMapObjEdit::set_Visible(bool visible) { visible ? Show() : Hide(); }

void TMapObjEdit::SetBounds(int left, int top, int width, int height) {
  if (form_) form_->setGeometry(left, top, width, height);
}

// The setters zero one handle when they set the other, so at most one of these two gives a target.
// Both resolve at each call, as the target may have been deleted meanwhile.
TMapObject* TMapObjEdit::MapObject() const { return live::resolve<TMapObject>(object_); }
TMapComm* TMapObjEdit::MapComm() const { return live::resolve<TMapComm>(comm_); }

std::vector<std::string> TMapObjEdit::PickList(int row) const {
  return row >= 0 && row < int(rows_.size()) ? rows_[size_t(row)].pick : std::vector<std::string>{};
}

// A row outside rows_ counts as typeable, and PickList() gives it no entries.
bool TMapObjEdit::PickListTypeable(int row) const {
  return row >= 0 && row < int(rows_.size()) ? rows_[size_t(row)].typeable : true;
}

// rows_ must be emptied along with the tables; left behind, it would offer the previous target's
// pick lists for the new rows.
void TMapObjEdit::Clear() {
  rows_.clear();
  if (params_) params_->setRowCount(0);
  if (props_) props_->setRowCount(0);
}

// A null list or a missing item reads as an empty string.
std::string TMapObjEdit::Cell(QTableWidget* list, int row) const {
  const QTableWidgetItem* item = list ? list->item(row, 1) : nullptr;
  return item ? EngineText(item->text()) : std::string();
}

void TMapObjEdit::SetCell(QTableWidget* list, int row, const std::string& text) {
  if (!list || row < 0 || row >= list->rowCount()) return;
  if (QTableWidgetItem* item = list->item(row, 1)) {
    item->setText(ScreenText(text));
  } else {
    list->setItem(row, 1, new QTableWidgetItem(ScreenText(text)));
  }
}

namespace {

// The key item loses its editable flag, so only the value column can be changed.
void AppendRow(QTableWidget* list, const QString& key, const QString& value) {
  const int row = list->rowCount();
  list->insertRow(row);
  auto* keyItem = new QTableWidgetItem(key);
  keyItem->setFlags(keyItem->flags() & ~Qt::ItemIsEditable);
  list->setItem(row, 0, keyItem);
  list->setItem(row, 1, new QTableWidgetItem(value));
}

// Names (attribute 1) of a library's objects, in library order.
std::vector<std::string> ObjectNames(const TMapObjects* library) {
  std::vector<std::string> names;
  if (!library) return names;
  for (int i = 0; i < library->GetCount(); ++i) names.push_back(library->GetItem(i)->Values().GetValue(1));
  return names;
}

// An index outside the list, such as -1 for no mark, shows as an empty cell. PickPosition() turns
// that back into -1 unless an entry has an empty name.
std::string NameAt(const std::vector<std::string>& names, int32_t index) {
  return index >= 0 && index < int32_t(names.size()) ? names[size_t(index)] : std::string();
}

}  // namespace

// Rows follow the index order of the values; WriteParams() pairs row i with the i-th value again.
void TMapObjEdit::FillParams(const TObjectParam& values) {
  if (!params_) return;
  for (int i = 0; i < values.GetCount(); ++i) {
    const int32_t id = values.GetId(i);
    AppendRow(params_, ScreenText(values.GetName(id)), ScreenText(values.GetValue(id)));
  }
}

void TMapObjEdit::AddProperty(const char* keyUtf8, const std::string& value, Row row) {
  if (!props_) return;
  AppendRow(props_, QString::fromUtf8(keyUtf8), ScreenText(value));
  // Pushed for plain rows as well, with an empty Row, to keep rows_ in step with the table.
  rows_.push_back(std::move(row));
}

// Rows 0 to 3 are common to all kinds. From row 4 on the meaning depends on the kind: fixed size
// and then the mark for a reference, fixed size alone for marks, and fill, symbol colour and line
// width for a polyline.
void TMapObjEdit::set_MapObject(TMapObject* obj) {
  object_ = obj ? obj->Handle() : 0;
  comm_ = 0;
  Clear();
  if (!obj) return;
  FillParams(obj->Values());
  const int kind = obj->Kind();
  AddProperty("Цвет", Hex(obj->GetColor()));
  AddProperty("Цвет подписи", Hex(obj->GetCaptionColor()));
  // The field holds tenths of a degree, so 900 is shown as 90.
  AddProperty("Ориентация подписи", text::IntToStr(obj->CaptionOrient / 10));
  AddProperty("Размер подписи", text::IntToStr(obj->CaptionSize));
  if (kind == objkind::Reference || kind == objkind::Marks)
    AddProperty("Постоянный размер", Cp1251(obj->FixedSize ? "Да" : "Нет"), Row{{Cp1251("Нет"), Cp1251("Да")}, true});
  const std::vector<std::string> names = ObjectNames(obj->Library());
  if (kind == objkind::Reference) AddProperty("Значок", NameAt(names, obj->MarkIndex), Row{names, true});
  if (kind == objkind::Polyline) {
    AddProperty("Заливка", NameAt(names, obj->MarkIndex), Row{names, true});
    AddProperty("Цвет символов", Hex(obj->ColorA));
    AddProperty("Толщина линии", text::IntToStr(obj->LineWidth()));
  }
  FitColumns();
}

// Fills rows 0 to 7, which WriteComm() reads by these numbers; a new property in the middle would
// shift the rows after it.
void TMapObjEdit::set_MapComm(TMapComm* line) {
  comm_ = line ? line->Handle() : 0;
  object_ = 0;
  Clear();
  if (!line) return;
  FillParams(line->Values());
  const TMapCommCaption& caption = line->GetCaptionInfo();
  AddProperty("Цвет линии", Hex(line->Color));
  AddProperty("Толщина линии", text::IntToStr(line->GetWidth()));
  AddProperty("Цвет подписи", Hex(caption.Color));
  AddProperty("Размер подписи", text::IntToStr(caption.Size));
  AddProperty("Номер узла подписи", text::IntToStr(caption.Node));
  const std::vector<std::string> across = {Cp1251("По центру"), Cp1251("По левому краю"), Cp1251("По правому краю")};
  const std::vector<std::string> along = {Cp1251("По центру"), Cp1251("Вверх"), Cp1251("Вниз")};
  // Bits 0 and 1 of Align hold the horizontal choice and bits 2 and 3 the vertical one: 6 is
  // binary 0110, so index 2 across and index 1 along. A field of 3 has no entry and shows as an
  // empty cell.
  AddProperty("Выравнивание горизонтальное", NameAt(across, caption.Align & 3), Row{across, false});
  AddProperty("Выравнивание вертикальное", NameAt(along, (caption.Align >> 2) & 3), Row{along, false});
  std::vector<std::string> marks;
  if (const TMapMarks* library = line->Marks())
    for (int i = 0; i < library->GetCount(); ++i) marks.push_back(library->GetItem(i)->Values().GetValue(1));
  AddProperty("Заливка", NameAt(marks, line->GetFillMarkIndex()), Row{marks, true});
  FitColumns();
}

namespace {

// The width a list needs to show its keys and values whole, the vertical
// scroll bar included.
int NeededWidth(const QTableWidget* list) {
  if (!list) return 0;
  const QHeaderView* header = list->horizontalHeader();
  const QAbstractItemView* view = list;  // where the size hint is public
  const int key = std::max(view->sizeHintForColumn(0), header->sectionSizeHint(0));
  // The value column never counts for less than the default section width: values that need 80
  // pixels are still given 100.
  const int value = std::max({header->defaultSectionSize(), view->sizeHintForColumn(1), header->sectionSizeHint(1)});
  return key + value + 2 * list->frameWidth() + list->style()->pixelMetric(QStyle::PM_ScrollBarExtent);
}

}  // namespace

void TMapObjEdit::FitColumns() {
  // A window of its own grows to what its rows need; one placed inside an
  // owner keeps the size the owner gives it.
  if (!form_ || !form_->isWindow() || !tabs_) return;
  // The tab page's frame on both sides, and a little air.
  const int margin = 2 * tabs_->style()->pixelMetric(QStyle::PM_DefaultFrameWidth) + 6;
  // Both tabs share one window, so the wider table decides.
  const int needed = std::max(NeededWidth(params_), NeededWidth(props_)) + margin;
  // The window only grows; a width that already suffices, perhaps set by the user, is left alone.
  if (form_->width() < needed) form_->resize(needed, form_->height());
}

// A cell that is not a number brings up a message naming its text, and the false result makes the
// caller stop at that row.
bool TMapObjEdit::Number(int row, int32_t& out) const {
  const std::string cell = Cell(props_, row);
  if (text::StrToInt(cell, out)) return true;
  ui::ShowMessage("'" + cell + "' " + Cp1251("не является целым числом"));
  return false;
}

// Compares the whole text and takes the first match, so of two equal names the earlier index is
// returned. A text that is not in the list gives -1.
int TMapObjEdit::PickPosition(int row) const {
  const std::vector<std::string> pick = PickList(row);
  const std::string cell = Cell(props_, row);
  for (size_t i = 0; i < pick.size(); ++i)
    if (pick[i] == cell) return int(i);
  return -1;
}

void TMapObjEdit::WriteParams(TObjectParam& values) const {
  // Only the rows that were filled: values added since have no row.
  const int rows = params_ ? params_->rowCount() : 0;
  for (int i = 0; i < values.GetCount() && i < rows; ++i) values.SetValue(values.GetId(i), Cell(params_, i));
}

// Cells are stored as they are read, so a bad number at row 2 leaves the parameters and rows 0 and
// 1 already written. The false result then keeps WriteBack() from raising the change event.
bool TMapObjEdit::WriteObject(TMapObject& obj) {
  WriteParams(obj.Values());
  const int kind = obj.Kind();
  int32_t n = 0;
  // With CurrentMark 2, a cell value of 0x00FF0000 is stored as 0x02FF0000.
  if (!Number(0, n)) return false;
  // The top byte (the shown mark) is not the editor's to change.
  obj.SetColor((uint32_t(n) & 0xFFFFFFu) | (uint32_t(obj.CurrentMark) << 24));
  if (!Number(1, n)) return false;
  obj.SetCaptionColor(uint32_t(n));
  if (!Number(2, n)) return false;
  // Tenths of a degree in 32 bits, wrapping as the stored field does.
  obj.CaptionOrient = int32_t(uint32_t(n) * 10u);
  if (!Number(3, n)) return false;
  // Only the low 16 bits are kept: 65537 becomes 1.
  obj.CaptionSize = n & 0xFFFF;
  // Any text other than the "yes" entry turns the fixed size off, a typed one included.
  if (kind == objkind::Reference || kind == objkind::Marks) obj.FixedSize = Cell(props_, 4) == Cp1251("Да") ? 1 : 0;
  if (kind == objkind::Reference) obj.SetMarkIndex(PickPosition(5));
  if (kind == objkind::Polyline) {
    // For a polyline row 4 is the fill, not the fixed size, because set_MapObject() skips the
    // fixed size row for this kind.
    obj.SetMarkIndex(PickPosition(4));
    if (!Number(5, n)) return false;
    obj.ColorA = uint32_t(n);
    if (!Number(6, n)) return false;
    // LineWidth() gives access to the stored byte itself, and only the low 8 bits go in: 300
    // becomes 44.
    obj.LineWidth() = uint8_t(n & 0xFF);
  }
  return true;
}

// Works like WriteObject(): each row is stored as soon as it is read, and the first bad number
// ends the write.
bool TMapObjEdit::WriteComm(TMapComm& line) {
  WriteParams(line.Values());
  TMapCommCaption& caption = line.GetCaptionInfo();
  int32_t n = 0;
  if (!Number(0, n)) return false;
  line.Color = uint32_t(n);
  if (!Number(1, n)) return false;
  line.SetWidth(uint8_t(n & 0xFF));
  if (!Number(2, n)) return false;
  caption.Color = uint32_t(n);
  if (!Number(3, n)) return false;
  caption.Size = uint8_t(n & 0xFF);
  if (!Number(4, n)) return false;
  // The highest caption node allowed is the node count less 2: a line of 5 nodes accepts up to 3,
  // so a typed 9 becomes 3 and the cell is corrected to match.
  const int32_t last = int32_t(line.GetNodeCount()) - 2;
  if (n > last) {
    n = last;
    SetCell(props_, 4, text::IntToStr(n));
  }
  caption.Node = uint16_t(uint32_t(n) & 0xFFFF);
  // The 3 stored for an unlisted text is shown as an empty cell by set_MapComm(), and an empty
  // cell gives 3 again, so such a value survives a write.
  const int across = PickPosition(5) & 3;  // -1 gives 3
  const int along = PickPosition(6) & 3;
  // Only the low four bits are replaced: 0xF0 with across 1 and along 2 becomes 0xF9.
  caption.Align = uint8_t((caption.Align & ~0x0F) | across | (along << 2));
  line.SetFillMarkIndex(PickPosition(7));
  return true;
}

// ReadOnly is tested here again, so a direct call cannot write either. The event comes last and
// only after a complete write; its handler may destroy the editor, so no member may be used after
// it.
void TMapObjEdit::WriteBack() {
  if (ReadOnly) return;
  bool written = true;
  if (TMapObject* obj = MapObject()) {
    written = WriteObject(*obj);
  } else if (TMapComm* line = MapComm()) {
    written = WriteComm(*line);
  }
  if (written && OnPropertyChange) OnPropertyChange(nullptr);
}
