/*
 * Paints menu rows through a GDI-style device context and plugs that painter into Qt as a style.
 * For a menu item, drawControl() turns the style option into a TMenuItemLook with LookOf(), has
 * MenuDrawItem() paint it on an off-screen image and copies that image to the menu.
 * sizeFromContents() widens the same items through MenuMeasureItem() to make room for the band.
 * Other elements and other content types keep the base style's result.
 */
#include "control/MenuPainter.h"

#include <QImage>
#include <QPainter>
#include <QStyleFactory>
#include <QStyleOptionMenuItem>

#include "platform/gdi/Raster.h"
#include "platform/text/Cp1251.h"

namespace {

// The colours are in COLORREF order, blue in the high byte and red in the low one, so 0xFF7070 is
// a light blue.
constexpr gdi::COLORREF kSelectedFill = 0xFF7070;
constexpr gdi::COLORREF kSelectedLine = 0xFF0000;
constexpr gdi::COLORREF kWhite = 0xFFFFFF;
constexpr gdi::COLORREF kBand = 0xFFE0E0;
constexpr gdi::COLORREF kDisabledText = 0x9F9F9F;
constexpr int kCaptionX = 28;
constexpr int kBandWidth = 20;

// The order of painting matters: the row's fill comes first, then the texts, then the band over
// the row's left end, and the picture and check mark on top of the band.
void PaintItem(const TMenuItemLook& item, gdi::DC& dc, const gdi::RECT& r, bool selected) {
  const std::string caption = StripAccelerators(item.caption);
  // The test runs on the stripped caption, so "&-" is a separator too.
  const bool separator = caption == "-";
  const gdi::COLORREF fill = selected ? kSelectedFill : kWhite;
  dc.SelectObject(gdi::Brush::Solid(fill));
  dc.SelectObject(gdi::Pen::Solid(1, selected ? kSelectedLine : kWhite));
  // The menu's own backdrop is not ours to rely on: the row takes the brush.
  dc.FillRect(r, gdi::Brush::Solid(fill));
  dc.SetBkMode(gdi::OPAQUE);
  dc.SetBkColor(fill);
  const gdi::COLORREF textColor = item.enabled ? 0x000000 : kDisabledText;
  if (!separator) {
    dc.SetTextColor(textColor);
    // The saved state ends with this block, so the clip to the row holds for the caption only.
    gdi::SavedDC saved(dc);
    const gdi::Region clip = gdi::Region::Rect(r.left, r.top, r.right, r.bottom);
    dc.SelectClipRgn(&clip);
    dc.TextOutA(kCaptionX, r.top, caption);
  } else {
    dc.Rectangle(0, r.top, r.right, r.bottom);
  }
  if (!item.shortcut.empty()) {
    dc.SetTextColor(textColor);
    // The measured width sets the start: with r.right = 200 and a text 40 wide it begins at 155,
    // leaving 5 pixels free at the right.
    const gdi::SIZE extent = dc.GetTextExtent(item.shortcut);
    dc.TextOutA(r.right - 5 - extent.cx, r.top, item.shortcut);
  }
  dc.SelectObject(gdi::Brush::Solid(kBand));
  dc.SelectObject(gdi::Pen::Solid(1, kBand));
  dc.Rectangle(0, r.top, kBandWidth, r.bottom);
  if (!separator) {
    if (!item.bitmap.isNull()) {
      gdi::DC memory = dc.CreateCompatibleDC();
      memory.SelectObject(item.bitmap);
      dc.BitBlt(0, r.top, item.bitmap.width(), item.bitmap.height(), &memory, 0, 0, gdi::SRCCOPY);
    }
  } else {
    dc.SelectObject(gdi::Pen::Solid(1, 0x000000));
    // The rectangle is one pixel high, which makes it a line; it starts at the caption's x, clear
    // of the band.
    dc.Rectangle(kCaptionX, r.top + 1, r.right - 5, r.top + 2);
  }
  if (item.checked) {
    dc.SelectObject(gdi::Pen::Solid(2, 0x000000));
    dc.SelectObject(gdi::Brush::Solid(0x000000));
    if (item.radio) {
      dc.Ellipse(r.left + 3, r.top + 3, r.left + 12, r.top + 12);
    } else {
      const gdi::POINT tick[3] = {{r.left + 4, r.top + 7}, {r.left + 6, r.top + 13}, {r.left + 10, r.top + 2}};
      dc.Polyline(tick, 3);
    }
  }
}

}  // namespace

