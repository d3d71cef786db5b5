// The four entry points of the in-process server; nothing else is exported.
#include "ActiveX/Module.h"
#include "ActiveX/Registration.h"

#define TVRX_EXPORT extern "C" __attribute__((visibility("default")))

TVRX_EXPORT com::HRESULT DllCanUnloadNow() { return tvrx::module().canUnloadNow(); }

TVRX_EXPORT com::HRESULT DllGetClassObject(const com::CLSID& clsid, const com::IID& iid, void** out) {
  try {
    return tvrx::module().getClassObject(clsid, iid, out);
  } catch (...) {
    return com::E_OUTOFMEMORY;
  }
}

TVRX_EXPORT com::HRESULT DllRegisterServer() { return tvrx::registerServer(); }

TVRX_EXPORT com::HRESULT DllUnregisterServer() { return tvrx::unregisterServer(); }
