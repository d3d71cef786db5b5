#pragma once
// Late-bound calls on object-model wrappers, as a script engine makes them:
// the member is looked up by name, then invoked with arguments left to right.
#include <gtest/gtest.h>

#include <initializer_list>
#include <string>

#include "ActiveX/server/Wrapper.h"
#include "platform/com/ErrorInfo.h"

namespace omtest {

using com::ComPtr;
using com::IDispatch;
using com::Variant;

// A wrapper of class clsid bound to the engine object with that handle.
inline ComPtr<IDispatch> wrap(const com::CLSID& clsid, uint32_t handle) {
  ComPtr<IDispatch> d;
  EXPECT_EQ(tvrx::makeChild(clsid, handle, &d), com::S_OK);
  return d;
}

// An unbound wrapper, as a client makes it by its class.
inline ComPtr<IDispatch> fresh(const com::CLSID& clsid) {
  ComPtr<com::IClassFactory> f;
  EXPECT_EQ(tvrx::module().getClassObject(clsid, com::IClassFactory::kIID, f.putVoid()), com::S_OK);
  ComPtr<IDispatch> d;
  if (f) {
    EXPECT_EQ(f->CreateInstance(nullptr, com::IID_IDispatch, d.putVoid()), com::S_OK);
  }
  return d;
}

inline com::HRESULT call(IDispatch* d, const char16_t* name, uint16_t flags, std::initializer_list<Variant> args,
                         Variant* result = nullptr, com::ExcepInfo* excep = nullptr) {
  return com::invokeByName(d, name, flags, args, result, excep);
}

// Property get (with index arguments); S_OK is expected.
inline Variant get(IDispatch* d, const char16_t* name, std::initializer_list<Variant> args = {}) {
  Variant v;
  EXPECT_EQ(call(d, name, com::DISPATCH_PROPERTYGET, args, &v), com::S_OK);
  return v;
}
inline com::HRESULT put(IDispatch* d, const char16_t* name, std::initializer_list<Variant> args) {
  return call(d, name, com::DISPATCH_PROPERTYPUT, args);
}
// Method call; the result (if any) comes back.
inline Variant run(IDispatch* d, const char16_t* name, std::initializer_list<Variant> args = {}) {
  Variant v;
  EXPECT_EQ(call(d, name, com::DISPATCH_METHOD, args, &v), com::S_OK);
  return v;
}

inline int32_t i4(const Variant& v) {
  int32_t n = 0;
  EXPECT_TRUE(v.toI4(n)) << "vt " << v.vt();
  return n;
}
inline IDispatch* obj(const Variant& v) { return v.vt() == com::VT_DISPATCH ? v.dispatchVal() : nullptr; }
inline Variant I(int32_t n) { return Variant::i4(n); }
inline Variant S(const char16_t* s) { return Variant::bstr(s); }
inline Variant B(int16_t b) { return Variant::boolean(com::VariantBool(b)); }

// A by-reference argument slot for [in, out] parameters.
inline Variant ref(Variant& target) { return Variant::byRef(&target); }

// The typed interface of a late-bound object of this library.
template <class I>
ComPtr<I> typed(IDispatch* d) {
  ComPtr<I> p;
  if (d) d->QueryInterface(I::kIID, p.putVoid());
  return p;
}

}  // namespace omtest