// An "&" at the very end has nothing to keep and is dropped, so "A&" gives "A".
std::string StripAccelerators(const std::string& caption) {
  std::string out;
  out.reserve(caption.size());
  for (std::size_t i = 0; i < caption.size(); ++i) {
    if (caption[i] != '&') {
      out += caption[i];
      continue;
    }
    // The character after the mark stands, even when it is another "&".
    if (i + 1 < caption.size()) out += caption[++i];
  }
  return out;
}

void MenuDrawItem(const TMenuItemLook& item, gdi::DC& dc, const gdi::RECT& rect, bool selected) {
  try {
    // The saved state is also restored when PaintItem() throws, so the brushes, pens and colours
    // chosen for one row do not carry over to the caller.
    gdi::SavedDC saved(dc);
    PaintItem(item, dc, rect, selected);
  } catch (...) {
    // A menu must stay usable whatever one item does.
  }
}

void MenuMeasureItem(int& width, int& height) {
  (void)height;
  // A width within 20 of the largest int stays as it is, as the sum would overflow.
  if (width <= INT32_MAX - kBandWidth) width += kBandWidth;
}

TMenuItemLook LookOf(const QStyleOptionMenuItem& option) {
  TMenuItemLook look;
  if (option.menuItemType == QStyleOptionMenuItem::Separator) {
    look.caption.assign(1, '-');
  } else {
    // Qt carries the shortcut after a tab in the text.
    const QString text = option.text;
    // "Open\tCtrl+O" splits into the caption "Open" and the shortcut "Ctrl+O"; without a tab the
    // whole text is the caption.
    const qsizetype tab = text.indexOf(QLatin1Char('\t'));
    look.caption = text::Utf16ToCp1251(text.left(tab < 0 ? text.size() : tab).toStdU16String());
    if (tab >= 0) look.shortcut = text::Utf16ToCp1251(text.mid(tab + 1).toStdU16String());
  }
  look.enabled = option.state & QStyle::State_Enabled;
  look.checked = option.checkType != QStyleOptionMenuItem::NotCheckable && option.checked;
  look.radio = option.checkType == QStyleOptionMenuItem::Exclusive;
  if (!option.icon.isNull()) {
    // The pixmap can come out smaller than the 16 by 16 asked for, so the bitmap takes its size
    // from the image.
    const QImage icon = option.icon.pixmap(16, 16).toImage().convertToFormat(QImage::Format_RGB32);
    look.bitmap = gdi::Bitmap::Create(icon.width(), icon.height(), 0xFFFFFF);
    if (!look.bitmap.isNull()) *look.bitmap.image() = icon;
  }
  return look;
}

// QProxyStyle takes ownership of the base style it is given.
TOwnerDrawMenuStyle::TOwnerDrawMenuStyle() : QProxyStyle(QStyleFactory::create(QStringLiteral("Fusion"))) {}

void TOwnerDrawMenuStyle::drawControl(ControlElement element, const QStyleOption* option, QPainter* painter,
                                      const QWidget* widget) const {
  const auto* item = qstyleoption_cast<const QStyleOptionMenuItem*>(option);
  if (element != CE_MenuItem || !item || item->rect.isEmpty()) {
    QProxyStyle::drawControl(element, option, painter, widget);
    return;
  }
  // The painter measures from x = 0 of the menu, so the row is drawn on an
  // image as wide as the item's right edge and copied at the item's top.
  const QRect r = item->rect;
  // QRect::right() is inclusive: an item at x = 0 and 150 wide has right() = 149 and needs 150
  // columns.
  QImage row(r.right() + 1, r.height(), QImage::Format_RGB32);
  row.fill(Qt::white);
  {
    gdi::DC dc = gdi::CreateRasterDC(row);
    // The row image has its own top, so the item is painted at y = 0 and moved to r.top() only
    // when copied.
    MenuDrawItem(LookOf(*item), dc, gdi::RECT{r.left(), 0, r.right() + 1, r.height()},
                 item->state & State_Selected);
  }
  painter->drawImage(QPoint(0, r.top()), row, QRect(0, 0, row.width(), row.height()));
}

QSize TOwnerDrawMenuStyle::sizeFromContents(ContentsType type, const QStyleOption* option, const QSize& size,
                                            const QWidget* widget) const {
  QSize s = QProxyStyle::sizeFromContents(type, option, size, widget);
  if (type == CT_MenuItem) {
    int w = s.width(), h = s.height();
    MenuMeasureItem(w, h);
    s = QSize(w, h);
  }
  return s;
}
