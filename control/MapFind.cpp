/*
 * Runs a text search over the layers of one map page and turns a chosen hit into a place to show.
 * Show() hands the page to SetPage(), which fills the combo boxes; the button runs Search(), and a
 * double click runs FocusSelected(), which calls OnFocus. The page and the hits are kept as live
 * handles and resolved at each use, so either may be deleted while the window is open. Handles and
 * list rows are added and cleared together, because a row number is also the index into the
 * handles.
 */
#include "control/MapFind.h"

#include <QComboBox>
#include <QGuiApplication>
#include <QLabel>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QTabWidget>
#include <QTextBlock>
#include <QVBoxLayout>
#include <algorithm>
#include <limits>

#include "model/comms/CommLevels.h"
#include "model/comms/Comms.h"
#include "model/objects/MapObject.h"
#include "model/objects/MapObjects.h"
#include "model/pages/Page.h"
#include "platform/base/Saturate.h"
#include "platform/live/LiveHandle.h"

namespace {

// The object's name, or its caption when it has no name.
std::string ListedName(const TMapObject& obj) {
  std::string name = obj.Values().GetValue(1);
  return name.empty() ? obj.Values().GetValue(2) : name;
}

// The needle must already be in lower case, as only the attribute values are lowered here. The
// empty case is refused first because contains() is true for an empty string and would list every
// object.
bool Matches(const TMapObject& obj, const QString& needle) {
  if (needle.isEmpty()) return false;
  return ScreenText(obj.Values().GetValue(1)).toLower().contains(needle) ||
         ScreenText(obj.Values().GetValue(2)).toLower().contains(needle);
}

}  // namespace

TMapFind::TMapFind(QWidget* owner) : form_(owner, TFormPlacement::TopLevel, "Поиск объекта") {
  QWidget* form = form_.get();
  form->setMinimumSize(kMinWidth, kMinHeight);
  form->setGeometry(10, 50, 300, 270);
  auto* layout = new QVBoxLayout(form);
  layout->setContentsMargins(0, 0, 0, 0);
  tabs_ = new QTabWidget(form);
  layout->addWidget(tabs_);

  auto* criteria = new QWidget;
  tabs_->addTab(criteria, QString::fromUtf8("Критерии поиска"));
  memo_ = new QPlainTextEdit(criteria);
  memo_->setLineWrapMode(QPlainTextEdit::NoWrap);
  auto* layerLabel = new QLabel(QString::fromUtf8("Слои карты:"), criteria);
  layers_ = new QComboBox(criteria);
  auto* levelLabel = new QLabel(QString::fromUtf8("Уровни коммуникаций:"), criteria);
  levels_ = new QComboBox(criteria);
  // The combo boxes start at 140, or further right when a label needs more
  // room in the font in use; the labels end just before them.
  const int labelWidth = std::max(layerLabel->sizeHint().width(), levelLabel->sizeHint().width());
  // With labels 150 wide the combo boxes start at 10 + 150 + 4 = 164; the 116 pixels then left in
  // the minimum width are raised to 130 on the next line.
  const int comboLeft = std::max(140, 10 + labelWidth + 4);
  const int comboWidth = std::max(130, kMinWidth - 20 - comboLeft);
  layers_->setGeometry(comboLeft, 120, comboWidth, layers_->sizeHint().height());
  // One under the other, however tall the font makes them.
  levels_->setGeometry(comboLeft, std::max(140, layers_->geometry().bottom() + 3), comboWidth,
                       levels_->sizeHint().height());
  // Each label is exactly as wide as its text and ends 4 pixels before its combo box, sharing the
  // box's top and height so that the two line up.
  for (auto [label, combo] : {std::pair{layerLabel, layers_.data()}, std::pair{levelLabel, levels_.data()}}) {
    label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    label->setGeometry(comboLeft - 4 - label->sizeHint().width(), combo->y(), label->sizeHint().width(),
                       combo->height());
  }
  memo_->setGeometry(0, 0, form->width(), 100);
  button_ = new QPushButton(QString::fromUtf8("Найти"), criteria);
  button_->resize(button_->sizeHint());
  // Placed once, from the window's first size.
  const QSize client = form->contentsRect().size();
  button_->move((client.width() - button_->width()) / 2, client.height() - button_->height() - 40);
  QObject::connect(button_, &QPushButton::clicked, form, [this] { Search(); });

  auto* resultTab = new QWidget;
  tabs_->addTab(resultTab, QString::fromUtf8("Результаты"));
  auto* resultLayout = new QVBoxLayout(resultTab);
  resultLayout->setContentsMargins(0, 0, 0, 0);
  results_ = new QListWidget(resultTab);
  resultLayout->addWidget(results_);
  QObject::connect(results_, &QListWidget::itemDoubleClicked, form, [this] { FocusSelected(); });
}

