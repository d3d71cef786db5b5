#pragma once
// Class creation: class factories, the in-process server entry points and
// CoCreateInstance over the class registry. A server is a shared library
// exporting DllGetClassObject (and DllCanUnloadNow); CoCreateInstance looks
// its path up under CLSID\{clsid}\InprocServer32 and loads it with dlopen.
#include <string>

#include "platform/com/Unknown.h"

namespace com {

struct IClassFactory : IUnknown {
  static constexpr IID kIID = Guid::fromString("00000001-0000-0000-C000-000000000046");
  virtual HRESULT CreateInstance(IUnknown* outer, const IID& iid, void** out) = 0;
  virtual HRESULT LockServer(bool lock) = 0;
};

// The exports of an in-process server.
using DllGetClassObjectFn = HRESULT (*)(const CLSID& clsid, const IID& iid, void** out);
using DllCanUnloadNowFn = HRESULT (*)();
using DllRegisterServerFn = HRESULT (*)();

// Counted per thread; the first call answers S_OK, later ones S_FALSE.
HRESULT CoInitialize(void* reserved = nullptr);
void CoUninitialize();

// Registry-driven creation. In-process servers come first (InprocServer32,
// loaded with dlopen); with CLSCTX_LOCAL_SERVER a class without one is served
// by its program (LocalServer32, see Remote.h), started when no live server
// answers. A context of 0 gives E_INVALIDARG. Failures: REGDB_E_CLASSNOTREG
// (no registration for the context), CO_E_DLLNOTFOUND (dlopen failed),
// CO_E_ERRORINDLL (no DllGetClassObject), the local server's failures, or
// whatever the server answers.
HRESULT CoGetClassObject(const CLSID& clsid, uint32_t context, const IID& iid, void** out);
HRESULT CoCreateInstance(const CLSID& clsid, IUnknown* outer, uint32_t context, const IID& iid, void** out);
template <class T>
HRESULT CoCreateInstance(const CLSID& clsid, uint32_t context, ComPtr<T>& out) {
  return CoCreateInstance(clsid, nullptr, context, T::kIID, out.putVoid());
}

// ProgID <-> CLSID through the registry: CO_E_CLASSSTRING / REGDB_E_CLASSNOTREG.
HRESULT CLSIDFromProgID(const std::string& progId, CLSID& out);
HRESULT ProgIDFromCLSID(const CLSID& clsid, std::string& out);

// Asks every loaded server's DllCanUnloadNow and unloads those that answer S_OK.
void CoFreeUnusedLibraries();
// Number of server libraries loaded by CoGetClassObject (for tests).
size_t loadedServerCount();

}  // namespace com
