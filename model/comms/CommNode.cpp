/*
 * Holds a node's position, links and binding, and tells the list of levels about each change so
 * that its indexes stay true. A node in a line finds its list, page, flags and colours through the
 * line; one outside any line keeps them in its own block. Moving a node updates the place index
 * first, then the binding, then the line's box. Link edits report the old link while it can still
 * be read and the new one once it is stored.
 */
#include "model/comms/CommNode.h"

#include <algorithm>

#include "model/comms/CommLevels.h"
#include "model/file/Section.h"
#include "model/file/Tags.h"
#include "model/objects/MapObjects.h"
#include "model/pages/Page.h"
#include "platform/base/Saturate.h"

// A node of a line is made by the line, which has made room for its state.
TMapCommNode::TMapCommNode(int32_t x, int32_t y, TMapCommLevels* levels, TMapComm* line, TMapPage* page)
    : x_(x), y_(y), line_(line) {
  // Either line_ or own_ is set, and the accessors below choose by that. This has to precede the
  // report, since Levels() reads own_ when there is no line.
  if (!line_) own_ = std::make_unique<Own>(Own{kNewNodeFlags, {}, levels, page});
  if (TMapCommLevels* list = Levels()) list->NodeAdded(this);
}

TMapCommLevels* TMapCommNode::Levels() const { return line_ ? line_->Levels() : own_->levels; }

TMapPage* TMapCommNode::Page() const { return line_ ? line_->Page() : own_->page; }

const uint8_t* TMapCommNode::FlagsAt() const {
  // The place is looked up at each call, because the line keeps index_ up to date as its nodes
  // change.
  return own_ ? &own_->flags : &line_->states_->Flags(line_->run_, index_);
}

const TMapCommNodeColors* TMapCommNode::ColorsAt() const {
  return own_ ? &own_->colors : &line_->states_->Colors(line_->run_, index_);
}

TMapCommNode::~TMapCommNode() {
  TMapCommLevels* list = Levels();
  // When the whole list is going away its indexes are dropped already, so the reports would be
  // wasted work.
  if (list && !list->Ending()) {
    for (const TMapCommLink& l : links_) list->LinkRemoved(l);
    list->NodeRemoved(this);
  }
}

// Writing through a link pointer changes what the link names, not how many links there are, so
// dropping the index is enough and the count stands.
void TMapCommNode::Retargeted() {
  if (TMapCommLevels* list = Levels()) list->DropNamed();
}

template <class Pred>
void TMapCommNode::RemoveLinksIf(Pred pred) {
  // Each link asked once, in order.
  for (uint32_t i = 0; i < links_.size();) {
    if (!pred(links_[i])) {
      ++i;
      continue;
    }
    // Reported before the erase, after which place i holds the next link or nothing. That next
    // link is why i does not advance here.
    if (TMapCommLevels* list = Levels()) list->LinkRemoved(links_[i]);
    links_.erase(i);
  }
}

void TMapCommNode::SetX(int32_t x) {
  const int32_t old = x_;
  x_ = x;
  // The node already has its new x here, as NodeMoved reads the new position from the node and
  // takes the old one as arguments.
  if (TMapCommLevels* list = Levels()) list->NodeMoved(this, old, y_);
  UpdateBinding();
  // Drawing and hit tests go by the line's box: it follows the node.
  if (line_ && x != old) line_->UpdateBounds();
}

void TMapCommNode::SetY(int32_t y) {
  const int32_t old = y_;
  y_ = y;
  if (TMapCommLevels* list = Levels()) list->NodeMoved(this, x_, old);
  // Setting x and then y checks the binding twice, the first time at the new x with the old y. A
  // binding lost at that corner does not come back at the final point.
  UpdateBinding();
  if (line_ && y != old) line_->UpdateBounds();
}

TMapCommLink* TMapCommNode::GetLink(int index) {
  if (index < 0 || index >= GetLinkCount()) return nullptr;
  // The caller may write through it.
  Retargeted();
  return &links_[size_t(index)];
}

// Leaves the name index and the supply graph standing, unlike the overload above, so it suits
// callers that just read.
const TMapCommLink* TMapCommNode::GetLink(int index) const {
  if (index < 0 || index >= GetLinkCount()) return nullptr;
  return &links_[size_t(index)];
}

// Neither the target nor duplicates are checked: the same link added twice is stored and counted
// twice.
void TMapCommNode::AddLink(int32_t level, int32_t line, int32_t node, int32_t type) {
  links_.push_back({level, line, node, type});
  if (TMapCommLevels* list = Levels()) list->LinkAdded(links_[links_.size() - 1]);
}

void TMapCommNode::ClearLinks() {
  if (TMapCommLevels* list = Levels())
    for (const TMapCommLink& l : links_) list->LinkRemoved(l);
  links_.clear();
}

void TMapCommNode::DeleteLink(int index) {
  if (index < 0 || index >= GetLinkCount()) return;
  if (TMapCommLevels* list = Levels()) list->LinkRemoved(links_[size_t(index)]);
  links_.erase(size_t(index));
}

void TMapCommNode::RemoveLinksToLevel(int32_t level) {
  RemoveLinksIf([&](const TMapCommLink& l) { return l.Level == level; });
}

void TMapCommNode::RemoveLinksToLine(int32_t level, int32_t line) {
  RemoveLinksIf([&](const TMapCommLink& l) { return l.Level == level && l.Line == line; });
}

