#pragma once
// Reference counting and QueryInterface for an object with one primary
// interface, aggregatable: created with an outer object, the object's
// IUnknown methods go to the outer one, and the outer object holds the
// object's own (non-delegating) IUnknown from innerUnknown().
//
//   class Thing : public com::ComObject<Thing, IThing> {
//     // optional: further interfaces, returned without AddRef
//     void* queryExtra(const com::IID& iid);
//   };
//   com::ComPtr<IThing> p;
//   com::createObject<Thing>(nullptr, IThing::kIID, p.putVoid(), args...);
//
// The last Release destroys the object; nothing else does.
#include <memory>
#include <type_traits>
#include <utility>

#include "platform/com/Dispatch.h"
#include "platform/com/Unknown.h"

namespace com {

template <class Derived, class Primary>
class ComObject : public Primary {
 public:
  explicit ComObject(IUnknown* outer = nullptr) : outer_(outer) {}
  ComObject(const ComObject&) = delete;
  ComObject& operator=(const ComObject&) = delete;
  virtual ~ComObject() = default;

  HRESULT QueryInterface(const IID& iid, void** out) override {
    if (outer_) return outer_->QueryInterface(iid, out);
    return innerQueryInterface(iid, out);
  }
  ULONG AddRef() override { return outer_ ? outer_->AddRef() : ++refs_; }
  ULONG Release() override { return outer_ ? outer_->Release() : innerRelease(); }

  // The object's own IUnknown: what an aggregating outer object keeps.
  IUnknown* innerUnknown() { return outer_ ? static_cast<IUnknown*>(&inner_) : static_cast<Primary*>(this); }
  IUnknown* outerUnknown() const { return outer_; }
  // The identity to hand out (outer when aggregated).
  IUnknown* identity() { return outer_ ? outer_ : static_cast<Primary*>(this); }
  ULONG refCount() const { return refs_; }

  // Hook for further interfaces; Derived may hide it.
  void* queryExtra(const IID&) { return nullptr; }

 protected:
  HRESULT innerQueryInterface(const IID& iid, void** out) {
    if (!out) return E_POINTER;
    *out = nullptr;
    IUnknown* found = nullptr;
    if (iid == IID_IUnknown) {
      found = innerUnknown();
    } else if (iid == Primary::kIID || (std::is_base_of_v<IDispatch, Primary> && iid == IID_IDispatch)) {
      found = static_cast<Primary*>(this);
    } else if (void* extra = static_cast<Derived*>(this)->queryExtra(iid)) {
      *out = extra;
      AddRef();  // extra interfaces delegate to this object's count
      return S_OK;
    }
    if (!found) return E_NOINTERFACE;
    found->AddRef();
    *out = found;
    return S_OK;
  }

 private:
  ULONG innerRelease() {
    ULONG n = --refs_;
    if (n == 0) {
      // Refcounted lifetime: the last reference owns the object.
      std::unique_ptr<Derived> dying(static_cast<Derived*>(this));
    }
    return n;
  }

  struct NonDelegating final : IUnknown {
    explicit NonDelegating(ComObject* s) : self(s) {}
    HRESULT QueryInterface(const IID& iid, void** out) override { return self->innerQueryInterface(iid, out); }
    ULONG AddRef() override { return ++self->refs_; }
    ULONG Release() override { return self->innerRelease(); }
    ComObject* self;
  };

  IUnknown* outer_;
  ULONG refs_ = 0;
  NonDelegating inner_{this};
};

// Makes a T (constructed from outer and args), and answers its QueryInterface
// for iid. With an outer object only IID_IUnknown may be asked
// (CLASS_E_NOAGGREGATION otherwise) and the result is the inner IUnknown.
template <class T, class... Args>
HRESULT createObject(IUnknown* outer, const IID& iid, void** out, Args&&... args) {
  if (!out) return E_POINTER;
  *out = nullptr;
  if (outer && !(iid == IID_IUnknown)) return CLASS_E_NOAGGREGATION;
  auto obj = std::make_unique<T>(outer, std::forward<Args>(args)...);
  IUnknown* inner = obj->innerUnknown();
  inner->AddRef();  // the count now owns the object
  obj.release();
  HRESULT r = inner->QueryInterface(iid, out);
  inner->Release();
  return r;
}

}  // namespace com
