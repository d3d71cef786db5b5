#pragma once
// The viewer window: the map view filling it, a tool bar with the longitude and
// latitude panels, and File > Open.
#include <QMainWindow>
#include <string>

class TMapNavigate;
class TTovVelmora;

class MainWindow : public QMainWindow {
 public:
  MainWindow();

  // Native path bytes; shows the first page of the document.
  void OpenDocument(const std::string& path);
  TTovVelmora* Map() const { return map_; }

 private:
  void ChooseDocument();

  TTovVelmora* map_;
  TMapNavigate* longitude_;
  TMapNavigate* latitude_;
};