void TMapCommNode::RemoveLinksToNode(int32_t level, int32_t line, int32_t node) {
  RemoveLinksIf([&](const TMapCommLink& l) { return l.Level == level && l.Line == line && l.Node == node; });
}

template <class Fn>
void TMapCommNode::Retarget(TMapCommLink& l, Fn change) {
  // Removing the old name and adding the new one lets the index follow the change instead of being
  // dropped. After the change the old name could no longer be looked up.
  if (TMapCommLevels* list = Levels()) list->LinkRemoved(l);
  change(l);
  if (TMapCommLevels* list = Levels()) list->LinkAdded(l);
}

// From is included: with from 2 and delta +1 a link to level 2 goes to 3 and one to level 1 stays.
// The sum stops at the ends of the range instead of wrapping round.
void TMapCommNode::ShiftLevelLinks(int32_t from, int32_t delta) {
  for (TMapCommLink& l : links_)
    if (l.Level >= from) Retarget(l, [&](TMapCommLink& k) { k.Level = AddSaturated(k.Level, delta); });
}

void TMapCommNode::ShiftLineLinks(int32_t level, int32_t from, int32_t delta) {
  for (TMapCommLink& l : links_)
    if (l.Level == level && l.Line >= from) Retarget(l, [&](TMapCommLink& k) { k.Line = AddSaturated(k.Line, delta); });
}

void TMapCommNode::ShiftNodeLinks(int32_t level, int32_t line, int32_t from, int32_t delta) {
  for (TMapCommLink& l : links_)
    if (l.Level == level && l.Line == line && l.Node >= from)
      Retarget(l, [&](TMapCommLink& k) { k.Node = AddSaturated(k.Node, delta); });
}

void TMapCommNode::FindBoundObject() {
  // Cleared first, so each way out without a hit leaves the node unbound.
  binding_ = {};
  TMapPage* page = Page();
  if (!Has(commflag::Binds) || !page) return;
  // Topmost layer first, hidden ones too.
  for (int i = page->GetLayerCount() - 1; i >= 0; --i) {
    const TMapObjects* layer = page->GetLayer(i);
    if (!layer) continue;
    int hit = layer->HitTest(x_, y_);
    if (hit >= 0) {
      binding_ = {i, hit};
      return;
    }
  }
}

void TMapCommNode::UpdateBinding() {
  const TMapCommBinding before = binding_;
  FindBoundObject();
  // A node bound to (2, 5) stays bound if the search finds (2, 5) again; if it finds (2, 4) or
  // nothing, the binding is cleared. An unbound node that comes to lie over an object differs from
  // before as well, and so stays unbound.
  if (!(binding_ == before)) binding_ = {};
}

TMapObject* TMapCommNode::GetBoundObject() const {
  if (binding_.Layer == -1 || binding_.Object == -1) return nullptr;
  TMapPage* page = Page();
  const TMapObjects* layer = page ? page->GetLayer(binding_.Layer) : nullptr;
  return layer ? layer->GetItem(binding_.Object) : nullptr;
}

int64_t TMapCommNode::WriteChunk(io::File& file, int64_t offset) const {
  return GuardChunk([&] {
    ChunkWriter w(file, offset, tags::CommNode);
    // Nine words, then four for each link. The link count closes the fixed part, so the reader
    // knows it before the first link.
    w.Words(x_, y_, FlagsWord(), binding_.Layer, binding_.Object, Spare, ActiveColor(), PassiveColor(),
            uint32_t(links_.size()));
    for (const TMapCommLink& l : links_) w.Words(l.Level, l.Line, l.Node, l.Type);
    return w.Finish();
  });
}

int64_t TMapCommNode::ReadChunk(io::File& file, int64_t offset) {
  return GuardChunk([&] {
    ChunkReader r(file, offset, ChunkReader::InMemory{});
    if (r.HeadOk() && r.Tag() == tags::CommNode) {
      // As stored: no binding search, no check.
      const int32_t oldX = x_, oldY = y_;
      x_ = r.I32();
      y_ = r.I32();
      // Reported once, with both coordinates in place. SetX and SetY are not used, so the line's
      // box is not updated here.
      if (TMapCommLevels* list = Levels()) list->NodeMoved(this, oldX, oldY);
      // The low byte becomes the state bits and the rest is kept for writing: 0x130 gives flags
      // 0x30 and upper bytes 0x100.
      SetFlagsWord(r.U32());
      binding_.Layer = r.I32();
      binding_.Object = r.I32();
      Spare = r.I32();
      SetActiveColor(r.U32());
      SetPassiveColor(r.U32());
      uint32_t n = r.U32();
      ClearLinks();
      // Only the records the section holds; a count beyond them is damage.
      uint64_t fit = r.Remaining() / 16;
      // With 40 bytes left two links fit, so a stored count of 5 is reported and cut to 2. This
      // also keeps a damaged count from reserving a huge block.
      if (n > fit) {
        r.Corrupt("link count larger than the node section");
        n = uint32_t(fit);
      }
      links_.reserve(n);
      for (uint32_t i = 0; i < n; ++i) {
        TMapCommLink l;
        l.Level = r.I32();
        l.Line = r.I32();
        l.Node = r.I32();
        l.Type = r.I32();
        links_.push_back(l);
        if (TMapCommLevels* list = Levels()) list->LinkAdded(l);
      }
    }
    return r.Finish();
  });
}
