#include "viewer/designed/LiveForm.h"

#include <QApplication>
#include <QCursor>
#include <QEvent>
#include <QEventLoop>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QLabel>
#include <QLayout>
#include <QMouseEvent>
#include <QScreen>
#include <QTextBrowser>
#include <QUrl>
#include <QVBoxLayout>

#include "platform/text/Cp1251.h"
#include "viewer/blobs/FileBytes.h"
#include "viewer/blobs/ViewerStore.h"
#include "viewer/blobs/store/BlobEndpoint.h"
#include "viewer/designed/WidgetFormBuilder.h"

namespace forms {
namespace {

QString ToQ(const std::string& cp1251) { return QString::fromStdString(text::Cp1251ToUtf8(cp1251)); }

QSize ScreenSize() {
  if (QScreen* s = QGuiApplication::primaryScreen()) return s->geometry().size();
  return {1024, 768};
}

// The window's first owned component: the label or the browser.
template <class T>
T* Content(QWidget* window) {
  return window ? window->findChild<T*>(QString(), Qt::FindDirectChildrenOnly) : nullptr;
}

// Quits a local loop when the window hides or goes.
class HideWatch final : public QObject {
 public:
  HideWatch(QWidget* w, QEventLoop* loop) : QObject(w), loop_(loop) {}
  bool eventFilter(QObject*, QEvent* e) override {
    if (e->type() == QEvent::Hide && loop_) loop_->quit();
    return false;
  }
  QPointer<QEventLoop> loop_;
};

// Closes a window shown at the cursor when it loses activation.
class DeactivateWatch final : public QObject {
 public:
  using QObject::QObject;
  bool eventFilter(QObject* o, QEvent* e) override {
    if (e->type() == QEvent::WindowDeactivate) static_cast<QWidget*>(o)->close();
    return false;
  }
};

// Follows no link itself: a click hands the link's own text over, never a
// re-encoded URL.
class Browser final : public QTextBrowser {
 public:
  Browser(QWidget* parent, std::function<void(const QString&)> onLink) : QTextBrowser(parent), onLink_(std::move(onLink)) {
    setOpenLinks(false);
    setOpenExternalLinks(false);
    // A page that grows past the window would otherwise be laid out twice,
    // once more when the scroll bar appears and narrows it.
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  }

 protected:
  void mouseReleaseEvent(QMouseEvent* e) override {
    const QString href = e->button() == Qt::LeftButton ? anchorAt(e->position().toPoint()) : QString();
    QTextBrowser::mouseReleaseEvent(e);
    if (!href.isEmpty()) onLink_(href);
  }

  // Pictures of the viewer's own blob store come from the store itself, not
  // over the loopback endpoint. Local files are read when they are regular
  // files, bounded and without blocking: a page naming a device or a FIFO must
  // not hang the viewer or fill its memory. Nothing is fetched from elsewhere.
  QVariant loadResource(int type, const QUrl& url) override {
    std::optional<QByteArray> bytes;
    if (IsBlobUrl(url)) {
      if (const TBlobStore* store = velmora::ViewerBlobStore()) bytes = BlobUrlBytes(*store, url);
    } else if (url.scheme().isEmpty() || url.isLocalFile()) {
      const QString path = url.isLocalFile() ? url.toLocalFile() : url.path();
      if (auto file = velmora::ReadBlobFile(QFile::encodeName(path).toStdString()))
        bytes = QByteArray(file->data(), static_cast<qsizetype>(file->size()));
    } else if (url.scheme() == QLatin1String("qrc") || url.scheme() == QLatin1String("data")) {
      return QTextBrowser::loadResource(type, url);  // read in memory
    }
    if (type == QTextDocument::ImageResource) {
      QImage image = bytes ? QImage::fromData(*bytes) : QImage();
      // A refused picture is an empty one: on a null one the document would
      // read the file by its name itself.
      if (image.isNull()) {
        image = QImage(1, 1, QImage::Format_ARGB32);
        image.fill(Qt::transparent);
      }
      return image;
    }
    return bytes.value_or(QByteArray());
  }

