#pragma once
// The Err object: Number (its default), Description, Source, Clear; Raise
// is served by the interpreter, which throws from the caller's statement.
#include "platform/com/ComObject.h"
#include "platform/script/vbs/Value.h"

namespace script::vbs {

class ErrObject final : public com::ComObject<ErrObject, com::IDispatch> {
 public:
  explicit ErrObject(com::IUnknown* outer) : ComObject(outer) {}

  void set(const Error& e) {
    number = e.number;
    description = e.description;
    source = e.source;
  }
  void clear() {
    number = 0;
    description.clear();
    source.clear();
  }

  com::HRESULT GetTypeInfoCount(unsigned* n) override;
  com::HRESULT GetTypeInfo(unsigned, com::LCID, com::ITypeInfo** out) override;
  com::HRESULT GetIDsOfNames(const com::IID&, const com::Bstr* names, unsigned count, com::LCID,
                             com::DISPID* ids) override;
  com::HRESULT Invoke(com::DISPID id, const com::IID&, com::LCID, uint16_t flags, com::DispParams* p,
                      com::Variant* result, com::ExcepInfo*, unsigned*) override;

  int32_t number = 0;
  std::u16string description;
  std::u16string source;
};

}  // namespace script::vbs
