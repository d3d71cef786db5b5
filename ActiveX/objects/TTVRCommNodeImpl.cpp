/*
 * Holds the node wrapper's dispatch table and the two methods that lead from a node to other model
 * objects. GetLink follows a stored link, given as level, line and node numbers, to the line at
 * its other end and reports it both through by-reference arguments and as an optional record.
 * get_MapObject wraps the bound map object's handle.
 */
#include "ActiveX/objects/TTVRCommNodeImpl.h"

#include "model/comms/CommLevels.h"
#include "model/objects/MapObject.h"

namespace tvrx {

using N = TTVRCommNodeImpl;
using com::Variant;

const com::DispatchTable<N>& N::table() {
  static const auto t = newTable()
                            .method(1, "_initialize_", &N::_initialize_, {"CommNode"})
                            .get(2, "X", &N::get_X)
                            .get(3, "Y", &N::get_Y)
                            .get(4, "LinksCount", &N::get_LinksCount)
                            .method(5, "GetLink", &N::GetLink, {"Index", "CommObject", "NodeIndex", "Rezult"})
                            .get(6, "MapObject", &N::get_MapObject)
                            .get(7, "ActiveColor", &N::get_ActiveColor)
                            .put(7, "ActiveColor", &N::put_ActiveColor)
                            .get(8, "PassiveColor", &N::get_PassiveColor)
                            .put(8, "PassiveColor", &N::put_PassiveColor);
  return t;
}

com::HRESULT N::GetLink(int32_t Index, Variant& CommObject, Variant& NodeIndex, Variant* Rezult) {
  // A miss, also for a node that is gone.
  CommObject = Variant::i4(0);
  // -1 cannot be mistaken for a node, as 0 is a valid index.
  NodeIndex = Variant::i4(-1);
  TMapCommNode* node = engine();
  if (!node) return com::S_OK;
  uint32_t target = 0;
  int32_t targetNode = -1;
  com::HRESULT r = guard([&] {
    const TMapCommLink* link = node->GetLink(Index);
    TMapCommLevels* levels = node->Levels();
    if (!link || !levels) return;
    TMapComms* level = levels->GetItem(link->Level);
    TMapComm* line = level ? level->GetItem(link->Line) : nullptr;
    if (!line) return;
    target = line->Handle();
    targetNode = link->Node;
  });
  // A miss leaves target at 0 while r is a success, so the caller gets S_OK with the default
  // values set above.
  if (com::FAILED(r) || target == 0) return r;
  com::ComPtr<com::IDispatch> first;
  r = makeChild(guids::CLSID_TVRCommObject, target, &first);
  if (com::FAILED(r)) return r;
  // detach gives the reference to the Variant; without it the ComPtr would release the object a
  // second time.
  CommObject = Variant::attachDispatch(first.detach());
  NodeIndex = Variant::i4(targetNode);
  if (Rezult) {
    // The record gets an object of its own on the same line.
    com::ComPtr<com::IDispatch> second;
    r = makeChild(guids::CLSID_TVRCommObject, target, &second);
    if (com::FAILED(r)) return r;
    Variant secondValue = Variant::attachDispatch(second.detach());
    storeRecord(Rezult, {"CommObject", "NodeIndex"}, {&secondValue, &NodeIndex});
  }
  return com::S_OK;
}

com::HRESULT N::get_MapObject(com::ComPtr<com::IDispatch>* v) {
  return child(guids::CLSID_TVRMapObject, v, [](TMapCommNode& n) { return handleOf(n.GetBoundObject()); });
}

}  // namespace tvrx
