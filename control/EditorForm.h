#pragma once
// The window of an editor. The editor owns it; when it is parented to an owner
// widget that goes first, the owner's teardown takes the window with it and
// the editor is left holding null, never a freed window.
#include <QObject>
#include <QPointer>
#include <QString>
#include <QWidget>
#include <functional>
#include <memory>
#include <string>

#include "platform/text/Cp1251.h"

// Events of the editor windows: the sender is the control that raised them.
using TNotifyEvent = std::function<void(void* sender)>;

enum class TFormPlacement {
  TopLevel,  // a stay-on-top window of its own, owned (not parented) by the owner
  Child,     // parented to the owner and borderless; top-level without owner
};

class TEditorForm {
 public:
  TEditorForm(QWidget* owner, TFormPlacement placement, const char* captionUtf8);
  ~TEditorForm() { form_.reset(); }
  TEditorForm(const TEditorForm&) = delete;
  TEditorForm& operator=(const TEditorForm&) = delete;

  // Null once an owner took the window down.
  QWidget* get() const { return form_.get(); }
  QWidget* operator->() const { return form_.get(); }
  explicit operator bool() const { return form_ != nullptr; }

 private:
  std::unique_ptr<QWidget> form_;
};

// Engine text (Windows-1251) for the screen, and back.
inline QString ScreenText(const std::string& cp1251) {
  return QString::fromStdU16String(text::Cp1251ToUtf16(cp1251));
}
inline std::string EngineText(const QString& s) { return text::Utf16ToCp1251(s.toStdU16String()); }
// A text of ours, written as UTF-8 in the source, as engine text.
inline std::string Cp1251(const char* utf8) { return text::Utf8ToCp1251(utf8); }

// Calls `handler` for every event of the watched object; true swallows it.
// Owned by the watched object.
class TEventHook : public QObject {
 public:
  TEventHook(QObject* watched, std::function<bool(QObject*, QEvent*)> handler)
      : QObject(watched), handler_(std::move(handler)) {
    watched->installEventFilter(this);
  }
  bool eventFilter(QObject* watched, QEvent* event) override { return handler_ && handler_(watched, event); }

 private:
  std::function<bool(QObject*, QEvent*)> handler_;
};
