#pragma once
// The map control as a host of ours sees it: made through its class factory,
// with recording event and property-notify sinks.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ActiveX/control/TovVelmoraXImpl.h"
#include "ActiveX/server/Module.h"
#include "control/TovVelmora.h"
#include "platform/com/ComObject.h"
#include "platform/com/ConnectionPoint.h"
#include "tests/support/SamplePath.h"

namespace axtest {

using com::ComPtr;
using com::HRESULT;
using com::Variant;

// A new control through the class object, as CoCreateInstance makes it.
inline ComPtr<tvrx::ITovVelmoraX> makeControl() {
  ComPtr<com::IClassFactory> f;
  EXPECT_EQ(tvrx::module().getClassObject(tvrx::guids::CLSID_TovVelmoraX, com::IClassFactory::kIID, f.putVoid()),
            com::S_OK);
  ComPtr<tvrx::ITovVelmoraX> x;
  if (f) {
    EXPECT_EQ(f->CreateInstance(nullptr, tvrx::ITovVelmoraX::kIID, x.putVoid()), com::S_OK);
  }
  return x;
}

// The map view inside the control.
inline TTovVelmora* viewOf(const ComPtr<tvrx::ITovVelmoraX>& x) {
  ComPtr<tvrx::ITovVelmoraXWidget> w = x.as<tvrx::ITovVelmoraXWidget>();
  return w ? static_cast<TTovVelmora*>(w->Widget()) : nullptr;
}

struct Call {
  com::DISPID id;
  std::vector<Variant> args;  // left to right
};

// An events sink: records every call with copies of its arguments (objects
// stay alive through the copies, as a script that keeps them).
class EventSink final : public com::ComObject<EventSink, com::IDispatch> {
 public:
  explicit EventSink(com::IUnknown* outer = nullptr) : ComObject(outer) {}
  void* queryExtra(const com::IID& iid) {
    return iid == tvrx::guids::DIID_ITovVelmoraXEvents ? static_cast<com::IDispatch*>(this) : nullptr;
  }
  HRESULT GetTypeInfoCount(unsigned* n) override {
    *n = 0;
    return com::S_OK;
  }
  HRESULT GetTypeInfo(unsigned, com::LCID, com::ITypeInfo**) override { return com::E_NOTIMPL; }
  HRESULT GetIDsOfNames(const com::IID&, const com::Bstr*, unsigned, com::LCID, com::DISPID*) override {
    return com::E_NOTIMPL;
  }
  HRESULT Invoke(com::DISPID id, const com::IID&, com::LCID, uint16_t flags, com::DispParams* p, Variant* result,
                 com::ExcepInfo*, unsigned*) override {
    EXPECT_EQ(flags, com::DISPATCH_METHOD);
    EXPECT_EQ(result, nullptr);
    Call c{id, {}};
    for (unsigned i = p ? p->cArgs : 0; i > 0; --i) c.args.push_back(p->rgvarg[i - 1]);
    calls.push_back(std::move(c));
    if (onCall) onCall(calls.back());
    return failWith;
  }
  static ComPtr<EventSink> make() {
    ComPtr<com::IDispatch> d;
    com::createObject<EventSink>(nullptr, com::IID_IDispatch, d.putVoid());
    return ComPtr<EventSink>(static_cast<EventSink*>(d.get()));
  }
  std::vector<Call> calls;
  HRESULT failWith = com::S_OK;
  std::function<void(const Call&)> onCall;
};

// A property-notify sink writing "<name> request <id>" and "<name> changed
// <id>" into a shared log; it refuses the ids in `refuse`.
class NotifySink final : public com::ComObject<NotifySink, tvrx::IPropertyNotifySink> {
 public:
  NotifySink(com::IUnknown* outer, std::string name, std::vector<std::string>* log)
      : ComObject(outer), name_(std::move(name)), log_(log) {}
  HRESULT OnChanged(com::DISPID id) override {
    log_->push_back(name_ + " changed " + std::to_string(id));
    return com::S_OK;
  }
  HRESULT OnRequestEdit(com::DISPID id) override {
    log_->push_back(name_ + " request " + std::to_string(id));
    for (com::DISPID r : refuse)
      if (r == id) return com::S_FALSE;
    return com::E_FAIL;  // a failure counts as consent
  }
  static ComPtr<NotifySink> make(std::string name, std::vector<std::string>* log) {
    ComPtr<tvrx::IPropertyNotifySink> s;
    com::createObject<NotifySink>(nullptr, tvrx::IPropertyNotifySink::kIID, s.putVoid(), std::move(name), log);
    return ComPtr<NotifySink>(static_cast<NotifySink*>(s.get()));
  }
  std::vector<com::DISPID> refuse;

 private:
  std::string name_;
  std::vector<std::string>* log_;
};

inline ComPtr<com::IConnectionPoint> pointOf(const ComPtr<tvrx::ITovVelmoraX>& x, const com::IID& iid) {
  ComPtr<com::IConnectionPointContainer> c = x.as<com::IConnectionPointContainer>();
  ComPtr<com::IConnectionPoint> p;
  if (c) {
    EXPECT_EQ(c->FindConnectionPoint(iid, p.put()), com::S_OK);
  }
  return p;
}

using testenv::samplePath;

}  // namespace axtest
