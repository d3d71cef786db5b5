/*
 * Owns the page's layers, bottom first, and hands out plain pointers that stay the page's
 * property.
 */
#include "model/Page.h"

#include "model/MapObjects.h"

TMapPage::TMapPage(TMapDocument* document) : document_(document) {}

TMapPage::~TMapPage() {
  // Layers that are no longer listed skip the binding fix-ups as they go.
  auto layers = std::move(layers_);
  // With the list empty, IndexOfLayer gives -1 for each layer while the local vector destroys it
  // on return.
  layers_.clear();
}

TMapObjects* TMapPage::GetLayer(int index) const {
  if (index < 0 || index >= GetLayerCount()) return nullptr;
  return layers_[static_cast<size_t>(index)].get();
}

int TMapPage::AddLayer() {
  layers_.push_back(std::make_unique<TMapObjects>(document_, this));
  return GetLayerCount() - 1;
}

int TMapPage::IndexOfLayer(const TMapObjects* layer) const {
  for (size_t i = 0; i < layers_.size(); ++i)
    if (layers_[i].get() == layer) return static_cast<int>(i);
  return -1;
}

void TMapPage::RemapObjectBindings(int, int, int, int, int, int) {}
