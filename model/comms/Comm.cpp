// A line's fields, bounds, node edits with auto-connection, and copying.
#include "model/comms/Comm.h"
#include "platform/base/Saturate.h"

#include <algorithm>
#include <tuple>

#include "model/comms/CommLevels.h"
#include "model/comms/Comms.h"
#include "model/marks/Mark.h"
#include "model/marks/Marks.h"

namespace {

}  // namespace

// A line in a list keeps its nodes' states in the list's shared arrays, while a line on its own
// makes a private set. states_ is taken from ownStates_ and run_ from states_, so these members
// must stay declared in that order.
TMapComm::TMapComm(TParams* schema, TMapCommLevels* levels, TMapComms* level, TMapPage* page)
    : levels_(levels),
      level_(level),
      page_(page),
      ownStates_(levels ? nullptr : std::make_unique<TMapCommNodeStates>()),
      states_(levels ? &levels->NodeStates() : ownStates_.get()),
      run_(states_->MakeRun()),
      schema_(schema),
      values_(schema) {
  // Done once here and again at the end of ReadChunk.
  values_.FillMissing();
}

TMapComm::~TMapComm() {
  // Set before any node goes, so that DeleteNode neither walks the other lines' links nor
  // recomputes a box that is about to vanish.
  destroying_ = true;
  if (levels_ && levels_->Ending()) {
    // The run and the arrays it lies in go with the list.
    nodes_.clear();
    return;
  }
  // Each node deleted here also erases its entry in the run, so the run can be released only
  // afterwards.
  Clear();
  states_->ReleaseRun(run_);
}

TMapMarks* TMapComm::Marks() const { return levels_ ? levels_->GetMarks() : nullptr; }

const TMapMark* TMapComm::LibraryMark(int32_t index) const {
  const TMapMarks* marks = Marks();
  return marks ? marks->GetItem(index) : nullptr;
}

void TMapComm::SetFillMarkIndex(int32_t index) { fillMark_ = LibraryMark(index) ? index : -1; }

void TMapComm::SetMarkIndex(int32_t index) {
  if (LibraryMark(index)) {
    mark_ = index;
  } else {
    mark_ = -1;
    ClearStates();
  }
  UpdateBounds();
}

// Gives the pair of indexes that links use to name this line. Either one is -1 when it cannot be
// found; a line with a level but no list gets level -1 and a real line index.
void TMapComm::Address(int& level, int& line) const {
  level = levels_ && level_ ? levels_->IndexOf(level_) : -1;
  line = level_ ? level_->IndexOf(this) : -1;
}

std::string TMapComm::GetTextID() const {
  int l, j;
  Address(l, j);
  return std::to_string(l) + "/" + std::to_string(j);
}

void TMapComm::GetNodeAddress(const TMapCommNode* node, int& level, int& line, int& index) const {
  Address(level, line);
  index = -1;
  // The stored index is believed only after a range check and a look at the slot itself. For a
  // foreign or null node, index stays -1 while level and line are still filled in.
  if (node && node->line_ == this && node->index_ < nodes_.size() && nodes_[node->index_].get() == node)
    index = int(node->index_);
}

// The state entry and the node go in at the same position, because node k's state is entry k of
// the run. Inserting at 1 in a line of three turns the old nodes 1 and 2 into 2 and 3, and
// Renumber stores that in them.
TMapCommNode* TMapComm::MakeNode(int index, int32_t x, int32_t y) {
  const size_t at = size_t(index);
  TMapCommNodePtr node(levels_ ? levels_->NodePool().Make(x, y, levels_, this, page_)
                               : new TMapCommNode(x, y, levels_, this, page_));
  states_->Insert(run_, uint32_t(index));
  nodes_.insert(at, std::move(node));
  Renumber(at);
  return nodes_[at].get();
}

// The node is moved out first and destroyed while its state entry still exists. The entry goes
// next, and the renumbering brings the later nodes back in step with the run.
void TMapComm::DestroyNode(int index) {
  TMapCommNodePtr gone = std::move(nodes_[size_t(index)]);
  nodes_.erase(size_t(index));
  gone.reset();
  states_->Erase(run_, uint32_t(index));
  Renumber(size_t(index));
}

// The list is reached through the node's line, so a line must outlive its nodes.
void TMapCommNodeDelete::operator()(TMapCommNode* node) const {
  // Made from the pool exactly when its line has a list.
  if (TMapCommLevels* list = node->Line() ? node->Line()->Levels() : nullptr)
    list->NodePool().Destroy(node);
  else
    delete node;
}

