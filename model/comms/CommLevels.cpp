/*
 * Keeps the ordered list of levels and, beside it, three things derived from its nodes: links
 * counted by the node they name, nodes by position, and the supply graph. The two indexes are made
 * on the first question and then follow the reports that nodes send, while the graph is simply
 * dropped when the shape changes. Links and bindings are plain index numbers, so inserting or
 * deleting something means renumbering them in the nodes of all levels. Drawing, hit tests and
 * file sections go level by level.
 */
#include "model/comms/CommLevels.h"
#include "model/draw/MapView.h"

#include <algorithm>

#include "model/comms/SupplyGraph.h"
#include "model/file/Section.h"
#include "model/file/Tags.h"
#include "model/pages/EditorHook.h"
#include "platform/base/Saturate.h"

namespace {


}  // namespace

TMapCommLevels::TMapCommLevels(TMapMarks* marks, TMapPage* page) : marks_(marks), page_(page) {}

TMapCommLevels::~TMapCommLevels() {
  // Set before anything goes: a node's destructor asks Ending() and then sends no reports to the
  // indexes.
  ending_ = true;
  DropPlaces();
  DropNamed();
  // From the last, without calling out to the layers editor: the page (or
  // document) that owns this list is going away. The links into each level
  // stay: every node that holds one goes too, and nothing reads them meanwhile.
  while (!levels_.empty()) {
    std::unique_ptr<TMapComms> gone = std::move(levels_.back());
    levels_.pop_back();
  }
}

void TMapCommLevels::Changed() {
  ShapeChanged();
  RefreshLayersEditor();
}

void TMapCommLevels::ShapeChanged() { graph_.reset(); }

int TMapCommLevels::IndexOf(const TMapComms* level) const {
  for (size_t i = 0; i < levels_.size(); ++i)
    if (levels_[i].get() == level) return int(i);
  return -1;
}

// The new level goes last, so no existing level changes its index and no link is shifted.
int TMapCommLevels::Add() {
  levels_.push_back(std::make_unique<TMapComms>(this, page_));
  Changed();
  return GetCount() - 1;
}

void TMapCommLevels::Insert(int index) {
  if (index < 0 || index > GetCount()) return;
  // Inserting at 1 turns links to levels 1 and 2 into links to 2 and 3; links to level 0 stay.
  ShiftLevelLinks(index, +1);
  levels_.insert(levels_.begin() + index, std::make_unique<TMapComms>(this, page_));
  Changed();
}

void TMapCommLevels::Delete(int index) {
  if (index < 0 || index >= GetCount()) return;
  // Must come before the shift. When level 1 goes, links to 1 are removed and links to 2 become 1;
  // shifted first, the links to 1 would end up naming level 0.
  RemoveLinksToLevel(index);
  ShiftLevelLinks(index, -1);
  std::unique_ptr<TMapComms> gone = std::move(levels_[size_t(index)]);
  levels_.erase(levels_.begin() + index);
  // The level dies after the list has closed up and before the editor refreshes. Its nodes still
  // report their links and places, since the list itself is not ending.
  gone.reset();
  Changed();
}

void TMapCommLevels::RemoveLinksToLevel(int32_t level) {
  for (auto& l : levels_) l->RemoveLinksToLevel(level);
}
void TMapCommLevels::RemoveLinksToLine(int32_t level, int32_t line) {
  for (auto& l : levels_) l->RemoveLinksToLine(level, line);
}
void TMapCommLevels::RemoveLinksToNode(int32_t level, int32_t line, int32_t node) {
  for (auto& l : levels_) l->RemoveLinksToNode(level, line, node);
}
void TMapCommLevels::ShiftLevelLinks(int32_t from, int32_t delta) {
  for (auto& l : levels_) l->ShiftLevelLinks(from, delta);
}
void TMapCommLevels::ShiftLineLinks(int32_t level, int32_t from, int32_t delta) {
  for (auto& l : levels_) l->ShiftLineLinks(level, from, delta);
}
void TMapCommLevels::ShiftNodeLinks(int32_t level, int32_t line, int32_t from, int32_t delta) {
  for (auto& l : levels_) l->ShiftNodeLinks(level, line, from, delta);
}

