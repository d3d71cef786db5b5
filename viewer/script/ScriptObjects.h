#pragma once
// The viewer's automation objects that scripts reach: the application object
// ("window"), the timers object, the script-side and host-side debug objects
// and the three menu classes. They keep no state of their own beyond a live
// handle (the menu classes); everything acts on the script host and its main
// window. They are late-bound: scripts and hosts call them by name.
#include <cstdint>
#include <string>

#include "platform/com/ComObject.h"
#include "platform/com/DispatchTable.h"
#include "platform/live/LiveHandle.h"
#include "viewer/auto/AutoObject.h"
#include "viewer/auto/VelmoraGuids.h"

namespace viewer {

// New objects, null when the creation fails.
com::ComPtr<com::IDispatch> MakeApplicationObject();
com::ComPtr<com::IDispatch> MakeDebugObject();
com::ComPtr<com::IDispatch> MakeHostDebugObject();
com::ComPtr<com::IDispatch> MakeTimersObject();
// A menus, menu or menu-item object bound to the engine object behind handle
// (0: null).
com::ComPtr<com::IDispatch> MakeMenusObject(uint32_t handle);
com::ComPtr<com::IDispatch> MakeMenuObject(uint32_t handle);
com::ComPtr<com::IDispatch> MakeMenuItemObject(uint32_t handle);

// Creators for the viewer's object map (aggregation refused).
com::HRESULT CreateApplicationObject(com::IUnknown* outer, const com::IID& iid, void** out);
com::HRESULT CreateTimersObject(com::IUnknown* outer, const com::IID& iid, void** out);
com::HRESULT CreateHostDebugObject(com::IUnknown* outer, const com::IID& iid, void** out);
com::HRESULT CreateDebugObject(com::IUnknown* outer, const com::IID& iid, void** out);
com::HRESULT CreateMenusObject(com::IUnknown* outer, const com::IID& iid, void** out);
com::HRESULT CreateMenuObject(com::IUnknown* outer, const com::IID& iid, void** out);
com::HRESULT CreateMenuItemObject(com::IUnknown* outer, const com::IID& iid, void** out);

// The engine object an object of the viewer is bound to: a live handle set
// once by `_initialize_` (later calls and handles of gone objects are
// ignored), resolved at every use.
template <class Engine>
class Bound {
 public:
  com::HRESULT bind(int32_t value) {
    const uint32_t h = static_cast<uint32_t>(value);
    if (handle_ == 0 && h != 0 && live::resolve<Engine>(h)) handle_ = h;
    return com::S_OK;
  }
  Engine* engine() const { return live::resolve<Engine>(handle_); }

  // A text field of the engine object: empty when unbound or gone; a put
  // then changes nothing.
  com::HRESULT getText(std::string* v, std::string Engine::*field) const {
    Engine* e = engine();
    *v = e ? e->*field : std::string();
    return com::S_OK;
  }
  com::HRESULT putText(const std::string& v, std::string Engine::*field) const {
    if (Engine* e = engine()) e->*field = v;
    return com::S_OK;
  }
  // For an engine list: its count, 0 when unbound or gone.
  com::HRESULT count(int32_t* v) const {
    Engine* e = engine();
    *v = e ? e->GetCount() : 0;
    return com::S_OK;
  }
  // For an engine list: the list when index names one of its items, else null.
  Engine* at(int32_t index) const {
    Engine* e = engine();
    return e && index >= 0 && index < e->GetCount() ? e : nullptr;
  }

 private:
  uint32_t handle_ = 0;
};

// A new object of the class, null when the creation fails.
template <class T>
com::ComPtr<com::IDispatch> MakeObject() {
  com::ComPtr<com::IDispatch> d;
  if (com::FAILED(com::createObject<T>(nullptr, com::IID_IDispatch, d.putVoid()))) return {};
  return d;
}

// A new object bound through its `_initialize_` to the engine object behind
// handle; null for handle 0.
template <class T>
com::ComPtr<com::IDispatch> MakeBoundObject(uint32_t handle) {
  if (handle == 0) return {};
  com::ComPtr<com::IDispatch> d = MakeObject<T>();
  if (d) com::invokeByName(d.get(), u"_initialize_", com::DISPATCH_METHOD, {com::Variant::i4(static_cast<int32_t>(handle))});
  return d;
}

// The creator of the object map: aggregation refused.
template <class T>
com::HRESULT CreateObjectOf(com::IUnknown* outer, const com::IID& iid, void** out) {
  if (outer) {
    if (out) *out = nullptr;
    return com::CLASS_E_NOAGGREGATION;
  }
  try {
    return com::createObject<T>(nullptr, iid, out);
  } catch (...) {
    return com::E_OUTOFMEMORY;
  }
}

}  // namespace viewer
