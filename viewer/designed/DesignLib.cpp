/*
 * Builds the Qt widgets of a form and joins each with a property model that reads and writes it by
 * name. CreateDesignedControl makes the pair, and TTovDesignLib::Of finds the model again from the
 * widget, which the naming and alignment code relies on. GetProperty and SetProperty take the
 * property table's own spelling of a name and then work on the Qt widget, so captions, sizes and
 * items live there, while the model keeps the alignment, font colour, click text, class id, design
 * flag and click handler. Moving, resizing, showing or hiding an aligned control lays out its
 * aligned siblings again.
 */
#include "viewer/designed/DesignLib.h"

#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QFrame>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMouseEvent>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QResizeEvent>
#include <QTextBlock>
#include <QUuid>

#include <algorithm>
#include <array>
#include <cctype>
#include <limits>

#include "ActiveX/control/TovVelmoraXEmbedding.h"
#include "platform/base/AsciiCase.h"
#include "platform/com/Runtime.h"
#include "platform/text/Cp1251.h"

namespace forms {
namespace {

// The position of a name is the number kept in align_, and the groups in AlignDesignedChildren are
// picked by these numbers, so the order must not change.
constexpr std::array<std::string_view, kAlignCount> kAlignNames = {"None",  "Top",    "Bottom", "Left",
                                                                    "Right", "Client", "Custom"};


// The model's texts are Windows-1251 and Qt's are Unicode; both directions pass through UTF-8.
// Text going to or coming from a widget needs one of these two, or letters beyond ASCII are
// garbled.
QString ToQ(const std::string& cp1251) { return QString::fromStdString(text::Cp1251ToUtf8(cp1251)); }
std::string FromQ(const QString& s) { return text::Utf8ToCp1251(s.toStdString()); }

// Every designed control derives from this beside its widget, so the model
// is found from the widget alone.
class Designed {
 public:
  // The virtual destructor below makes this type polymorphic, which the dynamic_cast in
  // TTovDesignLib::Of needs in order to cross from the QWidget side to this one.
  Designed(QWidget* self, FormClass cls) : model(self, cls) {}
  virtual ~Designed() = default;
  TTovDesignLib model;
};

// Joins a Qt widget class with its model in one object, so both have the same lifetime. Base is
// built first; the model only stores the widget pointer at that point and calls nothing on it.
template <class Base>
class Control : public Base, public Designed {
 public:
  Control(QWidget* parent, FormClass cls) : Base(parent), Designed(this, cls) {}

 protected:
  // Controls without a click signal of their own click on a release inside.
  void mouseReleaseEvent(QMouseEvent* e) override {
    // Qt's own handling comes first and the click last, because a click handler may end the form
    // and with it this widget.
    Base::mouseReleaseEvent(e);
    // Buttons and combo boxes are left out because CreateDesignedControl connects their signals to
    // Click; handling the release as well would run the script twice for one click.
    if constexpr (!std::is_base_of_v<QAbstractButton, Base> && !std::is_same_v<Base, QComboBox>) {
      if (e->button() == Qt::LeftButton && this->rect().contains(e->position().toPoint())) model.Click();
    }
  }
};

class Label final : public Control<QLabel> {
 public:
  explicit Label(QWidget* parent) : Control(parent, FormClass::Label) {
    setAttribute(Qt::WA_TranslucentBackground);
    setAlignment(Qt::AlignLeft | Qt::AlignTop);
  }

 protected:
  // The handles are drawn after the text, so they stay on top of it.
  void paintEvent(QPaintEvent* e) override {
    QLabel::paintEvent(e);
    if (model.designMode()) {
      QPainter p(this);
      PaintHandles(p, width(), height());
    }
  }
};

// Hosts an object of a class the process can create (the viewer's own classes
// and the in-process servers of the class registry, the map control among
// them); its window, when it has one, fills the panel.
class ActiveXHost final : public Control<QFrame> {
 public:
  explicit ActiveXHost(QWidget* parent) : Control(parent, FormClass::ActiveX) { setFrameShape(QFrame::NoFrame); }
  // Runs before the QWidget destructor deletes the panel's children, so the hosted window is
  // already detached by then and is not deleted along with them.
  ~ActiveXHost() override { Unhost(); }

