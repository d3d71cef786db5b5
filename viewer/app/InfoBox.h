#pragma once
// The about box: made hidden at start, shown modally and centred on the
// screen by the application object, closed by the main window's close query.
#include <QDialog>

class QLabel;
class QPushButton;

class TInfoBox : public QDialog {
 public:
  explicit TInfoBox(QWidget* parent = nullptr);

  // Centres the box on the screen, sets the two version texts and shows it
  // modally; returns when the box closes.
  void ShowAboutBox();

  QLabel* Label4() const { return label4_; }
  QLabel* Label9() const { return label9_; }
  QPushButton* Button1() const { return button1_; }

 private:
  QLabel* label4_;
  QLabel* label9_;
  QPushButton* button1_;
};
