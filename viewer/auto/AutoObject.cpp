#include "viewer/auto/AutoObject.h"

namespace velmora {
namespace {

class TypeInfo final : public com::ComObject<TypeInfo, com::ITypeInfo> {
 public:
  TypeInfo(com::IUnknown* outer, const com::InterfaceDesc* desc) : ComObject(outer), desc_(desc) {}
  const com::InterfaceDesc& describe() const override { return *desc_; }

 private:
  const com::InterfaceDesc* desc_;  // static data of the class's table
};

AutoObjectLocks g_locks;

}  // namespace

void SetAutoObjectLocks(AutoObjectLocks hooks) { g_locks = hooks; }
AutoObjectLocks AutoObjectLockHooks() { return g_locks; }

com::ComPtr<com::ITypeInfo> makeAutoTypeInfo(const com::InterfaceDesc& desc) {
  com::ComPtr<com::ITypeInfo> p;
  com::createObject<TypeInfo>(nullptr, com::ITypeInfo::kIID, p.putVoid(), &desc);
  return p;
}

}  // namespace velmora