void TMapCommDelete::operator()(TMapComm* line) const {
  if (TMapCommLevels* list = line->Levels())
    list->LinePool().Destroy(line);
  else
    delete line;
}

// Const callers can trigger the creation too, hence the mutable member and the cast. Code that
// only acts on existing states, such as ClearStates, tests status_ directly and so creates
// nothing.
TMapCommStatus& TMapComm::Status() const {
  if (!status_) status_ = std::make_unique<TMapCommStatus>(const_cast<TMapComm*>(this));
  return *status_;
}

void TMapComm::Renumber(size_t from) {
  for (size_t i = from; i < nodes_.size(); ++i) nodes_[i]->index_ = uint32_t(i);
}

// An unchanged box returns early and spares the level any work. The new box is stored before
// LineMoved is called, so the level reads the current one from the line.
void TMapComm::SetBounds(const TMapCommBounds& b) {
  if (b == bounds_) return;
  bounds_ = b;
  if (level_) level_->LineMoved(*this);
}

// Nodes at (10, 5) and (-20, 40) give a plain line the box X -20, Y 5, Width 30, Height 35. A
// single node gives an empty box at its place, and a point symbol takes the size of its mark, with
// the anchor as top left corner.
void TMapComm::UpdateBounds() {
  if (nodes_.empty()) {
    SetBounds({});
    return;
  }
  const TMapCommNode& first = *nodes_[0];
  TMapCommBounds b{first.X(), first.Y(), 0, 0};
  if (IsPointSymbol()) {
    // A symbol that names no mark (from a file, or a shrunk library) has no extent.
    if (const TMapMark* mark = LibraryMark(mark_)) mark->GetSize(b.Width, b.Height);
    SetBounds(b);
    return;
  }
  if (nodes_.size() < 2) {
    SetBounds(b);
    return;
  }
  int32_t minX = first.X(), minY = first.Y(), maxX = first.X(), maxY = first.Y();
  for (const auto& n : nodes_) {
    minX = std::min(minX, n->X());
    minY = std::min(minY, n->Y());
    maxX = std::max(maxX, n->X());
    maxY = std::max(maxY, n->Y());
  }
  // The difference is taken in 64 bits: from -2000000000 to 2000000000 is 4000000000, which is
  // stored as INT32_MAX. GrowBounds recognises a saturated box by that value.
  SetBounds({minX, minY, Saturate32(int64_t(maxX) - minX), Saturate32(int64_t(maxY) - minY)});
}

// The fan-outs reach every line of the level list; a line outside a list
// reaches what it has.
namespace {
// The l and j passed to fn match what Address returns for the visited line, so they can be stored
// in links as they are.
template <class Fn>
void ForEveryLine(TMapComm& self, Fn fn) {
  if (TMapCommLevels* levels = self.Levels()) {
    for (int l = 0; l < levels->GetCount(); ++l) {
      TMapComms* level = levels->GetItem(l);
      for (int j = 0; j < level->GetCount(); ++j) fn(*level->GetItem(j), l, j);
    }
  } else if (TMapComms* level = self.Level()) {
    const int l = -1;
    for (int j = 0; j < level->GetCount(); ++j) fn(*level->GetItem(j), l, j);
  } else {
    fn(self, -1, -1);
  }
}
}  // namespace

// Without a list there is no link total to ask for, so the answer is true and the edit makes its
// walk.
bool TMapComm::LinksMayNameNodes() const { return !levels_ || levels_->HoldsLinks(); }

void TMapComm::GrowBounds(int32_t x, int32_t y) {
  // A plain line's box follows its nodes only, so it grows by the appended one;
  // a box that saturated has lost its far edges and is computed afresh.
  if (IsPointSymbol() || nodes_.size() <= 2 || bounds_.Width == INT32_MAX || bounds_.Height == INT32_MAX) {
    UpdateBounds();
    return;
  }
  // Appending (15, -5) to the box (0, 0, 10, 10) gives far edges 15 and 10, so the new box is (0,
  // -5, 15, 15). The casts fit because the far edges of an unsaturated box are node coordinates.
  const int32_t maxX = int32_t(int64_t(bounds_.X) + bounds_.Width), maxY = int32_t(int64_t(bounds_.Y) + bounds_.Height);
  const int32_t minX = std::min(bounds_.X, x), minY = std::min(bounds_.Y, y);
  SetBounds({minX, minY, Saturate32(int64_t(std::max(maxX, x)) - minX), Saturate32(int64_t(std::max(maxY, y)) - minY)});
}

