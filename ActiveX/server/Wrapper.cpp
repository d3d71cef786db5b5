/*
 * Creates and binds child wrappers through the module's own class objects, and resolves CLSIDs to
 * the names used in type and error information.
 */
#include "ActiveX/server/Wrapper.h"

namespace tvrx {

const char* ServerModule::interfaceNameOf(const com::CLSID& clsid) {
  const ObjectEntry* e = findEntry(clsid);
  return e ? e->interfaceName : "";
}

com::HRESULT makeChild(const com::CLSID& clsid, uint32_t handle, com::ComPtr<com::IDispatch>* out) {
  if (!out) return com::E_POINTER;
  // Cleared first, so each later failure leaves the caller with null.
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
  // The object reaches the caller only after _initialize_ has been invoked successfully; otherwise
  // obj releases it here.
  if (com::FAILED(r)) return r;
  *out = std::move(obj);
  return com::S_OK;
}

com::HRESULT raiseError(const std::string& message, const com::CLSID& clsid, const com::IID& iid) {
  return com::raiseError(message, progIdOf(clsid), iid);
}

}  // namespace tvrx
