#pragma once
// The module's shared editor windows behind the map views' seam: one read-only
// layers editor (installed as the document model's layers editor while it
// lives), one find window and one state selector, all hidden and without
// owner. The events point at the control attached last; a control that goes
// away empties the events that point at it.
//
//   InstallEditorWindows();  // once, before the first map view is made
#include <memory>

#include "control/SharedWindows.h"

class TMapFind;
class TMapLayersEdit;
class TMapStateSelector;

class TEditorWindows final : public TSharedWindows {
 public:
  TEditorWindows();
  ~TEditorWindows() override;

  bool LayersEditVisible() const override;
  void SetLayersEditVisible(bool visible) override;
  bool FindVisible() const override;
  void ShowFind(TMapPage* page, int x, int y) override;
  void SetFindPage(TMapPage* page) override;
  void ShowStateSelector(TMapComm* line, int x, int y) override;
  void ShowStateSelector(TTovVelmora* opener, TMapComm* line, int x, int y) override;
  void Attach(TTovVelmora* control) override;
  void Detach(TTovVelmora* control) override;

  TMapLayersEdit& LayersEdit() { return *layers_; }
  TMapFind& Find() { return *find_; }
  TMapStateSelector& StateSelector() { return *selector_; }
  // The control the events call now, null when none.
  TTovVelmora* Target() const { return target_; }

 private:
  std::unique_ptr<TMapLayersEdit> layers_;
  std::unique_ptr<TMapFind> find_;
  std::unique_ptr<TMapStateSelector> selector_;
  TTovVelmora* target_ = nullptr;  // not owned; emptied by Detach
};

// Makes the map views' shared windows these editors.
void InstallEditorWindows();
