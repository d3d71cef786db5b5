/*
 * Shows one coordinate in three spin boxes and passes the user's edits on. Each box reports to
 * OfsChange(), which asks the linked map to navigate or, without a map, raises OnNavigateChange.
 * ShowCoord() and SetCoord() fill the boxes with eventsEnabled_ off, so their own changes are not
 * taken for the user's.
 */
#include "control/MapNavigate.h"

#include <QLabel>

#include "control/SpinEdit.h"
#include "control/TovVelmora.h"
#include "model/file/Document.h"
#include "model/pages/Pages.h"

namespace {

// A pointSize of 0 keeps the size of the label's default font.
QLabel* MakeLabel(QWidget* parent, const char* utf8, int left, int top, int pointSize = 0) {
  auto* label = new QLabel(QString::fromUtf8(utf8), parent);
  QFont font = label->font();
  font.setBold(true);
  if (pointSize > 0) font.setPointSize(pointSize);
  label->setFont(font);
  label->adjustSize();
  label->move(left, top);
  return label;
}

TCSpinEdit* MakeSpin(QWidget* parent, int left, int min, int max) {
  auto* spin = new TCSpinEdit(parent);
  spin->setRange(min, max);
  spin->resize(50, spin->sizeHint().height());
  spin->move(left, 0);
  return spin;
}

}  // namespace

TMapNavigate::TMapNavigate(QWidget* parent) : QFrame(parent) {
  label_ = MakeLabel(this, " X=", 0, 5);
  degrees_ = MakeSpin(this, 20, -179, 179);
  MakeLabel(this, "°", 72, 0, 10);
  minutes_ = MakeSpin(this, 80, 0, 59);
  MakeLabel(this, "'", 132, 0);
  seconds_ = MakeSpin(this, 140, 0, 59);
  MakeLabel(this, "'' ", 192, 0);
  for (TCSpinEdit* spin : {degrees_, minutes_, seconds_}) spin->OnChange = [this] { OfsChange(); };
  // Sized to its children.
  const QRect used = childrenRect();
  // QRect::right() is the last column inside the rectangle, so the width measured from 0 is one
  // more; the same holds for bottom().
  setFixedSize(used.right() + 1, used.bottom() + 1);
}

TMapNavigate::~TMapNavigate() {
  // Only the link that points at this panel goes, whatever its type is now.
  if (TTovVelmora* map = map_) map->UnlinkNavigator(this);
  // The boxes are children that QWidget deletes after this destructor has run, and their callbacks
  // hold this panel's pointer, so they are cut off first.
  for (TCSpinEdit* spin : {degrees_, minutes_, seconds_}) spin->OnChange = nullptr;
}

// The type sets the label and the degree limits together: 179 either way for longitude, 89 for
// latitude.
void TMapNavigate::set_Typ(int typ) {
  if (typ == 1) {
    navigatorTyp_ = 1;
    label_->setText(" X=");
    degrees_->setRange(-179, 179);
  } else if (typ == 2) {
    navigatorTyp_ = 2;
    label_->setText(" Y=");
    degrees_->setRange(-89, 89);
  }
}

void TMapNavigate::SetMap(TTovVelmora* map) { map_ = map; }
TTovVelmora* TMapNavigate::Map() const { return map_; }

void TMapNavigate::ShowCoord() {
  TTovVelmora* map = map_;
  if (!map) return;
  TMapPages& pages = map->Document().Pages();
  TMapPage* page = pages.GetCurrentPage();
  if (pages.GetCount() == 0 || !page) return;
  if (navigatorTyp_ != 1 && navigatorTyp_ != 2) return;
  // The three boxes change one after another; with events on, the map could be told to navigate to
  // a mix of old and new parts.
  eventsEnabled_ = false;
  const GeoDMS dms = navigatorTyp_ == 1 ? page->MapToLongitudeDMS(page->OffsetX(), page->OffsetY())
                                        : page->MapToLatitudeDMS(page->OffsetY());
  // A value between -1 and 0 degrees keeps its sign on the screen only.
  if (dms.sign < 0)
    degrees_->SetText("-" + QString::number(dms.degrees));
  else
    degrees_->SetValue(dms.degrees);
  minutes_->SetValue(dms.minutes);
  seconds_->SetValue(dms.seconds);
  eventsEnabled_ = true;
}

void TMapNavigate::GetCoord(int& degrees, int& minutes, int& seconds) const {
  degrees = degrees_->value();
  minutes = minutes_->value();
  seconds = seconds_->value();
}

void TMapNavigate::SetCoord(int degrees, int minutes, int seconds) {
  eventsEnabled_ = false;
  degrees_->SetValue(degrees);
  minutes_->SetValue(minutes);
  seconds_->SetValue(seconds);
  eventsEnabled_ = true;
}

void TMapNavigate::OfsChange() {
  if (!eventsEnabled_) return;
  // A linked map takes the change alone; OnNavigateChange is not raised as well.
  if (TTovVelmora* map = map_) {
    map->Navigate();
    return;
  }
  if (OnNavigateChange) OnNavigateChange(this);
}
