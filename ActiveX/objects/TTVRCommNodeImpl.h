/*
 * Exposes a TMapCommNode to automation clients. Position and link count are read straight from the
 * model, colours can also be written, and links and the bound object are resolved in the source
 * file because they lead to other wrapped objects. The model is reached through the inherited
 * read, change and child helpers.
 */
#pragma once
// One node of a communication line: position, links, bound object, colours.
#include "ActiveX/objects/TVRCommonImpl.h"
#include "ActiveX/server/Guids.h"
#include "model/comms/CommNode.h"

namespace tvrx {

// X and Y have no put counterpart, so a client cannot move a node through this interface.
struct ITVRCommNode : com::IDispatch {
  static constexpr com::IID kIID = guids::IID_ITVRCommNode;
  virtual com::HRESULT _initialize_(int32_t CommNode) = 0;
  virtual com::HRESULT get_X(int32_t* Value) = 0;
  virtual com::HRESULT get_Y(int32_t* Value) = 0;
  virtual com::HRESULT get_LinksCount(int32_t* Value) = 0;
  // CommObject and NodeIndex are outputs passed by reference and are overwritten even when no link
  // is found; Rezult may be null.
  virtual com::HRESULT GetLink(int32_t Index, com::Variant& CommObject, com::Variant& NodeIndex,
                               com::Variant* Rezult) = 0;
  virtual com::HRESULT get_MapObject(com::ComPtr<com::IDispatch>* Value) = 0;
  virtual com::HRESULT get_ActiveColor(int32_t* Value) = 0;
  virtual com::HRESULT put_ActiveColor(int32_t Value) = 0;
  virtual com::HRESULT get_PassiveColor(int32_t* Value) = 0;
  virtual com::HRESULT put_PassiveColor(int32_t Value) = 0;
};

class TTVRCommNodeImpl final : public ModelWrapper<TTVRCommNodeImpl, ITVRCommNode, TMapCommNode> {
 public:
  static constexpr com::CLSID kCLSID = guids::CLSID_TVRCommNode;
  using ModelWrapper::ModelWrapper;
  static const com::DispatchTable<TTVRCommNodeImpl>& table();

  com::HRESULT get_X(int32_t* v) override {
    return read(v, [](TMapCommNode& n) { return n.X(); });
  }
  com::HRESULT get_Y(int32_t* v) override {
    return read(v, [](TMapCommNode& n) { return n.Y(); });
  }
  com::HRESULT get_LinksCount(int32_t* v) override {
    return read(v, [](TMapCommNode& n) { return n.GetLinkCount(); });
  }
  com::HRESULT GetLink(int32_t Index, com::Variant& CommObject, com::Variant& NodeIndex,
                       com::Variant* Rezult) override;
  com::HRESULT get_MapObject(com::ComPtr<com::IDispatch>* v) override;
  com::HRESULT get_ActiveColor(int32_t* v) override {
    // The model keeps colours unsigned while the interface uses int32_t. The cast keeps the bits,
    // so 0xFF000000 reads as -16777216.
    return read(v, [](TMapCommNode& n) { return static_cast<int32_t>(n.ActiveColor()); });
  }
  com::HRESULT put_ActiveColor(int32_t v) override {
    // The reverse cast: writing -16777216 stores 0xFF000000 again, so a colour that was read can
    // be written back unchanged.
    return change([&](TMapCommNode& n) { n.SetActiveColor(static_cast<uint32_t>(v)); });
  }
  com::HRESULT get_PassiveColor(int32_t* v) override {
    return read(v, [](TMapCommNode& n) { return static_cast<int32_t>(n.PassiveColor()); });
  }
  com::HRESULT put_PassiveColor(int32_t v) override {
    return change([&](TMapCommNode& n) { n.SetPassiveColor(static_cast<uint32_t>(v)); });
  }
};

}  // namespace tvrx
