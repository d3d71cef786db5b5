#pragma once
// The nodes one propagation has reached, in the order reached: worked through
// first in, first out while it grows, and asked whether a node is already in it.
#include <cstddef>
#include <unordered_set>
#include <vector>

class TMapCommNode;

class SupplyQueue {
 public:
  bool Contains(const TMapCommNode* node) const { return seen_.count(node) != 0; }
  void Push(TMapCommNode* node) {
    if (seen_.insert(node).second) order_.push_back(node);
  }
  size_t Size() const { return order_.size(); }
  TMapCommNode* At(size_t i) const { return order_[i]; }

 private:
  std::vector<TMapCommNode*> order_;
  std::unordered_set<const TMapCommNode*> seen_;
};
