// Supply propagation: from every source, over links and along lines, marking
// the nodes reached and recolouring the map objects bound to them.
#include "model/comms/CommLevels.h"
#include "model/comms/SupplyQueue.h"
#include "model/objects/MapObject.h"

void TMapCommNode::PaintBoundObject(const TMapCommNode* feeder, TMapCommNode& target) {
  if (target.Has(commflag::Source)) return;
  if (feeder) {
    target.ActiveColor = feeder->ActiveColor;
    target.PassiveColor = feeder->PassiveColor;
  }
  if (!target.Has(commflag::Binds)) return;
  TMapObject* object = target.GetBoundObject();
  if (!object) return;
  const uint32_t c = object->GetColor();
  if (target.Has(commflag::Active)) {
    object->SetColor((c & 0xFF000000u) | target.ActiveColor);
  } else {
    const uint32_t passive = target.PassiveColor;
    // The top byte is the object's AND the passive colour's.
    object->SetColor(((c & 0xFF000000u) | (passive & 0xFFFFFFu)) & (passive | 0xFFFFFFu));
  }
}

void TMapCommNode::Spread(SupplyQueue& queue, TMapCommNode& node) {
  if (!node.Has(commflag::Active)) return;
  TMapCommLevels* levels = node.Levels();
  TMapComm* line = node.Line();
  const int L = levels && line ? levels->IndexOf(line->Level()) : -1;
  bool pass = true;
  if (levels) {
    for (size_t i = 0; i < node.links_.size(); ++i) {
      const TMapCommLink link = node.links_[i];
      TMapCommNode* target = levels->Resolve(link);
      if (!target) continue;
      switch (link.Type) {
        case 0:
          if (link.Level == L && !queue.Contains(target)) {
            target->Flags() |= commflag::Active | commflag::ByLink;
            PaintBoundObject(&node, *target);
            queue.Push(target);
          }
          break;
        case 1:
          if (link.Level <= L && !target->Has(commflag::Active)) pass = false;
          break;
        case 2:
          if (link.Level >= L) {
            target->Flags() |= commflag::Active | commflag::ByLink;
            PaintBoundObject(&node, *target);
            queue.Push(target);  // a node already queued stays where it is
          }
          break;
        default: break;
      }
    }
  }
  if (!line || !node.Has(commflag::Passes) || !pass || queue.PassedAlong(line)) return;
  queue.SetPassedAlong(line);
  for (int k = 0; k < line->GetNodeCount(); ++k) {
    TMapCommNode* other = line->GetNode(k);
    if (other == &node || !other->Has(commflag::Passes) || queue.Contains(other)) continue;
    other->Flags() |= commflag::Active | commflag::ByLine;
    PaintBoundObject(&node, *other);
    queue.Push(other);
  }
}

void TMapCommNode::Propagate(TMapCommNode& source) {
  if (!source.Has(commflag::Source)) return;
  SupplyQueue queue;
  queue.Push(&source);
  source.Flags() |= commflag::Active;
  for (size_t i = 0; i < queue.Size(); ++i) Spread(queue, *queue.At(i));
}

void TMapComm::ResetSupply() {
  for (auto& n : nodes_) {
    n->Flags() &= uint8_t(~commflag::Supply);
    TMapCommNode::PaintBoundObject(nullptr, *n);
  }
}

void TMapCommLevels::BuildModel() {
  for (auto& level : levels_) level->ResetSupply();
  for (auto& level : levels_)
    for (int j = 0; j < level->GetCount(); ++j) {
      TMapComm* line = level->GetItem(j);
      for (int k = 0; k < line->GetNodeCount(); ++k) TMapCommNode::Propagate(*line->GetNode(k));
    }
}