 private:
  std::function<void(const QString&)> onLink_;
};

}  // namespace

LiveFormWindow::LiveFormWindow(QWidget* window, int32_t type) : window_(window), type_(type) {}

LiveFormWindow::~LiveFormWindow() {
  token_.reset();
  if (!window_) return;
  window_->hide();  // ends a local loop on it
  window_->deleteLater();
}

TFormBounds LiveFormWindow::Bounds() const {
  if (!window_) return {};
  const QRect g = window_->geometry();
  return {g.x(), g.y(), g.width(), g.height()};
}

LiveFormWindow* LiveWindowOf(const TMapForm& form) { return dynamic_cast<LiveFormWindow*>(form.window.get()); }

void CreateLiveForm(TMapForm& form) {
  form.FreeWindow();
  auto* w = new QWidget(nullptr, Qt::Window);
  w->setAttribute(Qt::WA_DontShowOnScreen, QGuiApplication::platformName() == "offscreen");
  w->setWindowTitle(ToQ(form.Caption));
  auto live = std::make_unique<LiveFormWindow>(w, form.Type);
  const std::weak_ptr<int> token = live->token();
  TMapForm* def = &form;
  if (form.Type == form_type::Html) {
    auto* browser = new Browser(w, [def, token](const QString& href) {
      if (token.expired() || !def->OnFormEvent) return;
      std::optional<std::string> text = HtmlLinkEvent(text::Utf8ToCp1251(href.toStdString()));
      if (!text) return;
      // Copies: the event may destroy the definition that holds them.
      const TFormEvent event = def->OnFormEvent;
      const std::string name = def->Name;
      event(nullptr, name, *text);
    });
    auto* layout = new QVBoxLayout(w);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(browser);
  } else if (form.Type == form_type::Designed) {
    BuildDesignedForm(form.Code, w, [def, token](TTovDesignLib& m) {
      if (token.expired() || !def->OnFormEvent) return;
      const std::string text = m.onClick();
      if (text.empty()) return;
      // Copies: the event may destroy the definition that holds them.
      const TFormEvent event = def->OnFormEvent;
      const std::string name = def->Name;
      event(m.control(), name, text);
    });
  } else {
    auto* label = new QLabel(w);
    label->setWordWrap(true);
    label->setAlignment(Qt::AlignCenter);
    auto* layout = new QVBoxLayout(w);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(label);
  }
  w->setGeometry(form.Left, form.Top, form.Width, form.Height);
  // The content takes the client area now, so a page is laid out once, at
  // its real width, and not again when the window shows.
  if (QLayout* layout = w->layout()) layout->setGeometry(w->rect());
  form.window = std::move(live);
  SetCode(form, form.Code);
}

void SetCode(TMapForm& form, const std::string& code) {
  form.Code = code;
  LiveFormWindow* live = LiveWindowOf(form);
  if (!live || !live->window()) return;
  if (live->type() == form_type::Html) {
    if (auto* b = Content<QTextBrowser>(live->window())) b->setHtml(ToQ(code));
  } else if (live->type() != form_type::Designed) {
    if (auto* l = Content<QLabel>(live->window())) l->setText(ToQ(code));
  }
}

void SetBounds(TMapForm& form, int32_t x, int32_t y, int32_t width, int32_t height, QSize screen) {
  if (width >= 0) form.Width = width;
  if (height >= 0) form.Height = height;
  if (x < 0 && y < 0) {
    form.Left = (screen.width() - form.Width) / 2;
    form.Top = (screen.height() - form.Height) / 2;
  } else {
    form.Left = x;
    form.Top = y;
  }
  if (LiveFormWindow* live = LiveWindowOf(form); live && live->window())
    live->window()->setGeometry(form.Left, form.Top, form.Width, form.Height);
}

void SetBounds(TMapForm& form, int32_t x, int32_t y, int32_t width, int32_t height) {
  SetBounds(form, x, y, width, height, ScreenSize());
}

QPoint ContextPosition(QPoint cursor, QSize window, QSize screen) {
  int x = cursor.x(), y = cursor.y();
  if (screen.width() < window.width() + x) x -= window.width();
  if (screen.height() < window.height() + y) y -= window.height();
  return {x, y};
}

void Show(TMapForm& form, int32_t mode) { Show(form, mode, QCursor::pos(), ScreenSize()); }

void Show(TMapForm& form, int32_t mode, QPoint cursor, QSize screen) {
  CreateLiveForm(form);
  LiveFormWindow* live = LiveWindowOf(form);
  QPointer<QWidget> w = live->window();
  Qt::WindowFlags flags = Qt::Window | Qt::WindowStaysOnTopHint;
  if (mode == 1 || mode == 3) flags |= Qt::MSWindowsFixedSizeDialogHint | Qt::Dialog;
  if (mode == 5) flags |= Qt::FramelessWindowHint;
  w->setWindowFlags(flags);
  w->setWindowTitle(ToQ(form.Caption));
  if (mode == 1 || mode == 3) w->setFixedSize(w->size());
  switch (mode) {
    case 1:
    case 2: {
      QEventLoop loop;
      w->installEventFilter(new HideWatch(w, &loop));
      w->setWindowModality(Qt::ApplicationModal);
      w->show();
      loop.exec();
      // The window may be gone now: it is reached only through `w`.
      if (w) w->setWindowModality(Qt::NonModal);
      break;
    }
    case 3:
    case 4:
      w->show();
      break;
    case 5: {
      const QPoint at = ContextPosition(cursor, w->size(), screen);
      form.Left = at.x();
      form.Top = at.y();
      w->move(at);
      w->installEventFilter(new DeactivateWatch(w));
      w->show();
      break;
    }
    default:
      break;  // exists, hidden
  }
}

void Hide(TMapForm& form) {
  if (LiveFormWindow* live = LiveWindowOf(form); live && live->window() && live->window()->isVisible())
    live->window()->close();
}

bool GetVisible(const TMapForm& form) {
  LiveFormWindow* live = LiveWindowOf(form);
  return live && live->window() && live->window()->isVisible();
}

void SetVisible(TMapForm& form, bool visible) {
  if (LiveFormWindow* live = LiveWindowOf(form); live && live->window()) live->window()->setVisible(visible);
}

QWidget* ControlByIndex(const TMapForm& form, int index) {
  LiveFormWindow* live = LiveWindowOf(form);
  if (!live || !live->window() || index < 0) return nullptr;
  int i = 0;
  for (QObject* o : live->window()->children()) {
    auto* w = qobject_cast<QWidget*>(o);
    if (!w || !TTovDesignLib::Of(w)) continue;
    if (i++ == index) return w;
  }
  return nullptr;
}

QWidget* ControlByName(const TMapForm& form, std::string_view name) {
  LiveFormWindow* live = LiveWindowOf(form);
  return live ? FindDesignedControl(live->window(), name) : nullptr;
}

bool IsBlobUrl(const QUrl& url) {
  return url.scheme() == QLatin1String("http") && url.host() == QLatin1String("127.0.0.1") &&
         url.path() == QLatin1String("/blob");
}

std::optional<QByteArray> BlobUrlBytes(const TBlobStore& store, const QUrl& url) {
  if (!IsBlobUrl(url) || url.port() != store.Port()) return std::nullopt;
  const std::string target = "/blob?" + url.query(QUrl::FullyEncoded).toStdString();
  const BlobTarget t = ParseBlobTarget(target);
  if (t.kind != BlobTarget::Ok) return std::nullopt;
  std::shared_ptr<const std::vector<uint8_t>> bytes = store.ShareItem(t.blob, t.item);
  if (!bytes) return std::nullopt;
  return QByteArray(reinterpret_cast<const char*>(bytes->data()), static_cast<qsizetype>(bytes->size()));
}

std::optional<std::string> HtmlLinkEvent(std::string_view url) {
  constexpr std::string_view kBlank = "about:blank";
  // A prefix, not anywhere in the text: a page cannot smuggle an event into
  // some other link.
  if (url.substr(0, kBlank.size()) != kBlank || url.size() == kBlank.size()) return std::nullopt;
  return std::string(url.substr(kBlank.size()));
}

int HexTextToInt(std::string_view t) {
  int v = 0;
  for (char c : t) {
    int d = 0;
    if (c >= '0' && c <= '9') d = c - '0';
    else if (c >= 'A' && c <= 'F') d = c - 'A' + 10;
    else if (c >= 'a' && c <= 'f') d = c - 'a' + 10;
    v = v * 16 + d;
  }
  return v;
}

std::string DecodeFormEventText(std::string_view in) {
  std::string t(in);
  for (size_t at = t.find('%'); at != std::string::npos; at = t.find('%')) {
    const size_t n = std::min<size_t>(2, t.size() - at - 1);
    const int code = HexTextToInt(std::string_view(t).substr(at + 1, n));
    if (code == 0) t.erase(at, 1 + n);  // never a zero byte
    else t.replace(at, 1 + n, 1, static_cast<char>(code));
  }
  for (char& c : t)
    if (c == '\'') c = '"';
  return t;
}

}  // namespace forms
