#pragma once
// A communication line: a polyline through its nodes, or a point symbol (a mark
// of the document's mark library) anchored at node 0. It owns its nodes, its
// saved switching states and its attribute values; the line schema belongs to
// its level.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "model/attributes/Params.h"
#include "model/comms/CommNode.h"
#include "model/comms/CommNodeStates.h"
#include "model/comms/CommStatus.h"
#include "model/draw/SpatialIndex.h"
#include "platform/base/InlineArray.h"
#include "platform/io/File.h"
#include "platform/live/LiveHandle.h"

namespace gdi {
class DC;
}
class TMapComms;
class TMapCommLevels;
class TMapMark;
class TMapMarks;
class TMapPage;
class TMapView;

// Eight bytes, the same layout in memory and in the line section.
struct TMapCommCaption {
  uint32_t Color = 0;  // COLORREF of the text
  // Plain line: the segment from node Node to Node + 1 carries the caption.
  // Point symbol: 0 = horizontal, anything else = vertical.
  uint16_t Node = 0;
  // Bits 0-1 along the segment: 0 centre, 1 left, 2 right (3 as 1); bits 2-3
  // across it: 0 centred, 1 above, 2 below, 3 no offset.
  uint8_t Align = 0;
  uint8_t Size = 16;  // font height in map units
};
static_assert(sizeof(TMapCommCaption) == 8);

// Gives a node or line back to the pool of its level list (or the heap).
struct TMapCommNodeDelete {
  void operator()(TMapCommNode* node) const;
};
struct TMapCommDelete {
  void operator()(TMapComm* line) const;
};
using TMapCommNodePtr = std::unique_ptr<TMapCommNode, TMapCommNodeDelete>;
using TMapCommPtr = std::unique_ptr<TMapComm, TMapCommDelete>;

// A line's box: what drawing culls by and a click tests first.
using TMapCommBounds = TSpatialBox;

class TMapComm {
 public:
  static constexpr live::Kind kLiveKind = live::kinds::CommLine;

  // `levels`, `level` and `page` may be null (a line on its own, the library).
  TMapComm(TParams* schema, TMapCommLevels* levels, TMapComms* level, TMapPage* page);
  ~TMapComm();
  TMapComm(const TMapComm&) = delete;
  TMapComm& operator=(const TMapComm&) = delete;

  // Pen width in map units; the setter takes a byte.
  void SetWidth(uint8_t width) { width_ = width; }
  int32_t GetWidth() const { return width_; }
  // A pattern mark that is not in the library makes -1.
  void SetFillMarkIndex(int32_t index);
  int32_t GetFillMarkIndex() const { return fillMark_; }
  // A mark of the library makes a point symbol; anything else a plain line and
  // deletes every saved state. Recomputes the bounds.
  void SetMarkIndex(int32_t index);
  int32_t GetMarkIndex() const { return mark_; }
  bool IsPointSymbol() const { return mark_ != -1; }

  // "<level index>/<line index>".
  std::string GetTextID() const;

  int GetNodeCount() const { return static_cast<int>(nodes_.size()); }
  TMapCommNode* GetNode(int index) const {
    return index < 0 || index >= GetNodeCount() ? nullptr : nodes_[size_t(index)].get();
  }

  void UpdateBounds();
  const TMapCommBounds& Bounds() const { return bounds_; }
  const TSpatialBox& Box() const { return bounds_; }

  // Node edits re-index the links of every node of the level list and delete
  // every saved state. AddNode returns the index appended at (the node count
  // when placing removed the node again); InsertNode -1 outside 0..count.
  int AddNode(int32_t x, int32_t y);
  int InsertNode(int index, int32_t x, int32_t y);
  void DeleteNode(int index);
  // Every node from the last, then a plain line again.
  void Clear();
  // Moves a node and connects it to coincident nodes; a plain line drops a
  // node that lands on a neighbour.
  void PlaceNode(int index, int32_t x, int32_t y);

  // The node primitives over every node of the line.
  void RemoveLinksToLevel(int32_t level);
  void RemoveLinksToLine(int32_t level, int32_t line);
  void RemoveLinksToNode(int32_t level, int32_t line, int32_t node);
  void ShiftLevelLinks(int32_t from, int32_t delta);
  void ShiftLineLinks(int32_t level, int32_t from, int32_t delta);
  void ShiftNodeLinks(int32_t level, int32_t line, int32_t from, int32_t delta);

