#pragma once
// Named-value record handed to scripts by multi-value members: ordered fields
// with case-insensitive names, each owning its VARIANT value. A record is a
// detached copy; writing a field changes only the record. No type
// information: names map to DISPIDs by position.
//
//   auto rec = TMapStructure::make();          // count 1, the creator's
//   rec->addField("X"); rec->addField("Y");
//   *rec->field(0) = x;  *rec->field(1) = y;   // copies of the values
//   *rezult = com::Variant::attachDispatch(rec.detach());  // hands the reference over
#include <string>
#include <vector>

#include "ActiveX/server/Module.h"
#include "platform/com/ComObject.h"
#include "platform/com/Dispatch.h"

namespace tvrx {

class TMapStructure final : public com::ComObject<TMapStructure, com::IDispatch> {
 public:
  explicit TMapStructure(com::IUnknown* outer = nullptr) : ComObject(outer) {}

  // A new record holding one reference (the creator's).
  static com::ComPtr<TMapStructure> make();

  // Appends a field with an empty value unless one of that name exists.
  void addField(const std::string& name8bit);
  // The value slot at index, null outside the fields.
  com::Variant* field(int index);
  size_t fieldCount() const { return names_.size(); }
  const std::string& fieldName(size_t i) const { return names_[i]; }
  // Index of a field by name (case-insensitive), -1 when missing.
  int indexOf(const std::string& name8bit) const;

  com::HRESULT GetTypeInfoCount(unsigned* count) override;
  com::HRESULT GetTypeInfo(unsigned index, com::LCID lcid, com::ITypeInfo** out) override;
  com::HRESULT GetIDsOfNames(const com::IID& riid, const com::Bstr* names, unsigned count, com::LCID lcid,
                             com::DISPID* ids) override;
  com::HRESULT Invoke(com::DISPID id, const com::IID& riid, com::LCID lcid, uint16_t flags, com::DispParams* params,
                      com::Variant* result, com::ExcepInfo* excep, unsigned* argErr) override;

 private:
  std::vector<std::string> names_;
  std::vector<com::Variant> values_;
  // The record's code lives in the library, so the library stays loaded
  // while a script holds one.
  ModuleLock lock_;
};

}  // namespace tvrx
