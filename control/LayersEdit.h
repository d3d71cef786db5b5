#pragma once
// The layers editor: a small stay-on-top window with two tabs, the map layers
// and the communication levels of one page. A click selects the current layer
// or level, a double click shows or hides it; unless read-only, popup menus
// create, delete, rename and reorder layers and create, delete and rename
// levels. The module-wide instance is the one the document model refreshes
// (it is installed as the model's layers editor hook by whoever owns it).
//
//   TMapLayersEdit edit(nullptr);
//   edit.OnMapVisibleChange = [&](void*) { map.Paint(); };
//   edit.set_MapPage(page);
//   edit.set_Visible(true);
#include <QAction>
#include <QListWidget>
#include <QMenu>
#include <QPointer>
#include <QTabWidget>
#include <cstdint>
#include <memory>
#include <string>

#include "control/EditorForm.h"
#include "control/MenuPainter.h"
#include "model/pages/EditorHook.h"
#include "platform/gdi/DC.h"

class TMapCommLevels;

// One row of either list, as it is painted (items are kRowHeight high): the
// row filled with `fill`, the text at (left + 40, top + 2), and for a visible
// layer or level the red eye mark at the left.
void DrawEditorRow(gdi::DC& dc, const gdi::RECT& row, const std::string& text, bool visible, gdi::COLORREF fill,
                   gdi::COLORREF textColor);

class TMapLayersEdit : public TLayersEditorHook {
 public:
  static constexpr int kRowHeight = 20;

  explicit TMapLayersEdit(QWidget* owner = nullptr);
  ~TMapLayersEdit() override;
  TMapLayersEdit(const TMapLayersEdit&) = delete;
  TMapLayersEdit& operator=(const TMapLayersEdit&) = delete;

  void set_Visible(bool visible);
  bool get_Visible() const;
  // Moves the window; its size stays.
  void SetPosition(int left, int top);
  // Read-only lists have no popup menus.
  void set_ReadOnly(bool readOnly);
  bool get_ReadOnly() const { return readOnly_; }
  // The refresh: refills both lists from the page (null: both empty).
  void set_MapPage(TMapPage* page);
  // The page shown; null when none, or when it has gone since.
  TMapPage* MapPage() const;

  // The model's hook.
  TMapPage* ShownPage() const override { return MapPage(); }
  void SetMapPage(TMapPage* page) override { set_MapPage(page); }

  // The levels' current level, -1 when none. Kept here per level list: the
  // level list itself keeps no current index.
  int CurrentLevel() const;

  // Raised only when assigned.
  TNotifyEvent OnMapVisibleChange;
  TNotifyEvent OnCommsVisibleChange;
  TNotifyEvent OnEditChange;

  // The owner-draw painter and measurer of its popup items (also used by the
  // script menus).
  static void MenuDrawItem(const TMenuItemLook& item, gdi::DC& dc, const gdi::RECT& rect, bool selected) {
    ::MenuDrawItem(item, dc, rect, selected);
  }
  static void MenuMeasureItem(int& width, int& height) { ::MenuMeasureItem(width, height); }

  // The popup commands, as the menus run them.
  void NewLayer();
  void DeleteLayer();
  void LayerProperties();
  void LayerUp();
  void LayerDown();
  void NewLevel();
  void DeleteLevel();
  void LevelProperties();

  // The window and its parts (null once an owner took the window down).
  QWidget* Window() const { return form_.get(); }
  QTabWidget* Tabs() const { return tabs_; }
  QListWidget* LayerList() const { return layerList_; }
  QListWidget* LevelList() const { return levelList_; }
  QMenu* LayerMenu() const { return layerMenu_; }
  QMenu* LevelMenu() const { return levelMenu_; }
  // The popup a list shows now: null when read-only.
  QMenu* PopupOf(const QListWidget* list) const;

 private:
  void Build();
  QListWidget* MakeList(QWidget* tab, bool levels);
  QMenu* MakeMenu(QListWidget* list, std::initializer_list<std::pair<const char*, void (TMapLayersEdit::*)()>> items);
  void ShowPopup(QListWidget* list, const QPoint& at);
  bool RowVisible(bool levels, int row) const;
  TMapCommLevels* Levels() const;
  void SetCurrentLevel(int index);
  void Raise(const TNotifyEvent& event, void* sender);
  void LayerClick();
  void LayerDoubleClick();
  void LevelClick();
  void LevelDoubleClick();
  void Repaint();
  int SelectedLayerRow() const;
  int SelectedLevelRow() const;

  TEditorForm form_;
  QPointer<QListWidget> layerList_;
  QPointer<QListWidget> levelList_;
  QPointer<QMenu> layerMenu_;
  QPointer<QMenu> levelMenu_;
  QPointer<QTabWidget> tabs_;
  std::unique_ptr<TOwnerDrawMenuStyle> menuStyle_;
  uint32_t page_ = 0;    // live handle of the page shown
  uint32_t levels_ = 0;  // live handle of its level list, 0 when none
  uint32_t currentLevelOf_ = 0;
  int currentLevel_ = -1;
  bool readOnly_ = false;
};
