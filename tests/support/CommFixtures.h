#pragma once
// Builders for network tests: a document with one page and its levels, lines
// from point lists, square map objects to bind to, link snapshots.
#include <cstdint>
#include <initializer_list>
#include <utility>
#include <vector>

#include "model/comms/CommLevels.h"
#include "model/file/Document.h"
#include "model/marks/Marks.h"
#include "model/objects/MapObjects.h"
#include "model/pages/Page.h"

// The page's own levels, so layer and object edits reach them.
struct CommWorld {
  TMapDocument doc;
  TMapPage page{&doc};
  TMapCommLevels& levels{*page.CommLevels()};

  TMapComms& Level(int index) { return *levels.GetItem(index); }
  // Makes levels up to `index` as needed.
  TMapComms& EnsureLevel(int index);
};

// A new line at the end of the level through the points, auto-connecting as it goes.
TMapComm* AddLine(TMapComms& level, std::initializer_list<std::pair<int32_t, int32_t>> points);

// A filled square polygon (x, y)-(x + size, y + size) at the end of the layer, colour 0.
TMapObject* AddSquare(TMapObjects& layer, int32_t x, int32_t y, int32_t size);

std::vector<TMapCommLink> LinksOf(const TMapCommNode& node);
