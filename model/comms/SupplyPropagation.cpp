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
  if (feeder) {
    target.ActiveColor = feeder->ActiveColor;
    target.PassiveColor = feeder->PassiveColor;
  }
  if (!target.Has(commflag::Binds)) return;
  if (TMapObject* object = target.GetBoundObject())
    PaintObject(*object, target.Has(commflag::Active), target.ActiveColor, target.PassiveColor);
}

void TMapComm::ResetSupply() {
  for (auto& n : nodes_) {
    n->Flags() &= uint8_t(~commflag::Supply);
    TMapCommNode::PaintBoundObject(nullptr, *n);
  }
}

SupplyGraph::SupplyGraph(const TMapCommLevels& levels) {
  std::vector<uint32_t> levelFirstLine;
  for (int l = 0; l < levels.GetCount(); ++l) {
    const TMapComms& level = *levels.GetItem(l);
    levelFirstLine.push_back(uint32_t(lineLevel_.size()));
    for (int j = 0; j < level.GetCount(); ++j) {
      const TMapComm& line = *level.GetItem(j);
      lineFirst_.push_back(uint32_t(nodes_.size()));
      for (int k = 0; k < line.GetNodeCount(); ++k) {
        nodes_.push_back(line.GetNode(k));
        lineOf_.push_back(uint32_t(lineLevel_.size()));
      }
      lineLevel_.push_back(l);
    }
  }
  lineFirst_.push_back(uint32_t(nodes_.size()));
  // A link that names nothing passes nothing, and neither does a type without meaning.
  edgeFirst_.reserve(nodes_.size() + 1);
  for (const TMapCommNode* node : nodes_) {
    edgeFirst_.push_back(uint32_t(edges_.size()));
    for (const TMapCommLink& link : node->Links()) {
      if (link.Type < linktype::Joins || link.Type > linktype::Feeds || link.Level < 0 || link.Level >= levels.GetCount()) continue;
      if (link.Line < 0 || link.Line >= levels.GetItem(link.Level)->GetCount()) continue;
      const uint32_t line = levelFirstLine[size_t(link.Level)] + uint32_t(link.Line);
      if (link.Node < 0 || int64_t(link.Node) >= int64_t(lineFirst_[line + 1]) - lineFirst_[line]) continue;
      edges_.push_back({lineFirst_[line] + uint32_t(link.Node), link.Level, link.Type});
    }
  }
  edgeFirst_.push_back(uint32_t(edges_.size()));
  const size_t n = nodes_.size();
  flags_.resize(n);
  active_.resize(n);
  passive_.resize(n);
  reached_.assign(n, 0);
  queued_.assign(n, 0);
  passed_.assign(lineLevel_.size(), 0);
}

void SupplyGraph::NextRun() {
  if (++propagation_ != 0) return;
  std::fill(queued_.begin(), queued_.end(), 0);
  std::fill(passed_.begin(), passed_.end(), 0);
  propagation_ = 1;
}

// As TMapCommNode::PaintBoundObject, on the copies.
void SupplyGraph::Paint(uint32_t feeder, uint32_t target) {
  const uint8_t f = flags_[target];
  if (f & commflag::Source) return;
  active_[target] = active_[feeder];
  passive_[target] = passive_[feeder];
  if (!(f & commflag::Binds)) return;
  if (TMapObject* object = nodes_[target]->GetBoundObject())
    PaintObject(*object, f & commflag::Active, active_[target], passive_[target]);
}

void SupplyGraph::Reach(uint32_t feeder, uint32_t target, uint8_t how) {
  flags_[target] |= commflag::Active | how;
  reached_[target] = 1;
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
  if (!(flags_[node] & commflag::Active)) return;
  const uint32_t line = lineOf_[node];
  const int32_t L = lineLevel_[line];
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
  if (!(flags_[node] & commflag::Passes) || !pass || passed_[line] == propagation_) return;
  passed_[line] = propagation_;
  for (uint32_t k = lineFirst_[line]; k < lineFirst_[line + 1]; ++k) {
    if (k == node || !(flags_[k] & commflag::Passes) || queued_[k] == propagation_) continue;
    Reach(node, k, commflag::ByLine);
  }
}

namespace {
// The nodes live apart on the heap: asking for the ones a few steps ahead hides
// most of the wait for each.
constexpr size_t kAhead = 16;
}  // namespace

void SupplyGraph::Run() {
  std::vector<uint32_t> sources;
  const size_t n = nodes_.size();
  // The reset, as TMapComm::ResetSupply does it, on the copies: a node is
  // written only when its bits change.
  for (size_t i = 0; i < n; ++i) {
    if (i + kAhead < n) __builtin_prefetch(nodes_[i + kAhead]);
    const TMapCommNode& node = *nodes_[i];
    const uint8_t was = node.Flags();
    const uint8_t f = uint8_t(was & ~commflag::Supply);
    flags_[i] = f;
    active_[i] = node.ActiveColor;
    passive_[i] = node.PassiveColor;
    reached_[i] = f != was;
    if (f & commflag::Source) {
      sources.push_back(uint32_t(i));
    } else if (f & commflag::Binds) {
      if (TMapObject* object = node.GetBoundObject()) PaintObject(*object, false, active_[i], passive_[i]);
    }
  }
  for (const uint32_t source : sources) {
    NextRun();
    queue_.clear();
    Push(source);
    flags_[source] |= commflag::Active;
    reached_[source] = 1;
    for (size_t i = 0; i < queue_.size(); ++i) Spread(queue_[i]);
  }
  for (size_t i = 0; i < n; ++i) {
    if (i + kAhead < n && reached_[i + kAhead]) __builtin_prefetch(nodes_[i + kAhead], 1);
    if (!reached_[i]) continue;
    reached_[i] = 0;
    TMapCommNode& node = *nodes_[i];
    node.Flags() = flags_[i];
    node.ActiveColor = active_[i];
    node.PassiveColor = passive_[i];
  }
}

void TMapCommLevels::BuildModel() {
  if (!graph_) graph_ = std::make_unique<SupplyGraph>(*this);
  graph_->Run();
}
