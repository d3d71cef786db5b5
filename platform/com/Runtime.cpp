/*
 * Turns a class id into a class object, and through its factory into an instance. A lookup tries
 * the objects registered in this process, then the library named in the registry, and falls back
 * to a local server program if the context allows it. Loaded libraries sit in one process-wide
 * list under a mutex, while the initialization count is kept per thread.
 */
#include "platform/com/Runtime.h"

#include <dlfcn.h>

#include <mutex>
#include <vector>

#include "platform/com/ClassObjects.h"
#include "platform/com/Registry.h"
#include "platform/com/Remote.h"

namespace com {
namespace {

struct Server {
  std::string path;
  void* handle;
  DllGetClassObjectFn getClassObject;
  DllCanUnloadNowFn canUnloadNow;
};

struct Servers {
  std::mutex lock;
  std::vector<Server> loaded;
};

// The list is never deleted, so it can still be used while static objects are destroyed at exit.
Servers& servers() {
  static Servers* s = new Servers;  // servers stay loaded until asked to unload
  return *s;
}

thread_local int initCount = 0;

std::string clsidKey(const CLSID& clsid) { return "CLSID\\" + toString(clsid); }

// The loaded server for path, loading it on first use.
HRESULT serverFor(const std::string& path, DllGetClassObjectFn& fn) {
  // The lock is held across dlopen, so two threads asking for the same path cannot both load it.
  // Classes that share a library share one entry.
  Servers& s = servers();
  std::lock_guard<std::mutex> g(s.lock);
  for (const Server& e : s.loaded)
    if (e.path == path) {
      fn = e.getClassObject;
      return S_OK;
    }
  void* h = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!h) return CO_E_DLLNOTFOUND;
  auto get = reinterpret_cast<DllGetClassObjectFn>(dlsym(h, "DllGetClassObject"));
  auto can = reinterpret_cast<DllCanUnloadNowFn>(dlsym(h, "DllCanUnloadNow"));
  // Only DllGetClassObject is required. A library without DllCanUnloadNow is accepted but stays
  // loaded, since CoFreeUnusedLibraries passes over it.
  if (!get) {
    dlclose(h);
    return CO_E_ERRORINDLL;
  }
  s.loaded.push_back(Server{path, h, get, can});
  fn = get;
  return S_OK;
}

}  // namespace

// The first call on a thread gives S_OK and nested ones S_FALSE; both raise the count, so each
// needs its own CoUninitialize.
HRESULT CoInitialize(void*) { return initCount++ == 0 ? S_OK : S_FALSE; }

void CoUninitialize() {
  if (initCount > 0) --initCount;
}

bool isComInitialized() { return initCount > 0; }

HRESULT CoGetClassObject(const CLSID& clsid, uint32_t context, const IID& iid, void** out) {
  if (!out) return E_POINTER;
  *out = nullptr;
  if (context == 0) return E_INVALIDARG;
  // Class objects a program registered come before the registry.
  if (HRESULT r = lookupClassObject(clsid, context, iid, out); r != REGDB_E_CLASSNOTREG) return r;
  const bool local = (context & CLSCTX_LOCAL_SERVER) != 0;
  if (!(context & CLSCTX_INPROC_SERVER)) return local ? remote::getLocalClassObject(clsid, iid, out) : REGDB_E_CLASSNOTREG;
  Registry reg(Registry::defaultPath());
  if (!reg.load()) return REGDB_E_READREGDB;
  std::optional<std::string> path = reg.value(clsidKey(clsid) + "\\InprocServer32");
  // A class without a server library may still have a program that serves it.
  if (!path || path->empty()) return local ? remote::getLocalClassObject(clsid, iid, out) : REGDB_E_CLASSNOTREG;
  DllGetClassObjectFn fn = nullptr;
  // Once a library is registered, its failure is final: with both context flags set, a failed
  // dlopen gives CO_E_DLLNOTFOUND and the local server is not tried.
  HRESULT r = serverFor(*path, fn);
  if (FAILED(r)) return r;
  return fn(clsid, iid, out);
}

HRESULT CoCreateInstance(const CLSID& clsid, IUnknown* outer, uint32_t context, const IID& iid, void** out) {
  if (!out) return E_POINTER;
  *out = nullptr;
  // An aggregated object must first be asked for IUnknown, because the outer object needs the
  // inner one's own identity to control it.
  if (outer && !(iid == IID_IUnknown)) return E_INVALIDARG;
  ComPtr<IClassFactory> factory;
  HRESULT r = CoGetClassObject(clsid, context, IClassFactory::kIID, factory.putVoid());
  if (FAILED(r)) return r;
  if (!factory) return E_UNEXPECTED;
  return factory->CreateInstance(outer, iid, out);
}

HRESULT CLSIDFromProgID(const std::string& progId, CLSID& out) {
  out = CLSID{};
  Registry reg(Registry::defaultPath());
  if (!reg.load()) return REGDB_E_READREGDB;
  std::optional<std::string> v = reg.value(progId + "\\CLSID");
  // A missing entry and one that does not parse as a GUID give the same error.
  if (!v || !parseGuid(*v, out)) return CO_E_CLASSSTRING;
  return S_OK;
}

HRESULT ProgIDFromCLSID(const CLSID& clsid, std::string& out) {
  out.clear();
  Registry reg(Registry::defaultPath());
  if (!reg.load()) return REGDB_E_READREGDB;
  std::optional<std::string> v = reg.value(clsidKey(clsid) + "\\ProgID");
  if (!v) return REGDB_E_CLASSNOTREG;
  out = *v;
  return S_OK;
}

void CoFreeUnusedLibraries() {
  Servers& s = servers();
  std::vector<void*> unload;
  {
    std::lock_guard<std::mutex> g(s.lock);
    std::erase_if(s.loaded, [&](const Server& e) {
      if (e.canUnloadNow && e.canUnloadNow() == S_OK) {
        unload.push_back(e.handle);
        return true;
      }
      return false;
    });
  }
  // Unloading waits until the mutex is free, because dlclose can run a library's destructors, and
  // these may call back into this code.
  for (void* h : unload) dlclose(h);
}

size_t loadedServerCount() {
  Servers& s = servers();
  std::lock_guard<std::mutex> g(s.lock);
  return s.loaded.size();
}

}  // namespace com
