#pragma once
// The find window: looks for map objects of one page whose name (attribute 1)
// or, failing that, caption (attribute 2) holds a given text, in all layers
// or one; lists them on a second tab, and a double click on one reports the
// place of its caption through OnFocus.
//
//   TMapFind find(nullptr);
//   find.OnFocus = [&](void*, int x, int y) { map.OnFindFocused(nullptr, x, y); };
//   find.Show(page, -1, -1);  // centred on the screen
#include <QComboBox>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QTabWidget>
#include <cstdint>
#include <functional>
#include <vector>

#include "control/EditorForm.h"

class TMapObject;
class TMapPage;

class TMapFind {
 public:
  using FocusEvent = std::function<void(void* sender, int x, int y)>;

  static constexpr int kMinWidth = 300;
  static constexpr int kMinHeight = 270;

  explicit TMapFind(QWidget* owner = nullptr);
  ~TMapFind();
  TMapFind(const TMapFind&) = delete;
  TMapFind& operator=(const TMapFind&) = delete;

  bool get_Visible() const;
  // Stores the page, empties the results and refills the combo boxes.
  void SetPage(TMapPage* page);
  // Both coordinates negative: centred on the screen; else at (x, y).
  void Show(TMapPage* page, int x, int y);
  TMapPage* Page() const;

  // The button's and the result list's actions.
  void Search();
  void FocusSelected();

  // The objects found that still exist, in list order.
  std::vector<TMapObject*> Results() const;

  FocusEvent OnFocus;  // null sender; the caption's place in map units

  QWidget* Window() const { return form_.get(); }
  QTabWidget* Tabs() const { return tabs_; }
  QPlainTextEdit* Criteria() const { return memo_; }
  QComboBox* LayerCombo() const { return layers_; }
  QComboBox* LevelCombo() const { return levels_; }
  QPushButton* FindButton() const { return button_; }
  QListWidget* ResultList() const { return results_; }

 private:
  void ClearResults();

  TEditorForm form_;
  QPointer<QTabWidget> tabs_;
  QPointer<QPlainTextEdit> memo_;
  QPointer<QComboBox> layers_;
  QPointer<QComboBox> levels_;
  QPointer<QPushButton> button_;
  QPointer<QListWidget> results_;
  uint32_t page_ = 0;              // live handle
  std::vector<uint32_t> found_;    // live handles of the objects listed
};
