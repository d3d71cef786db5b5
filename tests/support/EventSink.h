#pragma once
// A client's event sink: answers the one events interface it is made for and
// records every call, with its arguments first to last.
//
//   EventSink* sink = nullptr;
//   com::ComPtr<com::IDispatch> d = EventSink::Make(DIID_SomeEvents, &sink);
//   // Advise d on the source's connection point, then look at sink->calls.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <utility>
#include <vector>

#include "platform/com/ComObject.h"

class EventSink final : public com::ComObject<EventSink, com::IDispatch> {
 public:
  using Call = std::pair<com::DISPID, std::vector<com::Variant>>;

  EventSink(com::IUnknown* outer, const com::IID& events) : ComObject(outer), events_(events) {}

  static com::ComPtr<com::IDispatch> Make(const com::IID& events, EventSink** sink) {
    com::ComPtr<com::IDispatch> d;
    if (com::createObject<EventSink>(nullptr, com::IID_IDispatch, d.putVoid(), events) != com::S_OK)
      ADD_FAILURE() << "no event sink";
    *sink = static_cast<EventSink*>(d.get());
    return d;
  }

  void* queryExtra(const com::IID& iid) { return iid == events_ ? static_cast<com::IDispatch*>(this) : nullptr; }
  com::HRESULT GetTypeInfoCount(unsigned* n) override { return *n = 0, com::S_OK; }
  com::HRESULT GetTypeInfo(unsigned, com::LCID, com::ITypeInfo**) override { return com::E_NOTIMPL; }
  com::HRESULT GetIDsOfNames(const com::IID&, const com::Bstr*, unsigned, com::LCID, com::DISPID*) override {
    return com::E_NOTIMPL;
  }
  com::HRESULT Invoke(com::DISPID id, const com::IID&, com::LCID, uint16_t, com::DispParams* p, com::Variant*,
                      com::ExcepInfo*, unsigned*) override {
    std::vector<com::Variant> args;
    for (unsigned i = p ? p->cArgs : 0; i > 0; --i) args.push_back(p->rgvarg[i - 1]);
    calls.emplace_back(id, std::move(args));
    if (onCall) onCall();
    return com::S_OK;
  }

  // How many calls came with this DISPID.
  size_t Count(com::DISPID id) const {
    size_t n = 0;
    for (const Call& c : calls) n += c.first == id;
    return n;
  }

  std::vector<Call> calls;
  // Runs inside each call, after it is recorded.
  std::function<void()> onCall;

 private:
  com::IID events_;
};
