#pragma once
// The map view: owns one map document and shows its current page. It loads a
// document by file name or "http:" address (downloading into a per-user cache),
// paints the page double-buffered, pans with the right mouse button, raises
// map events in map units and reports the line or object under a click.
//
//   TTovVelmora map(parent);
//   map.OnMapObjectClick = [](TTovVelmora*, TMouseButton, TShiftState, TMapObject* o) { ... };
//   map.set_FileName("town.vtd");
//   map.Paint();
#include <QPointer>
#include <QWidget>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "control/Input.h"

class TControlSurface;
class TMapComm;
class TMapDocument;
class TMapNavigate;
class TMapObject;
class TMapPage;
class TSharedWindows;

enum TAlign { alNone, alTop, alBottom, alLeft, alRight, alClient, alCustom };

class TTovVelmora : public QWidget {
 public:
  using MapMoveEvent = std::function<void(TTovVelmora* sender, TMapPage* page)>;
  using MapMouseMoveEvent = std::function<void(TTovVelmora* sender, TShiftState shift, int x, int y)>;
  using MapMouseEvent =
      std::function<void(TTovVelmora* sender, TMouseButton button, TShiftState shift, int x, int y)>;
  using MapObjectClickEvent =
      std::function<void(TTovVelmora* sender, TMouseButton button, TShiftState shift, TMapObject* object)>;
  using CommObjectClickEvent =
      std::function<void(TTovVelmora* sender, TMouseButton button, TShiftState shift, TMapComm* line)>;

  static constexpr int kMinWidth = 300;
  static constexpr int kMinHeight = 200;
  // The progress while no download runs.
  static constexpr int kIdle = 100;

  explicit TTovVelmora(QWidget* parent = nullptr);
  ~TTovVelmora() override;
  TTovVelmora(const TTovVelmora&) = delete;
  TTovVelmora& operator=(const TTovVelmora&) = delete;

  // Published properties.
  TAlign get_Align() const { return align_; }
  void set_Align(TAlign align) { align_ = align; }
  const std::string& get_FileName() const { return fileName_; }
  // An empty name replaces the document; any other loads it.
  void set_FileName(const std::string& name);
  std::string Proxy;
  std::string ProxyUser;
  // Secret: handed to the proxy only, never persisted, never logged.
  std::string ProxyPassword;
  int32_t ProxyPort = 0;
  uint8_t HTTPCaching = 1;
  uint8_t CommStateSelector = 0;
  // The largest document a download takes; a longer body fails the download.
  int64_t MaxDownloadSize = int64_t(1) << 30;
  MapMoveEvent OnMapMove;
  MapMouseMoveEvent OnMapMouseMove;
  MapMouseEvent OnMapMouseDown;
  MapMouseEvent OnMapMouseUp;
  MapObjectClickEvent OnMapObjectClick;
  CommObjectClickEvent OnCommObjectClick;

  // Never null; replaced by an empty FileName.
  TMapDocument& Document() { return *document_; }
  const TMapDocument& Document() const { return *document_; }

  // Draws the current page and the loading box into the back buffer, then
  // shows it. Nothing without a current page.
  void Paint();

  bool get_LayersEdit() const;
  void set_LayersEdit(bool visible);
  bool get_FindDialog() const;
  void set_XNavigator(TMapNavigate* navigator);
  void set_YNavigator(TMapNavigate* navigator);
  TMapNavigate* get_XNavigator() const;
  TMapNavigate* get_YNavigator() const;
  // Empties whichever link points at the panel.
  void UnlinkNavigator(const TMapNavigate* navigator);

  // Moves the top-left corner to the coordinates of both linked panels.
  void Navigate();
  void ShowFindDialog(TMapPage* page, int x, int y);
  void ShowFindDialog();
  void SetFindPage(TMapPage* page);
  // Centres the window on the map point (x, y).
  void OnFindFocused(void* sender, int x, int y);
  void LayersVisibleChange(void* sender);
  // Asks for a paint after the model changed outside the control.
  void Invalidate();
  // Download progress: received of total bytes, total 0 when unknown.
  void HTTPPacketRecvd(int64_t received, int64_t total);

  // The control's own input handlers; positions in client pixels.
  void FormResize();
  void FormMouseDown(TMouseButton button, TShiftState shift, int x, int y);
  void FormMouseMove(TShiftState shift, int x, int y);
  void FormMouseUp(TMouseButton button, TShiftState shift, int x, int y);

  // 0..99 while a download runs, kIdle otherwise.
  int DownloadProgress() const { return progress_; }
  bool Pressed() const { return pressed_ != 0; }
  bool Moved() const { return moved_ != 0; }
  int LastX() const { return lastX_; }
  int LastY() const { return lastY_; }
  const QImage& BackBuffer() const;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;

 private:
  void NewDocument();
  // The download branch; false when it failed or was refused (no load follows).
  bool Download(const std::string& name);
  void PlaceViews();
  void LinkNavigator(QPointer<TMapNavigate>& slot, TMapNavigate* navigator, int typ);
  void Render();
  // Asks for a paint; the paint draws the model as it is then.
  void Repaint();
  void ClickTest(TMouseButton button, TShiftState shift, int x, int y);
  // Client pixels to map units with the current page's view.
  static int32_t ToMap(const TMapPage& page, int px, bool vertical);

  std::unique_ptr<TMapDocument> document_;
  std::string fileName_;
  int lastX_ = 0, lastY_ = 0;
  QPointer<TMapNavigate> xNavigator_, yNavigator_;
  uint8_t pressed_ = 0;
  uint8_t moved_ = 0;
  int progress_ = kIdle;
  TAlign align_ = alNone;
  std::shared_ptr<TControlSurface> surface_;
  TSharedWindows* shared_ = nullptr;
};
