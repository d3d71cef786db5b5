#pragma once
// Builders for page tests: a window that records what a paint shows, and a
// layers editor stand-in that records every refresh.
#include <memory>
#include <vector>

#include "model/pages/EditorHook.h"
#include "model/pages/Page.h"
#include "platform/gdi/Recording.h"

// Each GetDC gives a recording context on the same log.
class RecordingWindow : public TPageWindow {
 public:
  std::shared_ptr<gdi::Recording> log = std::make_shared<gdi::Recording>();
  int paints = 0;
  gdi::DC GetDC() override {
    ++paints;
    return gdi::CreateRecordingDC(log);
  }
};

// Installed while it lives; `shown` is what the editor shows, `refreshes` every
// page it was refilled with, in order.
class EditorRecorder : public TLayersEditorHook {
 public:
  EditorRecorder() { SetLayersEditor(this); }
  ~EditorRecorder() override { SetLayersEditor(nullptr); }
  TMapPage* ShownPage() const override { return shown; }
  void SetMapPage(TMapPage* page) override {
    shown = page;
    refreshes.push_back(page);
  }
  TMapPage* shown = nullptr;
  std::vector<TMapPage*> refreshes;
};

// A page of `layers` layers holding `objects` filled rectangles (kind 1) each,
// 10 x 10 map units at (20 * i, 20 * layer).
void FillRectLayers(TMapPage& page, int layers, int objects);
