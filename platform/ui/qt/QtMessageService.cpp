/*
 * Shows messages and questions as modal Qt boxes and translates between the service's enums and
 * Qt's. Both methods convert Windows-1251 text and block until the box closes; MessageBox also
 * maps the pressed button back to a BoxAnswer.
 */
#include "platform/ui/qt/QtMessageService.h"

#include <QApplication>
#include <QMessageBox>

#include "platform/text/Cp1251.h"

namespace ui {
namespace {

QString screenText(const std::string& cp1251) { return QString::fromStdU16String(text::Cp1251ToUtf16(cp1251)); }

QMessageBox::Icon qtIcon(BoxIcon icon) {
  switch (icon) {
    case BoxIcon::Information: return QMessageBox::Information;
    case BoxIcon::Warning: return QMessageBox::Warning;
    case BoxIcon::Error: return QMessageBox::Critical;
    case BoxIcon::Question: return QMessageBox::Question;
    case BoxIcon::None: break;
  }
  // None and any value outside the enum end here.
  return QMessageBox::NoIcon;
}

class QtMessageService final : public MessageService {
 public:
  void ShowMessage(const std::string& text) override {
    QMessageBox box(QMessageBox::NoIcon, QApplication::applicationDisplayName(), screenText(text), QMessageBox::Ok,
                    QApplication::activeWindow());
    box.exec();
  }

  BoxAnswer MessageBox(const MessageBoxRequest& r) override {
    const QString caption = r.caption.empty() ? QApplication::applicationDisplayName() : screenText(r.caption);
    const bool yesNo = r.buttons == BoxButtons::YesNo;
    QMessageBox box(qtIcon(r.icon), caption, screenText(r.text),
                    yesNo ? QMessageBox::Yes | QMessageBox::No : QMessageBox::Ok, QApplication::activeWindow());
    if (yesNo) {
      // Any default but Yes selects No, so a request that leaves defaultButton at Ok gets No under
      // Enter.
      box.setDefaultButton(r.defaultButton == BoxAnswer::Yes ? QMessageBox::Yes : QMessageBox::No);
      // Escape or the close button thus answers No.
      box.setEscapeButton(QMessageBox::No);
    }
    const int answer = box.exec();
    // A box with just OK answers Ok however it was closed.
    if (!yesNo) return BoxAnswer::Ok;
    return answer == QMessageBox::Yes ? BoxAnswer::Yes : BoxAnswer::No;
  }
};

}  // namespace

std::unique_ptr<MessageService> MakeQtMessageService() { return std::make_unique<QtMessageService>(); }

std::unique_ptr<MessageService> InstallQtMessageService() { return SetMessageService(MakeQtMessageService()); }

}  // namespace ui
