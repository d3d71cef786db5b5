#pragma once
// The base of the viewer's own automation objects (those that wrap no object
// of the map control): IDispatch answered from the class's dispatch table,
// type information from it, and the error conversion of the object model.
//
//   class Thing final : public AutoObject<Thing, IThing> {
//    public:
//     static constexpr com::CLSID kCLSID = guids::CLSID_Thing;  // its ProgID comes from the object map
//     static const com::DispatchTable<Thing>& table();
//   };
#include <exception>
#include <string>
#include <type_traits>

#include "platform/com/ComObject.h"
#include "platform/com/Dispatch.h"
#include "platform/com/DispatchTable.h"
#include "platform/com/ErrorInfo.h"
#include "platform/text/Cp1251.h"
#include "viewer/auto/ObjectMap.h"

namespace velmora {

com::ComPtr<com::ITypeInfo> makeAutoTypeInfo(const com::InterfaceDesc& desc);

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

// The ProgID a class's errors name: the object map's, or the class's own
// kProgId where it is in no map.
template <class T>
const char* progIdOfClass() {
  if constexpr (requires { T::kProgId; })
    return T::kProgId;
  else
    return progIdOf(T::kCLSID);
}

template <class Derived, class Interface>
class AutoObject : public com::ComObject<Derived, Interface> {
 public:
  explicit AutoObject(com::IUnknown* outer = nullptr) : com::ComObject<Derived, Interface>(outer) {}

  com::HRESULT GetTypeInfoCount(unsigned* count) override {
    if (!count) return com::E_POINTER;
    *count = 1;
    return com::S_OK;
  }
  com::HRESULT GetTypeInfo(unsigned index, com::LCID, com::ITypeInfo** out) override {
    if (!out) return com::E_POINTER;
    *out = nullptr;
    if (index != 0) return com::DISP_E_BADINDEX;
    *out = makeAutoTypeInfo(Derived::table().desc()).detach();
    return com::S_OK;
  }
  com::HRESULT GetIDsOfNames(const com::IID&, const com::Bstr* names, unsigned count, com::LCID,
                             com::DISPID* ids) override {
    return Derived::table().idsOfNames(names, count, ids);
  }
  com::HRESULT Invoke(com::DISPID id, const com::IID&, com::LCID, uint16_t flags, com::DispParams* params,
                      com::Variant* result, com::ExcepInfo* excep, unsigned* argErr) override {
    return Derived::table().invoke(*static_cast<Derived*>(this), id, flags, params, result, excep, argErr);
  }

 protected:
  // Runs work that may throw; an exception becomes error information (its
  // message, the class's ProgID, the interface's IID) and DISP_E_EXCEPTION.
  template <class F>
  com::HRESULT guard(F&& f) noexcept {
    try {
      if constexpr (std::is_same_v<std::invoke_result_t<F>, com::HRESULT>) {
        return f();
      } else {
        f();
        return com::S_OK;
      }
    } catch (const std::exception& e) {
      return raise(e.what());
    } catch (...) {
      return raise(std::string());
    }
  }
  com::HRESULT raise(const std::string& message) noexcept {
    try {
      com::setError(text::Cp1251ToUtf16(message), text::Cp1251ToUtf16(progIdOfClass<Derived>()), Interface::kIID);
    } catch (...) {
    }
    return com::DISP_E_EXCEPTION;
  }

 private:
  AutoObjectLock lock_;
};

}  // namespace velmora
