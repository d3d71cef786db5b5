#include "control/EditorForm.h"

namespace {

// Stay-on-top, with the system menu and close box but no minimise or maximise.
Qt::WindowFlags WindowFlags(bool border) {
  Qt::WindowFlags f = Qt::Window | Qt::WindowStaysOnTopHint;
  if (!border) return f | Qt::FramelessWindowHint;
  return f | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint;
}

}  // namespace

TEditorForm::TEditorForm(QWidget* owner, TFormPlacement placement, const char* captionUtf8) {
  if (placement == TFormPlacement::Child && owner) {
    form_ = std::make_unique<QWidget>(owner, Qt::Widget);
  } else {
    form_ = std::make_unique<QWidget>(owner, WindowFlags(owner == nullptr));
  }
  form_->setWindowTitle(QString::fromUtf8(captionUtf8));
  form_->hide();
  // An owner that is destroyed deletes its children first: let go without
  // freeing. Our own reset has already cleared the pointer by then.
  QObject::connect(form_.get(), &QObject::destroyed, [this] { (void)form_.release(); });
}
