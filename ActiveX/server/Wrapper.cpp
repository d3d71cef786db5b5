#include "ActiveX/server/Wrapper.h"

namespace tvrx {
namespace {

class TypeInfo final : public com::ComObject<TypeInfo, com::ITypeInfo> {
 public:
  TypeInfo(com::IUnknown* outer, const com::InterfaceDesc* desc) : ComObject(outer), desc_(desc) {}
  const com::InterfaceDesc& describe() const override { return *desc_; }

 private:
  const com::InterfaceDesc* desc_;  // static data of the class's table
  ModuleLock lock_;
};

}  // namespace

com::ComPtr<com::ITypeInfo> makeTypeInfo(const com::InterfaceDesc& desc) {
  com::ComPtr<com::ITypeInfo> p;
  com::createObject<TypeInfo>(nullptr, com::ITypeInfo::kIID, p.putVoid(), &desc);
  return p;
}

com::HRESULT makeChild(const com::CLSID& clsid, uint32_t handle, com::ComPtr<com::IDispatch>* out) {
  if (!out) return com::E_POINTER;
  out->reset();
  if (handle == 0) return com::S_OK;  // no engine object: null with success
  com::ComPtr<com::IClassFactory> factory;
  com::HRESULT r = module().getClassObject(clsid, com::IClassFactory::kIID, factory.putVoid());
  if (com::FAILED(r)) return r;
  com::ComPtr<com::IDispatch> obj;
  r = factory->CreateInstance(nullptr, com::IID_IDispatch, obj.putVoid());
  if (com::FAILED(r)) return r;
  // The handle travels as the 32-bit `long` of _initialize_.
  r = com::invoke(obj.get(), 1, com::DISPATCH_METHOD, {com::Variant::i4(static_cast<int32_t>(handle))});
  if (com::FAILED(r)) return r;
  *out = std::move(obj);
  return com::S_OK;
}

com::HRESULT raiseError(const std::string& message, const com::CLSID& clsid, const com::IID& iid) {
  try {
    com::setError(text::Cp1251ToUtf16(message), text::Cp1251ToUtf16(progIdOf(clsid)), iid);
  } catch (...) {
    // Out of memory while describing the error: the result still says it.
  }
  return com::DISP_E_EXCEPTION;
}

}  // namespace tvrx