// No links need shifting, since no node follows the new one. The box is grown before Place, which
// then skips its own recomputation for a plain line.
int TMapComm::AddNode(int32_t x, int32_t y) {
  const int index = GetNodeCount();
  MakeNode(index, x, y);
  GrowBounds(x, y);
  Place(index, x, y, true);
  ClearStates();
  return index;
}

int TMapComm::InsertNode(int index, int32_t x, int32_t y) {
  if (index < 0 || index > GetNodeCount()) return -1;
  if (LinksMayNameNodes()) {
    int l, j;
    Address(l, j);
    // Links are shifted before the node exists: those naming node `index` or a later one of this
    // line move up by one, so they keep naming the same nodes.
    ForEveryLine(*this, [&](TMapComm& c, int, int) { c.ShiftNodeLinks(l, j, index, +1); });
  }
  MakeNode(index, x, y);
  UpdateBounds();
  PlaceNode(index, x, y);
  ClearStates();
  return index;
}

void TMapComm::DeleteNode(int index) {
  if (index < 0 || index >= GetNodeCount()) return;
  if (!destroying_ && LinksMayNameNodes()) {
    int l, j;
    Address(l, j);
    // Removal must come before the shift. The other way round, links to the following node would
    // first be renumbered to `index` and then be removed as if they named the deleted node.
    ForEveryLine(*this, [&](TMapComm& c, int, int) { c.RemoveLinksToNode(l, j, index); });
    ForEveryLine(*this, [&](TMapComm& c, int, int) { c.ShiftNodeLinks(l, j, index, -1); });
  }
  DestroyNode(index);
  // A line going away has no box to keep.
  if (!destroying_) UpdateBounds();
  ClearStates();
}

void TMapComm::Clear() {
  // Going from the last node down means no remaining node is ever renumbered.
  for (int i = GetNodeCount() - 1; i >= 0; --i) DeleteNode(i);
  mark_ = -1;
}

bool TMapComm::AutoConnect() const { return level_ && level_->AutoConnect != 0; }

void TMapComm::PlaceNode(int index, int32_t x, int32_t y) { Place(index, x, y, false); }

// Drops the links on both sides, moves the node, refreshes the box, removes the node if it repeats
// a neighbour, and only then connects it. Connecting earlier would create links that the removal
// has to undo.
void TMapComm::Place(int index, int32_t x, int32_t y, bool appended) {
  if (index < 0 || index >= GetNodeCount()) return;
  if (LinksMayNameNodes()) {
    int l, j;
    Address(l, j);
    // The list can tell whether a link names this node, which spares most placements the walk over
    // all lines; a line without a list has to walk.
    if (!levels_ || levels_->LinksName(l, j, index))
      ForEveryLine(*this, [&](TMapComm& c, int, int) { c.RemoveLinksToNode(l, j, index); });
  }
  TMapCommNode& node = *nodes_[size_t(index)];
  node.ClearLinks();
  node.SetX(x);
  node.SetY(y);
  // A node just appended where it stands leaves a plain line's box as grown.
  if (!appended || IsPointSymbol()) UpdateBounds();
  if (!IsPointSymbol()) {
    auto samePlace = [&](int k) { return nodes_[size_t(k)]->X() == x && nodes_[size_t(k)]->Y() == y; };
    if ((index > 0 && samePlace(index - 1)) || (index < GetNodeCount() - 1 && samePlace(index + 1))) {
      // With nodes (0, 0) and (5, 5), a third one placed at (5, 5) is deleted again. The return is
      // needed because `node` is now dangling and `index` names another node or none.
      DeleteNode(index);
      return;
    }
  }
  if (!AutoConnect()) return;
  ConnectCoincident(index, x, y);
}

