#pragma once
// Connection points: an object that fires events owns one ConnectionPoint per
// outgoing interface and a ConnectionPointContainer that finds them. Both live
// inside the owning object and count references on it.
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "platform/com/Dispatch.h"
#include "platform/com/Unknown.h"

namespace com {

struct IConnectionPointContainer;

struct IConnectionPoint : IUnknown {
  static constexpr IID kIID = Guid::fromString("B196B286-BAB4-101A-B69C-00AA00341D07");
  virtual HRESULT GetConnectionInterface(IID* iid) = 0;
  virtual HRESULT GetConnectionPointContainer(IConnectionPointContainer** out) = 0;
  // The sink must answer the connection's interface; cookies start at 1 and are
  // never reused by the same point.
  virtual HRESULT Advise(IUnknown* sink, uint32_t* cookie) = 0;
  virtual HRESULT Unadvise(uint32_t cookie) = 0;
};

struct IConnectionPointContainer : IUnknown {
  static constexpr IID kIID = Guid::fromString("B196B284-BAB4-101A-B69C-00AA00341D07");
  virtual HRESULT FindConnectionPoint(const IID& iid, IConnectionPoint** out) = 0;
};

class ConnectionPointContainer;

class ConnectionPoint final : public IConnectionPoint {
 public:
  // maxSinks 0: any number. owner is the object the point belongs to.
  ConnectionPoint(IUnknown* owner, ConnectionPointContainer* container, const IID& iid, size_t maxSinks);
  ConnectionPoint(const ConnectionPoint&) = delete;
  ConnectionPoint& operator=(const ConnectionPoint&) = delete;
  ~ConnectionPoint();

  HRESULT QueryInterface(const IID& iid, void** out) override;
  ULONG AddRef() override { return owner_->AddRef(); }
  ULONG Release() override { return owner_->Release(); }
  HRESULT GetConnectionInterface(IID* iid) override;
  HRESULT GetConnectionPointContainer(IConnectionPointContainer** out) override;
  HRESULT Advise(IUnknown* sink, uint32_t* cookie) override;
  HRESULT Unadvise(uint32_t cookie) override;

  const IID& iid() const { return iid_; }
  size_t sinkCount() const;
  // The connected sinks as their interface, in slot order. A copy holding
  // references, so a sink may unadvise while being called.
  std::vector<ComPtr<IUnknown>> sinks() const;
  // Calls Invoke(id, METHOD, args) with the system default locale and an
  // exception record on every connected dispatch sink, slot by slot; args are
  // given left to right. Results of the sinks are ignored.
  void fire(DISPID id, std::initializer_list<Variant> args);
  void unadviseAll();

 private:
  // A slot; a free one has no sink (cookie 0).
  struct Connection {
    uint32_t cookie;
    ComPtr<IUnknown> sink;
  };
  static constexpr LCID kEventLocale = 0x0800;  // the system default
  IUnknown* owner_;
  ConnectionPointContainer* container_;
  IID iid_;
  size_t maxSinks_;
  uint32_t nextCookie_ = 1;
  std::vector<Connection> sinks_;
};

class ConnectionPointContainer final : public IConnectionPointContainer {
 public:
  explicit ConnectionPointContainer(IUnknown* owner) : owner_(owner) {}
  ConnectionPointContainer(const ConnectionPointContainer&) = delete;
  ConnectionPointContainer& operator=(const ConnectionPointContainer&) = delete;

  // Adds a point for iid; the container owns it.
  ConnectionPoint& add(const IID& iid, size_t maxSinks = 0);
  ConnectionPoint* point(const IID& iid) const;

  HRESULT QueryInterface(const IID& iid, void** out) override { return owner_->QueryInterface(iid, out); }
  ULONG AddRef() override { return owner_->AddRef(); }
  ULONG Release() override { return owner_->Release(); }
  HRESULT FindConnectionPoint(const IID& iid, IConnectionPoint** out) override;

 private:
  IUnknown* owner_;
  std::vector<std::unique_ptr<ConnectionPoint>> points_;
};

}  // namespace com