TMapCommNode* TMapCommLevels::Resolve(const TMapCommLink& link) const {
  const TMapComms* level = GetItem(link.Level);
  const TMapComm* line = level ? level->GetItem(link.Line) : nullptr;
  return line ? line->GetNode(link.Node) : nullptr;
}

namespace {

template <class Fn>
void ForEveryNode(const std::vector<std::unique_ptr<TMapComms>>& levels, Fn fn) {
  for (const auto& level : levels)
    for (int j = 0; j < level->GetCount(); ++j) {
      TMapComm* line = level->GetItem(j);
      for (int k = 0; k < line->GetNodeCount(); ++k) fn(*line->GetNode(k));
    }
}

}  // namespace

void TMapCommLevels::RemapLayerBindings(int32_t oldLayer, int32_t newLayer, int32_t from, int32_t to,
                                        int32_t delta) {
  ForEveryNode(levels_, [&](TMapCommNode& node) {
    TMapCommBinding& b = node.Binding();
    // Tested first, so a binding is changed once. Swapping 2 with 3 comes as (2, 3, 3, 3, -1): a
    // node on layer 2 goes to 3 and is not shifted back, a node on 3 goes to 2.
    if (b.Layer == oldLayer) {
      b.Layer = newLayer;
      // Half a binding is not kept: without a layer the object index means nothing.
      if (newLayer == -1) b.Object = -1;
    } else if (b.Layer >= from && b.Layer <= to) {
      b.Layer = AddSaturated(b.Layer, delta);
    }
  });
}

void TMapCommLevels::RemapObjectBindings(int32_t layer, int32_t oldObject, int32_t newObject, int32_t from,
                                         int32_t to, int32_t delta) {
  ForEveryNode(levels_, [&](TMapCommNode& node) {
    TMapCommBinding& b = node.Binding();
    if (b.Layer != layer) return;
    // Deleting object 2 of 5 comes as (layer, 2, -1, 3, 4, -1): nodes bound to 2 are unbound,
    // those bound to 3 and 4 move to 2 and 3.
    if (b.Object == oldObject) {
      b.Object = newObject;
      if (newObject == -1) b.Layer = -1;
    } else if (b.Object >= from && b.Object <= to) {
      b.Object = AddSaturated(b.Object, delta);
    }
  });
}

// Drops the index but not links_, which counts the links whatever they name.
void TMapCommLevels::DropNamed() {
  ShapeChanged();
  namedKept_ = false;
  named_.clear();
}

bool TMapCommLevels::LinksName(int32_t level, int32_t line, int32_t node) {
  // Without links the answer needs no index, so none is made.
  if (links_ == 0) return false;
  if (!namedKept_) {
    namedKept_ = true;
    ForEveryNode(levels_, [&](TMapCommNode& n) {
      // Several links may name one node, hence a count for each name instead of a mere mark.
      for (const TMapCommLink& l : n.Links()) ++named_[{l.Level, l.Line, l.Node}];
    });
  }
  return named_.count({level, line, node}) != 0;
}

void TMapCommLevels::LinkAdded(const TMapCommLink& link) {
  ShapeChanged();
  ++links_;
  if (namedKept_) ++named_[{link.Level, link.Line, link.Node}];
}

void TMapCommLevels::LinkRemoved(const TMapCommLink& link) {
  ShapeChanged();
  --links_;
  if (!namedKept_) return;
  auto it = named_.find({link.Level, link.Line, link.Node});
  // The link was rewritten since it was indexed, so some other entry is stale too. The whole index
  // goes, and the next question counts afresh.
  if (it == named_.end()) {
    DropNamed();  // not the index's to follow
  } else if (--it->second == 0) {
    // LinksName asks whether the entry exists, not what it counts, so an entry left at zero would
    // still answer true.
    named_.erase(it);
  }
}

void TMapCommLevels::DropPlaces() {
  placesKept_ = false;
  places_.clear();
}

// The reference points into the index: adding, moving or removing nodes at this point changes the
// list under the caller, and may erase it.
const std::vector<TMapCommNode*>& TMapCommLevels::NodesAt(int32_t x, int32_t y) {
  if (!placesKept_) {
    placesKept_ = true;
    ForEveryNode(levels_, [&](TMapCommNode& node) { places_[PlaceKey(node.X(), node.Y())].push_back(&node); });
  }
  // A shared empty list lets a miss return a reference without adding an entry for the point.
  static const std::vector<TMapCommNode*> none;
  auto it = places_.find(PlaceKey(x, y));
  return it == places_.end() ? none : it->second;
}

