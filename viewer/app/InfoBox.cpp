/*
 * Lays out a fixed-size dialog by pixel positions, without a Qt layout. The constructor makes the
 * widgets once, with helpers that create and style the labels and paint the picture in code.
 * ShowAboutBox then fills in the version labels, centres the dialog and runs it, and can be called
 * again on the same object.
 */
#include "viewer/app/InfoBox.h"

#include <QGuiApplication>
#include <QLabel>
#include <QLinearGradient>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>
#include <QScreen>

namespace {

// The given size counts only when w and h are both positive; otherwise the label shrinks or grows
// to its text. The parent owns the label.
QLabel* label(QWidget* parent, const QString& text, int x, int y, int w = 0, int h = 0) {
  auto* l = new QLabel(text, parent);
  l->move(x, y);
  if (w > 0 && h > 0)
    l->resize(w, h);
  else
    l->adjustSize();
  return l;
}

// The size is in pixels, not points, so the text keeps its proportion to the pixel layout on
// screens of other densities. adjustSize then replaces the size the label was made with.
void useFont(QLabel* l, const char* family, int pixels, bool bold = false) {
  QFont f(QString::fromLatin1(family));
  f.setPixelSize(pixels);
  f.setBold(bold);
  l->setFont(f);
  l->adjustSize();
}

// The picture beside the texts: a town-blue gradient with a street grid.
QPixmap picture() {
  QPixmap p(100, 200);
  QPainter g(&p);
  QLinearGradient grad(0, 0, 0, 200);
  grad.setColorAt(0, QColor(30, 70, 140));
  grad.setColorAt(1, QColor(150, 190, 230));
  g.fillRect(p.rect(), grad);
  g.setPen(QPen(QColor(255, 255, 255, 90), 2));
  // The verticals fall at x = 12, 34, 56 and 78, and the horizontals below at y = 70, 96, 122, 148
  // and 174. The pen's alpha of 90 lets the gradient show through.
  for (int x = 12; x < 100; x += 22) g.drawLine(x, 60, x, 200);
  for (int y = 70; y < 200; y += 26) g.drawLine(0, y, 100, y);
  return p;
}

}  // namespace

TInfoBox::TInfoBox(QWidget* parent) : QDialog(parent) {
  setWindowTitle(QStringLiteral("Tov Velmora"));
  setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowStaysOnTopHint | Qt::WindowTitleHint |
                 Qt::WindowCloseButtonHint);
  setFixedSize(343, 223);

  auto* bevel = new QFrame(this);
  bevel->setFrameShape(QFrame::Box);
  bevel->setFrameShadow(QFrame::Sunken);
  // The frame leaves a border of 2 pixels on each side of the 100 by 200 picture placed at 10, 10.
  bevel->setGeometry(8, 8, 104, 204);
  auto* image = new QLabel(this);
  image->setPixmap(picture());
  image->setGeometry(10, 10, 100, 200);

  QLabel* label2 = label(this, QStringLiteral("TOV"), 120, 8, 29, 18);
  useFont(label2, "Arial Black", 13);
  QLabel* label3 = label(this, QStringLiteral("Velmora"), 120, 10, 191, 60);
  useFont(label3, "Arial Black", 43);
  label4_ = label(this, QString(), 128, 72);
  label(this, QStringLiteral("A viewer of town maps and networks."), 128, 88);
  QLabel* label6 = label(this, QStringLiteral("velmora.example.org"), 128, 104);
  label6->setStyleSheet(QStringLiteral("color: blue"));
  label(this, QStringLiteral("Technical support:"), 128, 120);
  QLabel* label8 = label(this, QStringLiteral("support@velmora.example.org"), 224, 120);
  label8->setStyleSheet(QStringLiteral("color: blue"));
  // Siblings stack in the order they are made, so this label and label9_ lie on top of the picture
  // because they come after it.
  QLabel* label1 = label(this, QStringLiteral("Velmora"), 10, 26, 93, 30);
  useFont(label1, "Arial Black", 21);
  label1->setStyleSheet(QStringLiteral("color: white"));
  label9_ = new QLabel(this);
  label9_->setGeometry(16, 96, 89, 57);
  label9_->setAlignment(Qt::AlignCenter);
  label9_->setWordWrap(true);
  label9_->setStyleSheet(QStringLiteral("color: #00a000; font-weight: bold"));

  button1_ = new QPushButton(QStringLiteral("Ok"), this);
  button1_->setGeometry(184, 176, 75, 25);
  // accept ends the modal loop and hides the dialog without deleting it, which is what lets it be
  // shown again.
  connect(button1_, &QPushButton::clicked, this, &QDialog::accept);
}

void TInfoBox::ShowAboutBox() {
  if (QScreen* screen = QGuiApplication::primaryScreen()) {
    const QSize s = screen->size();
    // On a 1920 by 1080 screen this gives x = (1920 - 343) / 2 = 788 and y = (1080 - 223) / 2 =
    // 428. Without a primary screen the box stays where it was.
    move((s.width() - width()) / 2, (s.height() - height()) / 2);
  }
  label4_->setText(QStringLiteral("Version 1.00 (build 20070822)"));
  // The label was sized for an empty text in the constructor, so without this the version would be
  // cut off.
  label4_->adjustSize();
  label9_->setText(QStringLiteral("Environment version ") + QString::number(1));
  exec();
}
