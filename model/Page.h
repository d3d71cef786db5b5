#pragma once
// A page of the document: its map layers, bottom first. Views, levels, grid,
// attributes and sphere join it with the page itself; the layer list and the
// binding hook are what the layers rely on.
#include <memory>
#include <vector>

#include "platform/live/LiveHandle.h"

class TMapDocument;
class TMapObjects;

class TMapPage {
 public:
  static constexpr live::Kind kLiveKind = live::kinds::Page;

  explicit TMapPage(TMapDocument* document);
  ~TMapPage();

  TMapDocument* Document() const { return document_; }

  int GetLayerCount() const { return static_cast<int>(layers_.size()); }
  TMapObjects* GetLayer(int index) const;
  int AddLayer();
  int IndexOfLayer(const TMapObjects* layer) const;

  // Network nodes remember the layer and object under them; layers call this
  // before they change their object list. Nothing to fix up without levels.
  void RemapObjectBindings(int layer, int oldIndex, int newIndex, int from, int to, int delta);

  uint32_t Handle() const { return live_.handle(); }

 private:
  TMapDocument* document_;
  std::vector<std::unique_ptr<TMapObjects>> layers_;
  live::LiveHandle live_{kLiveKind, this};
};
