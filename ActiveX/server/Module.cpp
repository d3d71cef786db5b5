/*
 * Runs the library's COM entry side: the single Module finds a class by CLSID in the object map
 * and hands out its class factory, made on first request and kept for later ones. The factory then
 * creates instances through the entry's create function. term drops the kept factories, and the
 * destructor calls it before closing COM, so they are released while COM is still up.
 */
#include "ActiveX/server/Module.h"

#include <dlfcn.h>

#include "platform/com/ComObject.h"

namespace tvrx {
namespace {

// The shared class object of one entry. It holds no module lock itself:
// only instances and LockServer do.
class ClassFactory final : public com::ComObject<ClassFactory, com::IClassFactory> {
 public:
  ClassFactory(com::IUnknown* outer, const ObjectEntry* entry) : ComObject(outer), entry_(entry) {}

  com::HRESULT CreateInstance(com::IUnknown* outer, const com::IID& iid, void** out) override {
    if (!out) return com::E_POINTER;
    *out = nullptr;
    // COM's aggregation rule: an outer object must ask for IUnknown first, as it needs the inner
    // object's own one to control its lifetime.
    if (outer && !(iid == com::IID_IUnknown)) return com::CLASS_E_NOAGGREGATION;
    if (!entry_->create) return com::E_NOTIMPL;
    return entry_->create(outer, iid, out);
  }
  com::HRESULT LockServer(bool lock) override {
    if (lock)
      module().lock();
    else
      module().unlock();
    return com::S_OK;
  }

 private:
  const ObjectEntry* entry_;
};

std::string ownPath() {
  Dl_info info{};
  // The address of a function in this library makes dladdr name the library's file and not the
  // host program's.
  if (dladdr(reinterpret_cast<void*>(&ownPath), &info) && info.dli_fname) return info.dli_fname;
  return {};
}

}  // namespace

Module::Module() : classObjects_(objectMap().size()), path_(ownPath()) {
  coInitialized_ = com::CoInitialize() == com::S_OK;
}

Module::~Module() {
  term();
  if (coInitialized_) com::CoUninitialize();
}

com::HRESULT Module::getClassObject(const com::CLSID& clsid, const com::IID& iid, void** out) {
  if (!out) return com::E_POINTER;
  *out = nullptr;
  auto map = objectMap();
  for (size_t i = 0; i < map.size(); ++i) {
    if (!(map[i].clsid == clsid)) continue;
    com::ComPtr<com::IClassFactory> factory;
    {
      std::lock_guard<std::mutex> g(classObjectsLock_);
      // Slot i belongs to map entry i, and the lock keeps two threads from filling it twice.
      if (!classObjects_[i]) {
        com::HRESULT r =
            com::createObject<ClassFactory>(nullptr, com::IClassFactory::kIID, classObjects_[i].putVoid(), &map[i]);
        if (com::FAILED(r)) return r;
      }
      factory = classObjects_[i];
    }
    return factory->QueryInterface(iid, out);
  }
  return com::CLASS_E_CLASSNOTAVAILABLE;
}

void Module::term() {
  std::vector<com::ComPtr<com::IClassFactory>> old;
  {
    // The references move to old and are released after the lock is dropped. The resize keeps one
    // slot per entry for later requests.
    std::lock_guard<std::mutex> g(classObjectsLock_);
    old.swap(classObjects_);
    classObjects_.resize(objectMap().size());
  }
}

Module& module() {
  static Module m;
  return m;
}

}  // namespace tvrx