  // Replaces the hosted object by a new one of the class; none when the class
  // cannot be created here.
  void Host(const com::CLSID& clsid) {
    // The old object goes first, whatever comes of the new one: if creation fails, the panel is
    // left empty and paints its placeholder instead of keeping the previous control.
    Unhost();
    progId_.clear();
    com::ProgIDFromCLSID(clsid, progId_);
    com::ComPtr<com::IUnknown> object;
    // In-process only: a description never starts another program.
    if (com::FAILED(com::CoCreateInstance(clsid, nullptr, com::CLSCTX_INPROC_SERVER, com::IID_IUnknown,
                                          object.putVoid())) ||
        !object) {
      update();
      return;
    }
    object_ = object;
    // May be null, since an object need not offer IDispatch; the Interface property then reads as
    // empty although an object is hosted.
    dispatch_ = object.as<com::IDispatch>();
    const gdi::RECT r{0, 0, width(), height()};
    // In-place activation comes before the question for the window, as a control may create its
    // window only when it is activated. The rectangle is the panel's own area, starting at 0,0.
    if (auto ole = object.as<tvrx::IOleObject>()) ole->DoVerb(tvrx::OLEIVERB_INPLACEACTIVATE, this, &r);
    QWidget* window = nullptr;
    if (auto w = object.as<tvrx::IOleWindow>(); w && com::SUCCEEDED(w->GetWindow(&window)) && window) {
      // Reparenting is skipped when activation has already put the window into this panel.
      if (window->parentWidget() != this) window->setParent(this);
      window_ = window;
      window->setGeometry(rect());
    }
    // A new window has to follow the current mode: in design mode it is hidden, so that the
    // panel's placeholder can be seen.
    ApplyDesignMode();
    update();
  }

  void Unhost() {
    // Close needs the object alive, so it comes before the references are dropped. With nothing
    // hosted the interface is null and the whole method does nothing harmful, so Host and the
    // destructor can both call it.
    if (auto ole = object_.as<tvrx::IOleObject>()) ole->Close(0);
    // The object owns its window; a script may still hold the object, so the
    // window leaves the panel rather than going with it.
    if (window_ && window_->parentWidget() == this) {
      window_->hide();
      window_->setParent(nullptr);
    }
    window_ = nullptr;
    dispatch_.reset();
    object_.reset();
  }

  void ApplyDesignMode() {
    if (window_) window_->setVisible(!model.designMode());
  }

  const std::string& progId() const { return progId_; }
  com::ComPtr<com::IDispatch> dispatch() const { return dispatch_; }

 protected:
  void resizeEvent(QResizeEvent* e) override {
    QFrame::resizeEvent(e);
    if (window_) window_->setGeometry(rect());
  }

  void paintEvent(QPaintEvent* e) override {
    QFrame::paintEvent(e);
    // A class that could not be created shows the placeholder too, so a
    // missing control is seen rather than left as a blank area.
    const bool missing = !object_ && !model.GuidText().empty();
    if (!model.designMode() && !missing) return;
    QPainter p(this);
    p.setPen(Qt::black);
    p.setBrush(QColor(0xFF, 0x7F, 0x7F));  // 0x7F7FFF, red in the low byte
    p.drawRect(0, 0, width() - 1, height() - 1);
    p.drawText(QPoint(5, 5 + p.fontMetrics().ascent()), QString::fromUtf8("ActiveX компонент"));
    const std::string& name = progId_.empty() ? model.GuidText() : progId_;
    p.drawText(QPoint(5, 20 + p.fontMetrics().ascent()), ToQ(name));
  }

