#pragma once
// The nodes one propagation has reached, in the order reached: worked through
// first in, first out while it grows, and asked whether a node is already in it.
// Each propagation has a number of its own; a node remembers the last one that
// queued it, and a line the last one that passed supply along all of it.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "model/Comm.h"
#include "model/CommNode.h"

class SupplyQueue {
 public:
  SupplyQueue() : run_(++runs_) {}

  bool Contains(const TMapCommNode* node) const { return node->queuedIn_ == run_; }
  void Push(TMapCommNode* node) {
    if (node->queuedIn_ == run_) return;
    node->queuedIn_ = run_;
    order_.push_back(node);
  }
  size_t Size() const { return order_.size(); }
  TMapCommNode* At(size_t i) const { return order_[i]; }

  // Once supply has passed along a line from one of its nodes, every node of it
  // that passes supply on is queued; passing along it again finds nothing new.
  bool PassedAlong(const TMapComm* line) const { return line->passedIn_ == run_; }
  void SetPassedAlong(TMapComm* line) { line->passedIn_ = run_; }

 private:
  // 64 bits: numbers are never reused.
  static inline uint64_t runs_ = 0;
  uint64_t run_;
  std::vector<TMapCommNode*> order_;
};
