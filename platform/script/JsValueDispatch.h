#pragma once
// A script object or function seen through IDispatch: DISPID_VALUE calls a
// function, other names read, write or call the object's properties. The
// value stays in the heap's stash until the last reference goes; when the
// engine is gone first, every call answers E_UNEXPECTED.
#include <memory>
#include <vector>

#include <duktape.h>

#include "platform/com/ComObject.h"
#include "platform/script/JsRuntime.h"

namespace script::js {

// Lets the bridge recognise its own values coming back.
struct IJsValue : com::IDispatch {
  static constexpr com::IID kIID = com::Guid::fromString("6A0D3C52-9B41-4E77-8F15-2C8E1B7D4A90");
  // Pushes the value when it belongs to ctx's heap; false otherwise.
  virtual bool pushValue(duk_context* ctx) = 0;
};

class JsValueDispatch final : public com::ComObject<JsValueDispatch, IJsValue> {
 public:
  JsValueDispatch(com::IUnknown* outer, std::weak_ptr<Runtime> rt, uint32_t key);
  ~JsValueDispatch() override;

  // A dispatch variant for the script value at idx.
  static com::Variant wrap(duk_context* ctx, duk_idx_t idx);

  bool pushValue(duk_context* ctx) override;
  com::HRESULT GetTypeInfoCount(unsigned* count) override;
  com::HRESULT GetTypeInfo(unsigned, com::LCID, com::ITypeInfo**) override { return com::E_NOTIMPL; }
  com::HRESULT GetIDsOfNames(const com::IID&, const com::Bstr* names, unsigned count, com::LCID,
                             com::DISPID* ids) override;
  com::HRESULT Invoke(com::DISPID id, const com::IID&, com::LCID, uint16_t flags, com::DispParams* params,
                      com::Variant* result, com::ExcepInfo* excep, unsigned* argErr) override;

 private:
  com::HRESULT finish(Runtime& rt, duk_int_t rc, com::Variant* result, com::ExcepInfo* excep);

  std::weak_ptr<Runtime> rt_;
  uint32_t key_;
  std::vector<com::Bstr> names_;  // DISPID n is names_[n - 1]
};

}  // namespace script::js
