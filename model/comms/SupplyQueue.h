#pragma once
// The nodes one propagation has reached, in the order reached: worked through
// first in, first out while it grows, and asked whether a node is already in it.
// A node carries a mark while it is queued, and a line while supply has passed
// along all of it; the queue takes every mark off again when it goes.
#include <cstddef>
#include <vector>

#include "model/comms/Comm.h"
#include "model/comms/CommNode.h"

class SupplyQueue {
 public:
  SupplyQueue() = default;
  SupplyQueue(const SupplyQueue&) = delete;
  SupplyQueue& operator=(const SupplyQueue&) = delete;
  ~SupplyQueue() {
    for (TMapCommNode* n : order_) n->queued_ = false;
    for (TMapComm* l : passed_) l->passed_ = false;
  }

  bool Contains(const TMapCommNode* node) const { return node->queued_; }
  void Push(TMapCommNode* node) {
    if (node->queued_) return;
    order_.push_back(node);
    node->queued_ = true;
  }
  size_t Size() const { return order_.size(); }
  TMapCommNode* At(size_t i) const { return order_[i]; }

  // Once supply has passed along a line from one of its nodes, every node of it
  // that passes supply on is queued; passing along it again finds nothing new.
  bool PassedAlong(const TMapComm* line) const { return line->passed_; }
  void SetPassedAlong(TMapComm* line) {
    passed_.push_back(line);
    line->passed_ = true;
  }

 private:
  std::vector<TMapCommNode*> order_;
  std::vector<TMapComm*> passed_;
};
