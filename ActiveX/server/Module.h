#pragma once
// The server frame: one module object per loaded library, holding the object
// map (19 classes in fixed order), the cached class objects and the lock
// count that DllCanUnloadNow answers from.
#include <atomic>
#include <cstdint>
#include <mutex>
#include <span>
#include <string>
#include <vector>

#include "platform/com/Runtime.h"
#include "platform/com/TypeDesc.h"

namespace tvrx {

// Makes an instance, aggregated when outer is given (the factory has already
// refused an outer object with an interface other than IUnknown).
using InstanceCreator = com::HRESULT (*)(com::IUnknown* outer, const com::IID& iid, void** out);
// The interface description of a class's dispatch table.
using InterfaceDescriber = const com::InterfaceDesc& (*)();

struct ObjectEntry {
  com::CLSID clsid;
  const char* coclass;      // "TVRPage"
  const char* progId;       // "TVRX.TVRPage"
  const char* description;  // the type library's doc string, "TVRPage Object"
  const char* interfaceName;
  com::IID iid;
  com::IID sourceIid;  // null when the class fires no events
  const char* sourceName;
  bool control;
  InstanceCreator create;        // null: the factory answers E_NOTIMPL
  InterfaceDescriber describe;   // null: the interface has no members
};

// The 19 entries, in registration order (see ObjectMap.cpp).
std::span<const ObjectEntry> objectMap();
const ObjectEntry* findEntry(const com::CLSID& clsid);
// ProgID of a class, "" when it is not in the map.
const char* progIdOf(const com::CLSID& clsid);

class Module {
 public:
  Module();
  ~Module();
  Module(const Module&) = delete;
  Module& operator=(const Module&) = delete;

  // One lock per live object of the library and per server lock.
  int32_t lock() { return ++locks_; }
  int32_t unlock() { return --locks_; }
  int32_t lockCount() const { return locks_.load(); }

  // DllGetClassObject: the class object of clsid, made on first request and
  // kept for the life of the module.
  com::HRESULT getClassObject(const com::CLSID& clsid, const com::IID& iid, void** out);
  com::HRESULT canUnloadNow() const { return locks_.load() == 0 ? com::S_OK : com::S_FALSE; }

  // The library's own file (dladdr on the module); tests may set another.
  const std::string& path() const { return path_; }
  void setPath(std::string p) { path_ = std::move(p); }

  // Releases the cached class objects (library unload).
  void term();

 private:
  std::atomic<int32_t> locks_{0};
  std::mutex classObjectsLock_;
  std::vector<com::ComPtr<com::IClassFactory>> classObjects_;  // by object-map index
  std::string path_;
  bool coInitialized_ = false;
};

Module& module();

// Holds one module lock for the life of the object it is a member of.
class ModuleLock {
 public:
  ModuleLock() { module().lock(); }
  ModuleLock(const ModuleLock&) : ModuleLock() {}
  ModuleLock& operator=(const ModuleLock&) { return *this; }
  ~ModuleLock() { module().unlock(); }
};

}  // namespace tvrx