void TMapCommLevels::NodeAdded(TMapCommNode* node) {
  ShapeChanged();
  if (placesKept_) places_[PlaceKey(node->X(), node->Y())].push_back(node);
}

namespace {
void Forget(std::unordered_map<uint64_t, std::vector<TMapCommNode*>>& places, uint64_t key, TMapCommNode* node) {
  auto it = places.find(key);
  if (it == places.end()) return;
  std::vector<TMapCommNode*>& v = it->second;
  // The last node takes the place of the one removed, which is why the lists have no order.
  // Emptied lists are erased, so points that nodes have left do not pile up.
  auto at = std::find(v.begin(), v.end(), node);
  if (at == v.end()) return;
  *at = v.back();
  v.pop_back();
  if (v.empty()) places.erase(it);
}
}  // namespace

// The node must still stand where it was indexed, because its place is looked up by its present
// coordinates.
void TMapCommLevels::NodeRemoved(TMapCommNode* node) {
  ShapeChanged();
  if (placesKept_) Forget(places_, PlaceKey(node->X(), node->Y()), node);
}

// Called after the node has its new coordinates, so the old ones come as arguments. A move leaves
// the supply graph standing.
void TMapCommLevels::NodeMoved(TMapCommNode* node, int32_t oldX, int32_t oldY) {
  if (!placesKept_ || (oldX == node->X() && oldY == node->Y())) return;
  Forget(places_, PlaceKey(oldX, oldY), node);
  places_[PlaceKey(node->X(), node->Y())].push_back(node);
}

// One walk for the whole range: with count 3, bindings to objects 0, 1 and 2 are cleared and one
// to object 3 keeps its index.
void TMapCommLevels::UnbindObjects(int32_t layer, int32_t count) {
  ForEveryNode(levels_, [&](TMapCommNode& node) {
    TMapCommBinding& b = node.Binding();
    if (b.Layer == layer && b.Object >= 0 && b.Object < count) b = {};
  });
}

void TMapCommLevels::Draw(gdi::DC& dc, int32_t offsetX, int32_t offsetY, int32_t widthPx, int32_t heightPx,
                          int32_t scale) const {
  Draw(dc, TMapView(offsetX, offsetY, widthPx, heightPx, scale));
}

void TMapCommLevels::Draw(gdi::DC& dc, const TMapView& view) const {
  for (const auto& level : levels_)
    if (level->Visible) level->Draw(dc, view);
}

TMapComm* TMapCommLevels::HitTest(int32_t x, int32_t y) const {
  // Backwards through the drawing order, so the level painted last is asked first. The index is
  // signed: an empty list starts at -1 and the loop does not run.
  for (int i = GetCount() - 1; i >= 0; --i)
    if (TMapComm* hit = levels_[size_t(i)]->HitTest(x, y)) return hit;
  return nullptr;
}

int64_t TMapCommLevels::WriteChunk(io::File& file, int64_t offset) const {
  return GuardChunk([&] {
    ChunkWriter w(file, offset, tags::CommLevels);
    for (const auto& level : levels_) w.Child(level->WriteChunk(file, w.ChildOffset()));
    return w.Finish();
  });
}

int64_t TMapCommLevels::ReadChunk(io::File& file, int64_t offset) {
  return GuardChunk([&] {
    // Reading places every node; the indexes are made again when an edit asks.
    DropPlaces();
    // Both indexes go before the old levels do, so the deletions need not keep them up to date.
    // The old levels are gone even when the section's head then proves wrong.
    DropNamed();
    while (!levels_.empty()) Delete(0);
    ChunkReader r(file, offset);
    if (r.HeadOk() && r.Tag() == tags::CommLevels) {
      uint64_t at = r.BodyStart();
      bool ok = true;
      while (ok && at < r.End() && r.TakesChild(at, [](uint32_t t) { return t == tags::Comms; })) {
        // The level joins the list before it is read. Adding shifts no links, so a link in the
        // first level that names level 2 keeps its number although that level comes later.
        const int i = Add();
        ok = r.Advance(at, levels_[size_t(i)]->ReadChunk(file, int64_t(at)));
      }
    }
    return r.Finish();
  });
}