// Every connection is stored twice, once in each node, as level, line and node index. The indexes
// must therefore be current when this runs.
void TMapComm::ConnectCoincident(int index, int32_t x, int32_t y) {
  // A point symbol's anchor is never connected.
  if (IsPointSymbol() && index == 0) return;
  int L, Li;
  Address(L, Li);
  TMapCommNode& placed = *nodes_[size_t(index)];
  if (levels_) {
    // Only the nodes standing there, linked in the order a walk over every
    // line of the list would meet them.
    struct Met {
      int l, j, k;
      TMapCommNode* node;
    };
    std::vector<Met> met;
    for (TMapCommNode* other : levels_->NodesAt(x, y)) {
      TMapComm* line = other->Line();
      // A node is accepted only if it can be addressed: its line must be in this list, be found in
      // its level and hold the node at the index it claims.
      if (other == &placed || !line || line->levels_ != levels_) continue;
      const int l = levels_->IndexOf(line->level_);
      const int j = l >= 0 ? line->level_->IndexOf(line) : -1;
      if (j < 0) continue;
      const int k = int(other->index_);
      if (k >= line->GetNodeCount() || line->nodes_[size_t(k)].get() != other) continue;
      if (line->IsPointSymbol() && k == 0) continue;
      met.push_back({l, j, k, other});
    }
    // The lookup's own order does not matter after this: (0, 2, 1) is linked before (1, 0, 0).
    std::sort(met.begin(), met.end(),
              [](const Met& a, const Met& b) { return std::tie(a.l, a.j, a.k) < std::tie(b.l, b.j, b.k); });
    for (const Met& m : met) {
      placed.AddLink(m.l, m.j, m.k, linktype::Joins);
      m.node->AddLink(L, Li, index, linktype::Joins);
    }
    return;
  }
  // With no lookup by place, every node the walk reaches is compared. Only the placed node itself
  // is skipped, so the two ends of a closed line do get linked.
  auto visit = [&](TMapComm& line, int l, int j) {
    for (int k = 0; k < line.GetNodeCount(); ++k) {
      TMapCommNode& other = *line.nodes_[size_t(k)];
      if (&other == &placed || other.X() != x || other.Y() != y) continue;
      if (line.IsPointSymbol() && k == 0) continue;
      placed.AddLink(l, j, k, linktype::Joins);
      other.AddLink(L, Li, index, linktype::Joins);
    }
  };
  ForEveryLine(*this, visit);
}

void TMapComm::RemoveLinksToLevel(int32_t level) {
  for (auto& n : nodes_) n->RemoveLinksToLevel(level);
}
void TMapComm::RemoveLinksToLine(int32_t level, int32_t line) {
  for (auto& n : nodes_) n->RemoveLinksToLine(level, line);
}
void TMapComm::RemoveLinksToNode(int32_t level, int32_t line, int32_t node) {
  for (auto& n : nodes_) n->RemoveLinksToNode(level, line, node);
}
void TMapComm::ShiftLevelLinks(int32_t from, int32_t delta) {
  for (auto& n : nodes_) n->ShiftLevelLinks(from, delta);
}
void TMapComm::ShiftLineLinks(int32_t level, int32_t from, int32_t delta) {
  for (auto& n : nodes_) n->ShiftLineLinks(level, from, delta);
}
void TMapComm::ShiftNodeLinks(int32_t level, int32_t line, int32_t from, int32_t delta) {
  for (auto& n : nodes_) n->ShiftNodeLinks(level, line, from, delta);
}

void TMapComm::CopyFrom(TMapComm& source, int32_t x, int32_t y) {
  // Copying onto itself would grow the list it walks.
  if (&source == this) return;
  // Positions are taken relative to this corner: a node at X 130 in a box starting at 100, copied
  // to x = 20, lands at 50.
  const TMapCommBounds from = source.bounds_;
  // The copy is a point symbol before its nodes are placed, so its anchor is
  // not connected; every node is kept (none is dropped as equal to its
  // neighbour) so the states still fit. The source is only read.
  SetMarkIndex(source.mark_);
  for (const auto& n : source.nodes_) {
    const int32_t px = Saturate32(int64_t(n->X()) - from.X + x);
    const int32_t py = Saturate32(int64_t(n->Y()) - from.Y + y);
    const int index = GetNodeCount();
    MakeNode(index, px, py);
    nodes_[size_t(index)]->SetX(px);
    nodes_[size_t(index)]->SetY(py);
    UpdateBounds();
    if (AutoConnect()) ConnectCoincident(index, px, py);
  }
  Color = source.Color;
  SetWidth(uint8_t(source.width_));
  for (size_t k = 0; k < nodes_.size(); ++k) {
    uint8_t& f = states_->Flags(run_, uint32_t(k));
    // Only the switching bits come from the source; the other flags keep the values the new node
    // has.
    f = uint8_t((f & ~commflag::Switching) | (source.nodes_[k]->Flags() & commflag::Switching));
  }
  // Saved states fit only an equal number of nodes, so a target that already had some receives
  // none. If neither line has a state list, none is created.
  if (GetNodeCount() == source.GetNodeCount() && (status_ || source.status_)) Status().CopyFrom(source.Status());
}
