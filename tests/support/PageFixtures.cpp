/*
 * Lays squares out on a grid with 10-unit gaps: object 2 of layer 1 spans (40, 20) to (50, 30),
 * layers counted from this call.
 */
#include "tests/support/PageFixtures.h"

#include "model/objects/MapObjects.h"

void FillRectLayers(TMapPage& page, int layers, int objects) {
  for (int l = 0; l < layers; ++l) {
    TMapObjects* layer = page.GetLayer(page.AddLayer());
    for (int i = 0; i < objects; ++i) {
      TMapObject* o = layer->GetItem(layer->Add(1));
      const int32_t x = 20 * i, y = 20 * l;
      o->AddPoint(x, y);
      o->AddPoint(x + 10, y);
      o->AddPoint(x + 10, y + 10);
      o->AddPoint(x, y + 10);
    }
  }
}
