#pragma once
// Builders for map view tests: an isolated cache folder, documents as files and
// bytes, mouse input sent the way the window system sends it.
#include <QByteArray>
#include <QEvent>
#include <QTemporaryDir>
#include <QWidget>
#include <array>
#include <functional>
#include <initializer_list>
#include <optional>
#include <string>

class TMapDocument;
class TMapPage;

// APPDATA points into a fresh folder while the object lives.
class ScopedAppData {
 public:
  ScopedAppData();
  ~ScopedAppData();
  std::string Root() const;
  // Where the control keeps the download named `part`.
  std::string CachePath(const std::string& part) const;

 private:
  QTemporaryDir dir_;
  std::optional<QByteArray> previous_;
};

// A document of one page whose layer 0 holds squares (x, y, size).
void AddSquares(TMapPage& page, std::initializer_list<std::array<int, 3>> squares);
QByteArray DocumentBytes(std::initializer_list<std::array<int, 3>> squares);
void WriteFile(const std::string& path, const QByteArray& bytes);
QByteArray ReadFile(const std::string& path);

// Count of squares in layer 0 of the current page; -1 without one.
int SquareCount(TMapDocument& doc);

void SendMouse(QWidget* w, QEvent::Type type, QPoint at, Qt::MouseButton button, Qt::MouseButtons held,
               Qt::KeyboardModifiers mods = Qt::NoModifier);
