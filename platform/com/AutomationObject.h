#pragma once
// The base of automation objects answered from their class's dispatch table:
// IDispatch from the table (an object whose names are found at run time
// answers GetIDsOfNames and Invoke itself), type information of the table's
// interface, and work that throws turned into error information that names
// the class's ProgID and the interface's IID.
//
// Module is the server the class belongs to:
//
//   struct Module {
//     using Lock = ...;          // held for the life of each object
//     using TypeInfoLock = ...;  // held for the life of each type information
//                                // object; without it objects hand out none
//     static const char* progIdOf(const com::CLSID&);         // from its object map
//     static const char* interfaceNameOf(const com::CLSID&);  // likewise
//   };
//
// A class names its CLSID (kCLSID); its ProgID and interface name come from
// the module's object map. A class in no object map names its own kProgId.
#include <exception>
#include <string>
#include <type_traits>

#include "platform/com/ComObject.h"
#include "platform/com/Dispatch.h"
#include "platform/com/DispatchTable.h"

namespace com {

// Sets the thread's error information and answers DISP_E_EXCEPTION. message
// and source are 8-bit text of the code page.
HRESULT raiseError(const std::string& message, const std::string& source, const IID& iid) noexcept;

// A lock that holds nothing.
struct NoLock {};

// Type information of one interface, holding a Lock for its life.
template <class Lock>
class TableTypeInfo final : public ComObject<TableTypeInfo<Lock>, ITypeInfo> {
 public:
  TableTypeInfo(IUnknown* outer, const InterfaceDesc* desc) : ComObject<TableTypeInfo, ITypeInfo>(outer), desc_(desc) {}
  const InterfaceDesc& describe() const override { return *desc_; }

 private:
  const InterfaceDesc* desc_;  // static data of the class's table
  [[no_unique_address]] Lock lock_;
};

template <class Lock>
ComPtr<ITypeInfo> makeTypeInfo(const InterfaceDesc& desc) {
  ComPtr<ITypeInfo> p;
  createObject<TableTypeInfo<Lock>>(nullptr, ITypeInfo::kIID, p.putVoid(), &desc);
  return p;
}

template <class Derived, class Interface, class Module>
class AutomationObject : public ComObject<Derived, Interface> {
  static constexpr bool kTypeInfo = requires { typename Module::TypeInfoLock; };

 public:
  explicit AutomationObject(IUnknown* outer = nullptr) : ComObject<Derived, Interface>(outer) {}

  HRESULT GetTypeInfoCount(unsigned* count) override {
    if (!count) return E_POINTER;
    *count = kTypeInfo ? 1 : 0;
    return S_OK;
  }
  HRESULT GetTypeInfo(unsigned index, LCID, ITypeInfo** out) override {
    if constexpr (kTypeInfo) {
      if (!out) return E_POINTER;
      *out = nullptr;
      if (index != 0) return DISP_E_BADINDEX;
      *out = makeTypeInfo<typename Module::TypeInfoLock>(Derived::describeInterface()).detach();
      return S_OK;
    } else {
      if (out) *out = nullptr;
      return E_NOTIMPL;
    }
  }
  // The interface as the type information gives it; a class whose members
  // carry flags beyond its table's (hidden members) hides this.
  static const InterfaceDesc& describeInterface() { return Derived::table().desc(); }
  HRESULT GetIDsOfNames(const IID&, const Bstr* names, unsigned count, LCID, DISPID* ids) override {
    if constexpr (requires { Derived::table(); })
      return Derived::table().idsOfNames(names, count, ids);
    else
      return E_NOTIMPL;
  }
  HRESULT Invoke(DISPID id, const IID&, LCID, uint16_t flags, DispParams* params, Variant* result, ExcepInfo* excep,
                 unsigned* argErr) override {
    if constexpr (requires { Derived::table(); })
      return Derived::table().invoke(*static_cast<Derived*>(this), id, flags, params, result, excep, argErr);
    else
      return E_NOTIMPL;
  }

  // The ProgID the class's errors name.
  static const char* progId() {
    if constexpr (requires { Derived::kProgId; })
      return Derived::kProgId;
    else
      return Module::progIdOf(Derived::kCLSID);
  }

 protected:
  // A new table of the class's interface, named and with its ProgID as the
  // object map has them; the class adds its members.
  static DispatchTable<Derived> newTable() {
    return DispatchTable<Derived>(Module::interfaceNameOf(Derived::kCLSID), Interface::kIID).source(progId());
  }

  // Runs work that may throw. f may return an HRESULT or nothing (S_OK).
  template <class F>
  HRESULT guard(F&& f) noexcept {
    try {
      if constexpr (std::is_same_v<std::invoke_result_t<F>, HRESULT>) {
        return f();
      } else {
        f();
        return S_OK;
      }
    } catch (const std::exception& e) {
      return raise(e.what());
    } catch (...) {
      return raise(std::string());
    }
  }
  HRESULT raise(const std::string& message) noexcept { return raiseError(message, progId(), Interface::kIID); }

 private:
  [[no_unique_address]] typename Module::Lock lock_;
};

}  // namespace com
