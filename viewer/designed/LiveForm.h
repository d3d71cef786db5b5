#pragma once
// The live window of a form definition: a text label, an HTML page or the
// designed controls of its description, and the operations scripts run on it.
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include <QByteArray>
#include <QPointer>
#include <QSize>
#include <QWidget>

#include "model/script/Form.h"

class QUrl;
class TBlobStore;

namespace forms {

class LiveFormWindow final : public TFormWindow {
 public:
  LiveFormWindow(QWidget* window, int32_t type);
  // Ends a modal loop first; the window itself goes when the event that
  // destroyed it has returned.
  ~LiveFormWindow() override;
  TFormBounds Bounds() const override;

  QWidget* window() const { return window_; }
  int32_t type() const { return type_; }
  // Cleared when the window is destroyed: handlers of its controls hold it
  // weakly, so an event after that runs nothing.
  std::weak_ptr<int> token() const { return token_; }

 private:
  QPointer<QWidget> window_;
  int32_t type_;
  std::shared_ptr<int> token_ = std::make_shared<int>(0);
};

LiveFormWindow* LiveWindowOf(const TMapForm& form);

void CreateLiveForm(TMapForm& form);
void SetCode(TMapForm& form, const std::string& code);
// X and Y both negative centre the window on `screen`; a negative size keeps
// the stored one.
void SetBounds(TMapForm& form, int32_t x, int32_t y, int32_t width, int32_t height, QSize screen);
void SetBounds(TMapForm& form, int32_t x, int32_t y, int32_t width, int32_t height);
// Modes 1 and 2 return when the window closes; 3-5 show it modeless (5 at
// `cursor` on `screen`); any other mode leaves it hidden.
void Show(TMapForm& form, int32_t mode);
void Show(TMapForm& form, int32_t mode, QPoint cursor, QSize screen);
void Hide(TMapForm& form);
bool GetVisible(const TMapForm& form);
void SetVisible(TMapForm& form, bool visible);
// Creation order of the controls the window owns.
QWidget* ControlByIndex(const TMapForm& form, int index);
// Depth first, names compared exactly.
QWidget* ControlByName(const TMapForm& form, std::string_view name);

// Mode 5: the window opens left of or above the cursor when it would not fit.
QPoint ContextPosition(QPoint cursor, QSize window, QSize screen);

// The event text of an HTML link: a target beginning with "about:blank"
// gives the text after it; null for "about:blank" itself and for others.
std::optional<std::string> HtmlLinkEvent(std::string_view url);
// Each "%" with the two characters after it becomes that byte, again from the
// start; a zero byte is never produced (the three characters go); then every
// apostrophe becomes a double quote.
std::string DecodeFormEventText(std::string_view text);

// A URL of the blob store's form, "http://127.0.0.1:<port>/blob?...".
bool IsBlobUrl(const QUrl& url);
// The item a blob URL names, read from the store in the process; nothing for
// another port, a malformed query or an item that does not exist.
std::optional<QByteArray> BlobUrlBytes(const TBlobStore& store, const QUrl& url);
int HexTextToInt(std::string_view text);

}  // namespace forms