  TMapCommCaption& GetCaptionInfo() { return caption_; }
  const TMapCommCaption& GetCaptionInfo() const { return caption_; }

  int SaveState() { return Status().Save(false); }
  void SetStatus(int index) {
    if (status_) status_->Restore(index);
  }
  // Made the first time it is asked for: most lines never save a state.
  TMapCommStatus& States() { return Status(); }
  const TMapCommStatus& States() const { return Status(); }

  // Indexes of the line's level in the list, of the line in its level and of
  // the node in the line; -1 where absent.
  void GetNodeAddress(const TMapCommNode* node, int& level, int& line, int& index) const;

  // offsetX/offsetY: map point at the context's origin; widthPx/heightPx: the
  // drawn area for culling; scale in percent (100 = one map unit per pixel).
  void Draw(gdi::DC& dc, int32_t offsetX, int32_t offsetY, int32_t widthPx, int32_t heightPx, float scale) const;
  void Draw(gdi::DC& dc, const TMapView& view) const;
  bool HitTest(int32_t x, int32_t y) const;

  void FillMissingParams() { values_.FillMissing(); }
  // Fills this (normally new) line with a copy of `source` whose bounds' top
  // left lies at (x, y): nodes, colour, width, marks, switching states and the
  // current configuration. The source stays exactly as it was.
  void CopyFrom(TMapComm& source, int32_t x, int32_t y);
  // Clears the supply bits of every node and repaints the bound objects.
  void ResetSupply();

  int64_t WriteChunk(io::File& file, int64_t offset) const;
  int64_t ReadChunk(io::File& file, int64_t offset);

  // The mark library of the level list, null without one.
  TMapMarks* Marks() const;
  // Mark `index` of the library, null when it names none.
  const TMapMark* LibraryMark(int32_t index) const;

  TMapCommLevels* Levels() const { return levels_; }
  TMapComms* Level() const { return level_; }
  TMapPage* Page() const { return page_; }
  TParams* Schema() const { return schema_; }
  TObjectParam& Values() { return values_; }
  const TObjectParam& Values() const { return values_; }
  uint32_t Handle() const { return live_.handle(); }

  // Plain fields, written directly by the editors and the object model.
  uint32_t Reserved = 0;
  uint32_t Color = 0xFFFFFF;
  uint8_t EditMode = 0;  // nonzero: every node shows its link state

 private:
  // Index of the line's level in the list and of the line in its level.
  void Address(int& level, int& line) const;
  bool AutoConnect() const;
  // False only when the line's list holds no link at all.
  bool LinksMayNameNodes() const;
  void GrowBounds(int32_t x, int32_t y);
  // Every change of the box goes through here, so the level's index follows it.
  void SetBounds(const TMapCommBounds& b);
  void Place(int index, int32_t x, int32_t y, bool appended);
  void ConnectCoincident(int index, int32_t x, int32_t y);
  bool HitPlain(int32_t x, int32_t y) const;
  // Makes node `index` (0..count) with a new node's state, and destroys one;
  // the nodes after it are renumbered.
  TMapCommNode* MakeNode(int index, int32_t x, int32_t y);
  void DestroyNode(int index);
  void Renumber(size_t from);
  TMapCommStatus& Status() const;
  void ClearStates() {
    if (status_) status_->Clear();
  }

  TMapCommLevels* levels_;
  TMapComms* level_;
  TMapPage* page_;
  TMapCommBounds bounds_;
  int32_t mark_ = -1;
  mutable std::unique_ptr<TMapCommStatus> status_;
  // Most lines have a few nodes: those are kept in place.
  InlineArray<TMapCommNodePtr, 4> nodes_;
  // The nodes' state bits and colours: a run of the level list's arrays (or
  // of the line's own, outside a list), in node order.
  friend class TMapCommNode;
  friend class SupplyGraph;
  std::unique_ptr<TMapCommNodeStates> ownStates_;
  TMapCommNodeStates* states_;
  uint32_t run_;
  int32_t width_ = 1;
  int32_t fillMark_ = -1;
  TMapCommCaption caption_;
  TParams* schema_;
  TObjectParam values_;
  bool destroying_ = false;
  // Where the level last found this line; checked before it is believed.
  friend class TMapComms;
  mutable int indexHint_ = -1;
  // The line's slot in its level's index.
  friend class TSpatialIndex;
  uint32_t indexSlot_ = TSpatialIndex::kNoSlot;
  live::LiveHandle live_{kLiveKind, this};
};
