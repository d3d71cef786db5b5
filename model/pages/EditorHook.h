#pragma once
// The module-wide layers editor as the document model sees it. The editor lives
// with the map view control, which installs it here while it exists; the model
// only asks it to refill itself after the layer or level lists of the page it
// shows change, or when the current page changes. Nothing is installed by default.
class TMapPage;

class TLayersEditorHook {
 public:
  virtual ~TLayersEditorHook() = default;
  // The page the editor shows, null when none.
  virtual TMapPage* ShownPage() const = 0;
  // Refills the editor from the page (null: no page).
  virtual void SetMapPage(TMapPage* page) = 0;
};

// Installs the editor (null removes it); the installer keeps ownership and
// removes it before it goes away.
void SetLayersEditor(TLayersEditorHook* editor);
TLayersEditorHook* LayersEditor();

// After a change of the layer or level list: refills the editor with the page it
// shows, whatever page that is. Nothing when no editor is installed.
void RefreshLayersEditor();
// After a change of the current page: the editor shows `page` (null: no page).
void ShowInLayersEditor(TMapPage* page);
// A page that goes away: an editor that shows it is left with no page.
void ForgetInLayersEditor(const TMapPage* page);
