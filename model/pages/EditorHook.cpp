/*
 * Keeps one unowned editor pointer for the whole module; each refill tests it for null first, so
 * page code can call in with no editor installed.
 */
#include "model/pages/EditorHook.h"

namespace {
TLayersEditorHook* gEditor = nullptr;
}  // namespace

void SetLayersEditor(TLayersEditorHook* editor) { gEditor = editor; }
TLayersEditorHook* LayersEditor() { return gEditor; }

void RefreshLayersEditor() {
  if (gEditor) gEditor->SetMapPage(gEditor->ShownPage());
}

void ShowInLayersEditor(TMapPage* page) {
  if (gEditor) gEditor->SetMapPage(page);
}

void ForgetInLayersEditor(const TMapPage* page) {
  if (gEditor && page && gEditor->ShownPage() == page) gEditor->SetMapPage(nullptr);
}
