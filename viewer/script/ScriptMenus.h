#pragma once
// Script menus on the window: a script menu built into the menu bar or the
// popup menu. Built items keep the live handle of their script item, never a
// pointer; a click resolves it first.
#include <QProxyStyle>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "control/MenuPainter.h"
#include "platform/gdi/DC.h"

class QAction;
class QMenu;
class QMenuBar;
class QWidget;
class TMapMenu;
class TMapMenuItem;
class TMapMenus;

namespace viewer {

// Operations the viewer adds to the script menus.
// Index of the first menu of exactly that name, -1 when none.
int32_t IndexOfName(const TMapMenus& menus, const std::string& name);
// Not empty, only ASCII letters, digits and "_", and no menu of that name.
bool IsValidNewName(const TMapMenus& menus, const std::string& name);
// Inserts at 0 <= index <= count; any other index does nothing (the item is
// then dropped).
void InsertItem(TMapMenu& menu, int32_t index, std::unique_ptr<TMapMenuItem> item);
void InsertItem(TMapMenuItem& parent, int32_t index, std::unique_ptr<TMapMenuItem> item);

// Takes every action out of a built menu; they are freed later, since one of
// them may be the item whose click is running.
void ClearLater(QWidget& menu);

using MenuClick = std::function<void(uint32_t itemHandle)>;

// The property built actions carry their script item's handle in.
inline constexpr const char* kItemHandleProperty = "scriptItem";

// Empties the target, makes it owner-drawn and fills it from the menu.
void BuildMenu(const TMapMenu& menu, QMenuBar& target, const MenuClick& onClick);
void BuildMenu(const TMapMenu& menu, QMenu& target, const MenuClick& onClick);
// One item (and its children, never drawn as bar items) into the action.
void BuildMenuItem(const TMapMenuItem& item, QAction& target, bool onBar, const MenuClick& onClick);

// The bar item painter: the caption without its accelerator marks at
// (left + 5, top + 1) clipped to rect; selected: light blue fill, blue text;
// hot (the mouse over it): a blue frame over a light blue fill, text again.
void DrawBarItem(const std::string& caption, gdi::DC& dc, const gdi::RECT& rect, bool selected, bool hot);
// Items off the bar are 30 pixels wider than measured.
void MeasureItem(int& width, int& height);

// The styles that draw built menus.
class TScriptBarStyle : public QProxyStyle {
 public:
  TScriptBarStyle();
  void drawControl(ControlElement element, const QStyleOption* option, QPainter* painter,
                   const QWidget* widget = nullptr) const override;
};
class TScriptMenuStyle : public TOwnerDrawMenuStyle {
 public:
  QSize sizeFromContents(ContentsType type, const QStyleOption* option, const QSize& size,
                         const QWidget* widget = nullptr) const override;
};

// The handle behind a built action, 0 for none.
uint32_t ItemHandleOf(const QAction& action);

}  // namespace viewer
