#pragma once
// Automation wrappers: the base every class of the object model derives from.
//
// How a class is built (ActiveX/objects/TTVRMapLayersImpl.h is the model)
// --------------------
// 1. Interface. Declare the dual interface as an abstract class deriving from
//    com::IDispatch, with its IID as kIID and one pure virtual per member, in
//    the order of the type library:
//
//      struct ITVRMapLayers : com::IDispatch {
//        static constexpr com::IID kIID = guids::IID_ITVRMapLayers;
//        virtual com::HRESULT _initialize_(int32_t MapPage) = 0;
//        virtual com::HRESULT get_Layer(int32_t Index, com::ComPtr<com::IDispatch>* Value) = 0;
//        virtual com::HRESULT get_Count(int32_t* Value) = 0;
//      };
//
// 2. Class. Derive from ModelWrapper<Class, Interface, EngineType>
//    (TVRCommonImpl.h) when the class wraps an engine object (a model class
//    with kLiveKind and Handle()), from Wrapper<Class, Interface> when it wraps
//    none. Give the CLSID and the dispatch table; the ProgID comes from the
//    object map:
//
//      class TTVRMapLayersImpl final : public ModelWrapper<TTVRMapLayersImpl, ITVRMapLayers, TMapPage> {
//       public:
//        static constexpr com::CLSID kCLSID = guids::CLSID_TVRMapLayers;
//        using ModelWrapper::ModelWrapper;
//        static const com::DispatchTable<TTVRMapLayersImpl>& table() {
//          using T = TTVRMapLayersImpl;
//          static const auto t = newTable()  // interface name and ProgID from the object map
//                                    .method(1, "_initialize_", &T::_initialize_, {"MapPage"})
//                                    .get(2, "Layer", &T::get_Layer, {"Index"})
//                                    .get(3, "Count", &T::get_Count);
//          return t;
//        }
//        com::HRESULT get_Layer(int32_t Index, com::ComPtr<com::IDispatch>* v) override {
//          return child(guids::CLSID_TVRMapLayer, v, [&](TMapPage& p) { return handleOf(p.GetLayer(Index)); });
//        }
//        com::HRESULT get_Count(int32_t* v) override {
//          return read(v, [](TMapPage& p) { return p.GetLayerCount(); });
//        }
//      };
//
//    _initialize_ comes from the base and needs no code; read, change and
//    child give the conventions below. The table's member functions may take
//    the types listed in platform/com/DispatchTable.h.
//
// 3. Object map. In ObjectMap.cpp put `&createInstance<Class>` and
//    `&describe<Class>` into the class's entry, with its CLSID, ProgID and
//    description; registration and the type library pick the class up from it.
//
// Conventions (the same for all classes)
// --------------------------------------
// - Engine objects are reached only through their live handle: engine()
//   resolves it before every use and gives null once the object is gone.
//   Never keep the pointer across a call that can delete engine objects.
// - _initialize_ binds once, and only to a live engine object of the
//   wrapper's kind; anything else leaves the wrapper unbound. Always S_OK.
// - A missing engine object (unbound, gone) or an index that finds nothing:
//   object results are null with S_OK (makeChild does it for handle 0); value
//   results are 0 / empty with S_OK; puts and methods change nothing, S_OK.
//   Zero the out value first, then check engine().
// - Work that can throw runs inside guard(): an exception becomes error
//   information (description = its message, source = the class's ProgID,
//   GUID = the interface's IID) and DISP_E_EXCEPTION. What the work changed
//   before the exception stays changed. Invoke also catches as a last resort.
// - Booleans: getters hand out the stored flag byte widened (flagOut), puts
//   store the argument's low byte (flagIn): True put by a script reads 255.
// - Strings: take std::string parameters (8-bit text of the code page,
//   converted from the BSTR by the table) and hand out std::string* results
//   (converted back); for direct interface callers use toBstr/fromBstr.
// - Child objects: makeChild() makes a new wrapper through this library's
//   object map and binds it; every read gives a new object, nothing is cached.
// - Multi-value members write their [in, out] Variant& arguments by
//   assignment; when the Variant* retval is non-null they also store a
//   TMapStructure there (TMapStructure.h: make, addField, field).
// - Reference counts are plain (one apartment); each object holds one module
//   lock for its whole life (the base does it).
#include <cstdint>
#include <string>
#include <type_traits>

#include "ActiveX/server/Module.h"
#include "platform/com/AutomationObject.h"
#include "platform/live/LiveHandle.h"
#include "platform/text/Cp1251.h"

namespace tvrx {

// Type information of one interface (what GetTypeInfo hands out).
inline com::ComPtr<com::ITypeInfo> makeTypeInfo(const com::InterfaceDesc& desc) {
  return com::makeTypeInfo<ModuleLock>(desc);
}

// Creates an instance of clsid through this library's own object map and
// binds it with _initialize_(handle). handle 0 (no engine object) gives a
// null result and S_OK without creating anything; a failed creation gives
// its failure and a null result.
com::HRESULT makeChild(const com::CLSID& clsid, uint32_t handle, com::ComPtr<com::IDispatch>* out);

// Error conversion: sets the thread's error information and answers
// DISP_E_EXCEPTION. message is 8-bit text of the code page.
com::HRESULT raiseError(const std::string& message, const com::CLSID& clsid, const com::IID& iid);

// This library as the module of its classes: each object and each type
// information object holds a module lock.
struct ServerModule {
  using Lock = ModuleLock;
  using TypeInfoLock = ModuleLock;
  static const char* progIdOf(const com::CLSID& clsid) { return tvrx::progIdOf(clsid); }
  static const char* interfaceNameOf(const com::CLSID& clsid);
};

template <class Derived, class Interface, class Engine = void>
class Wrapper : public com::AutomationObject<Derived, Interface, ServerModule> {
  using Base = com::AutomationObject<Derived, Interface, ServerModule>;

 public:
  explicit Wrapper(com::IUnknown* outer = nullptr) : Base(outer) {}

  // DISPID 1: binds once to a live engine object of this wrapper's kind.
  com::HRESULT _initialize_(int32_t value) {
    if constexpr (!std::is_void_v<Engine>) {
      uint32_t h = static_cast<uint32_t>(value);
      if (handle_ == 0 && h != 0 && live::resolve(h, Engine::kLiveKind) != nullptr) handle_ = h;
    }
    return com::S_OK;
  }

  uint32_t boundHandle() const { return handle_; }

 protected:
  // The engine object, or null when unbound or gone.
  template <class E = Engine>
  E* engine() const {
    static_assert(!std::is_void_v<E>, "this wrapper has no engine object");
    return static_cast<E*>(live::resolve(handle_, E::kLiveKind));
  }

  static com::VariantBool flagOut(uint8_t stored) { return com::VariantBool(static_cast<int16_t>(stored)); }
  static uint8_t flagIn(com::VariantBool v) { return static_cast<uint8_t>(static_cast<uint16_t>(v.value) & 0xFF); }
  static com::Bstr toBstr(const std::string& text8) { return text::Cp1251ToUtf16(text8); }
  static std::string fromBstr(const com::Bstr& b) { return text::Utf16ToCp1251(b); }

 private:
  uint32_t handle_ = 0;
};

// Object-map helpers for a wrapper class T.
template <class T>
com::HRESULT createInstance(com::IUnknown* outer, const com::IID& iid, void** out) {
  try {
    return com::createObject<T>(outer, iid, out);
  } catch (...) {
    return com::E_OUTOFMEMORY;
  }
}
template <class T>
const com::InterfaceDesc& describe() {
  return T::table().desc();
}

}  // namespace tvrx
