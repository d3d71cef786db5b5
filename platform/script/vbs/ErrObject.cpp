/*
 * Serves the script's error state through late-bound IDispatch calls. GetIDsOfNames turns a member
 * name into its position in kNames, and Invoke switches on that number, so table and switch must
 * change together. Writes are handled first, then Clear, then reads, all on the public fields that
 * the interpreter also fills directly.
 */
#include "platform/script/vbs/ErrObject.h"

#include "platform/com/TypeDesc.h"

namespace script::vbs {

using namespace com;

namespace {
// Position 0 equals DISPID_VALUE, which makes Number the default member.
const char16_t* const kNames[] = {u"Number", u"Description", u"Source", u"Clear", u"HelpFile", u"HelpContext"};
}

HRESULT ErrObject::GetTypeInfoCount(unsigned* n) {
  // With no type information offered, Interp::invoke does not cache ids for this object.
  if (!n) return E_POINTER;
  *n = 0;
  return S_OK;
}

HRESULT ErrObject::GetTypeInfo(unsigned, LCID, ITypeInfo** out) {
  if (out) *out = nullptr;
  return DISP_E_BADINDEX;
}

HRESULT ErrObject::GetIDsOfNames(const IID&, const Bstr* names, unsigned count, LCID, DISPID* ids) {
  if (!names || !ids || count == 0) return E_INVALIDARG;
  // Only the first name is resolved; further names, which would be named arguments, stay unknown
  // and fail the lookup.
  for (unsigned i = 0; i < count; ++i) ids[i] = DISPID_UNKNOWN;
  for (DISPID k = 0; k < 6; ++k)
    if (namesEqual(kNames[k], names[0])) {
      ids[0] = k;
      return count == 1 ? S_OK : DISP_E_UNKNOWNNAME;
    }
  return DISP_E_UNKNOWNNAME;
}

HRESULT ErrObject::Invoke(DISPID id, const IID&, LCID, uint16_t flags, DispParams* p, Variant* result, ExcepInfo*,
                          unsigned*) {
  unsigned n = p ? p->cArgs : 0;
  if (flags & (DISPATCH_PROPERTYPUT | DISPATCH_PROPERTYPUTREF)) {
    if (n != 1 || !p->rgvarg) return DISP_E_BADPARAMCOUNT;
    const Variant& v = p->rgvarg[0].deref();
    if (id == 0) {
      int32_t x = 0;
      if (!v.toI4(x)) return DISP_E_TYPEMISMATCH;
      number = x;
      return S_OK;
    }
    if (id == 1 || id == 2) {
      Bstr s;
      if (!v.toBstr(s)) return DISP_E_TYPEMISMATCH;
      (id == 1 ? description : source) = s;
      return S_OK;
    }
    return DISP_E_MEMBERNOTFOUND;
  }
  if (id == 3) {
    if (n != 0) return DISP_E_BADPARAMCOUNT;
    clear();
    return S_OK;
  }
  if (n != 0) return DISP_E_BADPARAMCOUNT;
  Variant r;
  switch (id) {
    case 0: r = Variant::i4(number); break;
    case 1: r = Variant::bstr(description); break;
    case 2: r = Variant::bstr(source); break;
    // HelpFile and HelpContext read as fixed blanks and cannot be written.
    case 4: r = Variant::bstr(Bstr()); break;
    case 5: r = Variant::i4(0); break;
    default: return DISP_E_MEMBERNOTFOUND;
  }
  if (result) *result = std::move(r);
  return S_OK;
}

}  // namespace script::vbs
