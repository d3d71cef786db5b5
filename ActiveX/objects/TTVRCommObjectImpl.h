/*
 * Exposes a TMapComm to automation clients: scripts edit its nodes and look, switch it between
 * saved states and draw it. Simple values pass through the inherited read and change helpers,
 * while nodes, parameters and states leave as COM objects built on their own live handles. The
 * line's own handle is published too, which lets another wrapper find the model line behind a COM
 * object it receives.
 */
#pragma once
// One communication line: its nodes, colour, width, marks, saved states and
// drawing onto a device context.
#include "ActiveX/objects/TVRCommonImpl.h"
#include "ActiveX/server/Guids.h"
#include "model/comms/Comm.h"

namespace tvrx {

// Declaration order is the vtable order and differs from the DISPID order in the dispatch table,
// so the two must be maintained separately.
struct ITVRCommObject : com::IDispatch {
  static constexpr com::IID kIID = guids::IID_ITVRCommObject;
  virtual com::HRESULT _initialize_(int32_t CommObject) = 0;
  virtual com::HRESULT get_NodesCount(int32_t* Value) = 0;
  virtual com::HRESULT get_Node(int32_t Index, com::ComPtr<com::IDispatch>* Value) = 0;
  virtual com::HRESULT get_Color(int32_t* Value) = 0;
  virtual com::HRESULT put_Color(int32_t Value) = 0;
  virtual com::HRESULT get_Width(int32_t* Value) = 0;
  virtual com::HRESULT put_Width(int32_t Value) = 0;
  virtual com::HRESULT get_MarkIndex(int32_t* Value) = 0;
  virtual com::HRESULT put_MarkIndex(int32_t Value) = 0;
  virtual com::HRESULT get_FillMarkIndex(int32_t* Value) = 0;
  virtual com::HRESULT put_FillMarkIndex(int32_t Value) = 0;
  virtual com::HRESULT get_Params(com::ComPtr<com::IDispatch>* Value) = 0;
  virtual com::HRESULT AddNode(int32_t X, int32_t Y, int32_t* Index) = 0;
  virtual com::HRESULT InsertNode(int32_t Index, int32_t X, int32_t Y) = 0;
  virtual com::HRESULT DeleteNode(int32_t Index) = 0;
  virtual com::HRESULT SetStatus(int32_t Index) = 0;
  // hdc: a number handed out by DCHandle.
  virtual com::HRESULT Draw(int32_t hdc, int32_t X, int32_t Y, float Scale) = 0;
  // The line's live handle (never reused; 0 when the line is gone).
  virtual com::HRESULT get__handle__(int32_t* Value) = 0;
  virtual com::HRESULT get_State(com::ComPtr<com::IDispatch>* Value) = 0;
  virtual com::HRESULT get_HSize(int32_t* Value) = 0;
  virtual com::HRESULT get_VSize(int32_t* Value) = 0;
  // The text is written into a std::string owned by the caller.
  virtual com::HRESULT get_TextID(std::string* Value) = 0;
};

class TTVRCommObjectImpl final : public ModelWrapper<TTVRCommObjectImpl, ITVRCommObject, TMapComm> {
 public:
  static constexpr com::CLSID kCLSID = guids::CLSID_TVRCommObject;
  using ModelWrapper::ModelWrapper;
  static const com::DispatchTable<TTVRCommObjectImpl>& table();

