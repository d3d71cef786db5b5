#pragma once
// An integer spin edit whose text can also be set directly (so a degree field
// can show "-0"), raising OnChange on every change of its value, typed, clicked
// or set by code.
#include <QLineEdit>
#include <QSpinBox>
#include <functional>

class TCSpinEdit : public QSpinBox {
 public:
  explicit TCSpinEdit(QWidget* parent) : QSpinBox(parent) {
    setKeyboardTracking(true);
    QObject::connect(this, &QSpinBox::textChanged, this, [this] {
      if (OnChange) OnChange();
    });
  }

  // Shown as given; the value follows when the text reads as a number.
  void SetText(const QString& text) { lineEdit()->setText(text); }
  QString Text() const { return lineEdit()->text(); }
  // Kept inside the range.
  void SetValue(int value) {
    setValue(value);
    // setValue leaves a text like "-0" alone when the value does not change.
    const QString shown = textFromValue(this->value());
    if (lineEdit()->text() != shown) lineEdit()->setText(shown);
  }
  QLineEdit* Editor() const { return lineEdit(); }

  std::function<void()> OnChange;
};