 private:
  com::ComPtr<com::IUnknown> object_;
  com::ComPtr<com::IDispatch> dispatch_;
  // The hosted object owns the window and may delete it at its own time; QPointer then turns null,
  // and the resize, design mode and Unhost code skip it.
  QPointer<QWidget> window_;
  std::string progId_;
};


// The palette role the control draws its text with.
QPalette::ColorRole TextRole(FormClass cls) {
  switch (cls) {
    case FormClass::Button:
      return QPalette::ButtonText;
    case FormClass::ComboBox:
    case FormClass::Edit:
    case FormClass::Memo:
    case FormClass::ListBox:
      return QPalette::Text;
    default:
      return QPalette::WindowText;
  }
}

// Booleans of a non-text value: the low 16 bits, true when not 0.
std::optional<bool> BoolOf(const DesignValue& v) {
  if (const auto* s = std::get_if<std::string>(&v)) return *s != "false";
  if (const auto* b = std::get_if<bool>(&v)) return *b;
  if (const auto* i = std::get_if<int32_t>(&v)) return (*i & 0xFFFF) != 0;
  if (const auto* a = std::get_if<AlignValue>(&v)) return (a->value & 0xFFFF) != 0;
  return std::nullopt;
}

// Integers: a text is parsed, a boolean is -1 or 0.
std::optional<int32_t> IntOf(const DesignValue& v) {
  if (const auto* s = std::get_if<std::string>(&v)) {
    int32_t out = 0;
    if (!ParseDesignInteger(*s, out)) return std::nullopt;
    return out;
  }
  if (const auto* b = std::get_if<bool>(&v)) return *b ? -1 : 0;
  if (const auto* i = std::get_if<int32_t>(&v)) return *i;
  if (const auto* a = std::get_if<AlignValue>(&v)) return a->value;
  return std::nullopt;
}

// Texts of a non-text value: the number in decimal, a boolean as True/False.
std::optional<std::string> TextOf(const DesignValue& v) {
  if (const auto* s = std::get_if<std::string>(&v)) return *s;
  if (const auto* b = std::get_if<bool>(&v)) return std::string(*b ? "True" : "False");
  if (const auto* i = std::get_if<int32_t>(&v)) return std::to_string(*i);
  // Align values, object markers, interfaces and the empty value have no text form; a caption or
  // onClick set from one of them is refused.
  return std::nullopt;
}

// Climbs through parents that are designed controls, such as nested group boxes, and returns the
// first ancestor that is not one. A control inside two group boxes thus gets the form's surface,
// not the inner box. A designed control with no parent at all is its own root.
QWidget* FormRoot(QWidget* control) {
  QWidget* w = control;
  while (w->parentWidget() && TTovDesignLib::Of(w->parentWidget())) w = w->parentWidget();
  return w->parentWidget() ? w->parentWidget() : w;
}

// Realigns the parent's children when the parent changes size.
class AlignFilter final : public QObject {
 public:
  using QObject::QObject;
  bool eventFilter(QObject* watched, QEvent* e) override {
    if (e->type() == QEvent::Resize) AlignDesignedChildren(static_cast<QWidget*>(watched));
    return false;
  }
};

// The dynamic property marks a parent that already has a filter. Realign calls this each time, and
// without the mark every call would add one more filter and one more layout pass per resize. The
// filter is a child of the parent and is deleted with it.
void WatchParent(QWidget* parent) {
  if (!parent || parent->property("vtAlignWatch").toBool()) return;
  parent->setProperty("vtAlignWatch", true);
  parent->installEventFilter(new AlignFilter(parent));
}

}  // namespace

// Numbers outside 0 to 6 give an empty name.
std::string_view AlignName(int value) {
  return value >= 0 && value < kAlignCount ? kAlignNames[static_cast<size_t>(value)] : std::string_view();
}

int AlignIndex(std::string_view name) {
  for (int i = 0; i < kAlignCount; ++i)
    if (EqualsAsciiNoCase(kAlignNames[static_cast<size_t>(i)], name)) return i;
  return -1;
}

// The sign is read before the base prefix, so "-$10" gives -16. Spaces are not skipped, and a sign
// or prefix without digits is refused. On false, out keeps its former value, which callers use as
// their default.
bool ParseDesignInteger(std::string_view t, int32_t& out) {
  size_t i = 0;
  bool negative = false;
  if (i < t.size() && (t[i] == '-' || t[i] == '+')) negative = t[i++] == '-';
  int base = 10;
  if (i < t.size() && t[i] == '$') {
    base = 16;
    ++i;
  } else if (i + 1 < t.size() && t[i] == '0' && (t[i + 1] == 'x' || t[i + 1] == 'X')) {
    base = 16;
    i += 2;
  }
  // Catches the empty text as well as "-", "$" and "0x", where nothing is left to read as a digit.
  if (i >= t.size()) return false;
  uint64_t value = 0;
  // Hexadecimal reaches all 32 bits ($FFFFFFFF is -1); decimal stays signed.
  const uint64_t limit = base == 16 ? 0xFFFFFFFFull : (negative ? 0x80000000ull : 0x7FFFFFFFull);
  for (; i < t.size(); ++i) {
    const char c = t[i];
    int d;
    if (c >= '0' && c <= '9') d = c - '0';
    else if (base == 16 && c >= 'a' && c <= 'f') d = c - 'a' + 10;
    else if (base == 16 && c >= 'A' && c <= 'F') d = c - 'A' + 10;
    else return false;
    value = value * static_cast<uint64_t>(base) + static_cast<uint64_t>(d);
    // Checking after each digit keeps value at or below the 32-bit limit before the next
    // multiplication, so the 64-bit number cannot overflow however long the text is.
    if (value > limit) return false;
  }
  // Negation is done on unsigned bits because -2147483648 has no positive counterpart in int32_t:
  // its digits give 0x80000000, and 0 minus that is 0x80000000 again, the wanted bit pattern.
  const auto bits = static_cast<uint32_t>(value);
  out = static_cast<int32_t>(negative ? 0u - bits : bits);
  return true;
}

// Plain ASCII ranges are used rather than locale functions, so Cyrillic letters are refused. Names
// are therefore the same bytes in Windows-1251 and UTF-8, and SetProperty can store them without
// conversion.
bool IsValidComponentName(std::string_view name) {
  if (name.empty()) return false;
  auto letter = [](char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_'; };
  if (!letter(name[0])) return false;
  return std::all_of(name.begin() + 1, name.end(), [&](char c) { return letter(c) || (c >= '0' && c <= '9'); });
}

TTovDesignLib::TTovDesignLib(QWidget* control, FormClass cls) : control_(control), cls_(cls) {}

TTovDesignLib* TTovDesignLib::Of(QWidget* widget) {
  auto* d = dynamic_cast<Designed*>(widget);
  return d ? &d->model : nullptr;
}

int TTovDesignLib::IndexOfProperty(std::string_view name) const { return PropertyIndex(cls_, name); }

int TTovDesignLib::IndexOfClass(std::string_view className) {
  for (int i = 0; i < kFormClassCount; ++i)
    if (EqualsAsciiNoCase(ClassName(static_cast<FormClass>(i)), className)) return i;
  return -1;
}

std::string TTovDesignLib::PropertyName(int index) const {
  const PropertyInfo* p = Property(cls_, index);
  return p ? std::string(p->name) : std::string();
}

int TTovDesignLib::PropertyCount() const { return forms::PropertyCount(cls_); }

// An unknown name gives the empty value. The comparisons use the table's spelling, not the
// caller's. The casts further down rest on the property table: WordWrap must be listed only for
// labels, Checked only for buttons, and ItemIndex only for combo and list boxes. A property added
// to another class there needs its own branch here and in SetProperty.
DesignValue TTovDesignLib::GetProperty(std::string_view name) const {
  const int index = IndexOfProperty(name);
  if (index < 0) return {};
  const std::string_view n = Property(cls_, index)->name;
  QWidget* w = control_;
  if (n == "Align") return AlignValue{align_};
  if (n == "Enabled") return w->isEnabled();
  // isHidden() is the control's own state, whereas isVisible() would also be false while the form
  // is not yet on screen.
  if (n == "Visible") return !w->isHidden();
  if (n == "Height") return static_cast<int32_t>(w->height());
  if (n == "Width") return static_cast<int32_t>(w->width());
  if (n == "Left") return static_cast<int32_t>(w->x());
  if (n == "Top") return static_cast<int32_t>(w->y());
  if (n == "Name") return w->objectName().toStdString();
  if (n == "Font" || n == "Items") return n == "Font" ? ObjectMarker::Font : ObjectMarker::Items;
  if (n == "onClick") return onClick_;
  if (n == "GUID") return GuidText();
  if (n == "Interface") {
    com::ComPtr<com::IDispatch> d = HostedInterface();
    if (!d) return {};
    return d;
  }
  if (n == "WordWrap") return static_cast<QLabel*>(w)->wordWrap();
  if (n == "Checked") return static_cast<QAbstractButton*>(w)->isChecked();
  if (n == "ItemIndex") {
    if (cls_ == FormClass::ComboBox) return static_cast<int32_t>(static_cast<QComboBox*>(w)->currentIndex());
    return static_cast<int32_t>(static_cast<QListWidget*>(w)->currentRow());
  }
  if (n == "Caption" || n == "Text") {
    switch (cls_) {
      case FormClass::Label:
        return FromQ(static_cast<QLabel*>(w)->text());
      case FormClass::GroupBox:
        return FromQ(static_cast<QGroupBox*>(w)->title());
      case FormClass::Edit:
        return FromQ(static_cast<QLineEdit*>(w)->text());
      default:
        return FromQ(static_cast<QAbstractButton*>(w)->text());
    }
  }
  return {};
}

// Values are converted before anything is changed, so a value of the wrong kind returns 1 and
// leaves the control alone. An unknown name returns 0, as do an alignment out of range and the
// properties that cannot be set here.
int TTovDesignLib::SetProperty(std::string_view name, const DesignValue& value) {
  const int index = IndexOfProperty(name);
  if (index < 0) return 0;
  const std::string_view n = Property(cls_, index)->name;
  QWidget* w = control_;
  try {
    if (n == "Align") {
      int a = -1;
      if (const auto* s = std::get_if<std::string>(&value)) a = AlignIndex(*s);
      else if (auto i = IntOf(value)) a = *i;
      if (a < 0 || a >= kAlignCount) return 0;  // unchanged, as the setter ignores it
      align_ = a;
      // Called even when the new alignment is None: the control keeps its last geometry, and the
      // siblings spread into the space it gave up.
      Realign();
      return 0;
    }
    if (n == "Enabled" || n == "Visible" || n == "WordWrap" || n == "Checked") {
      const auto b = BoolOf(value);
      if (!b) return 1;
      if (n == "Enabled") w->setEnabled(*b);
      else if (n == "Visible") {
        w->setVisible(*b);
        // Layout skips hidden controls, so hiding an aligned one frees its strip and showing it
        // takes the strip back.
        if (align_ != 0) Realign();
      } else if (n == "WordWrap") static_cast<QLabel*>(w)->setWordWrap(*b);
      else return SetChecked(n, *b);
      return 0;
    }
    if (n == "Height" || n == "Width" || n == "Left" || n == "Top") {
      const auto i = IntOf(value);
      if (!i) return 1;
      // moveLeft and moveTop shift the rectangle and keep its size; setLeft or setTop would
      // stretch it instead. Negative sizes become 0.
      QRect g = w->geometry();
      if (n == "Left") g.moveLeft(*i);
      else if (n == "Top") g.moveTop(*i);
      else if (n == "Width") g.setWidth(std::max(0, *i));
      else g.setHeight(std::max(0, *i));
      w->setGeometry(g);
      // Layout then overrides what the alignment governs. A Top control given Width 50 and Height
      // 30 ends up 30 high but as wide as the parent's area, with the controls below moved to
      // suit.
      if (align_ != 0) Realign();
      return 0;
    }
    if (n == "ItemIndex") {
      int32_t i = 0;
      if (const auto* s = std::get_if<std::string>(&value)) {
        if (!ParseDesignInteger(*s, i)) return 1;
      } else if (auto v = IntOf(value)) {
        // Numbers are cut to a signed 16-bit value, so 65535 becomes -1 and selects nothing. Texts
        // are parsed in full and not cut.
        i = static_cast<int16_t>(*v & 0xFFFF);
      } else {
        return 1;
      }
      const int count = ItemCount();
      if (i < 0 || i >= count) i = -1;  // out of the list selects nothing
      if (cls_ == FormClass::ComboBox) static_cast<QComboBox*>(w)->setCurrentIndex(i);
      else static_cast<QListWidget*>(w)->setCurrentRow(i);
      return 0;
    }
    if (n == "Name") {
      const auto* s = std::get_if<std::string>(&value);
      if (!s || !IsValidComponentName(*s)) return 1;
      // Names must be unique over the whole form, letter case ignored, so the search covers
      // controls nested in group boxes too. The control itself is skipped, which allows changing
      // only the case of its own name.
      QWidget* root = FormRoot(w);
      for (QWidget* other : root->findChildren<QWidget*>()) {
        if (other != w && Of(other) && EqualsAsciiNoCase(other->objectName().toStdString(), *s)) return 1;
      }
      w->setObjectName(QString::fromStdString(*s));
      return 0;
    }
    if (n == "Caption" || n == "Text" || n == "onClick") {
      const auto t = TextOf(value);
      if (!t) return 1;
      if (n == "onClick") {
        onClick_ = *t;
        return 0;
      }
      switch (cls_) {
        case FormClass::Label:
          static_cast<QLabel*>(w)->setText(ToQ(*t));
          break;
        case FormClass::GroupBox:
          static_cast<QGroupBox*>(w)->setTitle(ToQ(*t));
          break;
        case FormClass::Edit:
          static_cast<QLineEdit*>(w)->setText(ToQ(*t));
          break;
        default:
          static_cast<QAbstractButton*>(w)->setText(ToQ(*t));
          break;
      }
      return 0;
    }
    if (n == "GUID") {
      const auto* s = std::get_if<std::string>(&value);
      if (!s) return 0;
      // A class id in braces: 8-4-4-4-12 hexadecimal digits.
      const QUuid id = QUuid::fromString(QString::fromStdString(*s));
      // 38 characters are 32 digits, 4 hyphens and 2 braces; the length and brace tests refuse
      // other spellings that QUuid might take. The all-zero id counts as null and is refused.
      if (s->size() != 38 || (*s)[0] != '{' || id.isNull()) return 1;
      com::CLSID clsid;
      if (!com::parseGuid(*s, clsid)) return 1;
      // Kept in upper case, and kept even when Host cannot create the object: the placeholder is
      // painted because an id is present without an object.
      guid_ = id.toString(QUuid::WithBraces).toUpper().toStdString();
      if (auto* host = dynamic_cast<ActiveXHost*>(w)) host->Host(clsid);
      w->update();
      return 0;
    }
    return 0;  // Font, Items, Interface: through their objects only
  } catch (...) {
    // Any exception from the steps above ends here as the error code, so callers have only the
    // return value to check.
    return 1;
  }
}

int TTovDesignLib::SetChecked(std::string_view, bool value) {
  // A checked state set here is not a click: no script runs.
  static_cast<QAbstractButton*>(control_)->setChecked(value);
  return 0;
}

// The parent is watched from the first time a child is realigned, so later resizes lay out the
// children without a call from here. A control without a parent has nothing to align to.
void TTovDesignLib::Realign() {
  if (QWidget* parent = control_->parentWidget()) {
    WatchParent(parent);
    AlignDesignedChildren(parent);
  }
}

std::string TTovDesignLib::FontName() const { return FromQ(control_->font().family()); }
int32_t TTovDesignLib::FontColor() const { return fontColor_; }
int32_t TTovDesignLib::FontSize() const {
  const QFont f = control_->font();
  if (f.pointSize() > 0) return f.pointSize();
  // A font set in pixels has no point size in Qt, so it is converted at 96 pixels per inch: 16
  // pixels give 16 * 72 / 96 = 12 points.
  return static_cast<int32_t>(f.pointSizeF() > 0 ? f.pointSizeF() + 0.5 : f.pixelSize() * 72 / 96);
}
uint32_t TTovDesignLib::FontStyle() const {
  const QFont f = control_->font();
  return (f.bold() ? kFontBold : 0u) | (f.italic() ? kFontItalic : 0u) | (f.underline() ? kFontUnderline : 0u) |
         (f.strikeOut() ? kFontStrikeOut : 0u);
}
void TTovDesignLib::SetFontName(const std::string& name) {
  QFont f = control_->font();
  f.setFamily(ToQ(name));
  control_->setFont(f);
}
// Colours hold red in the low byte, so 0x0000FF is pure red and 0xFF0000 pure blue. The number is
// stored as given, because the palette could not give back a system colour's number to FontColor.
void TTovDesignLib::SetFontColor(int32_t color) {
  fontColor_ = color;
  QPalette pal = control_->palette();
  const auto c = static_cast<uint32_t>(color);
  if (c & 0xFF000000u) {
    // A system colour: the default text colour of the style.
    pal.setBrush(TextRole(cls_), QPalette().brush(TextRole(cls_)));
  } else {
    pal.setColor(TextRole(cls_), QColor(int(c & 0xFF), int((c >> 8) & 0xFF), int((c >> 16) & 0xFF)));
  }
  control_->setPalette(pal);
}
void TTovDesignLib::SetFontSize(int32_t points) {
  if (points <= 0) return;
  QFont f = control_->font();
  f.setPointSize(points);
  control_->setFont(f);
}
void TTovDesignLib::AddFontStyle(uint32_t bits) {
  QFont f = control_->font();
  if (bits & kFontBold) f.setBold(true);
  if (bits & kFontItalic) f.setItalic(true);
  if (bits & kFontUnderline) f.setUnderline(true);
  if (bits & kFontStrikeOut) f.setStrikeOut(true);
  control_->setFont(f);
}
// Fields that say nothing leave the font as it is: an empty name, a size of 0 or less, and style
// bits that are not set. The colour is applied in each case.
void TTovDesignLib::ApplyFont(const FontRecord& r) {
  if (!r.name.empty()) SetFontName(r.name);
  SetFontColor(r.color);
  SetFontSize(r.size);
  AddFontStyle(r.style);
}

bool TTovDesignLib::HasItems() const {
  return cls_ == FormClass::ComboBox || cls_ == FormClass::ListBox || cls_ == FormClass::Memo;
}

std::vector<std::string> TTovDesignLib::Items() const {
  std::vector<std::string> out;
  const int n = ItemCount();
  out.reserve(static_cast<size_t>(n));
  for (int i = 0; i < n; ++i) out.push_back(Item(i));
  return out;
}

void TTovDesignLib::SetItems(const std::vector<std::string>& items) {
  ClearItems();
  if (cls_ == FormClass::Memo) {
    QStringList lines;
    for (const auto& s : items) lines << ToQ(s);
    // The lines are set as one text in a single step. An item that itself contains a line break
    // becomes two lines, so the count may then differ from the number of items given.
    static_cast<QPlainTextEdit*>(control_)->setPlainText(lines.join('\n'));
    return;
  }
  for (const auto& s : items) AddItem(s);
}

int TTovDesignLib::ItemCount() const {
  switch (cls_) {
    case FormClass::ComboBox:
      return static_cast<QComboBox*>(control_)->count();
    case FormClass::ListBox:
      return static_cast<QListWidget*>(control_)->count();
    case FormClass::Memo: {
      auto* doc = static_cast<QPlainTextEdit*>(control_)->document();
      // An empty Qt document still has one block; without this test a cleared memo would report
      // one line.
      return doc->isEmpty() ? 0 : doc->blockCount();
    }
    default:
      return 0;
  }
}

std::string TTovDesignLib::Item(int index) const {
  if (index < 0 || index >= ItemCount()) return {};
  switch (cls_) {
    case FormClass::ComboBox:
      return FromQ(static_cast<QComboBox*>(control_)->itemText(index));
    case FormClass::ListBox:
      return FromQ(static_cast<QListWidget*>(control_)->item(index)->text());
    default:
      // Only the memo gets here: classes without items have a count of 0, so the range check has
      // already returned.
      return FromQ(static_cast<QPlainTextEdit*>(control_)->document()->findBlockByNumber(index).text());
  }
}

void TTovDesignLib::SetItem(int index, const std::string& text) {
  if (index < 0 || index >= ItemCount()) return;
  switch (cls_) {
    case FormClass::ComboBox:
      static_cast<QComboBox*>(control_)->setItemText(index, ToQ(text));
      break;
    case FormClass::ListBox:
      static_cast<QListWidget*>(control_)->item(index)->setText(ToQ(text));
      break;
    default: {
      // The memo has no call for replacing one line, so all lines are read, one is changed and the
      // whole text is set again. The index fits the vector, as Items returns exactly ItemCount
      // entries.
      auto lines = Items();
      lines[static_cast<size_t>(index)] = text;
      SetItems(lines);
    }
  }
}

void TTovDesignLib::ClearItems() {
  switch (cls_) {
    case FormClass::ComboBox:
      static_cast<QComboBox*>(control_)->clear();
      break;
    case FormClass::ListBox:
      static_cast<QListWidget*>(control_)->clear();
      break;
    case FormClass::Memo:
      static_cast<QPlainTextEdit*>(control_)->clear();
      break;
    default:
      break;
  }
}

int TTovDesignLib::AddItem(const std::string& text) {
  switch (cls_) {
    case FormClass::ComboBox:
      static_cast<QComboBox*>(control_)->addItem(ToQ(text));
      break;
    case FormClass::ListBox:
      static_cast<QListWidget*>(control_)->addItem(ToQ(text));
      break;
    case FormClass::Memo: {
      auto* memo = static_cast<QPlainTextEdit*>(control_);
      if (memo->document()->isEmpty() && ItemCount() == 0) memo->setPlainText(ToQ(text));
      else memo->appendPlainText(ToQ(text));
      break;
    }
    default:
      return -1;
  }
  // New entries go to the end, so the last index is the new one. Classes without items have
  // returned -1 above.
  return ItemCount() - 1;
}

// Both sides are compared as Unicode, so case is ignored for Cyrillic letters as well as Latin
// ones. The first match wins when there are duplicates.
int TTovDesignLib::IndexOfItem(std::string_view t) const {
  const QString wanted = ToQ(std::string(t));
  const int n = ItemCount();
  for (int i = 0; i < n; ++i)
    if (ToQ(Item(i)).compare(wanted, Qt::CaseInsensitive) == 0) return i;
  return -1;
}

void TTovDesignLib::Click() {
  if (designMode_ || !clickHandler_) return;
  auto handler = clickHandler_;  // the handler may replace itself or end the form
  // Must stay the last statement, because the model may no longer exist when the handler returns.
  handler(*this);
}

void TTovDesignLib::SetDesignMode(bool on) {
  // The flag is set first because ApplyDesignMode and the paint code read it from the model.
  designMode_ = on;
  if (auto* host = dynamic_cast<ActiveXHost*>(control_)) host->ApplyDesignMode();
  control_->update();
}

std::string TTovDesignLib::GuidText() const { return guid_; }

std::string TTovDesignLib::ProgIdText() const {
  auto* host = dynamic_cast<ActiveXHost*>(control_);
  return host ? host->progId() : std::string();
}

com::ComPtr<com::IDispatch> TTovDesignLib::HostedInterface() const {
  auto* host = dynamic_cast<ActiveXHost*>(control_);
  return host ? host->dispatch() : com::ComPtr<com::IDispatch>();
}

// Each group cuts its strip from the area that is left, so earlier groups get the full width. In a
// 200 x 100 area, a Top control 20 high and a Bottom one 25 high leave 55 pixels of height for
// Left, Right and Client. Controls with None or Custom, and hidden ones, are neither moved nor
// counted.
void AlignDesignedChildren(QWidget* parent) {
  if (!parent) return;
  QRect area = parent->contentsRect();
  if (auto* box = dynamic_cast<QGroupBox*>(parent)) {
    (void)box;
    // Leaves room for the group box's title line and its border, which contentsRect() is not
    // relied on to exclude.
    area.adjust(2, parent->fontMetrics().height(), -2, -2);
  }
  std::vector<TTovDesignLib*> byAlign[kAlignCount];
  for (QObject* o : parent->children()) {
    auto* w = qobject_cast<QWidget*>(o);
    TTovDesignLib* m = w ? TTovDesignLib::Of(w) : nullptr;
    if (m && m->align() >= 1 && m->align() <= 5 && !w->isHidden()) byAlign[m->align()].push_back(m);
  }
  for (auto* m : byAlign[1]) {  // Top
    QWidget* w = m->control();
    w->setGeometry(area.left(), area.top(), area.width(), w->height());
    area.setTop(area.top() + w->height());
  }
  for (auto* m : byAlign[2]) {  // Bottom
    QWidget* w = m->control();
    // QRect's bottom() is top + height - 1, hence the + 1. With an area from 0 to 99 and a height
    // of 25, the control starts at 75 and the area then ends at 74. Right works the same way with
    // right().
    w->setGeometry(area.left(), area.bottom() + 1 - w->height(), area.width(), w->height());
    area.setBottom(area.bottom() - w->height());
  }
  for (auto* m : byAlign[3]) {  // Left
    QWidget* w = m->control();
    // When the strips together exceed the parent, the remaining height goes negative; it is held
    // at 0 for the control.
    w->setGeometry(area.left(), area.top(), w->width(), std::max(0, area.height()));
    area.setLeft(area.left() + w->width());
  }
  for (auto* m : byAlign[4]) {  // Right
    QWidget* w = m->control();
    w->setGeometry(area.right() + 1 - w->width(), area.top(), w->width(), std::max(0, area.height()));
    area.setRight(area.right() - w->width());
  }
  // The area is not reduced here, so several Client controls all get the same rectangle and lie on
  // top of each other.
  for (auto* m : byAlign[5])  // Client
    m->control()->setGeometry(area.left(), area.top(), std::max(0, area.width()), std::max(0, area.height()));
}

QWidget* CreateDesignedControl(FormClass cls, QWidget* parent) {
  QWidget* w = nullptr;
  switch (cls) {
    case FormClass::Label:
      w = new Label(parent);
      break;
    case FormClass::Button:
      w = new Control<QPushButton>(parent, cls);
      break;
    case FormClass::ComboBox:
      w = new Control<QComboBox>(parent, cls);
      break;
    case FormClass::GroupBox:
      w = new Control<QGroupBox>(parent, cls);
      break;
    case FormClass::CheckBox:
      w = new Control<QCheckBox>(parent, cls);
      break;
    case FormClass::RadioButton:
      w = new Control<QRadioButton>(parent, cls);
      break;
    case FormClass::Edit:
      w = new Control<QLineEdit>(parent, cls);
      break;
    case FormClass::Memo:
      w = new Control<QPlainTextEdit>(parent, cls);
      break;
    case FormClass::ListBox:
      w = new Control<QListWidget>(parent, cls);
      break;
    case FormClass::ActiveX:
      w = new ActiveXHost(parent);
      break;
  }
  TTovDesignLib* m = TTovDesignLib::Of(w);
  // Buttons click through their own signal, which only the user (or click())
  // raises; a checked state set by a property raises none.
  if (auto* b = qobject_cast<QAbstractButton*>(w)) QObject::connect(b, &QAbstractButton::clicked, b, [m] { m->Click(); });
  // activated comes only from a choice made by the user, not from setCurrentIndex, so setting
  // ItemIndex runs no script.
  if (auto* c = qobject_cast<QComboBox*>(w)) QObject::connect(c, &QComboBox::activated, c, [m] { m->Click(); });
  w->resize(cls == FormClass::Label ? QSize(65, 17) : QSize(75, 25));
  return w;
}

// Offsets of w - 2 and h - 2 keep the squares inside the control: at 75 x 25 the last one covers
// columns 73 and 74 and rows 23 and 24.
void PaintHandles(QPainter& p, int w, int h) {
  p.fillRect(0, 0, 2, 2, Qt::black);
  p.fillRect(w - 2, h - 2, 2, 2, Qt::black);
  p.fillRect(w - 2, 0, 2, 2, Qt::black);
  p.fillRect(0, h - 2, 2, 2, Qt::black);
}

}  // namespace forms
