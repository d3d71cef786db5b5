/*
 * Turns script menus into Qt menus: each script item becomes an action carrying the item's live
 * handle, and a click hands that handle to the caller's callback. BuildMenu empties its target
 * through ClearLater, installs the drawing style if it is not there yet, then lets fill and
 * subMenu call each other down the item tree. Bar items are painted by DrawBarItem into an image
 * the size of the cell, while items off the bar keep the inherited drawing and are only widened.
 * Captions and icons are copied during the build, so the actions do not follow later changes of
 * the script items by themselves.
 */
#include "viewer/script/ScriptMenus.h"

#include <QAction>
#include <QImage>
#include <QMenu>
#include <QMenuBar>
#include <QPainter>
#include <QPixmap>
#include <QStyleFactory>
#include <QStyleOptionMenuItem>

#include "model/script/Menu.h"
#include "model/script/MenuItem.h"
#include "model/script/Menus.h"
#include "platform/gdi/Raster.h"
#include "platform/text/Cp1251.h"

namespace viewer {

namespace {

// COLORREF keeps red in the low byte, so 0xFFE0E0 is red 224, green 224, blue 255, and the next
// constant is pure blue.
constexpr gdi::COLORREF kLightBlue = 0xFFE0E0;
constexpr gdi::COLORREF kBlue = 0xFF0000;

QString screenText(const std::string& s) { return QString::fromStdU16String(text::Cp1251ToUtf16(s)); }

QIcon iconOf(const TMapMenuItem& item) {
  if (!item.icon) return {};
  QImage img(TMenuIcon::kSide, TMenuIcon::kSide, QImage::Format_RGB32);
  for (int x = 0; x < TMenuIcon::kSide; ++x)
    for (int y = 0; y < TMenuIcon::kSide; ++y) {
      // Pixel also has red in the low byte: 0x0000FF is split into red 255, green 0, blue 0.
      // Copying the value straight into the image would swap red and blue.
      uint32_t c = item.icon->Pixel(x, y);
      img.setPixel(x, y, qRgb(c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF));
    }
  return QIcon(QPixmap::fromImage(img));
}

// Qt takes "&" as the accelerator mark just as the script captions do.
void fill(const TMapMenuItem& item, QAction& target, bool onBar, const MenuClick& onClick, QWidget* styleOwner);

// The parent owns the menu, and the menu owns its actions and its style. setStyle takes no
// ownership, so without setParent the style would never be freed.
QMenu* subMenu(const TMapMenuItem& item, QWidget* parent, const MenuClick& onClick) {
  auto* menu = new QMenu(parent);
  auto* style = new TScriptMenuStyle();
  style->setParent(menu);
  menu->setStyle(style);
  for (const auto& child : item.items) {
    auto* a = new QAction(menu);
    fill(*child, *a, false, onClick, menu);
    menu->addAction(a);
  }
  return menu;
}

void fill(const TMapMenuItem& item, QAction& target, bool onBar, const MenuClick& onClick, QWidget* styleOwner) {
  target.setText(screenText(item.Caption));
  if (!onBar) target.setIcon(iconOf(item));
  // The script item's ShortCut text is kept for scripts, never given as a key.
  target.setShortcut(QKeySequence());
  // Copied out because a script may delete the item while the action is still on screen; the
  // lambda must not refer to the item itself.
  const uint32_t handle = item.Handle();
  target.setProperty(kItemHandleProperty, QVariant::fromValue<uint>(handle));
  QObject::connect(&target, &QAction::triggered, &target, [onClick, handle] {
    if (onClick) onClick(handle);
  });
  // The submenu is parented to the widget that owns the action, not to the action: ClearLater
  // frees only submenus whose parent is the menu it empties.
  if (!item.items.empty()) target.setMenu(subMenu(item, styleOwner, onClick));
}

}  // namespace

int32_t IndexOfName(const TMapMenus& menus, const std::string& name) {
  for (size_t i = 0; i < menus.menus.size(); ++i)
    if (menus.menus[i]->name == name) return static_cast<int32_t>(i);
  return -1;
}

bool IsValidNewName(const TMapMenus& menus, const std::string& name) {
  if (name.empty()) return false;
  for (char c : name) {
    // Explicit ranges keep the test independent of the locale: "Menu_1" passes, while a space or a
    // Cyrillic letter is refused.
    const bool ok = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_';
    if (!ok) return false;
  }
  return IndexOfName(menus, name) < 0;
}

namespace {
template <class Items>
void insertInto(Items& items, int32_t index, std::unique_ptr<TMapMenuItem> item) {
  // With three items, index 3 appends and 4 is refused. The parameter owns the item, so an early
  // return destroys it.
  if (!item || index < 0 || static_cast<size_t>(index) > items.size()) return;
  items.insert(items.begin() + index, std::move(item));
}
}  // namespace

void InsertItem(TMapMenu& menu, int32_t index, std::unique_ptr<TMapMenuItem> item) {
  insertInto(menu.items, index, std::move(item));
}
void InsertItem(TMapMenuItem& parent, int32_t index, std::unique_ptr<TMapMenuItem> item) {
  insertInto(parent.items, index, std::move(item));
}

void ClearLater(QWidget& menu) {
  // Taken as a list of its own, since removeAction changes the widget's list during the loop.
  const QList<QAction*> actions = menu.actions();
  for (QAction* a : actions) {
    menu.removeAction(a);
    if (QMenu* sub = a->menu()) {
      ClearLater(*sub);
      if (sub->parent() == &menu) sub->deleteLater();
    }
    if (a->parent() == &menu) {
      // The action lives on until the event loop deletes it, so its click connection is cut now.
      a->disconnect();
      a->deleteLater();
    }
  }
}

uint32_t ItemHandleOf(const QAction& action) { return action.property(kItemHandleProperty).toUInt(); }

void BuildMenuItem(const TMapMenuItem& item, QAction& target, bool onBar, const MenuClick& onClick) {
  fill(item, target, onBar, onClick, qobject_cast<QWidget*>(target.parent()));
}

void BuildMenu(const TMapMenu& menu, QMenuBar& target, const MenuClick& onClick) {
  ClearLater(target);
  // A rebuild finds the style already in place and keeps it; a new one each time would pile up as
  // children of the target.
  if (!dynamic_cast<TScriptBarStyle*>(target.style())) {
    auto* style = new TScriptBarStyle();
    style->setParent(&target);
    target.setStyle(style);
  }
  for (const auto& item : menu.items) {
    auto* a = new QAction(&target);
    fill(*item, *a, true, onClick, &target);
    target.addAction(a);
  }
}

void BuildMenu(const TMapMenu& menu, QMenu& target, const MenuClick& onClick) {
  ClearLater(target);
  if (!dynamic_cast<TScriptMenuStyle*>(target.style())) {
    auto* style = new TScriptMenuStyle();
    style->setParent(&target);
    target.setStyle(style);
  }
  for (const auto& item : menu.items) {
    auto* a = new QAction(&target);
    fill(*item, *a, false, onClick, &target);
    target.addAction(a);
  }
}

void DrawBarItem(const std::string& caption, gdi::DC& dc, const gdi::RECT& rect, bool selected, bool hot) {
  const std::string text = StripAccelerators(caption);
  gdi::SavedDC saved(dc);
  if (selected) {
    dc.SelectObject(gdi::Brush::Solid(kLightBlue));
    dc.SetTextColor(kBlue);
    dc.SetBkColor(kLightBlue);
  }
  // Draws with whatever brush and colours the DC holds: the caller's for a plain item, the light
  // blue and blue set above for a selected one.
  auto textOut = [&] {
    dc.FillRect(rect, dc.GetCurrentBrush());
    gdi::SavedDC clipped(dc);
    const gdi::Region clip = gdi::Region::Rect(rect.left, rect.top, rect.right, rect.bottom);
    dc.SelectClipRgn(&clip);
    dc.SetBkMode(gdi::TRANSPARENT);
    dc.TextOutA(rect.left + 5, rect.top + 1, text);
  };
  textOut();
  // The filled rectangle covers the text just drawn, so it is drawn again. The text colour is not
  // set here: a hot item that is not selected keeps the caller's.
  if (hot) {
    dc.SelectObject(gdi::Pen::Solid(1, kBlue));
    dc.SelectObject(gdi::Brush::Solid(kLightBlue));
    dc.Rectangle(rect.left, rect.top, rect.right, rect.bottom);
    dc.SetBkColor(kLightBlue);
    gdi::SavedDC clipped(dc);
    const gdi::Region clip = gdi::Region::Rect(rect.left, rect.top, rect.right, rect.bottom);
    dc.SelectClipRgn(&clip);
    dc.SetBkMode(gdi::TRANSPARENT);
    dc.TextOutA(rect.left + 5, rect.top + 1, text);
  }
}

void MeasureItem(int& width, int& height) {
  (void)height;
  // A width of 100 becomes 130; one closer than 30 to the integer limit is left alone instead of
  // overflowing.
  if (width <= INT32_MAX - 30) width += 30;
}

TScriptBarStyle::TScriptBarStyle() : QProxyStyle(QStyleFactory::create(QStringLiteral("Fusion"))) {}

void TScriptBarStyle::drawControl(ControlElement element, const QStyleOption* option, QPainter* painter,
                                  const QWidget* widget) const {
  const auto* item = qstyleoption_cast<const QStyleOptionMenuItem*>(option);
  // An empty cell also goes to the base style, as there is no image to draw into.
  if (element != CE_MenuBarItem || !item || item->rect.isEmpty()) {
    QProxyStyle::drawControl(element, option, painter, widget);
    return;
  }
  const QRect r = item->rect;
  QImage cell(r.width(), r.height(), QImage::Format_RGB32);
  cell.fill(option->palette.color(QPalette::Button));
  {
    // The DC ends with this block, before the painter reads the image it draws into.
    gdi::DC dc = gdi::CreateRasterDC(cell);
    // What the menu prepares: the bar's face and its text colour.
    const QColor face = option->palette.color(QPalette::Button);
    const QColor ink = option->palette.color(QPalette::ButtonText);
    auto ref = [](const QColor& c) {
      return static_cast<gdi::COLORREF>(c.red() | c.green() << 8 | c.blue() << 16);
    };
    dc.SelectObject(gdi::Brush::Solid(ref(face)));
    dc.SetTextColor(ref(ink));
    dc.SetBkColor(ref(face));
    // An open or pressed item is sunken and usually selected as well, so hot excludes it and the
    // two looks never mix.
    const bool selected = item->state & State_Sunken;
    const bool hot = (item->state & State_Selected) && !selected;
    DrawBarItem(text::Utf16ToCp1251(item->text.toStdU16String()), dc, gdi::RECT{0, 0, r.width(), r.height()},
                selected, hot);
  }
  painter->drawImage(r.topLeft(), cell);
}

QSize TScriptMenuStyle::sizeFromContents(ContentsType type, const QStyleOption* option, const QSize& size,
                                         const QWidget* widget) const {
  QSize s = QProxyStyle::sizeFromContents(type, option, size, widget);
  // The base style measures first; sizes of other content types pass through unchanged.
  if (type == CT_MenuItem) {
    int w = s.width(), h = s.height();
    MeasureItem(w, h);
    s = QSize(w, h);
  }
  return s;
}

}  // namespace viewer
