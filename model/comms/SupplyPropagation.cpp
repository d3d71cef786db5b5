// Supply propagation: from every source, over links and along lines, marking
// the nodes reached and recolouring the map objects bound to them.
#include "model/comms/CommLevels.h"
#include "model/comms/SupplyGraph.h"
#include "model/objects/MapObject.h"

namespace {

void PaintObject(TMapObject& object, bool active, uint32_t activeColor, uint32_t passiveColor) {
  const uint32_t c = object.GetColor();
  if (active) {
    object.SetColor((c & 0xFF000000u) | activeColor);
  } else {
    // The top byte is the object's AND the passive colour's.
    object.SetColor(((c & 0xFF000000u) | (passiveColor & 0xFFFFFFu)) & (passiveColor | 0xFFFFFFu));
  }
}

}  // namespace

void TMapCommNode::PaintBoundObject(const TMapCommNode* feeder, TMapCommNode& target) {
  if (target.Has(commflag::Source)) return;
  if (feeder) *target.ColorsAt() = *feeder->ColorsAt();
  if (!target.Has(commflag::Binds)) return;
  if (TMapObject* object = target.GetBoundObject())
    PaintObject(*object, target.Has(commflag::Active), target.ActiveColor(), target.PassiveColor());
}

void TMapComm::ResetSupply() {
  for (auto& n : nodes_) {
    n->ClearFlags(commflag::Supply);
    TMapCommNode::PaintBoundObject(nullptr, *n);
  }
}

SupplyGraph::SupplyGraph(TMapCommLevels& levels) {
  TMapCommNodeStates& states = levels.NodeStates();
  // The runs in list order, one after another, so a node's slot is its place
  // in the walk; laid out again only when edits have moved them.
  std::vector<uint32_t> order;
  std::vector<uint32_t> levelFirstLine;
  bool inOrder = true;
  uint32_t next = 0;
  for (int l = 0; l < levels.GetCount(); ++l) {
    const TMapComms& level = *levels.GetItem(l);
    levelFirstLine.push_back(uint32_t(order.size()));
    for (int j = 0; j < level.GetCount(); ++j) {
      TMapComm& line = *level.GetItem(j);
      order.push_back(line.run_);
      if (line.GetNodeCount() == 0) continue;
      inOrder = inOrder && states.First(line.run_) >= next;
      next = states.First(line.run_) + states.Count(line.run_);
    }
  }
  if (!inOrder) states.Pack(order);
  const uint32_t slots = states.Slots();
  flags_ = states.FlagsData();
  colors_ = states.ColorsData();
  lineOf_.resize(slots);
  edgeFirst_.reserve(size_t(slots) + 1);
  for (int l = 0; l < levels.GetCount(); ++l) {
    const TMapComms& level = *levels.GetItem(l);
    for (int j = 0; j < level.GetCount(); ++j) {
      TMapComm& line = *level.GetItem(j);
      const uint32_t first = states.First(line.run_);
      lines_.push_back({first, first + states.Count(line.run_), l, &line});
    }
  }
  // A link that names nothing passes nothing, and neither does a type without meaning.
  uint32_t slot = 0;
  for (uint32_t j = 0; j < lines_.size(); ++j) {
    const Line& line = lines_[j];
    if (line.first == line.end) continue;
    for (; slot < line.first; ++slot) edgeFirst_.push_back(uint32_t(edges_.size()));
    for (uint32_t k = 0; slot < line.end; ++slot, ++k) {
      lineOf_[slot] = j;
      edgeFirst_.push_back(uint32_t(edges_.size()));
      for (const TMapCommLink& link : line.line->GetNode(int(k))->Links()) {
        if (link.Type < linktype::Joins || link.Type > linktype::Feeds || link.Level < 0 || link.Level >= levels.GetCount()) continue;
        if (link.Line < 0 || link.Line >= levels.GetItem(link.Level)->GetCount()) continue;
        const Line& to = lines_[levelFirstLine[size_t(link.Level)] + uint32_t(link.Line)];
        if (link.Node < 0 || int64_t(link.Node) >= int64_t(to.end) - to.first) continue;
        edges_.push_back({to.first + uint32_t(link.Node), link.Level, link.Type});
      }
    }
  }
  for (; slot < slots; ++slot) edgeFirst_.push_back(uint32_t(edges_.size()));
  edgeFirst_.push_back(uint32_t(edges_.size()));
  queued_.assign(slots, 0);
  passed_.assign(lines_.size(), 0);
}