  com::HRESULT get_NodesCount(int32_t* v) override {
    return read(v, [](TMapComm& c) { return c.GetNodeCount(); });
  }
  com::HRESULT get_Node(int32_t Index, com::ComPtr<com::IDispatch>* v) override {
    // The node is wrapped by handle, so a script may keep the object after the node has been
    // deleted from the line.
    return child(guids::CLSID_TVRCommNode, v, [&](TMapComm& c) { return handleOf(c.GetNode(Index)); });
  }
  com::HRESULT get_Color(int32_t* v) override {
    return read(v, [](TMapComm& c) { return static_cast<int32_t>(c.Color); });
  }
  com::HRESULT put_Color(int32_t v) override {
    return change([&](TMapComm& c) { c.Color = static_cast<uint32_t>(v); });
  }
  com::HRESULT get_Width(int32_t* v) override {
    return read(v, [](TMapComm& c) { return c.GetWidth(); });
  }
  com::HRESULT put_Width(int32_t v) override {
    // Only the low byte is kept, so values wrap instead of being clamped: 260 becomes 4 and -1
    // becomes 255. Going through uint32_t first makes the masking of negative numbers well
    // defined.
    return change([&](TMapComm& c) { c.SetWidth(static_cast<uint8_t>(static_cast<uint32_t>(v) & 0xFF)); });
  }
  com::HRESULT get_MarkIndex(int32_t* v) override {
    return read(v, [](TMapComm& c) { return c.GetMarkIndex(); });
  }
  com::HRESULT put_MarkIndex(int32_t v) override {
    return change([&](TMapComm& c) { c.SetMarkIndex(v); });
  }
  com::HRESULT get_FillMarkIndex(int32_t* v) override {
    return read(v, [](TMapComm& c) { return c.GetFillMarkIndex(); });
  }
  com::HRESULT put_FillMarkIndex(int32_t v) override {
    return change([&](TMapComm& c) { c.SetFillMarkIndex(v); });
  }
  com::HRESULT get_Params(com::ComPtr<com::IDispatch>* v) override {
    // The handle belongs to the line's value set, not to the line, because the child object wraps
    // that set.
    return child(guids::CLSID_TVRObjectParam, v, [](TMapComm& c) { return c.Values().Handle(); });
  }
  com::HRESULT AddNode(int32_t X, int32_t Y, int32_t* Index) override {
    // Adding a node also yields a result, so it runs through read, which carries the value of
    // AddNode out through Index.
    return read(Index, [&](TMapComm& c) { return c.AddNode(X, Y); });
  }
  com::HRESULT InsertNode(int32_t Index, int32_t X, int32_t Y) override {
    return change([&](TMapComm& c) {
      // Checked with insertable where DeleteNode uses inRange, because an insert position and an
      // existing node have different limits. A rejected index leaves the line unchanged.
      if (insertable(Index, c.GetNodeCount())) c.InsertNode(Index, X, Y);
    });
  }
  com::HRESULT DeleteNode(int32_t Index) override {
    return change([&](TMapComm& c) {
      // An index that names no node is ignored without an error, as the lambda has nothing to
      // return.
      if (inRange(Index, c.GetNodeCount())) c.DeleteNode(Index);
    });
  }
  com::HRESULT SetStatus(int32_t Index) override {
    return change([&](TMapComm& c) {
      // Index counts saved states, not nodes, so the limit comes from the same list that get_State
      // hands out.
      if (inRange(Index, c.States().GetCount())) c.SetStatus(Index);
    });
  }
  com::HRESULT Draw(int32_t hdc, int32_t X, int32_t Y, float Scale) override;
  // TTVRCommLayerImpl::Clone depends on this to get from a script's object to the line to copy.
  // The cast to int32_t can make a large handle negative, so compare it for equality or with 0,
  // not by size.
  com::HRESULT get__handle__(int32_t* v) override {
    return read(v, [](TMapComm& c) { return static_cast<int32_t>(c.Handle()); });
  }
  com::HRESULT get_State(com::ComPtr<com::IDispatch>* v) override {
    // Wraps the state list under its own handle; that object reads and restores states without
    // going through this one.
    return child(guids::CLSID_TVRCommState, v, [](TMapComm& c) { return c.States().Handle(); });
  }
  com::HRESULT get_HSize(int32_t* v) override {
    // Width of the bounding box, in the model's units; Draw's scale has no part in it.
    return read(v, [](TMapComm& c) { return c.Bounds().Width; });
  }
  com::HRESULT get_VSize(int32_t* v) override {
    return read(v, [](TMapComm& c) { return c.Bounds().Height; });
  }
  com::HRESULT get_TextID(std::string* v) override {
    return read(v, [](TMapComm& c) { return c.GetTextID(); });
  }
};

}  // namespace tvrx
