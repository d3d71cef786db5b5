#pragma once
// Helpers shared by the object model's classes: device-context handles for the
// Draw members, the records of multi-value members and the view-origin rule of
// drawing one element at a device point.
#include <cmath>
#include <cstdint>
#include <initializer_list>
#include <string>

#include "ActiveX/objects/TMapStructure.h"
#include "platform/com/Variant.h"
#include "platform/live/LiveHandle.h"

namespace gdi {
class DC;
}

namespace tvrx {

// Draw members take a device context as a 32-bit number. Numbers are handed
// out by registering a context for a scope, as live handles of the process-wide
// table (so a host's number draws inside the library's module); they are never
// reused, and a number that names no registered context draws nothing, so no
// number from a script ever becomes a pointer.
class DCHandle {
 public:
  explicit DCHandle(gdi::DC& dc);
  int32_t value() const { return static_cast<int32_t>(live_.handle()); }

 private:
  live::LiveHandle live_;
};
// The context registered under the number, null when none is.
gdi::DC* resolveDC(int32_t handle);

// When rezult is given, stores in it a new record whose fields are named in
// order and hold copies of the values.
void storeRecord(com::Variant* rezult, std::initializer_list<const char*> names,
                 std::initializer_list<const com::Variant*> values);

// Scales the Draw members draw at: finite and not 0.
inline bool drawableScale(float scale) { return std::isfinite(scale) && scale != 0.0f; }

// The view origin that puts map point `corner` at device coordinate `device`
// at `scale` percent: trunc(corner - device / scale x 100), in floating point,
// saturated to 32 bits.
int32_t drawOrigin(int32_t corner, int32_t device, float scale);

}  // namespace tvrx

#include "ActiveX/server/Wrapper.h"

namespace tvrx {

// The common shapes of members on a live engine object: each zeroes its
// result, answers S_OK with nothing done when the object is unbound or gone,
// and runs the engine work under the error conversion.
template <class Derived, class Interface, class Engine>
class ModelWrapper : public Wrapper<Derived, Interface, Engine> {
  using Base = Wrapper<Derived, Interface, Engine>;

 public:
  using Base::Base;

 protected:
  // A value result computed by f(engine).
  template <class R, class F>
  com::HRESULT read(R* out, F&& f) {
    if (!out) return com::E_POINTER;
    *out = R{};
    Engine* e = this->engine();
    if (!e) return com::S_OK;
    return this->guard([&] { *out = f(*e); });
  }
  // A put or method; f may return an HRESULT or nothing.
  template <class F>
  com::HRESULT change(F&& f) {
    Engine* e = this->engine();
    if (!e) return com::S_OK;
    return this->guard([&] { return f(*e); });
  }
  // A new wrapper of class clsid on the engine object whose handle f(engine)
  // gives (0: none, a null result).
  template <class F>
  com::HRESULT child(const com::CLSID& clsid, com::ComPtr<com::IDispatch>* out, F&& f) {
    if (!out) return com::E_POINTER;
    out->reset();
    Engine* e = this->engine();
    if (!e) return com::S_OK;
    uint32_t h = 0;
    com::HRESULT r = this->guard([&] { h = f(*e); });
    if (com::FAILED(r)) return r;
    return makeChild(clsid, h, out);
  }
};

template <class T>
uint32_t handleOf(const T* p) {
  return p ? p->Handle() : 0;
}

inline bool inRange(int index, int count) { return index >= 0 && index < count; }
// A position to insert at: before any of the count items or after the last.
inline bool insertable(int index, int count) { return index >= 0 && index <= count; }

}  // namespace tvrx
