/*
 * Asks the editors' questions in modal Qt windows parented to the active window. Engine strings go
 * in as Windows-1251, become UTF-16 for Qt and return the same way through Screen and Engine. Each
 * call blocks until its window closes, and results come back through reference arguments or a
 * bool.
 */
#include "platform/ui/qt/QtDialogs.h"

#include <QApplication>
#include <QDialog>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <algorithm>

#include "platform/text/Cp1251.h"

namespace ui {
namespace {

QString Screen(const std::string& cp1251) { return QString::fromStdU16String(text::Cp1251ToUtf16(cp1251)); }
std::string Engine(const QString& s) { return text::Utf16ToCp1251(s.toStdU16String()); }

class QtDialogs final : public DialogService {
 public:
  void ParamDialog(const std::string& caption, std::string& id, std::string& name) override {
    QDialog dialog(QApplication::activeWindow());
    dialog.setWindowTitle(Screen(caption));
    // Labels, edits and the button where the dialog's layout puts them; the
    // edits move right when a label needs more room in the font in use.
    auto* idLabel = new QLabel(Screen("\xC8\xE4\xE5\xED\xF2\xE8\xF4\xE8\xEA\xE0\xF2\xEE\xF0: "), &dialog);
    auto* nameLabel = new QLabel(Screen("\xC8\xEC\xFF: "), &dialog);
    auto* idEdit = new QLineEdit(Screen(id), &dialog);
    auto* nameEdit = new QLineEdit(Screen(name), &dialog);
    // A widest label of 80 pixels leaves the edits at 100, 170 wide, in a 300-pixel dialog. A
    // label of 140 moves them to 154 and cuts them to the minimum of 150, so the dialog grows to
    // 314.
    const int editLeft = std::max(100, 10 + std::max(idLabel->sizeHint().width(), nameLabel->sizeHint().width()) + 4);
    // The edits give up some of their 170 pixels before the dialog grows.
    const int editWidth = std::clamp(300 - 10 - editLeft, 150, 170);
    const int width = std::max(300, editLeft + editWidth + 10);
    idLabel->setGeometry(10, 10, editLeft - 14, 20);
    idEdit->setGeometry(editLeft, 10, editWidth, 20);
    // Qt also cuts text already in the edit to this limit, so a longer id comes back shortened.
    idEdit->setMaxLength(static_cast<int>(kParamTextLimit));
    nameLabel->setGeometry(10, 30, editLeft - 14, 20);
    nameEdit->setGeometry(editLeft, 30, editWidth, 20);
    nameEdit->setMaxLength(static_cast<int>(kParamTextLimit));
    auto* ok = new QPushButton(QStringLiteral("Ok"), &dialog);
    ok->setGeometry((width - 70) / 2, 60, 70, 20);
    // Enter in either edit presses this button.
    ok->setDefault(true);
    dialog.setFixedSize(width, 120);
    QObject::connect(ok, &QPushButton::clicked, &dialog, &QDialog::accept);
    dialog.exec();
    // There is no cancel: closing the window keeps what was typed as well.
    id = Engine(idEdit->text());
    name = Engine(nameEdit->text());
  }

  bool Question(const std::string& title, const std::string& text, const std::string& first,
                const std::string& second, QuestionIcon icon) override {
    QMessageBox box(icon == QuestionIcon::Warning ? QMessageBox::Warning : QMessageBox::Question, Screen(title),
                    Screen(text), QMessageBox::NoButton, QApplication::activeWindow());
    QPushButton* firstButton = box.addButton(Screen(first), QMessageBox::AcceptRole);
    QPushButton* secondButton = box.addButton(Screen(second), QMessageBox::RejectRole);
    // Enter takes the first button; Escape or closing the window counts as the second and gives
    // false.
    box.setDefaultButton(firstButton);
    box.setEscapeButton(secondButton);
    box.exec();
    // Compared by pointer, since for buttons added by hand the value exec returns isn't a standard
    // button.
    return box.clickedButton() == firstButton;
  }

  bool InputText(const std::string& title, const std::string& prompt, std::string& text) override {
    bool ok = false;
    QString got = QInputDialog::getText(QApplication::activeWindow(), Screen(title), Screen(prompt), QLineEdit::Normal,
                                        Screen(text), &ok);
    // A cancelled dialog leaves the caller's text as it was.
    if (ok) text = Engine(got);
    return ok;
  }
};

}  // namespace

std::unique_ptr<DialogService> MakeQtDialogService() { return std::make_unique<QtDialogs>(); }

std::unique_ptr<DialogService> InstallQtDialogService() { return SetDialogService(MakeQtDialogService()); }

}  // namespace ui
