/*
 * Supplies the map view tests with a private APPDATA folder, sample documents, file access and
 * mouse events. Sample bytes come from building a real document, saving it to a temporary folder
 * and reading the file back, so they pass through the same save code as any document.
 */
#include "tests/control/ControlFixtures.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QFile>
#include <QMouseEvent>
#include <array>

#include "model/file/Document.h"
#include "model/objects/MapObjects.h"
#include "model/pages/Pages.h"
#include "tests/support/CommFixtures.h"

ScopedAppData::ScopedAppData() {
  // Left empty when the variable was not set, which tells the destructor to unset it instead of
  // restoring an empty text.
  if (qEnvironmentVariableIsSet("APPDATA")) previous_ = qgetenv("APPDATA");
  qputenv("APPDATA", QFile::encodeName(dir_.path()));
}

ScopedAppData::~ScopedAppData() {
  if (previous_)
    qputenv("APPDATA", *previous_);
  else
    qunsetenv("APPDATA");
}

std::string ScopedAppData::Root() const { return QFile::encodeName(dir_.path()).toStdString(); }

std::string ScopedAppData::CachePath(const std::string& part) const { return Root() + "/TovVelmora/Data/" + part; }

void AddSquares(TMapPage& page, std::initializer_list<std::array<int, 3>> squares) {
  // Repeated calls add to the same layer 0, as a layer is created only on a page without one.
  if (page.GetLayerCount() == 0) page.AddLayer();
  for (const auto& s : squares) AddSquare(*page.GetLayer(0), s[0], s[1], s[2]);
}

QByteArray DocumentBytes(std::initializer_list<std::array<int, 3>> squares) {
  TMapDocument doc;
  doc.Pages().Add();
  AddSquares(*doc.Pages().GetItem(0), squares);
  QTemporaryDir dir;
  const std::string path = QFile::encodeName(dir.filePath("doc.vtd")).toStdString();
  // EXPECT is used because ASSERT returns without a value, which this function cannot do.
  EXPECT_EQ(doc.SaveToFile(path), 0);
  return ReadFile(path);
}

void WriteFile(const std::string& path, const QByteArray& bytes) {
  QFile f(QFile::decodeName(QByteArray::fromStdString(path)));
  // A failed open ends only this function; the calling test goes on with a recorded failure.
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.write(bytes);
}

QByteArray ReadFile(const std::string& path) {
  QFile f(QFile::decodeName(QByteArray::fromStdString(path)));
  // A file that cannot be opened looks the same as an empty one.
  if (!f.open(QIODevice::ReadOnly)) return {};
  return f.readAll();
}

int SquareCount(TMapDocument& doc) {
  TMapPage* page = doc.Pages().GetCurrentPage();
  if (!page) return -1;
  return page->GetLayerCount() > 0 ? page->GetLayer(0)->GetCount() : 0;
}

void SendMouse(QWidget* w, QEvent::Type type, QPoint at, Qt::MouseButton button, Qt::MouseButtons held,
               Qt::KeyboardModifiers mods) {
  QMouseEvent e(type, QPointF(at), w->mapToGlobal(QPointF(at)), button, held, mods);
  // sendEvent delivers at once, so the widget has handled the event on return and a local event
  // object is enough.
  QApplication::sendEvent(w, &e);
}
