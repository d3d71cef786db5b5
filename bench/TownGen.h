#pragma once
// Deterministic large town documents built through the model's own API: map
// objects of all four kinds with captions on a few layers, and a network of
// lines with sources, point symbols and links. The town grows in area with
// the object count, so a fixed view sees about the same number of objects.
#include <cmath>
#include <cstdint>
#include <memory>
#include <string>

#include "model/comms/Comm.h"
#include "model/comms/CommLevels.h"
#include "model/comms/Comms.h"
#include "model/file/Document.h"
#include "model/marks/Mark.h"
#include "model/marks/Marks.h"
#include "model/objects/MapObjects.h"
#include "model/pages/Page.h"
#include "model/pages/Pages.h"

namespace towngen {

struct Size {
  int objects;
  int lines;
  int nodesPerLine;
};

// About 5, 20 and 50 MB on file; then a network of 1M nodes only; then a town
// of 800k objects, for drawing and clicks at a size past the others.
inline constexpr Size kSizes[] = {
    {23000, 5000, 4}, {93000, 21000, 4}, {229000, 52000, 4}, {0, 250000, 4}, {800000, 180000, 4}};

struct Rng {
  uint32_t seed;
  int32_t operator()(uint32_t n) {
    seed = seed * 1664525u + 1013904223u;
    return int32_t((seed >> 8) % n);
  }
};

// Map units per object cell: the side of the town is cell x sqrt(count).
constexpr int32_t kCell = 60;

inline int32_t Side(const Size& s) {
  const int n = s.objects > 0 ? s.objects : s.lines;
  return int32_t(std::ceil(std::sqrt(double(n)))) * kCell;
}

inline void BuildLibraries(TMapDocument& doc) {
  TMapMarks& marks = doc.MarkLibrary();
  TMapMark* sub = marks.GetItem(marks.Add());
  sub->AddFigure(ftRectangle, 0, 0, 24, 18, 0, 0, 0, 0, 0x000000, 0x00DCFF, 2);
  sub->AddFigure(ftLine, 4, 9, 20, 9, 0, 0, 0, 0, 0x0000C8, -1, 2);
  TMapMark* lamp = marks.GetItem(marks.Add());
  lamp->AddFigure(ftEllipce, 0, 0, 10, 10, 0, 0, 0, 0, 0x007878, 0x78FFFF, 1);

  TMapObjects& lib = doc.ObjectLibrary();
  TMapObject* hatch = lib.GetItem(lib.Add(objkind::Bitmap));
  hatch->SetBitmapSize(8, 8);
  for (int i = 0; i < 8; ++i) hatch->SetPixel(i, i, true);
  TMapObject* tree = lib.GetItem(lib.Add(objkind::Marks));
  TMapMark* crown = tree->OwnMarks()->GetItem(tree->OwnMarks()->Add());
  crown->AddFigure(ftLine, 12, 14, 12, 26, 0, 0, 0, 0, 0x14466E, -1, 3);
  crown->AddFigure(ftEllipce, 2, 0, 22, 18, 0, 0, 0, 0, 0x005A00, 0x289628, 1);
  tree->SetColor(0x00000000);
}

inline void BuildObjects(TMapPage& page, const Size& s, Rng& rnd) {
  const int32_t side = Side(s);
  const int perRow = side / kCell;
  const int layers = 4;
  TMapObjects* layer[layers];
  for (int i = 0; i < layers; ++i) layer[i] = page.GetLayer(page.AddLayer());
  for (int i = 0; i < s.objects; ++i) {
    const int32_t cx = (i % perRow) * kCell + rnd(20), cy = (i / perRow) * kCell + rnd(20);
    const int kind = i % 10;
    TMapObjects& l = *layer[kind < 5 ? 0 : kind < 7 ? 1 : kind < 9 ? 2 : 3];
    TMapObject* o = nullptr;
    if (kind < 5) {  // a block: a filled polygon
      o = l.GetItem(l.Add(objkind::Polyline));
      const int32_t w = 20 + rnd(30), h = 20 + rnd(30);
      o->AddPoint(cx, cy);
      o->AddPoint(cx + w, cy);
      o->AddPoint(cx + w, cy + h);
      if (kind % 2) o->AddPoint(cx + w / 2, cy + h + 8);
      o->AddPoint(cx, cy + h);
      o->SetColor(uint32_t(0x808080 + rnd(0x7F7F7F)));
      o->LineWidth() = 0;
      if (kind == 4) {
        o->MarkIndex = 0;  // hatched
        o->ColorA = 0x406040;
      }
    } else if (kind < 7) {  // a street: a wide polyline
      o = l.GetItem(l.Add(objkind::Polyline));
      o->AddPoint(cx, cy);
      o->AddPoint(cx + 20 + rnd(40), cy + rnd(10));
      o->AddPoint(cx + 30 + rnd(40), cy + 20 + rnd(30));
      o->SetColor(0xFAFAFA);
      o->LineWidth() = uint8_t(2 + rnd(8));
    } else if (kind == 7) {  // a symbol of its own
      o = l.GetItem(l.Add(objkind::Marks));
      TMapMark* m = o->OwnMarks()->GetItem(o->OwnMarks()->Add());
      m->AddFigure(ftRectangle, 0, 0, 14, 10, 0, 0, 0, 0, 0x000000, 0xB4B4FF, 1);
      m->AddFigure(ftTetragon, 0, 10, 14, 10, 10, 16, 4, 16, 0x000000, 0x5050A0, 1);
      o->X = cx;
      o->Y = cy;
      o->SetColor(0x00000000);
    } else if (kind == 8) {  // a tree from the library
      o = l.GetItem(l.Add(objkind::Reference));
      o->X = cx;
      o->Y = cy;
      o->SetMarkIndex(1);
      o->SetColor(0x00000000);
    } else {  // a small bitmap
      o = l.GetItem(l.Add(objkind::Bitmap));
      o->SetBitmapSize(16, 16);
      for (int k = 0; k < 16; ++k) {
        o->SetPixel(k, k, true);
        o->SetPixel(15 - k, k, true);
      }
      o->X = cx;
      o->Y = cy;
      o->SetColor(0x202020);
    }
    o->Values().SetValue(1, "Object " + std::to_string(i));
    if (i % 3 == 0) {
      o->Values().SetValue(2, "N" + std::to_string(i));
      o->CaptionX = 2;
      o->CaptionY = 2;
      o->CaptionSize = 12;
    }
  }
}

// Lines of a few nodes on two levels, in feeders of 25 lines per level: the
// first line of a feeder starts at a source, and each line's last node is
// linked to the first node of the next line of its feeder. One line in 10 is a
// point symbol. Nodes are placed with auto-connection off
// and links added afterwards, so building does not depend on edit costs.
inline void BuildNetwork(TMapPage& page, const Size& s, Rng& rnd) {
  TMapCommLevels& levels = *page.CommLevels();
  const int32_t side = Side(s);
  const int perRow = std::max(1, side / kCell);
  TMapComms* level[2] = {levels.GetItem(levels.Add()), levels.GetItem(levels.Add())};
  for (TMapComms* l : level) l->AutoConnect = 0;
  const int cellsPerLine = std::max(1, (s.objects > 0 ? s.objects : s.lines) / std::max(1, s.lines));
  for (int i = 0; i < s.lines; ++i) {
    TMapComms& l = *level[i % 2];
    TMapComm* c = l.GetItem(l.Add());
    const int cell = (i * cellsPerLine) % (perRow * perRow);
    int32_t x = (cell % perRow) * kCell + 30, y = (cell / perRow) * kCell + 30;
    if (i % 10 == 9) {
      c->AddNode(x, y);
      c->SetMarkIndex(i % 20 == 19 ? 0 : 1);
    } else {
      for (int k = 0; k < s.nodesPerLine; ++k) {
        c->AddNode(x, y);
        x += 10 + rnd(40);
        y += rnd(40) - 20;
      }
      c->Color = uint32_t(rnd(0xFFFFFF));
      c->SetWidth(uint8_t(1 + rnd(4)));
    }
    if (i % 4 == 0) {
      c->Values().SetValue(2, "L" + std::to_string(i));
      c->GetCaptionInfo().Size = 12;
    }
    if ((i / 2) % 25 == 0) c->GetNode(0)->AddFlags(commflag::Source);
  }
  for (int L = 0; L < 2; ++L) {
    TMapComms& l = *level[L];
    for (int j = 0; j + 1 < l.GetCount(); ++j) {
      if ((j + 1) % 25 == 0) continue;  // the next feeder
      TMapComm* a = l.GetItem(j);
      TMapComm* b = l.GetItem(j + 1);
      const int last = a->GetNodeCount() - 1;
      a->GetNode(last)->AddLink(L, j + 1, 0, linktype::Joins);
      b->GetNode(0)->AddLink(L, j, last, linktype::Joins);
    }
    l.AutoConnect = 1;
  }
}

inline std::unique_ptr<TMapDocument> Build(const Size& s) {
  auto doc = std::make_unique<TMapDocument>();
  Rng rnd{uint32_t(s.objects * 7 + s.lines)};
  BuildLibraries(*doc);
  TMapPages& pages = doc->Pages();
  TMapPage& page = *pages.GetItem(pages.Add());
  page.GridStep = 0;
  BuildObjects(page, s, rnd);
  BuildNetwork(page, s, rnd);
  return doc;
}

}  // namespace towngen
