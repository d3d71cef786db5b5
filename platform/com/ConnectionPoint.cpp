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
  // A new sink takes the first free slot, as a limited point's slots are
  // numbered; only when none is free does the list grow.
  auto slot = std::find_if(sinks_.begin(), sinks_.end(), [](const Connection& c) { return !c.sink; });
  if (slot == sinks_.end() && maxSinks_ != 0 && sinks_.size() >= maxSinks_) return CONNECT_E_ADVISELIMIT;
  // Hold the sink as the connection's interface; a sink that does not answer
  // it cannot connect (a plain IDispatch is not the events interface).
  ComPtr<IUnknown> s;
  if (FAILED(sink->QueryInterface(iid_, s.putVoid())) || !s) return CONNECT_E_CANNOTCONNECT;
  if (nextCookie_ == 0) return CONNECT_E_ADVISELIMIT;  // every cookie used once
  *cookie = nextCookie_++;
  // The query above ran the sink's code, which may have changed the list.
  slot = std::find_if(sinks_.begin(), sinks_.end(), [](const Connection& c) { return !c.sink; });
  if (slot != sinks_.end()) {
    *slot = Connection{*cookie, std::move(s)};
  } else {
    if (maxSinks_ != 0 && sinks_.size() >= maxSinks_) {
      *cookie = 0;
      return CONNECT_E_ADVISELIMIT;
    }
    sinks_.push_back(Connection{*cookie, std::move(s)});
  }
  return S_OK;
}

HRESULT ConnectionPoint::Unadvise(uint32_t cookie) {
  if (cookie == 0) return CONNECT_E_NOCONNECTION;
  auto it = std::find_if(sinks_.begin(), sinks_.end(), [&](const Connection& c) { return c.cookie == cookie; });
  if (it == sinks_.end() || !it->sink) return CONNECT_E_NOCONNECTION;
  ComPtr<IUnknown> dying = std::move(it->sink);
  it->cookie = 0;
  return S_OK;  // the sink is released after the slot is free
}

size_t ConnectionPoint::sinkCount() const {
  return static_cast<size_t>(std::count_if(sinks_.begin(), sinks_.end(), [](const Connection& c) { return !!c.sink; }));
}

std::vector<ComPtr<IUnknown>> ConnectionPoint::sinks() const {
  std::vector<ComPtr<IUnknown>> out;
  out.reserve(sinks_.size());
  for (const Connection& c : sinks_)
    if (c.sink) out.push_back(c.sink);
  return out;
}

void ConnectionPoint::fire(DISPID id, std::initializer_list<Variant> args) {
  // Each slot is read as the walk reaches it: a sink unadvised by an earlier
  // one during this event is not called. The arguments are copied for each
  // sink, last argument first, as Invoke takes them.
  std::vector<Variant> reversed(std::rbegin(args), std::rend(args));
  for (size_t i = 0; i < sinks_.size(); ++i) {
    ComPtr<IUnknown> s = sinks_[i].sink;
    if (!s) continue;
    ComPtr<IDispatch> d = s.as<IDispatch>();
    if (!d) continue;
    std::vector<Variant> argv = reversed;
    DispParams p;
    p.rgvarg = argv.empty() ? nullptr : argv.data();
    p.cArgs = static_cast<unsigned>(argv.size());
    ExcepInfo excep;
    unsigned argErr = 0;
    d->Invoke(id, IID{}, kEventLocale, DISPATCH_METHOD, &p, nullptr, &excep, &argErr);  // results are ignored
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
