#pragma once
// A node of a communication line: a position, the state bits supply propagation
// sets and reads, the colours it hands on, links to nodes of other lines (by
// level, line and node index, never by pointer) and the map object under it.
#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include "platform/base/InlineArray.h"
#include "platform/io/File.h"
#include "platform/live/LiveHandle.h"

class TMapComm;
class TMapCommLevels;
class TMapObject;
class TMapPage;

// State bits in the low byte of a node's flags.
namespace commflag {
constexpr uint8_t Active = 0x01;       // supply reaches the node
constexpr uint8_t ByLine = 0x02;       // reached along its own line
constexpr uint8_t ByLink = 0x04;       // reached through a link
constexpr uint8_t Source = 0x08;       // propagation starts here
constexpr uint8_t Binds = 0x10;        // binds to the map object under it
constexpr uint8_t Passes = 0x20;       // passes supply on along its own line
constexpr uint8_t Created = 0x40;      // set in every new node; nothing reads it
constexpr uint8_t Supply = Active | ByLine | ByLink;
constexpr uint8_t Switching = Source | Binds | Passes;  // what saved states compare and restore
}  // namespace commflag

// What a link does to supply; the number is what the node section stores.
namespace linktype {
constexpr int32_t Joins = 0;   // both ends in one level: supply passes to the target
constexpr int32_t Blocks = 1;  // supply passes along the line only while the target is supplied
constexpr int32_t Feeds = 2;   // feeds the target across levels
}  // namespace linktype

// Sixteen bytes, the same layout in memory and in the node section.
struct TMapCommLink {
  int32_t Level;
  int32_t Line;
  int32_t Node;
  int32_t Type;  // a linktype
  friend bool operator==(const TMapCommLink&, const TMapCommLink&) = default;
};
static_assert(sizeof(TMapCommLink) == 16);

// A node's links in order. Most nodes hold none or one, so one is kept in
// place and only more take a block of their own.
using TMapCommLinks = InlineArray<TMapCommLink, 1>;

// Layer of the node's page and object in that layer; -1 = not bound.
struct TMapCommBinding {
  int32_t Layer = -1;
  int32_t Object = -1;
  friend bool operator==(const TMapCommBinding&, const TMapCommBinding&) = default;
};

// What a new node starts with.
constexpr uint8_t kNewNodeFlags = commflag::Passes | commflag::Created;
constexpr uint32_t kNewActiveColor = 0xFFFFFF;
constexpr uint32_t kNewPassiveColor = 0;

// The two colours of a node, kept by its line beside the other nodes' colours.
struct TMapCommNodeColors {
  uint32_t Active = kNewActiveColor;
  uint32_t Passive = kNewPassiveColor;
};

class TMapCommNode {
 public:
  static constexpr live::Kind kLiveKind = live::kinds::CommNode;

  // `page` is null for nodes of the document's communication library.
  TMapCommNode(int32_t x, int32_t y, TMapCommLevels* levels, TMapComm* line, TMapPage* page);
  ~TMapCommNode();
  TMapCommNode(const TMapCommNode&) = delete;
  TMapCommNode& operator=(const TMapCommNode&) = delete;

  int32_t X() const { return x_; }
  int32_t Y() const { return y_; }
  // Store the coordinate, then re-check the binding; the line's box follows.
  void SetX(int32_t x);
  void SetY(int32_t y);

  // The state bits. A node of a line keeps them (and its colours) in its
  // line's arrays, where propagation works on them in place.
  uint8_t Flags() const { return *FlagsAt(); }
  void SetFlags(uint8_t flags) { *FlagsAt() = flags; }
  void AddFlags(uint8_t bits) { *FlagsAt() |= bits; }
  void ClearFlags(uint8_t bits) { *FlagsAt() &= uint8_t(~bits); }
  // The whole stored word: the state bits and the three upper bytes as read.
  uint32_t FlagsWord() const { return upper_ | Flags(); }
  void SetFlagsWord(uint32_t word) {
    SetFlags(uint8_t(word));
    upper_ = word & 0xFFFFFF00u;
  }
  bool Has(uint8_t bits) const { return (Flags() & bits) == bits; }