TMapFind::~TMapFind() = default;

bool TMapFind::get_Visible() const { return form_ && form_->isVisible(); }

TMapPage* TMapFind::Page() const { return live::resolve<TMapPage>(page_); }

void TMapFind::ClearResults() {
  found_.clear();
  if (results_) results_->clear();
}

// A null page is stored as handle 0 and still empties the results, but leaves the combo boxes as
// they were.
void TMapFind::SetPage(TMapPage* page) {
  page_ = page ? page->Handle() : 0;
  ClearResults();
  if (!page || !layers_ || !levels_) return;
  layers_->clear();
  // This entry takes index 0, so layer i sits at index i + 1; Search() relies on that shift.
  layers_->addItem(QString::fromUtf8("Все слои"));
  for (int i = 0; i < page->GetLayerCount(); ++i)
    layers_->addItem(ScreenText(page->GetLayer(i)->LayerValues().GetValueByName("LayerName")));
  layers_->setCurrentIndex(0);
  levels_->clear();
  levels_->addItem(QString::fromUtf8("Все уровни"));
  if (const TMapCommLevels* list = page->CommLevels())
    for (int i = 0; i < list->GetCount(); ++i)
      levels_->addItem(ScreenText(list->GetItem(i)->LevelValues().GetValueByName("LevelName")));
  levels_->setCurrentIndex(0);
}

void TMapFind::Show(TMapPage* page, int x, int y) {
  if (!form_) return;
  // Only a pair of negatives asks for centring: (-1, 5) is used as it stands.
  if (x < 0 && y < 0) {
    const QScreen* screen = QGuiApplication::primaryScreen();
    const QSize s = screen ? screen->geometry().size() : QSize();
    x = (s.width() - form_->width()) / 2;
    y = (s.height() - form_->height()) / 2;
  }
  form_->move(x, y);
  SetPage(page);
  form_->show();
  form_->raise();
  form_->activateWindow();
  if (memo_) memo_->clear();
  if (tabs_) tabs_->setCurrentIndex(0);
}

void TMapFind::Search() {
  TMapPage* page = Page();
  if (!page || !memo_ || !layers_ || memo_->document()->isEmpty()) return;
  // Only the first line of the memo is searched for. If it is blank while a later line has text,
  // nothing matches and the result tab opens empty.
  const QString needle = memo_->document()->firstBlock().text().toLower();
  // This range is empty, so a combo box without a current entry (-1) searches no layer. Entry 0
  // covers all layers, and entry 3 gives first = last = 2.
  int first = 0, last = -1;
  const int entry = layers_->currentIndex();
  if (entry == 0) {
    last = page->GetLayerCount() - 1;
  } else if (entry > 0) {
    first = last = entry - 1;
  }
  ClearResults();
  for (int l = first; l <= last; ++l) {
    const TMapObjects* layer = page->GetLayer(l);
    if (!layer) continue;
    for (int i = 0; i < layer->GetCount(); ++i) {
      const TMapObject* obj = layer->GetItem(i);
      if (!Matches(*obj, needle)) continue;
      // The handle and the list row are added as a pair; skipping one of them would make later
      // rows focus the wrong object.
      found_.push_back(obj->Handle());
      results_->addItem(ScreenText(ListedName(*obj)));
    }
  }
  if (tabs_) tabs_->setCurrentIndex(1);
}

void TMapFind::FocusSelected() {
  if (!Page() || !results_) return;
  const int row = results_->currentRow();
  // An item can stay current after its selection is gone, so it must be selected as well to count
  // as a choice.
  if (row < 0 || row >= int(found_.size()) || !results_->currentItem() || !results_->currentItem()->isSelected())
    return;
  // An object deleted since the search is passed over.
  const TMapObject* obj = live::resolve<TMapObject>(found_[size_t(row)]);
  if (!obj) return;
  if (OnFocus)
    // A caption offset that would leave the map's 32 bits stops at the edge.
    OnFocus(nullptr, Saturate32(int64_t(obj->X) + obj->CaptionX), Saturate32(int64_t(obj->Y) + obj->CaptionY));
}

// Deleted objects are left out, so an index into this vector can be lower than the object's row in
// the list.
std::vector<TMapObject*> TMapFind::Results() const {
  std::vector<TMapObject*> out;
  for (uint32_t h : found_)
    if (TMapObject* obj = live::resolve<TMapObject>(h)) out.push_back(obj);
  return out;
}
