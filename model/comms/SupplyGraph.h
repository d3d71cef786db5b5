#pragma once
// The network of a level list as flat arrays, for supply propagation: every
// node in list order, its resolved links and the nodes of its line, by index.
// Made on the first propagation after a change of the network's shape (nodes,
// lines, levels or links added, removed or moved); the list drops it at every
// such change. The state bits and colours stay the nodes' own: a run copies
// them in, works on the copies and writes back the nodes it reached.
#include <cstdint>
#include <vector>

class TMapCommLevels;
class TMapCommNode;

class SupplyGraph {
 public:
  explicit SupplyGraph(const TMapCommLevels& levels);
  SupplyGraph(const SupplyGraph&) = delete;
  SupplyGraph& operator=(const SupplyGraph&) = delete;

  // Clears the supply of every node, then propagates from every source in
  // list order, recolouring the bound objects as it goes.
  void Run();

 private:
  struct Edge {
    uint32_t to;
    int32_t level;  // as the link names it
    int32_t type;
  };

  void Paint(uint32_t feeder, uint32_t target);
  void Reach(uint32_t feeder, uint32_t target, uint8_t how);
  void Push(uint32_t node);
  void Spread(uint32_t node);
  void NextRun();

  std::vector<TMapCommNode*> nodes_;
  std::vector<uint32_t> lineOf_;     // per node
  std::vector<uint32_t> lineFirst_;  // per line its first node, and one past the last line
  std::vector<int32_t> lineLevel_;   // per line
  std::vector<uint32_t> edgeFirst_;  // per node its first edge, and one past the last node
  std::vector<Edge> edges_;

  // One run's copies and marks.
  std::vector<uint8_t> flags_;
  std::vector<uint32_t> active_, passive_;
  std::vector<uint8_t> reached_;  // to be written back
  std::vector<uint32_t> queued_;  // the propagation that queued the node
  std::vector<uint32_t> passed_;  // the propagation that passed along the line
  std::vector<uint32_t> queue_;
  uint32_t propagation_ = 0;
};
