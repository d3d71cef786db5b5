/*
 * Builds a window around one map view and links two coordinate panels to it. The constructor makes
 * these links before a document can be opened. Opening then runs from the menu action through the
 * file dialog into OpenDocument, which hands the path to the view, refreshes the panels and the
 * title, and paints.
 */
#include "MainWindow.h"

#include <QAction>
#include <QFile>
#include <QFileDialog>
#include <QMenuBar>
#include <QToolBar>

#include "control/MapNavigate.h"
#include "control/TovVelmora.h"

MainWindow::MainWindow() {
  // Children of the window, which owns them.
  map_ = new TTovVelmora(this);
  map_->set_Align(alClient);
  setCentralWidget(map_);

  QToolBar* bar = addToolBar(QString::fromUtf8("Координаты"));
  bar->setMovable(false);
  longitude_ = new TMapNavigate(bar);
  latitude_ = new TMapNavigate(bar);
  bar->addWidget(longitude_);
  bar->addWidget(latitude_);
  map_->set_XNavigator(longitude_);
  map_->set_YNavigator(latitude_);

  QMenu* file = menuBar()->addMenu(QString::fromUtf8("&Файл"));
  QAction* open = file->addAction(QString::fromUtf8("&Открыть..."));
  open->setShortcut(QKeySequence::Open);
  connect(open, &QAction::triggered, this, [this] { ChooseDocument(); });
  file->addSeparator();
  QAction* quit = file->addAction(QString::fromUtf8("&Выход"));
  quit->setShortcut(QKeySequence::Quit);
  connect(quit, &QAction::triggered, this, [this] { close(); });

  setWindowTitle("Map view");
  resize(900, 700);
}

void MainWindow::ChooseDocument() {
  const QString name = QFileDialog::getOpenFileName(this, QString::fromUtf8("Открыть карту"), QString(),
                                                    QString::fromUtf8("Карты (*.vtd)"));
  // A cancelled dialog gives an empty name, and the current document then stays. encodeName turns
  // the name into the native bytes that OpenDocument takes.
  if (!name.isEmpty()) OpenDocument(QFile::encodeName(name).toStdString());
}

void MainWindow::OpenDocument(const std::string& path) {
  map_->set_FileName(path);
  longitude_->ShowCoord();
  latitude_->ShowCoord();
  // The title is read back from the view, so it shows the name the view holds after set_FileName
  // and not simply the argument.
  setWindowTitle(QFile::decodeName(QByteArray::fromStdString(map_->get_FileName())) + " - Map view");
  map_->Paint();
}
