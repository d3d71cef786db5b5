#pragma once
// The network of a level list as flat arrays, for supply propagation: every
// node in list order, its resolved links and the nodes of its line, by index.
// Made on the first propagation after a change of the network's shape (nodes,
// lines, levels or links added, removed or moved); the list drops it at every
// such change. The state bits and colours stay in the list's arrays
// (TMapCommNodeStates), which only such a change moves: a run works on them there.
#include <cstdint>
#include <vector>

class TMapComm;
class TMapCommLevels;
struct TMapCommNodeColors;

class SupplyGraph {
 public:
  // Lays the list's node states out in list order when edits have moved them.
  explicit SupplyGraph(TMapCommLevels& levels);
  SupplyGraph(const SupplyGraph&) = delete;
  SupplyGraph& operator=(const SupplyGraph&) = delete;

  // Clears the supply of every node, then propagates from every source in
  // list order, recolouring the bound objects as it goes.
  void Run();

 private:
  struct Line {
    uint32_t first, end;  // its nodes' slots
    int32_t level;
    TMapComm* line;
  };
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

  // Nodes are slots of the list's state arrays; slots no line holds stay idle.
  uint8_t* flags_ = nullptr;
  TMapCommNodeColors* colors_ = nullptr;
  std::vector<Line> lines_;          // in list order
  std::vector<uint32_t> lineOf_;     // per slot
  std::vector<uint32_t> edgeFirst_;  // per slot its first edge, and one past the last slot
  std::vector<Edge> edges_;

  // One run's marks.
  std::vector<uint32_t> queued_;  // the propagation that queued the node
  std::vector<uint32_t> passed_;  // the propagation that passed along the line
  std::vector<uint32_t> queue_;
  uint32_t propagation_ = 0;
};
