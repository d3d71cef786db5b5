#pragma once
// The state selector: a borderless popup showing every saved switching state
// of one communication line as a picture of its mark, in 32 x 32 cells seven
// to a row. Clicking a state switches the line to it and rebuilds the supply
// of the whole network; losing activation closes the popup.
//
//   TMapStateSelector selector(nullptr);
//   selector.Show(line, globalX, globalY);
#include <QPointer>
#include <QWidget>
#include <cstdint>
#include <functional>

#include "platform/gdi/DC.h"

class TMapComm;

// One cell: the background (light green when selected), then the state's mark
// fitted into the cell less a 4-pixel margin. Nothing when the line has no
// such state.
void DrawStateCell(gdi::DC& dc, const gdi::RECT& cell, const TMapComm& line, int state, bool selected);

// Where a source of sw x sh pixels lands in a cell (device pixels).
gdi::RECT StateTarget(const gdi::RECT& cell, int64_t sw, int64_t sh);

class TMapStateSelector {
 public:
  static constexpr int kCell = 32;
  static constexpr int kColumns = 7;

  explicit TMapStateSelector(QWidget* owner = nullptr);
  ~TMapStateSelector();
  TMapStateSelector(const TMapStateSelector&) = delete;
  TMapStateSelector& operator=(const TMapStateSelector&) = delete;

  // Opens the popup for the line at the screen point; a line without saved
  // states opens nothing.
  void Show(TMapComm* line, int x, int y);
  // The popup's deactivation: closes it and forgets the line.
  void Close();

  // The line shown; null when closed or when the line has gone.
  TMapComm* Line() const;
  bool get_Visible() const;
  int Rows() const { return rows_; }
  int Columns() const { return columns_; }
  int SelectedCell() const { return selected_; }
  // Cell (column, row) as the grid paints and hit-tests it.
  gdi::RECT CellRect(int column, int row) const;
  // A click on the cell: applies its state, rebuilds the supply, raises
  // OnChange, closes. An empty cell of the last row does nothing.
  void CellClicked(int column, int row);

  // A state was applied: whoever shows the line repaints.
  std::function<void()> OnChange;

  QWidget* Window() const { return form_; }
  QWidget* Grid() const { return grid_; }

 private:
  friend class TStateGrid;
  void PaintGrid(QImage& image) const;

  QPointer<QWidget> form_;
  std::unique_ptr<QWidget> ownedForm_;  // the popup, unless an owner took it
  QPointer<QWidget> grid_;
  uint32_t comm_ = 0;  // live handle
  int rows_ = 0;
  int columns_ = 0;
  int selected_ = 0;
};