  // The colours a bound object takes, written by propagation and the object model.
  uint32_t ActiveColor() const { return ColorsAt()->Active; }
  uint32_t PassiveColor() const { return ColorsAt()->Passive; }
  void SetActiveColor(uint32_t color) { ColorsAt()->Active = color; }
  void SetPassiveColor(uint32_t color) { ColorsAt()->Passive = color; }

  TMapCommBinding& Binding() { return binding_; }
  const TMapCommBinding& Binding() const { return binding_; }

  int GetLinkCount() const { return static_cast<int>(links_.size()); }
  // Null outside 0..count-1; valid until the links change.
  TMapCommLink* GetLink(int index);
  const TMapCommLink* GetLink(int index) const;
  void AddLink(int32_t level, int32_t line, int32_t node, int32_t type);
  void DeleteLink(int index);
  void ClearLinks();
  const TMapCommLinks& Links() const { return links_; }

  // Re-indexing after a level, line or node is inserted or deleted. Removing
  // goes on with the link that moved into the removed one's place.
  void RemoveLinksToLevel(int32_t level);
  void RemoveLinksToLine(int32_t level, int32_t line);
  void RemoveLinksToNode(int32_t level, int32_t line, int32_t node);
  void ShiftLevelLinks(int32_t from, int32_t delta);
  void ShiftLineLinks(int32_t level, int32_t from, int32_t delta);
  void ShiftNodeLinks(int32_t level, int32_t line, int32_t from, int32_t delta);

  // The topmost object of the topmost layer under the node, when bit 0x10 is
  // set and the node has a page; otherwise (-1, -1).
  void FindBoundObject();
  // After a move: keeps the binding only while the same object is still under
  // the node. A move never binds a node that was not bound.
  void UpdateBinding();
  // Null without page, when unbound, or when the binding names nothing.
  TMapObject* GetBoundObject() const;

  // Supply propagation (run by TMapCommLevels::BuildModel): hands the
  // feeder's colours on to the target and recolours its bound object.
  static void PaintBoundObject(const TMapCommNode* feeder, TMapCommNode& target);

  int64_t WriteChunk(io::File& file, int64_t offset) const;
  int64_t ReadChunk(io::File& file, int64_t offset);

  // A node of a line shares its line's list and page.
  TMapCommLevels* Levels() const;
  TMapComm* Line() const { return line_; }
  TMapPage* Page() const;
  uint32_t Handle() const { return live_.handle(); }

  // A stored word nothing uses.
  int32_t Spare = 0;

 private:
  friend class TMapComm;
  const uint8_t* FlagsAt() const;
  uint8_t* FlagsAt() { return const_cast<uint8_t*>(std::as_const(*this).FlagsAt()); }
  const TMapCommNodeColors* ColorsAt() const;
  TMapCommNodeColors* ColorsAt() { return const_cast<TMapCommNodeColors*>(std::as_const(*this).ColorsAt()); }

  // The list's count and index of links follow every change of this node's links.
  void Retargeted();
  template <class Pred>
  void RemoveLinksIf(Pred pred);
  template <class Fn>
  void Retarget(TMapCommLink& link, Fn change);

  int32_t x_;
  int32_t y_;
  TMapComm* line_;
  TMapCommBinding binding_;
  // Place in the line, kept by the line; the state's index in its arrays.
  uint32_t index_ = 0;
  uint32_t upper_ = 0;
  TMapCommLinks links_;
  // A node outside any line keeps its state, list and page itself.
  struct Own {
    uint8_t flags = kNewNodeFlags;
    TMapCommNodeColors colors;
    TMapCommLevels* levels;
    TMapPage* page;
  };
  std::unique_ptr<Own> own_;
  live::LiveHandle live_{kLiveKind, this};
};
