#include "platform/com/ConnectionPoint.h"

#include <algorithm>

namespace com {

ConnectionPoint::ConnectionPoint(IUnknown* owner, ConnectionPointContainer* container, const IID& iid, size_t maxSinks)
    : owner_(owner), container_(container), iid_(iid), maxSinks_(maxSinks) {}

ConnectionPoint::~ConnectionPoint() = default;

HRESULT ConnectionPoint::QueryInterface(const IID& iid, void** out) {
  if (!out) return E_POINTER;
  *out = nullptr;
  if (iid == IID_IUnknown || iid == IConnectionPoint::kIID) {
    *out = static_cast<IConnectionPoint*>(this);
    AddRef();
    return S_OK;
  }
  return E_NOINTERFACE;
}

HRESULT ConnectionPoint::GetConnectionInterface(IID* iid) {
  if (!iid) return E_POINTER;
  *iid = iid_;
  return S_OK;
}

HRESULT ConnectionPoint::GetConnectionPointContainer(IConnectionPointContainer** out) {
  if (!out) return E_POINTER;
  *out = container_;
  if (container_) container_->AddRef();
  return container_ ? S_OK : E_FAIL;
}

HRESULT ConnectionPoint::Advise(IUnknown* sink, uint32_t* cookie) {
  if (!cookie) return E_POINTER;
  *cookie = 0;
  if (!sink) return E_POINTER;
  if (maxSinks_ != 0 && sinks_.size() >= maxSinks_) return CONNECT_E_ADVISELIMIT;
  ComPtr<IUnknown> s;
  // Hold the sink as the connection's interface; a sink that does not answer
  // it cannot connect.
  if (FAILED(sink->QueryInterface(iid_, s.putVoid())) || !s) {
    // Dispatch-only event interfaces may be served by a plain IDispatch sink.
    ComPtr<IUnknown> d;
    if (FAILED(sink->QueryInterface(IID_IDispatch, d.putVoid())) || !d) return CONNECT_E_CANNOTCONNECT;
    s = d;
  }
  if (nextCookie_ == 0) return CONNECT_E_ADVISELIMIT;  // every cookie used once
  *cookie = nextCookie_++;
  sinks_.push_back(Connection{*cookie, std::move(s)});
  return S_OK;
}

HRESULT ConnectionPoint::Unadvise(uint32_t cookie) {
  auto it = std::find_if(sinks_.begin(), sinks_.end(), [&](const Connection& c) { return c.cookie == cookie; });
  if (it == sinks_.end()) return CONNECT_E_NOCONNECTION;
  ComPtr<IUnknown> dying = std::move(it->sink);
  sinks_.erase(it);
  return S_OK;  // the sink is released after the list is consistent
}

std::vector<ComPtr<IUnknown>> ConnectionPoint::sinks() const {
  std::vector<ComPtr<IUnknown>> out;
  out.reserve(sinks_.size());
  for (const Connection& c : sinks_) out.push_back(c.sink);
  return out;
}

void ConnectionPoint::fire(DISPID id, std::initializer_list<Variant> args) {
  for (const ComPtr<IUnknown>& s : sinks()) {
    ComPtr<IDispatch> d = s.as<IDispatch>();
    if (d) invoke(d.get(), id, DISPATCH_METHOD, args);
  }
}

void ConnectionPoint::unadviseAll() {
  std::vector<Connection> old;
  old.swap(sinks_);
}

ConnectionPoint& ConnectionPointContainer::add(const IID& iid, size_t maxSinks) {
  points_.push_back(std::make_unique<ConnectionPoint>(owner_, this, iid, maxSinks));
  return *points_.back();
}

ConnectionPoint* ConnectionPointContainer::point(const IID& iid) const {
  for (const auto& p : points_)
    if (p->iid() == iid) return p.get();
  return nullptr;
}

HRESULT ConnectionPointContainer::FindConnectionPoint(const IID& iid, IConnectionPoint** out) {
  if (!out) return E_POINTER;
  *out = point(iid);
  if (!*out) return CONNECT_E_NOCONNECTION;
  (*out)->AddRef();
  return S_OK;
}

}  // namespace com