void SupplyGraph::NextRun() {
  if (++propagation_ != 0) return;
  std::fill(queued_.begin(), queued_.end(), 0);
  std::fill(passed_.begin(), passed_.end(), 0);
  propagation_ = 1;
}

// As TMapCommNode::PaintBoundObject, on the arrays.
void SupplyGraph::Paint(uint32_t feeder, uint32_t target) {
  const uint8_t f = flags_[target];
  if (f & commflag::Source) return;
  colors_[target] = colors_[feeder];
  if (!(f & commflag::Binds)) return;
  const Line& line = lines_[lineOf_[target]];
  if (TMapObject* object = line.line->GetNode(int(target - line.first))->GetBoundObject())
    PaintObject(*object, f & commflag::Active, colors_[target].Active, colors_[target].Passive);
}

void SupplyGraph::Reach(uint32_t feeder, uint32_t target, uint8_t how) {
  flags_[target] |= commflag::Active | how;
  Paint(feeder, target);
  Push(target);
}

void SupplyGraph::Push(uint32_t node) {
  // A node already queued stays where it is.
  if (queued_[node] == propagation_) return;
  queued_[node] = propagation_;
  queue_.push_back(node);
}

void SupplyGraph::Spread(uint32_t node) {
  const uint8_t f = flags_[node];
  if (!(f & commflag::Active)) return;
  const uint32_t line = lineOf_[node];
  const int32_t L = lines_[line].level;
  bool pass = true;
  for (uint32_t e = edgeFirst_[node]; e < edgeFirst_[node + 1]; ++e) {
    const Edge edge = edges_[e];
    switch (edge.type) {
      case linktype::Joins:
        if (edge.level == L && queued_[edge.to] != propagation_) Reach(node, edge.to, commflag::ByLink);
        break;
      case linktype::Blocks:
        if (edge.level <= L && !(flags_[edge.to] & commflag::Active)) pass = false;
        break;
      default:  // linktype::Feeds, the only other type kept
        if (edge.level >= L) Reach(node, edge.to, commflag::ByLink);
        break;
    }
  }
  // Once supply has passed along a line, every node of it that passes supply
  // on is queued: passing along it again finds nothing new.
  if (!(f & commflag::Passes) || !pass || passed_[line] == propagation_) return;
  passed_[line] = propagation_;
  for (uint32_t k = lines_[line].first; k < lines_[line].end; ++k) {
    if (k == node || !(flags_[k] & commflag::Passes) || queued_[k] == propagation_) continue;
    Reach(node, k, commflag::ByLine);
  }
}

void SupplyGraph::Run() {
  std::vector<uint32_t> sources;
  // The reset, as TMapComm::ResetSupply does it, in list order.
  for (const Line& line : lines_) {
    for (uint32_t k = line.first; k < line.end; ++k) {
      const uint8_t f = uint8_t(flags_[k] & ~commflag::Supply);
      flags_[k] = f;
      if (f & commflag::Source) {
        sources.push_back(k);
      } else if (f & commflag::Binds) {
        if (TMapObject* object = line.line->GetNode(int(k - line.first))->GetBoundObject())
          PaintObject(*object, false, colors_[k].Active, colors_[k].Passive);
      }
    }
  }
  for (const uint32_t source : sources) {
    NextRun();
    queue_.clear();
    Push(source);
    flags_[source] |= commflag::Active;
    for (size_t i = 0; i < queue_.size(); ++i) Spread(queue_[i]);
  }
}

void TMapCommLevels::BuildModel() {
  if (!graph_) graph_ = std::make_unique<SupplyGraph>(*this);
  graph_->Run();
}
