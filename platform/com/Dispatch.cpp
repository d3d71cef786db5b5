/*
 * Turns left-to-right client calls into IDispatch calls: a name is resolved to a DISPID, the
 * arguments are reversed into a DispParams, and Invoke receives them. A failed name lookup is
 * returned as it is and nothing is invoked.
 */
#include "platform/com/Dispatch.h"

#include <vector>

namespace com {

HRESULT getIDOfName(IDispatch* d, std::u16string_view name, DISPID& id) {
  id = DISPID_UNKNOWN;
  if (!d) return E_POINTER;
  Bstr n(name);
  return d->GetIDsOfNames(IID{}, &n, 1, 0, &id);
}

HRESULT invoke(IDispatch* d, DISPID id, uint16_t flags, std::initializer_list<Variant> args, Variant* result,
               ExcepInfo* excep) {
  if (!d) return E_POINTER;
  // Automation passes the last argument first.
  std::vector<Variant> rev(args.begin(), args.end());
  // Arguments (index, value) become {value, index}, so the new value of a property put, which the
  // caller writes last, lands in rgvarg[0] under the named DISPID_PROPERTYPUT.
  std::vector<Variant> reversed(rev.rbegin(), rev.rend());
  DispParams p;
  p.rgvarg = reversed.empty() ? nullptr : reversed.data();
  p.cArgs = static_cast<unsigned>(reversed.size());
  DISPID put = DISPID_PROPERTYPUT;
  if (flags & (DISPATCH_PROPERTYPUT | DISPATCH_PROPERTYPUTREF)) {
    p.rgdispidNamedArgs = &put;
    p.cNamedArgs = 1;
  }
  unsigned argErr = 0;
  return d->Invoke(id, IID{}, 0, flags, &p, result, excep, &argErr);
}

HRESULT invokeByName(IDispatch* d, std::u16string_view name, uint16_t flags, std::initializer_list<Variant> args,
                     Variant* result, ExcepInfo* excep) {
  DISPID id;
  HRESULT r = getIDOfName(d, name, id);
  if (FAILED(r)) return r;
  return invoke(d, id, flags, args, result, excep);
}

}  // namespace com
