#pragma once
// The base of the viewer's own automation objects (those that wrap no object
// of the map control), over the automation base every server shares:
//
//   class Thing final : public AutoObject<Thing, IThing> {
//    public:
//     static constexpr com::CLSID kCLSID = guids::CLSID_Thing;  // ProgID and interface name from the object map
//     using AutoObject::AutoObject;
//     static const com::DispatchTable<Thing>& table();  // newTable().method(...)...
//   };
#include "platform/com/AutomationObject.h"
#include "viewer/auto/ObjectMap.h"

namespace velmora {

// The viewer's module counts its live objects (an automation start ends when
// the count drops to 0); it installs these at start. Without them the objects
// count nowhere (tests).
struct AutoObjectLocks {
  void (*lock)() = nullptr;
  void (*unlock)() = nullptr;
};
void SetAutoObjectLocks(AutoObjectLocks hooks);
AutoObjectLocks AutoObjectLockHooks();

// One module lock for the life of the object it is a member of.
class AutoObjectLock {
 public:
  AutoObjectLock() : hooks_(AutoObjectLockHooks()) {
    if (hooks_.lock) hooks_.lock();
  }
  AutoObjectLock(const AutoObjectLock&) = delete;
  AutoObjectLock& operator=(const AutoObjectLock&) = delete;
  ~AutoObjectLock() {
    if (hooks_.unlock) hooks_.unlock();
  }

 private:
  AutoObjectLocks hooks_;  // the pair taken at the lock, so it is the pair released
};

// Objects that count in the viewer's module and hand out type information
// (database and blob objects).
struct CountedObjects {
  using Lock = AutoObjectLock;
  using TypeInfoLock = com::NoLock;
  static const char* progIdOf(const com::CLSID& clsid) { return velmora::progIdOf(clsid); }
  static const char* interfaceNameOf(const com::CLSID& clsid) { return velmora::interfaceNameOf(clsid); }
};

// Objects of the script host (application, timers, debugging, menus, forms
// and the controls of live forms): they count nowhere and hand out no type
// information.
struct HostObjects {
  using Lock = com::NoLock;
  static const char* progIdOf(const com::CLSID& clsid) { return velmora::progIdOf(clsid); }
  static const char* interfaceNameOf(const com::CLSID& clsid) { return velmora::interfaceNameOf(clsid); }
};

// The interface of a class that scripts reach by name only: IDispatch under
// the interface's own IID.
template <com::Guid kIid>
struct DispatchInterface : com::IDispatch {
  static constexpr com::IID kIID = kIid;
};

template <class Derived, class Interface, class Kind = CountedObjects>
class AutoObject : public com::AutomationObject<Derived, Interface, Kind> {
 public:
  explicit AutoObject(com::IUnknown* outer = nullptr) : com::AutomationObject<Derived, Interface, Kind>(outer) {}
};

}  // namespace velmora
