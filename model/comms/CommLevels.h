#pragma once
// The communication levels of a page (or, without page, the document's
// communication library). Link level indexes count in this list.
//
// How a page uses it:
//   levels_ = std::make_unique<TMapCommLevels>(&document->MarkLibrary(), this);
//   paint:     levels_->Draw(dc, offsetX, offsetY, widthPx, heightPx, scale);
//   click:     TMapComm* hit = levels_->HitTest(x, y);  // last visible level first
//   layers:    before inserting layer i of n:  RemapLayerBindings(-1, -1, i, n - 1, +1)
//              deleting layer i of n:          RemapLayerBindings(i, -1, i + 1, n - 1, -1)
//              swapping i with i + 1:          RemapLayerBindings(i, i + 1, i + 1, i + 1, -1)
//              swapping i with i - 1:          RemapLayerBindings(i, i - 1, i - 1, i - 1, +1)
//   objects:   the layer's hook forwards to RemapObjectBindings(layer, old, new, from, to, delta):
//              before inserting object i of n: (l, -1, -1, i, n - 1, +1)
//              deleting object i of n:         (l, i, -1, i + 1, n - 1, -1)
//   file:      size = levels_->WriteChunk(file, at);  next = levels_->ReadChunk(file, at);
// Destroying the levels touches no map object, so a page may drop them before
// or after its layers.
// Nothing propagates by itself; BuildModel recolours the bound objects on request.
#include <cstdint>
#include <memory>
#include <unordered_map>
#include <vector>

#include "model/comms/CommNodeStates.h"
#include "model/comms/Comms.h"
#include "platform/base/SlotPool.h"
#include "platform/io/File.h"
#include "platform/live/LiveHandle.h"

namespace gdi {
class DC;
}
class SupplyGraph;
class TMapMarks;
class TMapPage;
class TMapView;

class TMapCommLevels {
 public:
  static constexpr live::Kind kLiveKind = live::kinds::CommLevels;

  // `marks` is the document's mark library; `page` null for the library.
  TMapCommLevels(TMapMarks* marks, TMapPage* page);
  ~TMapCommLevels();
  TMapCommLevels(const TMapCommLevels&) = delete;
  TMapCommLevels& operator=(const TMapCommLevels&) = delete;

  TMapComms* GetItem(int index) const {
    return index < 0 || index >= GetCount() ? nullptr : levels_[size_t(index)].get();
  }
  int GetCount() const { return static_cast<int>(levels_.size()); }
  int IndexOf(const TMapComms* level) const;
  TMapMarks* GetMarks() const { return marks_; }
  TMapPage* Page() const { return page_; }

  // Each refreshes the layers editor (RefreshLayersEditor) once the list changed.
  int Add();
  void Insert(int index);  // index 0..count, else nothing
  void Delete(int index);

  // Resets the supply of every line, then propagates from every source.
  void BuildModel();
  // Lines, levels and nodes report every change of the network's shape here;
  // the next propagation lays the network out again.
  void ShapeChanged();

  // Node bindings after layer and object edits (call table above).
  void RemapLayerBindings(int32_t oldLayer, int32_t newLayer, int32_t from, int32_t to, int32_t delta);
  void RemapObjectBindings(int32_t layer, int32_t oldObject, int32_t newObject, int32_t from, int32_t to,
                           int32_t delta);
  // As deleting objects 0..count-1 of the layer one by one from the first.
  void UnbindObjects(int32_t layer, int32_t count);

  // Every line of every visible level, in list order; scale in percent.
  void Draw(gdi::DC& dc, int32_t offsetX, int32_t offsetY, int32_t widthPx, int32_t heightPx, int32_t scale) const;
  void Draw(gdi::DC& dc, const TMapView& view) const;
  // The visible levels from the last to the first; the first line hit in a level.
  TMapComm* HitTest(int32_t x, int32_t y) const;

  // The node link re-indexing over every level of the list.
  void RemoveLinksToLevel(int32_t level);
  void RemoveLinksToLine(int32_t level, int32_t line);
  void RemoveLinksToNode(int32_t level, int32_t line, int32_t node);
  void ShiftLevelLinks(int32_t from, int32_t delta);
  void ShiftLineLinks(int32_t level, int32_t from, int32_t delta);
  void ShiftNodeLinks(int32_t level, int32_t line, int32_t from, int32_t delta);

  // The links the nodes of the list hold, counted and, from the first question
  // on, indexed by the node they name, so a node edit asks whether a link names
  // the node before it walks every line. Nodes report every change of their
  // links; a change the index cannot follow drops it, and the next question
  // makes it again.
  bool HoldsLinks() const { return links_ != 0; }
  bool LinksName(int32_t level, int32_t line, int32_t node);
  void LinkAdded(const TMapCommLink& link);
  void LinkRemoved(const TMapCommLink& link);
  void DropNamed();

  // The nodes of the list standing at a point, in no order. The first call makes
  // the index; from then on nodes report their moves until the list is read
  // again or goes away.
  const std::vector<TMapCommNode*>& NodesAt(int32_t x, int32_t y);
  void NodeAdded(TMapCommNode* node);
  void NodeRemoved(TMapCommNode* node);
  void NodeMoved(TMapCommNode* node, int32_t oldX, int32_t oldY);

  // The node a link names, null when any index names nothing.
  TMapCommNode* Resolve(const TMapCommLink& link) const;

  int64_t WriteChunk(io::File& file, int64_t offset) const;
  int64_t ReadChunk(io::File& file, int64_t offset);

  uint32_t Handle() const { return live_.handle(); }

  // The state bits and colours of every node of the list's lines, and the
  // room the lines and nodes are made in.
  TMapCommNodeStates& NodeStates() { return states_; }
  SlotPoolOf<TMapCommNode>& NodePool() { return nodePool_; }
  SlotPoolOf<TMapComm>& LinePool() { return linePool_; }
  // True while the list goes away: its lines and nodes go with it, and with them
  // every state, link count and index a removal would otherwise keep up to date.
  bool Ending() const { return ending_; }

 private:
  void Changed();

  // Before the levels, so they outlive their lines.
  TMapCommNodeStates states_;
  SlotPoolOf<TMapCommNode> nodePool_;
  SlotPoolOf<TMapComm> linePool_;

  std::vector<std::unique_ptr<TMapComms>> levels_;
  TMapMarks* marks_;
  TMapPage* page_;
  int64_t links_ = 0;
  struct NamedKey {
    int32_t level, line, node;
    friend bool operator==(const NamedKey&, const NamedKey&) = default;
  };
  struct NamedHash {
    size_t operator()(const NamedKey& k) const {
      uint64_t h = uint64_t(uint32_t(k.level)) * 0x9E3779B97F4A7C15ull;
      h ^= (uint64_t(uint32_t(k.line)) << 32 | uint32_t(k.node)) + 0x632BE59BD9B4E019ull + (h << 6) + (h >> 2);
      return size_t(h ^ (h >> 29));
    }
  };
  bool ending_ = false;
  bool namedKept_ = false;
  std::unordered_map<NamedKey, int32_t, NamedHash> named_;
  static uint64_t PlaceKey(int32_t x, int32_t y) { return uint64_t(uint32_t(x)) << 32 | uint32_t(y); }
  void DropPlaces();
  bool placesKept_ = false;
  std::unordered_map<uint64_t, std::vector<TMapCommNode*>> places_;
  std::unique_ptr<SupplyGraph> graph_;
  live::LiveHandle live_{kLiveKind, this};
};
