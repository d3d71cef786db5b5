#pragma once
// IDispatch: late binding by DISPID. Arguments travel right to left in
// `rgvarg` as in OLE automation; a property put passes the new value first
// (rgvarg[0]) under the named DISPID_PROPERTYPUT.
#include <cstdint>
#include <string>

#include "platform/com/Unknown.h"
#include "platform/com/Variant.h"

namespace com {

constexpr uint16_t DISPATCH_METHOD = 0x1;
constexpr uint16_t DISPATCH_PROPERTYGET = 0x2;
constexpr uint16_t DISPATCH_PROPERTYPUT = 0x4;
constexpr uint16_t DISPATCH_PROPERTYPUTREF = 0x8;

struct DispParams {
  Variant* rgvarg = nullptr;  // last argument first
  DISPID* rgdispidNamedArgs = nullptr;
  unsigned cArgs = 0;
  unsigned cNamedArgs = 0;
};

struct ExcepInfo {
  uint16_t wCode = 0;
  Bstr bstrSource;
  Bstr bstrDescription;
  Bstr bstrHelpFile;
  SCODE scode = 0;
};

struct InterfaceDesc;

// Type information of one interface, as the type library describes it.
struct ITypeInfo : IUnknown {
  static constexpr IID kIID = Guid::fromString("00020401-0000-0000-C000-000000000046");
  virtual const InterfaceDesc& describe() const = 0;
};

struct IDispatch : IUnknown {
  static constexpr IID kIID = IID_IDispatch;
  virtual HRESULT GetTypeInfoCount(unsigned* count) = 0;
  virtual HRESULT GetTypeInfo(unsigned index, LCID lcid, ITypeInfo** out) = 0;
  // Names are compared without regard to case. Only the member name (names[0])
  // is looked up; further names (parameter names) answer DISPID_UNKNOWN.
  virtual HRESULT GetIDsOfNames(const IID& riid, const Bstr* names, unsigned count, LCID lcid, DISPID* ids) = 0;
  virtual HRESULT Invoke(DISPID id, const IID& riid, LCID lcid, uint16_t flags, DispParams* params, Variant* result,
                         ExcepInfo* excep, unsigned* argErr) = 0;
};

// Client helpers: look a name up, then invoke with arguments given left to
// right. They are what a script engine does for `obj.Name(args)`.
HRESULT getIDOfName(IDispatch* d, std::u16string_view name, DISPID& id);
HRESULT invoke(IDispatch* d, DISPID id, uint16_t flags, std::initializer_list<Variant> args, Variant* result = nullptr,
               ExcepInfo* excep = nullptr);
HRESULT invokeByName(IDispatch* d, std::u16string_view name, uint16_t flags, std::initializer_list<Variant> args,
                     Variant* result = nullptr, ExcepInfo* excep = nullptr);

}  // namespace com
