/*
 * Shows engine messages as modal Qt boxes, converting their Windows-1251 text to UTF-16 on the
 * way.
 */
#include "platform/ui/QtMessageService.h"

#include <QApplication>
#include <QMessageBox>

#include "platform/text/Cp1251.h"

namespace ui {
namespace {

// MessageBox keeps the base version here, so a request with its own caption, icon or buttons shows
// as a plain message.
class QtMessageService final : public MessageService {
 public:
  void ShowMessage(const std::string& text) override {
    QMessageBox box(QMessageBox::NoIcon, QApplication::applicationDisplayName(),
                    QString::fromStdU16String(text::Cp1251ToUtf16(text)), QMessageBox::Ok,
                    QApplication::activeWindow());
    box.exec();
  }
};

}  // namespace

std::unique_ptr<MessageService> MakeQtMessageService() { return std::make_unique<QtMessageService>(); }

std::unique_ptr<MessageService> InstallQtMessageService() { return SetMessageService(MakeQtMessageService()); }

}  // namespace ui
