// Text on the raster backend: logical fonts become QFonts sized by cell height,
// bytes are Windows-1251, the reference point is the text cell's top-left.
#include <QFont>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QString>
#include <cmath>
#include <map>
#include <mutex>

#include "platform/gdi/Raster.h"
#include "platform/gdi/RasterDevice.h"
#include "platform/text/Cp1251.h"

namespace gdi {
namespace {

// Caps the pixel size Resolve derives, for heights of either sign, before the result is narrowed
// to int.
constexpr int kMaxPixelSize = 4096;

// False when there is no application object too: qobject_cast of a null instance is null. Callers
// test it before touching fonts, since QFont and its metrics need a QGuiApplication.
bool HaveGui() { return qobject_cast<QGuiApplication*>(QCoreApplication::instance()) != nullptr; }

// Cell height over em size of a family: GDI sizes positive heights by the cell.
double CellRatio(const QString& family) {
  static std::map<QString, double> ratios;  // GUI thread only
  auto it = ratios.find(family);
  if (it != ratios.end()) return it->second;
  QFont f(family);
  // Measured at a large size so that rounding in the metrics hardly shows in the ratio.
  f.setPixelSize(200);
  const double h = QFontMetricsF(f).height();
  const double ratio = h > 0 ? h / 200.0 : 1.0;
  ratios.emplace(family, ratio);
  return ratio;
}

QString FamilyOf(const Font& font) {
  return font.face.empty() ? QStringLiteral("Liberation Sans") : QString::fromStdString(font.face);
}

// The last few logical fonts and their QFonts: a layer of captions uses a handful.
struct FontEntry {
  Font font;
  QFont qfont;
  double ascent = 0;
};

// Hits are found by comparing the whole logical font; misses overwrite the eight slots in
// rotation. The returned reference points into that static cache, so use it before further misses
// can recycle the slot.
const FontEntry& Resolve(const Font& font) {
  static FontEntry cache[8];
  static int used = 0, next = 0;
  for (int i = 0; i < used; ++i)
    if (cache[i].font == font) return cache[i];
  // Has to come before CellRatio: the ratio is kept per family name, so one measured without the
  // substitutions would stick.
  InstallFontSubstitutions();
  FontEntry& e = cache[next];
  next = (next + 1) % 8;
  if (used < 8) ++used;
  const QString family = FamilyOf(font);
  QFont q(family);
  std::int64_t h = font.height == 0 ? 16 : font.height;
  // A negative height is the em size itself, a positive one the cell height. With a ratio of 1.15,
  // -20 gives 20 px and 23 also gives 23 / 1.15 = 20 px.
  int px = h < 0 ? int(std::min<std::int64_t>(-h, kMaxPixelSize))
                 : int(std::lround(std::min<double>(double(h) / CellRatio(family), kMaxPixelSize)));
  q.setPixelSize(std::max(1, px));
  const int weight = font.weight <= 0 ? 400 : std::min(font.weight, 1000);
  q.setWeight(QFont::Weight(weight));
  q.setItalic(font.italic);
  q.setUnderline(font.underline);
  q.setStrikeOut(font.strikeOut);
  q.setStyleStrategy(font.quality == NONANTIALIASED_QUALITY ? QFont::NoAntialias : QFont::PreferAntialias);
  e.font = font;
  e.qfont = q;
  e.ascent = QFontMetricsF(q).ascent();
  return e;
}

QString Decode(std::string_view bytes) {
  const std::u16string u = text::Cp1251ToUtf16(std::string(bytes));
  return QString::fromUtf16(u.data(), qsizetype(u.size()));
}

}  // namespace

void InstallFontSubstitutions() {
  static std::once_flag once;
  std::call_once(once, [] {
    QFont::insertSubstitution(QStringLiteral("Times New Roman"), QStringLiteral("Liberation Serif"));
    QFont::insertSubstitution(QStringLiteral("Arial"), QStringLiteral("Liberation Sans"));
    QFont::insertSubstitution(QStringLiteral("Courier New"), QStringLiteral("Liberation Mono"));
  });
}

void RasterDevice::TextOut(const DcState& s, POINT at, std::string_view bytes) {
  if (bytes.empty() || !HaveGui() || !prepare(s, Space::World)) return;
  const FontEntry& f = Resolve(s.font);
  const QString str = Decode(bytes);
  // Glyphs follow the world transform only in GM_ADVANCED; the reference point always does.
  QTransform t;
  // Escapement counts tenths of a degree counter-clockwise, while QTransform turns clockwise with
  // y down, hence the sign: 900 becomes -90 and the text runs upwards.
  t.rotate(-s.font.escapement / 10.0);
  QPointF origin(at.x, at.y);
  if (s.graphicsMode == GM_ADVANCED) {
    // Qt applies the left factor first: rotate about the reference point, move there, then the
    // world transform.
    t = t * QTransform::fromTranslate(at.x, at.y) * ToQTransform(s.xform);
  } else {
    origin = ToQTransform(s.xform).map(origin);
    t = t * QTransform::fromTranslate(origin.x(), origin.y());
  }
  painter_.setWorldTransform(t);
  transformValid_ = false;
  painter_.setFont(f.qfont);
  if (s.bkMode == OPAQUE) {
    const QFontMetricsF m(f.qfont);
    painter_.fillRect(QRectF(0, 0, m.horizontalAdvance(str), m.height()), ToQColor(s.bkColor));
  }
  painter_.setPen(ToQColor(s.textColor));
  penValid_ = false;
  // drawText expects the baseline, so the ascent moves the cell's top edge onto the reference
  // point.
  painter_.drawText(QPointF(0, f.ascent), str);
}

SIZE RasterDevice::TextExtent(const DcState& s, std::string_view bytes) {
  if (!HaveGui()) return {};
  const FontEntry& f = Resolve(s.font);
  const QFontMetricsF m(f.qfont);
  const double w = bytes.empty() ? 0.0 : m.horizontalAdvance(Decode(bytes));
  // Rounds up so the text fits, while the small bias keeps floating-point noise just above 12 from
  // becoming 13.
  return {TruncCoord(std::ceil(w - 1e-9)), TruncCoord(std::ceil(m.height() - 1e-9))};
}

}  // namespace gdi
