#pragma once
// The owner-draw look of popup and menu items, shared by the layers editor's
// popups and the viewer's script menus: a light band at the left for the
// item's picture and check mark, the caption at x = 28, the shortcut text
// right-aligned, a thin line for "-" separators.
//
//   TMenuItemLook look{"&Open", "Ctrl+O"};
//   MenuDrawItem(look, dc, rect, selected);   // dc on the menu's surface
//   MenuMeasureItem(width, height);           // widens the proposed size
#include <QProxyStyle>
#include <string>

#include "platform/gdi/DC.h"

// What the painter needs of one item. Texts are Windows-1251.
struct TMenuItemLook {
  std::string caption;   // with its "&" accelerator marks; "-" is a separator
  std::string shortcut;  // the shortcut's text, empty for none
  bool enabled = true;
  bool checked = false;
  bool radio = false;
  gdi::Bitmap bitmap;  // null: none
};

// Every "&" goes and the character after it is kept as it stands, so "&&"
// shows as one "&".
std::string StripAccelerators(const std::string& caption);

// Paints the item into `rect` (device pixels; the band and the separator are
// measured from x = 0). Never throws: a failure leaves the item half painted.
void MenuDrawItem(const TMenuItemLook& item, gdi::DC& dc, const gdi::RECT& rect, bool selected);
// The proposed width grows by 20 pixels for the band; the height stays.
void MenuMeasureItem(int& width, int& height);

// A style that draws QMenu items with the painter above and sizes them with
// the measurer. Set it on a menu (the menu does not own it).
class TOwnerDrawMenuStyle : public QProxyStyle {
 public:
  TOwnerDrawMenuStyle();
  void drawControl(ControlElement element, const QStyleOption* option, QPainter* painter,
                   const QWidget* widget = nullptr) const override;
  QSize sizeFromContents(ContentsType type, const QStyleOption* option, const QSize& size,
                         const QWidget* widget = nullptr) const override;
};

// The look of a QMenu item as the style option describes it.
TMenuItemLook LookOf(const class QStyleOptionMenuItem& option);
