/*
 * Passes the map views' calls on to one shared set of editors and carries the editors' events back
 * to a view. Attach stores handlers that hold a bare control pointer, so a control must call
 * Detach before it goes. The state selector is wired separately, at each Show.
 */
#include "control/EditorWindows.h"

#include "control/LayersEdit.h"
#include "control/MapFind.h"
#include "control/StateSelector.h"
#include "control/TovVelmora.h"

#include <QPointer>

TEditorWindows::TEditorWindows()
    : layers_(std::make_unique<TMapLayersEdit>(nullptr)),
      find_(std::make_unique<TMapFind>(nullptr)),
      selector_(std::make_unique<TMapStateSelector>(nullptr)) {
  layers_->set_ReadOnly(true);
  SetLayersEditor(layers_.get());
}

TEditorWindows::~TEditorWindows() {
  // Another editor may have taken the hook since the constructor set it; that one stays installed.
  if (LayersEditor() == layers_.get()) SetLayersEditor(nullptr);
}

bool TEditorWindows::LayersEditVisible() const { return layers_->get_Visible(); }
void TEditorWindows::SetLayersEditVisible(bool visible) { layers_->set_Visible(visible); }
bool TEditorWindows::FindVisible() const { return find_->get_Visible(); }
void TEditorWindows::ShowFind(TMapPage* page, int x, int y) { find_->Show(page, x, y); }
void TEditorWindows::SetFindPage(TMapPage* page) { find_->SetPage(page); }
void TEditorWindows::ShowStateSelector(TMapComm* line, int x, int y) {
  // Drops the callback a previous opener left, which would repaint that map for this line.
  selector_->OnChange = nullptr;
  selector_->Show(line, x, y);
}

void TEditorWindows::ShowStateSelector(TTovVelmora* opener, TMapComm* line, int x, int y) {
  // QPointer turns null when the map is destroyed, so a later change skips it.
  QPointer<TTovVelmora> map(opener);
  selector_->OnChange = [map] {
    if (map) map->Invalidate();
  };
  selector_->Show(line, x, y);
}

void TEditorWindows::Attach(TTovVelmora* control) {
  if (!control) return;
  target_ = control;
  layers_->OnMapVisibleChange = [control](void* sender) { control->LayersVisibleChange(sender); };
  layers_->OnCommsVisibleChange = [control](void* sender) { control->LayersVisibleChange(sender); };
  find_->OnFocus = [control](void* sender, int x, int y) { control->OnFindFocused(sender, x, y); };
}

void TEditorWindows::Detach(TTovVelmora* control) {
  // With A attached and then B, Detach(A) returns here and B keeps its events.
  if (!control || control != target_) return;
  target_ = nullptr;
  layers_->OnMapVisibleChange = nullptr;
  layers_->OnCommsVisibleChange = nullptr;
  find_->OnFocus = nullptr;
}

void InstallEditorWindows() {
  SetSharedWindowsFactory([] { return std::make_unique<TEditorWindows>(); });
}
