/*
 * Builds test map data by adding an empty item to a container, then filling it through the pointer
 * looked up by index.
 */
#include "tests/support/CommFixtures.h"

// With one level present, index 2 adds two more; existing levels stay untouched.
TMapComms& CommWorld::EnsureLevel(int index) {
  while (levels.GetCount() <= index) levels.Add();
  return *levels.GetItem(index);
}

TMapComm* AddLine(TMapComms& level, std::initializer_list<std::pair<int32_t, int32_t>> points) {
  TMapComm* line = level.GetItem(level.Add());
  for (const auto& [x, y] : points) line->AddNode(x, y);
  return line;
}

TMapObject* AddSquare(TMapObjects& layer, int32_t x, int32_t y, int32_t size) {
  TMapObject* o = layer.GetItem(layer.Add(1));
  o->AddPoint(x, y);
  o->AddPoint(x + size, y);
  o->AddPoint(x + size, y + size);
  o->AddPoint(x, y + size);
  o->LineWidth() = 0;
  o->SetColor(0);
  // Runs after the corners are added, since bounds depend on them.
  o->UpdateBounds();
  return o;
}

std::vector<TMapCommLink> LinksOf(const TMapCommNode& node) {
  return {node.Links().begin(), node.Links().end()};
}
